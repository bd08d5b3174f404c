#pragma once
// The recording's beat detector with its settings: the rise detector over an 80 ms window
// with either the fixed threshold and refractory time of the settings, or both adapted to the
// signal (TAutoThreshold). The recording loop and re-detection from ECG.bfd share it, so a
// stored signal gives the beats the recording found.
#include "acquisition/AutoThreshold.h"
#include "acquisition/PulseFinder.h"
#include "acquisition/RecordingFilters.h"

#include <cstddef>
#include <limits>

inline constexpr float kDetectorWindowSec = 0.08f; // s, the rise detector's window

struct TDetectorSettings {
  bool Auto = true;       // threshold (and, unless FixedSkip, refractory time) from the signal
  float Threshold = 100;  // µV, when not Auto
  float SkipTime = 400;   // ms, when not Auto or FixedSkip
  bool FixedSkip = false; // with Auto: keep SkipTime
  TAutoThresholdParams AutoParams; // taken at construction and at Reset
};

class TBeatDetector {
public:
  TBeatDetector() { Apply(); }
  explicit TBeatDetector(const TDetectorSettings& Settings)
      : FSettings(Settings), FAuto(Settings.AutoParams) {
    Apply();
  }

  // Forgets beats, samples and what the automatic threshold learnt.
  void Reset() {
    PF.Reset();
    FAuto = TAutoThreshold(FSettings.AutoParams);
    Apply();
  }
  void SetSettings(const TDetectorSettings& Settings) {
    FSettings = Settings;
    Apply();
  }
  const TDetectorSettings& Settings() const { return FSettings; }

  // Learns the automatic threshold and refractory time from the first samples of a stored
  // signal (a few seconds), so that its beats can be found from the first second on, as the
  // recording finds them after watching the signal; then the detector starts afresh with
  // what it learnt. Nothing with a fixed threshold.
  void Learn(const float* Samples, std::size_t Count) {
    if (!FSettings.Auto)
      return;
    for (std::size_t K = 0; K < Count; ++K)
      Put(Samples[K], static_cast<float>(K) * kSamplePeriodSec);
    PF.Reset();
    FAuto.RestartSignal();
    Apply();
  }

  // Filtered sample V (µV) at T (s); true when PF reports a beat (see TPulseFinder::Put).
  bool Put(float V, float T) {
    if (FSettings.Auto) {
      FAuto.Put(V);
      Apply();
    }
    const bool WasFound = PF.IsFound();
    const bool Beat = PF.Put(V, T);
    FPeak = !WasFound && PF.IsFound();
    if (FPeak)
      FAuto.PutPeak(PF.PulseTime);
    return Beat;
  }

  // The latest Put found a peak (PF.PulseTime), also the first one after a Reset, which
  // reports no beat because it has no interval.
  bool PeakFound() const { return FPeak; }

  // Values in use: µV and s; the threshold is infinite while the automatic one is still
  // learning the signal (its first 2 s).
  float ThresholdInUse() const { return PF.ECGThreshold; }
  float SkipTimeInUse() const { return PF.ECGSkipTime; }

  TPulseFinder PF{RecordingSampleRate, kDetectorWindowSec};

private:
  void Apply() {
    PF.ECGThreshold = !FSettings.Auto ? FSettings.Threshold
                      : FAuto.Ready() ? FAuto.Threshold()
                                      : std::numeric_limits<float>::infinity();
    PF.ECGSkipTime =
        FSettings.Auto && !FSettings.FixedSkip ? FAuto.SkipTime() : FSettings.SkipTime / 1000;
  }

  TDetectorSettings FSettings;
  TAutoThreshold FAuto;
  bool FPeak = false;
};

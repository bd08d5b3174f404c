#pragma once
// The recording's beat detector with its settings: either the QRS detector (TQrsDetector), or
// the rise detector over an 80 ms window with the fixed threshold and refractory time of the
// settings or both adapted to the signal (TAutoThreshold). The recording loop and
// re-detection from ECG.bfd share it, so a stored signal gives the beats the recording found.
#include "acquisition/AutoThreshold.h"
#include "acquisition/PulseFinder.h"
#include "acquisition/QrsDetector.h"
#include "acquisition/RecordingFilters.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>

inline constexpr float kDetectorWindowSec = 0.08f; // s, the rise detector's window

enum class TDetectorKind {
  Qrs,      // the QRS detector: the default
  Threshold // the rise threshold of TPulseFinder, fixed or automatic
};
// "qrs" and "threshold", as the participant's settings and the command line write them.
const char* DetectorKindText(TDetectorKind Kind);
std::optional<TDetectorKind> DetectorKindFromText(const std::string& Text);

// A peak the detector found: Reported beats are the ones the recording writes (the threshold
// detector keeps its first peak after a reset only as the start of the first interval).
struct TDetectedBeat {
  float Time = 0;     // s
  float Interval = 0; // s since the previous beat, 0 when none
  float Value = 0;    // µV at the peak
  bool Reported = true;
};

struct TDetectorSettings {
  TDetectorKind Kind = TDetectorKind::Qrs;
  // The rest applies to the threshold detector only.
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

  // Forgets beats, samples and what the detectors learnt.
  void Reset() {
    PF.Reset();
    FAuto = TAutoThreshold(FSettings.AutoParams);
    FQrs.Reset();
    FQueued = false;
    Apply();
  }
  // Another choice of detector starts it afresh.
  void SetSettings(const TDetectorSettings& Settings) {
    const bool Switch = Settings.Kind != FSettings.Kind;
    FSettings = Settings;
    if (Switch)
      Reset();
    Apply();
  }
  const TDetectorSettings& Settings() const { return FSettings; }

  // Learns the automatic threshold and refractory time from the first samples of a stored
  // signal (a few seconds), so that its beats can be found from the first second on, as the
  // recording finds them after watching the signal; then the detector starts afresh with
  // what it learnt. Nothing with a fixed threshold.
  void Learn(const float* Samples, std::size_t Count) {
    if (!IsThreshold() || !FSettings.Auto)
      return;
    for (std::size_t K = 0; K < Count; ++K)
      Put(Samples[K], static_cast<float>(K) * kSamplePeriodSec);
    PF.Reset();
    FAuto.RestartSignal();
    Apply();
  }

  // Filtered sample V (µV) at T (s). The threshold detector: true when PF reports a beat (see
  // TPulseFinder::Put). The QRS detector: true when beats are ready (NextBeat); they come
  // with a delay, a few at once after its first seconds.
  bool Put(float V, float T) {
    if (!IsThreshold()) {
      FQrs.Put(V, T);
      return FQrs.HasBeats();
    }
    FQueued = false;
    if (FSettings.Auto) {
      FAuto.Put(V);
      Apply();
    }
    const bool WasFound = PF.IsFound();
    const bool Beat = PF.Put(V, T);
    if (!WasFound && PF.IsFound()) { // a peak, also the first one, which reports no beat
      FAuto.PutPeak(PF.PulseTime);
      FQueued = true;
      FBeat = {PF.PulseTime, Beat ? PF.PulseValue : 0, Beat ? PF.ECGValue : 0, Beat};
    }
    return Beat;
  }
  // The signal ended: beats the QRS detector still holds become ready.
  void Flush() {
    if (!IsThreshold())
      FQrs.Flush();
  }
  // The next peak found by the latest Put or Flush, in time order, each once.
  bool NextBeat(TDetectedBeat& Beat) {
    if (!IsThreshold()) {
      TQrsBeat B;
      if (!FQrs.NextBeat(B))
        return false;
      Beat = {B.Time, B.Interval, B.Value, true};
      return true;
    }
    if (!FQueued)
      return false;
    FQueued = false;
    Beat = FBeat;
    return true;
  }
  bool IsThreshold() const { return FSettings.Kind == TDetectorKind::Threshold; }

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
  TQrsDetector FQrs;
  bool FQueued = false; // FBeat waits for NextBeat
  TDetectedBeat FBeat;
};

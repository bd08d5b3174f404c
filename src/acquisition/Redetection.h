#pragma once
// Finding the beats again in a stored ECG.bfd: the file holds the filtered signal, so the
// recording's detector run over its samples gives what the recording would have found with
// other settings, without recording again.
#include "acquisition/BeatDetector.h"
#include "analysis/RRData.h"

#include <filesystem>
#include <vector>

// The beats of a filtered signal that arrives sample by sample (an import writing ECG.bfd),
// found exactly as DetectBeatTimes finds them in the whole signal: the first seconds are
// held until the automatic threshold has learnt them. Memory: those seconds and the beats.
class TStreamDetection {
public:
  explicit TStreamDetection(const TDetectorSettings& Settings) : FDetector(Settings) {}
  // Sample V (µV, filtered) at T (s).
  void Put(float V, float T);
  // The signal ended; Beats is complete.
  void Finish();
  std::vector<float> Beats; // peak times, s

private:
  void Take();
  TBeatDetector FDetector;
  bool FLearnt = false;
  std::vector<float> FFirstV, FFirstT; // the samples held until the detector has learnt
};

// Peak times (s, the samples' time base) of every beat the detector finds in Samples (µV,
// filtered) taken at Times (s), the first one included. Runs from a reset detector; the
// automatic threshold first learns the signal from its first seconds (as the recording
// window does while it watches), so the first beats are found too.
std::vector<float> DetectBeatTimes(const float* Samples, const float* Times, std::size_t Count,
                                   const TDetectorSettings& Settings);

// The beats of ECG.bfd as markers (Rtime in ms, none excluded). False when the file cannot be
// opened. Records with a time or amplitude that is not a finite number are passed over.
bool RedetectMarkers(const std::filesystem::path& ECGFile, const TDetectorSettings& Settings,
                     TRRList& Markers);

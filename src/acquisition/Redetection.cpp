#include "acquisition/Redetection.h"

#include "acquisition/SignalFiles.h"

#include <cmath>

std::vector<float> DetectBeatTimes(const float* Samples, const float* Times, std::size_t Count,
                                   const TDetectorSettings& Settings) {
  TBeatDetector Detector(Settings);
  std::vector<float> Beats;
  for (std::size_t K = 0; K < Count; ++K) {
    Detector.Put(Samples[K], Times[K]);
    if (Detector.PeakFound())
      Beats.push_back(Detector.PF.PulseTime);
  }
  return Beats;
}

bool RedetectMarkers(const std::filesystem::path& ECGFile, const TDetectorSettings& Settings,
                     TRRList& Markers) {
  Markers.clear();
  TSignalFileHolder View(OpenSignalFile(ECGFile));
  if (!View)
    return false;
  TBeatDetector Detector(Settings);
  for (std::int32_t K = 0; K < View->Count; ++K) {
    const TSignalRecord R = SignalRecordAt(*View, K);
    if (!std::isfinite(R.First) || !std::isfinite(R.Second))
      continue;
    Detector.Put(R.Second, R.First);
    if (Detector.PeakFound()) {
      TRRData M;
      M.Rtime = Detector.PF.PulseTime * 1000; // as LoadRRMarkers converts RR.bfd
      Markers.push_back(M);
    }
  }
  return true;
}

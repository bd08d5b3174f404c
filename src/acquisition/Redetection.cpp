#include "acquisition/Redetection.h"

#include "acquisition/SignalFiles.h"

#include <algorithm>
#include <cmath>

namespace {
// The automatic threshold learns the signal from its first stretch of 2 s, then the beats
// that follow for the refractory time.
constexpr std::size_t kLearnSamples = 6 * 512;
} // namespace

std::vector<float> DetectBeatTimes(const float* Samples, const float* Times, std::size_t Count,
                                   const TDetectorSettings& Settings) {
  TBeatDetector Detector(Settings);
  Detector.Learn(Samples, std::min(Count, kLearnSamples));
  std::vector<float> Beats;
  TDetectedBeat B;
  for (std::size_t K = 0; K < Count; ++K) {
    Detector.Put(Samples[K], Times[K]);
    while (Detector.NextBeat(B))
      Beats.push_back(B.Time);
  }
  Detector.Flush();
  while (Detector.NextBeat(B))
    Beats.push_back(B.Time);
  return Beats;
}

bool RedetectMarkers(const std::filesystem::path& ECGFile, const TDetectorSettings& Settings,
                     TRRList& Markers) {
  Markers.clear();
  // Read front to back and let go of as it goes: a day of ECG is 354 MB of file.
  TSignalFileHolder View(OpenSignalFileMapped(ECGFile, false));
  if (!View)
    return false;
  TSignalReadWindow Window(*View);
  TBeatDetector Detector(Settings);
  if (Detector.IsThreshold() && Settings.Auto) {
    std::vector<float> First;
    for (std::int32_t K = 0; K < View->Count && First.size() < kLearnSamples; ++K) {
      const TSignalRecord R = SignalRecordAt(*View, K);
      if (std::isfinite(R.First) && std::isfinite(R.Second))
        First.push_back(R.Second);
    }
    Detector.Learn(First.data(), First.size());
  }
  TDetectedBeat B;
  const auto Take = [&] {
    while (Detector.NextBeat(B)) {
      TRRData M;
      M.Rtime = B.Time * 1000; // as LoadRRMarkers converts RR.bfd
      Markers.push_back(M);
    }
  };
  for (std::int32_t K = 0; K < View->Count; ++K) {
    Window.Passed(View->Records + std::size_t(K) * SignalRecordSize);
    const TSignalRecord R = SignalRecordAt(*View, K);
    if (!std::isfinite(R.First) || !std::isfinite(R.Second))
      continue;
    Detector.Put(R.Second, R.First);
    Take();
  }
  Detector.Flush();
  Take();
  return true;
}

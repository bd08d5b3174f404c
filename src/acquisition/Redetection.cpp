#include "acquisition/Redetection.h"

#include "acquisition/SignalFiles.h"

#include <algorithm>
#include <cmath>

namespace {
// The automatic threshold learns the signal from its first stretch of 2 s, then the beats
// that follow for the refractory time.
constexpr std::size_t kLearnSamples = 6 * 512;
} // namespace

void TStreamDetection::Take() {
  for (TDetectedBeat B; FDetector.NextBeat(B);)
    Beats.push_back(B.Time);
}

void TStreamDetection::Put(float V, float T) {
  if (!FLearnt) {
    FFirstV.push_back(V);
    FFirstT.push_back(T);
    if (FFirstV.size() < kLearnSamples)
      return;
    FDetector.Learn(FFirstV.data(), FFirstV.size());
    FLearnt = true;
    for (std::size_t K = 0; K < FFirstV.size(); ++K) {
      FDetector.Put(FFirstV[K], FFirstT[K]);
      Take();
    }
    FFirstV = {};
    FFirstT = {};
    return;
  }
  FDetector.Put(V, T);
  Take();
}

void TStreamDetection::Finish() {
  if (!FLearnt) {
    FDetector.Learn(FFirstV.data(), FFirstV.size());
    FLearnt = true;
    for (std::size_t K = 0; K < FFirstV.size(); ++K) {
      FDetector.Put(FFirstV[K], FFirstT[K]);
      Take();
    }
  }
  FDetector.Flush();
  Take();
}

std::vector<float> DetectBeatTimes(const float* Samples, const float* Times, std::size_t Count,
                                   const TDetectorSettings& Settings) {
  TStreamDetection D(Settings);
  for (std::size_t K = 0; K < Count; ++K)
    D.Put(Samples[K], Times[K]);
  D.Finish();
  return std::move(D.Beats);
}

bool RedetectMarkers(const std::filesystem::path& ECGFile, const TDetectorSettings& Settings,
                     TRRList& Markers) {
  Markers.clear();
  // Read front to back and let go of as it goes: a day of ECG is 354 MB of file.
  TSignalFileHolder View(OpenSignalFileMapped(ECGFile, false));
  if (!View)
    return false;
  TSignalReadWindow Window(*View);
  TStreamDetection D(Settings);
  for (std::int32_t K = 0; K < View->Count; ++K) {
    Window.Passed(View->Records + std::size_t(K) * SignalRecordSize);
    const TSignalRecord R = SignalRecordAt(*View, K);
    if (std::isfinite(R.First) && std::isfinite(R.Second))
      D.Put(R.Second, R.First);
  }
  D.Finish();
  for (const float T : D.Beats) {
    TRRData M;
    M.Rtime = T * 1000; // as LoadRRMarkers converts RR.bfd
    Markers.push_back(M);
  }
  return true;
}

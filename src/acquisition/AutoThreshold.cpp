#include "acquisition/AutoThreshold.h"

#include <algorithm>
#include <cmath>

namespace {

// Median of the first Count values (the lower middle for an even count).
float Median(std::vector<float> Values, int Count) {
  Values.resize(static_cast<std::size_t>(Count));
  const auto Mid = Values.begin() + (Count - 1) / 2;
  std::nth_element(Values.begin(), Mid, Values.end());
  return *Mid;
}

} // namespace

TAutoThreshold::TAutoThreshold(const TAutoThresholdParams& Params) : FP(Params) {
  FP.RiseLag = std::max(1, FP.RiseLag);
  FP.StretchSamples = std::max(1, FP.StretchSamples);
  FP.Stretches = std::max(1, FP.Stretches);
  FP.Intervals = std::max(1, FP.Intervals);
  FP.PeakLookBack = std::max(1, FP.PeakLookBack);
  Reset();
}

void TAutoThreshold::Reset() {
  FHistory.assign(static_cast<std::size_t>(FP.RiseLag + 1), 0.0f);
  FPos = FCount = 0;
  FStretchMax = 0;
  FStretchFill = 0;
  FSinceResetMax = 0;
  FMaxima.assign(static_cast<std::size_t>(FP.Stretches), 0.0f);
  FMaximaPos = FMaximaCount = 0;
  FRR.assign(static_cast<std::size_t>(FP.Intervals), 0.0f);
  FRRPos = FRRCount = 0;
  FBlock.clear();
  FNoise.assign(static_cast<std::size_t>(std::max(1, FP.NoiseBlocks)), 0.0f);
  FNoisePos = 0;
  FRecentRises.assign(static_cast<std::size_t>(FP.PeakLookBack), 0.0f);
  FRecentPos = 0;
  FLastSure = 0;
  FHaveSure = false;
  FReference = 0;
  Update();
}

void TAutoThreshold::Put(float V) {
  if (!std::isfinite(V))
    return;
  const int Size = FP.RiseLag + 1;
  FHistory[static_cast<std::size_t>(FPos)] = V;
  const int Oldest = (FPos + 1) % Size;
  FPos = Oldest;
  if (FCount < Size) {
    ++FCount;
    if (FCount < Size)
      return; // no rise over the full lag yet
  }
  const float Rise = V - FHistory[static_cast<std::size_t>(Oldest)];
  FRecentRises[static_cast<std::size_t>(FRecentPos)] = Rise;
  FRecentPos = (FRecentPos + 1) % FP.PeakLookBack;
  FStretchMax = std::max(FStretchMax, Rise);
  if (FMaximaCount == 0 && FStretchMax > FSinceResetMax) {
    FSinceResetMax = FStretchMax;
    Update();
  }
  if (FP.NoiseFactor > 0) {
    FBlock.push_back(std::fabs(Rise));
    if (static_cast<int>(FBlock.size()) >= FP.NoiseBlockSamples) {
      FNoise[static_cast<std::size_t>(FNoisePos)] = Median(FBlock, static_cast<int>(FBlock.size()));
      FNoisePos = (FNoisePos + 1) % static_cast<int>(FNoise.size());
      FBlock.clear();
      Update();
    }
  }
  if (++FStretchFill >= FP.StretchSamples) {
    FMaxima[static_cast<std::size_t>(FMaximaPos)] = FStretchMax;
    FMaximaPos = (FMaximaPos + 1) % FP.Stretches;
    FMaximaCount = std::min(FMaximaCount + 1, FP.Stretches);
    FStretchMax = 0;
    FStretchFill = 0;
    Update();
  }
}

void TAutoThreshold::RestartSignal() {
  std::fill(FHistory.begin(), FHistory.end(), 0.0f);
  FPos = FCount = 0;
  FStretchMax = 0;
  FStretchFill = 0;
  FBlock.clear();
  std::fill(FRecentRises.begin(), FRecentRises.end(), 0.0f);
  FRecentPos = 0;
  FHaveSure = false;
}

void TAutoThreshold::PutPeak(float Time) {
  // Before the first stretch is complete the threshold is still a guess; the climb of a beat
  // cannot be told from that of a T wave yet.
  if (FMaximaCount == 0 || !std::isfinite(Time))
    return;
  // The rise followed here runs ahead of the detector's, so the beat's whole climb lies in
  // the last samples.
  const float Climb = *std::max_element(FRecentRises.begin(), FRecentRises.end());
  if (Climb < FP.SureShare * FReference)
    return;
  const float Interval = Time - FLastSure;
  const bool HadSure = FHaveSure;
  FLastSure = Time;
  FHaveSure = true;
  if (!HadSure || !(Interval > 0) || Interval > FP.MaxIntervalSec)
    return;
  FRR[static_cast<std::size_t>(FRRPos)] = Interval;
  FRRPos = (FRRPos + 1) % FP.Intervals;
  FRRCount = std::min(FRRCount + 1, FP.Intervals);
  Update();
}

void TAutoThreshold::Update() {
  // Until the first stretch is complete the largest rise so far stands in for its median.
  FReference = FMaximaCount > 0 ? Median(FMaxima, FMaximaCount) : FSinceResetMax;
  const float Noise = Median(FNoise, static_cast<int>(FNoise.size()));
  FThreshold = std::max({FP.FloorUv, FP.Fraction * FReference, FP.NoiseFactor * Noise});
  FSkipTime = FRRCount > 0
                  ? std::clamp(FP.SkipShare * Median(FRR, FRRCount), FP.SkipMinSec, FP.SkipMaxSec)
                  : FP.InitialSkipSec;
}

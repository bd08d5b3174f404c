#include "acquisition/StrapEcgStream.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPeriodNs = 1e9 / StrapEcgSampleRate;
// Frames further apart than this many sample periods have lost frames between them; closer
// ones are the strap's timing jitter.
constexpr double kGapPeriods = 2.5;

} // namespace

TStrapEcgStream::TStrapEcgStream() = default;
TStrapEcgStream::~TStrapEcgStream() = default;

void TStrapEcgStream::AddFrame(const TStrapEcgFrame& Frame) {
  const std::size_t N = Frame.Samples.size();
  if (N == 0)
    return;
  const double LastNs = static_cast<double>(Frame.TimestampNs);
  const double FirstNs = LastNs - (N - 1) * kPeriodNs;
  std::size_t Skip = 0;
  if (FOriginNs) {
    if (Frame.TimestampNs <= FLastNs) {
      ++FDroppedRepeats;
      return;
    }
    const double Expected = static_cast<double>(FLastNs) + kPeriodNs;
    if (FResampler && FirstNs - Expected > kGapPeriods * kPeriodNs) {
      ++FGaps;
      Disconnected();
    } else if (FirstNs < Expected - kPeriodNs / 2) {
      // Overlaps what was taken, also across a lost connection: only the samples after it
      // are new.
      Skip = static_cast<std::size_t>(std::ceil((Expected - kPeriodNs / 2 - FirstNs) / kPeriodNs));
      if (Skip >= N)
        return;
    }
  } else {
    FOriginNs = FirstNs;
  }
  if (!FResampler) {
    // A new piece starts at the 512-Hz index of its first sample's time, and never before
    // what the last piece gave out: the recording counts its samples by the counter.
    const double StartNs = FirstNs + Skip * kPeriodNs;
    FNextIndex =
        std::max<std::int64_t>(FNextIndex, std::llround((StartNs - *FOriginNs) * 512 / 1e9));
    FResampler = std::make_unique<TResampler>(StrapEcgSampleRate, 512);
  }
  std::vector<float> In;
  In.reserve(N - Skip);
  for (std::size_t i = Skip; i < N; ++i)
    In.push_back(static_cast<float>(Frame.Samples[i]) * 2); // µV to device units
  std::vector<float> Out;
  FResampler->Push(In.data(), In.size(), Out);
  Drain(Out);
  FLastNs = Frame.TimestampNs;
}

void TStrapEcgStream::Disconnected() {
  if (!FResampler)
    return;
  std::vector<float> Out;
  FResampler->Flush(Out);
  Drain(Out);
  FResampler.reset();
}

void TStrapEcgStream::Drain(const std::vector<float>& Out) {
  for (const float V : Out)
    FReady.emplace_back(V, static_cast<std::uint32_t>(FNextIndex++));
}

bool TStrapEcgStream::Next(float& Value, std::uint32_t& Counter) {
  if (FReady.empty())
    return false;
  std::tie(Value, Counter) = FReady.front();
  FReady.pop_front();
  return true;
}

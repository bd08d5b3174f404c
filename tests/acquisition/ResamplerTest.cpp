/*
 * Checks the resampler in two forms, one call over a whole buffer and a stream fed in blocks,
 * against each other, against the count function and against a computed sine. The parameterised
 * test runs once per rate pair; the plain tests below it cover exact counts, tiny inputs and the
 * accepted range of rates.
 */
#include "acquisition/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

std::vector<float> Sine(std::size_t Count, double Rate, double Hz, double Amplitude) {
  std::vector<float> S(Count);
  for (std::size_t I = 0; I < Count; ++I)
    S[I] = static_cast<float>(Amplitude * std::sin(2 * std::numbers::pi * Hz * I / Rate));
  return S;
}

struct TRates {
  double In, Out;
};

class ResamplerRates : public ::testing::TestWithParam<TRates> {};

// Blocks of any size give the one-shot result to the sample, and as many samples as the
// output count promises: a sine comes out as the same sine at the output's times.
TEST_P(ResamplerRates, StreamMatchesOneShotAndKeepsTheSignal) {
  const auto [In, Out] = GetParam();
  const std::size_t N = static_cast<std::size_t>(In * 7.3);
  // 10 Hz lies below half of the lowest rate used, 130, so each rate pair can carry the sine.
  const std::vector<float> Input = Sine(N, In, 10, 1000);
  const std::vector<float> Whole = Resample(Input.data(), N, In, Out);
  ASSERT_EQ(static_cast<std::int64_t>(Whole.size()), OutputCountFor(N, In, Out));

  // The fixed seed gives the same block sizes on each run, so a failure repeats.
  std::mt19937 Random(7);
  TResampler R(In, Out);
  std::vector<float> Streamed;
  for (std::size_t Done = 0; Done < N;) {
    // The + 1 rules out an empty block, which would keep the loop from advancing; the minimum
    // makes the last block end exactly at N.
    const std::size_t Block = std::min<std::size_t>(N - Done, Random() % 3000 + 1);
    R.Push(Input.data() + Done, Block, Streamed);
    Done += Block;
    EXPECT_LE(R.OutputCount(), OutputCountFor(R.InputCount(), In, Out));
  }
  R.Flush(Streamed);
  // Compared only after Flush, since until then the stream may lag behind the count; equal sizes
  // also keep the indexing below in range.
  ASSERT_EQ(Streamed.size(), Whole.size());
  for (std::size_t K = 0; K < Whole.size(); ++K)
    ASSERT_NEAR(Streamed[K], Whole[K], 1e-3) << K;

  // Away from both ends (where the filter sees the signal start and stop) the sine is kept
  // to 0.1 %.
  const std::size_t Edge = static_cast<std::size_t>(Out * 0.5);
  // Adding Edge to K, not subtracting it from the size, avoids unsigned wrap-around on a short
  // result.
  for (std::size_t K = Edge; K + Edge < Whole.size(); ++K)
    ASSERT_NEAR(Whole[K], 1000 * std::sin(2 * std::numbers::pi * 10 * K / Out), 1.0) << K;
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerRates,
                         ::testing::Values(TRates{360, 512}, TRates{130, 512}, TRates{200, 512},
                                           TRates{1000, 512}, TRates{256, 512}, TRates{512, 512},
                                           TRates{512, 130}));

TEST(Resampler, OutputCountIsEveryOutputTimeBeforeTheInputsEnd) {
  EXPECT_EQ(OutputCountFor(650000, 360, 512), 924445); // 924 444.4…
  EXPECT_EQ(OutputCountFor(45, 360, 512), 64);         // exactly 64, not 65
  EXPECT_EQ(OutputCountFor(1, 130, 512), 4);           // 0, 1/512, 2/512, 3/512 s < 1/130 s
  EXPECT_EQ(OutputCountFor(0, 130, 512), 0);
  EXPECT_EQ(OutputCountFor(86400LL * 1000, 1000, 512), 86400LL * 512);
}

TEST(Resampler, ShortAndEmptyStreams) {
  // By the count rule these give 0, 4, 8 and 20 samples; for 5, 5 * 512 / 130 = 19.7 rounds up.
  for (const std::size_t N : {0, 1, 2, 5}) {
    const std::vector<float> Input(N, 250.0f);
    const auto Out = Resample(Input.data(), N, 130, 512);
    EXPECT_EQ(static_cast<std::int64_t>(Out.size()), OutputCountFor(N, 130, 512)) << N;
  }
}

TEST(Resampler, RefusesRatesItCannotServe) {
  for (const TRates R :
       {TRates{0, 512}, TRates{-1, 512}, TRates{NAN, 512}, TRates{1e7, 512}, TRates{0.01, 512}})
    EXPECT_THROW(TResampler(R.In, R.Out), std::invalid_argument) << R.In;
  // With the refusals above, this puts the upper input limit between 1e6 and 1e7, and the lower
  // one between 0.01 and 1.
  EXPECT_NO_THROW(TResampler(1e6, 512));
  EXPECT_NO_THROW(TResampler(1, 512));
}

} // namespace

#include "results/MeridianProfile.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {
// A spectrum of lines every Step Hz from 0 up to (not including) End, power from Power(f).
TIndexRecord Spectrum(float Step, float End, float (*Power)(float)) {
  std::vector<std::string> Lines{"Pulse=70"};
  int i = 0;
  for (float F = 0; F < End; F += Step, ++i) {
    Lines.push_back("FF" + std::to_string(i) + "=" + std::to_string(F));
    Lines.push_back("FA" + std::to_string(i) + "=" + std::to_string(Power(F)));
  }
  return TIndexRecord(Lines);
}
} // namespace

TEST(MeridianProfile, QuartersAreSharesOfTheirBand) {
  const auto M = CalcMeridians(Spectrum(0.001f, 0.5f, [](float) { return 1.0f; }));
  // Flat power: each quarter holds about a quarter of its band.
  for (int i = 0; i < 12; ++i)
    EXPECT_NEAR(M[i], 25, 3) << i;
  for (auto Band : {std::array{0, 1, 6, 7}, std::array{4, 5, 10, 11}, std::array{2, 3, 8, 9}})
    EXPECT_NEAR(M[Band[0]] + M[Band[1]] + M[Band[2]] + M[Band[3]], 100, 1e-3);
}

TEST(MeridianProfile, PowerInOneQuarterAndEmptyBands) {
  // All LF power in its first quarter (0.04 .. 0.0675 Hz); no VLF power at all.
  const auto M = CalcMeridians(Spectrum(0.001f, 0.5f, [](float F) {
    return (F >= 0.041f && F < 0.065f) || F >= 0.15f ? 1.0f : 0.0f;
  }));
  EXPECT_FLOAT_EQ(M[4], 100);
  EXPECT_FLOAT_EQ(M[5] + M[10] + M[11], 0);
  EXPECT_FLOAT_EQ(M[0] + M[1] + M[6] + M[7], 0);
  EXPECT_EQ(MeridianZoneOf(M[4]), -1); // 100 lies in no zone
  EXPECT_EQ(MeridianZoneOf(M[0]), 0);
  EXPECT_EQ(GetMeridiansStr(M).substr(0, 16), ";101=25;102=25;1");
}

TEST(MeridianProfile, SpectrumEndingInsideABandIsStillNormalised) {
  // The spectrum stops at 0.3 Hz, below the HF edge of 0.4 Hz.
  const auto M = CalcMeridians(Spectrum(0.001f, 0.3f, [](float) { return 2.0f; }));
  EXPECT_NEAR(M[2] + M[3] + M[8] + M[9], 100, 1e-3);
  EXPECT_GT(M[2], 0);
  EXPECT_EQ(M[9], 0); // the last quarter starts above 0.3 Hz
}

TEST(MeridianProfile, ZonesColoursAndText) {
  const std::pair<float, int> Zones[] = {{0, 0},     {14.99f, 0}, {15, 1}, {25, 2},
                                         {49.9f, 2}, {50, 3},     {75, 4}, {99.9f, 4}};
  for (const auto& [V, Z] : Zones) {
    EXPECT_EQ(MeridianZoneOf(V), Z) << V;
    EXPECT_EQ(GetMeridiansParams(V).gpColor, MeridiansZone[Z].Color) << V;
  }
  EXPECT_EQ(GetMeridiansParams(100).Color, (TColor{192, 192, 0}));
  EXPECT_EQ(GetMeridiansParams(10).gpColor.A, 170);

  TMeridians M;
  M.fill(30);
  EXPECT_EQ(GetMeridiansStr(M), "");
  M[0] = 25;
  M[1] = 50; // both edges of the norm count as normal here
  M[4] = 50.01f;
  M[11] = 24.9f;
  EXPECT_EQ(GetMeridiansStr(M), ";105=25;112=25");
  EXPECT_NE(std::string(MeridianNames[3]).find("\r\n"), std::string::npos);
}

TEST(MeridianProfile, EachQuarterOfEachBandFeedsItsOwnMeridian) {
  struct TBand {
    float Low, High;
    std::array<int, 4> Meridians; // lowest quarter first
  };
  const TBand Bands[] = {
      {0.003f, 0.04f, {0, 1, 6, 7}}, {0.04f, 0.15f, {4, 5, 10, 11}}, {0.15f, 0.4f, {2, 3, 8, 9}}};
  for (const auto& B : Bands) {
    const float W = (B.High - B.Low) / 4;
    for (int q = 0; q < 4; ++q) {
      // One line of power in the middle of quarter q, every other line empty.
      const float Mid = B.Low + W * (q + 0.5f);
      const TIndexRecord Index({"FF0=0.000", "FA0=0.000", "FF1=" + std::to_string(Mid), "FA1=7.5",
                                "FF2=0.450", "FA2=0.000"});
      const auto M = CalcMeridians(Index);
      for (int k = 0; k < 12; ++k)
        EXPECT_FLOAT_EQ(M[k], k == B.Meridians[q] ? 100 : 0)
            << "line at " << Mid << " Hz, meridian " << k + 1;
    }
  }
}

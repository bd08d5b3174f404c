#include "acquisition/BeatScoring.h"

#include <gtest/gtest.h>

// The EC57 rule the detector tests share: a 150 ms window, each reference beat matched once,
// the first and last 2 s left out.
TEST(BeatScoring, MatchesWithinTheWindowOnceEachAndLeavesTheEdgesOut) {
  const std::vector<double> Reference = {1.0, 3.0, 4.0, 5.0, 6.0, 7.0, 9.5};
  const struct {
    const char* Name;
    std::vector<double> Detected;
    int TP, FN, FP;
  } Cases[] = {
      {"all found, off by up to 150 ms", {1.0, 2.85, 4.1, 5.15, 5.9, 7.0, 9.5}, 5, 0, 0},
      {"one missed", {3.0, 4.0, 6.0, 7.0}, 4, 1, 0},
      {"151 ms off: a miss and a false beat", {3.0, 4.0, 5.151, 6.0, 7.0}, 4, 1, 1},
      {"two detections on one beat", {3.0, 3.1, 4.0, 5.0, 6.0, 7.0}, 5, 0, 1},
      {"a T wave between beats", {3.0, 3.35, 4.0, 5.0, 6.0, 7.0}, 5, 0, 1},
      // Beats within 2 s of either end count for nothing, found or not, true or false.
      {"edges", {0.5, 1.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.5, 9.0}, 5, 0, 0},
      {"nothing found", {}, 0, 5, 0},
  };
  for (const auto& C : Cases) {
    const TBeatScore S = ScoreBeats(Reference, C.Detected, 10);
    EXPECT_EQ(S.TruePositives, C.TP) << C.Name;
    EXPECT_EQ(S.FalseNegatives, C.FN) << C.Name;
    EXPECT_EQ(S.FalsePositives, C.FP) << C.Name;
  }
  // A detection between two beats takes the nearer one, leaving the other for its own.
  const TBeatScore Near = ScoreBeats({3.0, 3.2}, {3.12, 3.21}, 10);
  EXPECT_EQ(Near.TruePositives, 2);
  EXPECT_EQ(Near.FalsePositives, 0);

  TBeatScore Sum = ScoreBeats(Reference, {3.0}, 10);
  Sum += ScoreBeats(Reference, {3.0, 3.5}, 10);
  EXPECT_EQ(Sum.TruePositives, 2);
  EXPECT_EQ(Sum.FalseNegatives, 8);
  EXPECT_EQ(Sum.FalsePositives, 1);
  EXPECT_DOUBLE_EQ(Sum.Sensitivity(), 20);
  EXPECT_NEAR(Sum.Predictivity(), 200.0 / 3, 1e-9);
  EXPECT_EQ(TBeatScore{}.Sensitivity(), 100);
}

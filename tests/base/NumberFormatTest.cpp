/*
 * Tables of values pin down two rounding rules that differ on exact halves: fixed-point text moves
 * them away from zero, while rounding to a whole number takes the even neighbour.
 */
#include "base/NumberFormat.h"

#include <gtest/gtest.h>

TEST(NumberFormat, FixedRoundsExactHalvesAwayFromZero) {
  struct TCase {
    double Value;
    // Width is a minimum: 5.50 is longer than 3 and stays uncut, while 1.00 gets two leading
    // spaces to fill 6.
    int Decimals, Width;
    const char* Text;
  };
  const TCase Cases[] = {
      {0.125, 2, 0, "0.13"},
      {-0.125, 2, 0, "-0.13"},
      {2.5, 0, 0, "3"},
      {0.1, 2, 0, "0.10"},
      {9.995, 2, 0, "9.99"}, // 9.995 is slightly below in binary
      {9.999, 2, 0, "10.00"},
      {99.96, 1, 0, "100.0"},
      {-0.004, 2, 0, "0.00"},
      {22.857, 1, 0, "22.9"},
      {5.5, 2, 3, "5.50"},
      {1.0, 2, 6, "  1.00"},
      {1234567.891, 3, 0, "1234567.891"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(FormatFixed(C.Value, C.Decimals, C.Width), C.Text) << C.Value;
}

TEST(NumberFormat, RoundHalfEven) {
  const std::pair<double, long long> Cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},    {-0.5, 0},
                                                {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {58.5, 58},
                                                {59.5, 60}, {-2.6, -3}};
  for (const auto& [V, R] : Cases)
    EXPECT_EQ(RoundHalfEven(V), R) << V;
}

#include "analysis/IntervalClassification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

using C = TIntervalClass;

namespace {

// A sinus rhythm: mean Mean ms, breathing every 4.3 beats (±Swing ms) and a few ms of
// jitter from a fixed generator, so every run sees the same series.
std::vector<float> Sinus(int Count, double Mean = 800, double Swing = 35, double Trend = 0) {
  std::vector<float> RR;
  std::uint32_t Seed = 12345;
  for (int i = 0; i < Count; ++i) {
    Seed = Seed * 1664525u + 1013904223u;
    const double Jitter = (double(Seed >> 8) / double(1u << 24) - 0.5) * 8;
    RR.push_back(float(Mean + Trend * i / Count + Swing * std::sin(2 * std::numbers::pi * i / 4.3) +
                       Jitter));
  }
  return RR;
}

// The intervals that are not Normal, with their class.
std::map<int, C> NotNormal(const std::vector<C>& Classes) {
  std::map<int, C> Out;
  for (int i = 0; i < int(Classes.size()); ++i)
    if (Classes[std::size_t(i)] != C::Normal)
      Out[i] = Classes[std::size_t(i)];
  return Out;
}

TRRList Markers(const std::vector<float>& RR) {
  TRRList M(1);
  double T = 0;
  for (float V : RR) {
    T += V;
    TRRData D;
    D.Rtime = float(T);
    M.push_back(D);
  }
  return M;
}

} // namespace

TEST(IntervalClassification, EachFaultGetsItsClassAndNothingElseIsTouched) {
  struct TCase {
    const char* Name;
    std::vector<float> RR;
    std::map<int, C> Expected;
  };
  std::vector<TCase> Cases;
  {
    auto RR = Sinus(300); // a ventricular beat: early, then the pause that makes up for it
    RR[150] = 0.65f * 800;
    RR[151] = 2 * 800 - RR[150];
    Cases.push_back(
        {"premature and compensatory", RR, {{150, C::Premature}, {151, C::Compensatory}}});
  }
  {
    // trigeminy with couplets: two early beats in a row, then the pause, again and again; the
    // interval between the two early beats is close to its neighbours but not normal either
    auto RR = Sinus(300);
    std::map<int, C> Expected;
    for (int i = 100; i < 160; i += 6) {
      RR[i] = 530, RR[i + 1] = 480, RR[i + 2] = 1390;
      Expected[i] = Expected[i + 1] = C::Premature;
      Expected[i + 2] = C::Compensatory;
    }
    Cases.push_back({"ectopic couplets", RR, Expected});
  }
  {
    auto RR = Sinus(300); // the detector missed the beat between 150 and 151
    RR[150] += RR[151];
    RR.erase(RR.begin() + 151);
    Cases.push_back({"missed beat", RR, {{150, C::Missed}}});
  }
  {
    auto RR = Sinus(300); // a T wave marked as a beat cuts interval 150 in two
    const float Whole = RR[150];
    RR[150] = 0.35f * Whole;
    RR.insert(RR.begin() + 151, Whole - RR[150]);
    Cases.push_back({"extra beat", RR, {{150, C::Extra}, {151, C::Extra}}});
  }
  {
    auto RR = Sinus(300); // a lead-off stretch makes one interval far too long
    RR[150] = 1300;
    Cases.push_back({"long artefact", RR, {{150, C::Long}}});
  }
  {
    auto RR = Sinus(300); // the first and the last interval are broken too
    RR[0] = 1350;
    RR[299] = 0.6f * 800;
    Cases.push_back({"at the ends", RR, {{0, C::Long}, {299, C::Short}}});
  }
  for (const TCase& Case : Cases)
    EXPECT_EQ(NotNormal(ClassifyIntervals(Case.RR)), Case.Expected) << Case.Name;
}

TEST(IntervalClassification, CleanRhythmsHaveNoFalseClasses) {
  struct TCase {
    const char* Name;
    std::vector<float> RR;
  };
  const TCase Cases[] = {
      {"resting", Sinus(2000)},
      // the heart slowing from 100 to 50 beats per minute over the recording
      {"slow trend", Sinus(3000, 600, 30, 600)},
      {"strong breathing", Sinus(1000, 900, 120)},
      {"an athlete's breathing", Sinus(1000, 1100, 200)},
      {"nearly constant", Sinus(1000, 700, 0.5)},
      {"constant", std::vector<float>(500, 1000)},
  };
  for (const TCase& Case : Cases)
    EXPECT_THAT(NotNormal(ClassifyIntervals(Case.RR)), ::testing::IsEmpty()) << Case.Name;
}

TEST(IntervalClassification, SeriesTooShortOrBrokenDoNotFail) {
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(ClassifyIntervals(std::vector<float>{}).empty());
  EXPECT_EQ(ClassifyIntervals(std::vector<float>{800}), std::vector<C>{C::Normal});
  EXPECT_EQ(ClassifyIntervals(std::vector<float>{800, 400}),
            (std::vector<C>{C::Normal, C::Normal}));
  EXPECT_EQ(ClassifyIntervals(std::vector<float>{NaN, 0, -5}),
            (std::vector<C>{C::Short, C::Short, C::Short}));
  auto RR = Sinus(200);
  RR[100] = NaN;
  const auto Classes = ClassifyIntervals(RR);
  EXPECT_EQ(Classes[100], C::Short);
  EXPECT_EQ(NotNormal(Classes).size(), 1u);
}

TEST(IntervalClassification, MarkersKeepThePractitionersDecisions) {
  auto RR = Sinus(300);
  RR[100] = 520; // an ectopic pair at 100, 101
  RR[101] = 1080;
  RR[200] = 1300; // a long artefact
  TRRList M = Markers(RR);
  M[50].IsBad = true; // excluded by the practitioner beforehand
  ClassifyMarkers(M, true);
  EXPECT_TRUE(M[100].IsBad && M[100].AutoBad && M[101].IsBad && M[101].AutoBad);
  EXPECT_TRUE(M[50].IsBad && !M[50].AutoBad);
  EXPECT_EQ(CountAutoExclusions(M).Excluded, 3);
  EXPECT_EQ(AutoExclusionText(CountAutoExclusions(M)),
            "Исключено автоматически: 3 из 300 интервалов");
  EXPECT_EQ(CompensatoryIntervalOf(M, 100), 101);
  EXPECT_EQ(CompensatoryIntervalOf(M, 101), -1);

  // The practitioner accepts the long interval; classifying again keeps it included.
  M[200].IsBad = M[200].AutoBad = false;
  ClassifyMarkers(M, true);
  EXPECT_FALSE(M[200].IsBad);
  EXPECT_EQ(M[200].Class, C::Long);

  // Without automatic exclusion only the practitioner's exclusion is left.
  ClassifyMarkers(M, false);
  for (std::size_t i = 0; i < M.size(); ++i)
    EXPECT_EQ(M[i].IsBad, i == 50) << i;
  EXPECT_EQ(CountAutoExclusions(M).Excluded, 0);
}

TEST(IntervalClassification, MissedAndExtraBeatsAreOfferedAsMarkerCorrections) {
  auto RR = Sinus(300);
  const float Joined = RR[100] + RR[101];
  RR[100] = Joined; // missed beat
  RR.erase(RR.begin() + 101);
  const float Whole = RR[200];
  RR[200] = 0.4f * Whole; // extra marker ends interval 200
  RR.insert(RR.begin() + 201, Whole - RR[200]);
  TRRList M = Markers(RR);
  ClassifyMarkers(M, true);
  const auto Offers = OfferedCorrections(M);
  ASSERT_EQ(Offers.size(), 2u);
  EXPECT_TRUE(Offers[0].Insert);
  EXPECT_EQ(Offers[0].Interval, 100);
  EXPECT_NEAR(Offers[0].Rtime, (M[100].Rtime + M[101].Rtime) / 2, 0.01);
  EXPECT_FALSE(Offers[1].Insert);
  EXPECT_EQ(Offers[1].Marker, 201);
}

#include "analysis/Algorithm_VKM.h"
#include "analysis/DecimalSeparator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// Beats at 0 and then after each interval (ms); the times are floats, as stored.
TRRList BeatsFromIntervals(const std::vector<double>& Intervals) {
  TRRList List(1);
  double T = 0;
  for (double RR : Intervals) {
    T = static_cast<float>(T + RR);
    TRRData Beat;
    Beat.Rtime = static_cast<float>(T);
    List.push_back(Beat);
  }
  return List;
}

std::string V(const THRVResult& R, const char* Key) {
  return std::string(R.Value(Key));
}

std::vector<std::string> Keys(const THRVResult& R) {
  std::vector<std::string> Out;
  for (const auto& Line : R.Record().Lines)
    Out.push_back(Line.substr(0, Line.find('=')));
  return Out;
}

} // namespace

TEST(FormatIndex, DecimalsRoundingAndSign) {
  struct TCase {
    float X;
    const char* Text;
  };
  const TCase Cases[] = {
      {72, "72.0"},
      {1, "1.000"},
      {0.5f, "0.500"},
      {1234.56f, "1234.6"},
      {0, "0.000"},
      {1.0000001f, "1.0"},
      {48780.4878f, "48780.5"},
      {1.25f, "1.3"}, // an exact half rounds away from zero
      {6.25f, "6.3"},
      {0.0625f, "0.063"},
      {0.0005f, "0.001"}, // 0.0005f lies above
      {0.00049f, "0.000"},
      {-0.5f, "-0.500"},
      {-2, "-2.000"}, // x <= 1: 3 decimals
      {-0.0001f, "0.000"},
      {-0.0f, "0.000"},
      {1.05f, "1.0"}, // 1.05f lies below 1.05
      {1e12f, "999999995904.0"},
      {3e20f, "300000006012263202816.0"},
      {std::nanf(""), "NAN"},
      {INFINITY, "INF"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(FormatIndex(C.X), C.Text) << C.X;
}

TEST(ArtefactFilter, RejectsNeighboursAndSkipsTheSuccessor) {
  struct TCase {
    std::vector<float> In;
    std::vector<float> Kept;
  };
  const float NaN = std::nanf("");
  const TCase Cases[] = {
      {{800, 250, 800, 800, 800, 810}, {800, 800, 810}},
      {{800, 810, 820, 200}, {800, 810}},      // the last one goes with its predecessor
      {{250, 800, 810, 820}, {810, 820}},      // the first one goes with its successor
      {{800, 250, 200, 900, 910}, {900, 910}}, // 200 is skipped, so 900 is examined and kept
      {{800, 250, 800, 1800, 900, 910, 920}, {910, 920}},
      {{300, 1700, 800, 299.99f, 900, 950, 1700.01f},
       {300, 1700}}, // the bounds themselves are kept
      {{800, NaN, 800, 800, 800}, {800, 800}},
      {{2000}, {}},
      {{}, {}},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(RejectArtefacts(C.In, MinRRInterval, MaxRRInterval), C.Kept)
        << ::testing::PrintToString(C.In);
  // The same rule on seconds, as the scattergram uses it.
  EXPECT_THAT(RejectArtefacts(std::vector<float>{0.8f, 0.25f, 0.8f, 0.9f, 1.0f}, 0.3f, 1.7f),
              ElementsAre(0.9f, 1.0f));
}

TEST(Intervals, AnExcludedMarkerRemovesTheIntervalItStarts) {
  TRRList List = BeatsFromIntervals({800, 900, 1000, 1100, 1200});
  EXPECT_THAT(IncludedIntervals(List), ElementsAre(800, 900, 1000, 1100, 1200));
  List[2].IsBad = true; // the interval 1000 starts there; 900 ends there and stays
  EXPECT_THAT(IncludedIntervals(List), ElementsAre(800, 900, 1100, 1200));
  List.back().IsBad = true; // no interval starts at the last marker
  EXPECT_THAT(IncludedIntervals(List), ElementsAre(800, 900, 1100, 1200));
  List[3].IsBad = true; // two in a row: their neighbours become adjacent
  EXPECT_THAT(IncludedIntervals(List), ElementsAre(800, 900, 1200));
  const THRVResult R = CalcHRVIndices(List);
  EXPECT_EQ(V(R, "N"), "3");
  EXPECT_EQ(V(R, "Mean"), "966.7");
  EXPECT_TRUE(IncludedIntervals(TRRList(1)).empty());
  EXPECT_TRUE(IncludedIntervals(TRRList()).empty());
}

TEST(HRVIndices, TooFewIntervalsGiveOnlyTheErrorText) {
  TRRList ThreeAfterFilter = BeatsFromIntervals({800, 250, 800, 800, 800, 810});
  EXPECT_EQ(CalcHRVIndices(ThreeAfterFilter).Indices.N, 3); // enough
  TRRList Excluded = BeatsFromIntervals({800, 800, 800});
  Excluded[0].IsBad = true;
  const TRRList Lists[] = {
      TRRList(),
      TRRList(1),
      BeatsFromIntervals({800, 810}),           // three good beats
      BeatsFromIntervals({800, 250, 800, 800}), // one survivor
      Excluded,
      BeatsFromIntervals({5000, 6000, 7000}),
  };
  for (const TRRList& List : Lists) {
    const THRVResult R = CalcHRVIndices(List);
    EXPECT_FALSE(R.Valid);
    EXPECT_EQ(R.Text(), "Error=Маленькая выборка"); // no line end
    EXPECT_EQ(R.Record().Lines.size(), 1u);
    EXPECT_EQ(R.Record().Read("Error"), "Маленькая выборка");
    EXPECT_FALSE(R.HasKey("N"));
    EXPECT_FALSE(R.HasKey("Pulse"));
    EXPECT_TRUE(R.Powers.empty());
  }
}

TEST(HRVIndices, DamagedMarkerTimesAreArtefacts) {
  // Times from a damaged file: not a number, infinite, running backwards. Each bad time spoils
  // the intervals on both sides, and the filter removes those with their neighbours.
  TRRList List = BeatsFromIntervals(std::vector<double>(12, 800));
  List[3].Rtime = std::nanf("");      // intervals 2 and 3
  List[7].Rtime = INFINITY;           // intervals 6 and 7
  List[10].Rtime = List[9].Rtime - 5; // interval 9 is -5 (10 and 8 go with it)
  const THRVResult R = CalcHRVIndices(List);
  ASSERT_TRUE(R.Valid);
  EXPECT_THAT(R.Intervals, ElementsAre(800, 800, 800)); // intervals 0, 4 and 11
  EXPECT_EQ(R.Text().find("NAN"), std::string::npos);
  EXPECT_EQ(R.Text().find("INF"), std::string::npos);
}

// Intervals 800, 800, 900, 1000, 900 worked by hand: Mean 880; deviations -80, -80, 20, 120,
// 20 give StdDev sqrt(28000 / 5) = 74.83; successive differences 0, 100, 100, 100 give
// RMSSD sqrt(30000 / 4) = 86.60; bins 800 and 900 both hold two, so the mode is the lower
// (825); the spectrum's two bins sum by hand to 1196.3 and 4106.5.
TEST(HRVIndices, FiveIntervalsByHand) {
  const THRVResult R = CalcHRVIndices(BeatsFromIntervals({800, 800, 900, 1000, 900}));
  ASSERT_TRUE(R.Valid);
  std::vector<std::string> Expected = {"N",    "Mean", "StdDev", "Pulse",    "RMax",
                                       "RMin", "X",    "CV",     "RMax/Rmin"};
  for (int b = 1; b <= 28; ++b)
    Expected.push_back(std::string("H").append(std::to_string(b)));
  for (const char* Key :
       {"Moda",        "AModa", "IN",  "RMSSD", "PAPR",  "IVR",   "VPR",   "FourierCount",
        "FourierStep", "FF0",   "FA0", "FF1",   "FA1",   "HF",    "LF",    "VLF",
        "TP",          "%HF",   "%LF", "%VLF",  "%HFnu", "%LFnu", "LF/HF", "IC"})
    Expected.push_back(Key);
  EXPECT_EQ(Keys(R), Expected);

  const std::pair<const char*, const char*> Values[] = {
      {"N", "5"},
      {"Mean", "880.0"},
      {"StdDev", "74.8"},
      {"Pulse", "68.0"}, // 60000 / 880 = 68.18
      {"RMax", "1000.0"},
      {"RMin", "800.0"}, // N < 50: the extremes
      {"X", "200.0"},
      {"CV", "8.5"},
      {"RMax/Rmin", "1.3"}, // 1.25 exactly, half away from zero
      {"H1", "0.000"},
      {"H11", "2.0"},
      {"H13", "2.0"},
      {"H15", "1.000"},
      {"H28", "0.000"},
      {"Moda", "825.0"},
      {"AModa", "40.0"},
      {"IN", "121.2"}, // 40e6 / (2 * 200 * 825)
      {"RMSSD", "86.6"},
      {"PAPR", "48.5"}, // 40000 / 825
      {"IVR", "200.0"},
      {"VPR", "6.1"}, // 1e6 / (825 * 200)
      {"FourierCount", "2"},
      {"FourierStep", "0.227"}, // 1000 / (5 * 880)
      {"FF0", "0.000"},
      {"FA0", "1196.3"},
      {"FF1", "0.227"},
      {"FA1", "4106.5"},
      {"HF", "4106.5"}, // bin 1 is HF, bin 0 is in no band
      {"LF", "0.000"},
      {"VLF", "0.000"},
      {"TP", "4106.5"},
      {"%HF", "100.0"},
      {"%LF", "0.000"},
      {"%VLF", "0.000"},
      {"%HFnu", "100.0"},
      {"%LFnu", "0.000"},
      {"LF/HF", "0.000"},
      {"IC", "-"}, // VLF = 0: no value, never a 0 that reads as central regulation
  };
  for (const auto& [Key, Text] : Values)
    EXPECT_EQ(V(R, Key), Text) << Key;
  EXPECT_FLOAT_EQ(R.Indices.StdDev, std::sqrt(5600.0f));
  EXPECT_FLOAT_EQ(R.Indices.RMSSD, std::sqrt(7500.0f));
  EXPECT_THAT(R.Intervals, ElementsAre(800, 800, 900, 1000, 900));

  const std::string Text = R.Text();
  EXPECT_EQ(Text.substr(0, 17), "N=5\r\nMean=880.0\r\n");
  EXPECT_EQ(Text.substr(Text.size() - 6), "IC=-\r\n");
  EXPECT_FALSE(R.Indices.ICAvailable);
}

TEST(HRVIndices, EqualIntervalsAndZeroDivisors) {
  const THRVResult R = CalcHRVIndices(BeatsFromIntervals(std::vector<double>(20, 1000)));
  const std::pair<const char*, const char*> Values[] = {
      {"StdDev", "0.000"}, {"X", "1.000"}, // not 0
      {"AModa", "100.0"},  {"Moda", "1025.0"}, {"IN", "48780.5"},  {"RMSSD", "0.000"},
      {"TP", "0.000"},     {"%HF", "0.000"},   {"%LF", "0.000"},   {"%VLF", "0.000"},
      {"%HFnu", "0.000"},  {"%LFnu", "0.000"}, {"LF/HF", "0.000"}, {"IC", "-"},
      {"H15", "20.0"},
  };
  for (const auto& [Key, Text] : Values)
    EXPECT_EQ(V(R, Key), Text) << Key;

  // Four intervals near 1675 ms: bin 1 lies at 0.149 Hz (LF), so HF and VLF are empty.
  const THRVResult L = CalcHRVIndices(BeatsFromIntervals({1700, 1650, 1700, 1650}));
  EXPECT_EQ(V(L, "FF1"), "0.149");
  EXPECT_GT(L.Indices.LF, 0);
  const std::pair<const char*, const char*> LFOnly[] = {
      {"HF", "0.000"},    {"VLF", "0.000"},   {"%LF", "100.0"},   {"%HF", "0.000"},
      {"%LFnu", "100.0"}, {"%HFnu", "0.000"}, {"LF/HF", "0.000"}, {"IC", "-"},
  };
  for (const auto& [Key, Text] : LFOnly)
    EXPECT_EQ(V(L, Key), Text) << Key;
}

TEST(HRVIndices, HalvesRoundToEven) {
  // Pulse: 60000 / 960 = 62.5, 60000 / 1600 = 37.5, 60000 / 320 = 187.5.
  struct TPulse {
    double RR;
    const char* Pulse;
  };
  for (const TPulse C : {TPulse{960, "62.0"}, {1600, "38.0"}, {320, "188.0"}, {1000, "60.0"}})
    EXPECT_EQ(V(CalcHRVIndices(BeatsFromIntervals(std::vector<double>(10, C.RR))), "Pulse"),
              C.Pulse)
        << C.RR;

  // Percentile index k = Round(N * 0.01): 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
  struct TPercentile {
    int N;
    int K;
  };
  for (const TPercentile C :
       {TPercentile{49, 0}, {50, 0}, {51, 1}, {149, 1}, {150, 2}, {250, 2}, {251, 3}, {350, 4}}) {
    std::vector<double> Distinct(C.N);
    for (int i = 0; i < C.N; ++i)
      Distinct[i] = 400 + 2 * ((i * 11) % C.N); // 400, 402, ... in shuffled order
    const THRVResult R = CalcHRVIndices(BeatsFromIntervals(Distinct));
    ASSERT_EQ(R.Indices.N, C.N);
    EXPECT_EQ(R.Indices.RMin, 400 + 2 * C.K) << C.N;
    EXPECT_EQ(R.Indices.RMax, 400 + 2 * (C.N - 1 - C.K)) << C.N;
  }
}

TEST(HRVIndices, HistogramEdges) {
  const THRVResult R =
      CalcHRVIndices(BeatsFromIntervals({300, 1700, 349.9, 350, 1699.9, 1650, 1700, 800}));
  ASSERT_EQ(R.Indices.N, 8);
  EXPECT_EQ(V(R, "H1"), "2.0");      // 300 and 349.9
  EXPECT_EQ(V(R, "H2"), "1.000");    // 350
  EXPECT_EQ(V(R, "H11"), "1.000");   // 800
  EXPECT_EQ(V(R, "H28"), "4.0");     // 1650, 1699.9 and both 1700
  EXPECT_EQ(V(R, "Moda"), "1675.0"); // the last bin's centre
  EXPECT_EQ(std::accumulate(R.Indices.Histogram.begin(), R.Indices.Histogram.end(), 0), 8);
}

TEST(HRVIndices, SinusoidalModulationLandsInItsBand) {
  // Intervals taken as samples every Mean ms: a sine at bin K0 of N samples has the frequency
  // K0 / (N * Mean). With Mean = 1000 ms and N = 600, bins 12, 60 and 180 are 0.02 Hz (VLF),
  // 0.1 Hz (LF) and 0.3 Hz (HF). Each band then holds its sine's variance A^2 / 2.
  const int N = 600;
  struct TWave {
    int Bin;
    double Amplitude;
  };
  const TWave Waves[] = {{12, 30}, {60, 20}, {180, 10}};
  std::vector<double> RR(N);
  for (int i = 0; i < N; ++i) {
    RR[i] = 1000;
    for (const TWave& W : Waves)
      RR[i] += W.Amplitude * std::sin(2 * std::numbers::pi * W.Bin * i / N);
  }
  const THRVResult R = CalcHRVIndices(BeatsFromIntervals(RR));
  ASSERT_EQ(R.Indices.N, N);
  ASSERT_EQ(R.Powers.size(), 300u);
  for (const TWave& W : Waves) {
    EXPECT_GT(R.Powers[W.Bin], R.Powers[W.Bin - 1]);
    EXPECT_GT(R.Powers[W.Bin], R.Powers[W.Bin + 1]);
  }
  EXPECT_NEAR(R.Frequencies[60], 0.1, 1e-4);
  EXPECT_NEAR(R.Indices.VLF, 450, 5);
  EXPECT_NEAR(R.Indices.LF, 200, 2);
  EXPECT_NEAR(R.Indices.HF, 50, 0.5);
  EXPECT_EQ(R.Indices.TP, static_cast<float>(double(R.Indices.HF) + R.Indices.LF + R.Indices.VLF));
  EXPECT_NEAR(R.Indices.PercentVLF + R.Indices.PercentLF + R.Indices.PercentHF, 100, 1e-3);
  EXPECT_NEAR(R.Indices.PercentLFnu + R.Indices.PercentHFnu, 100, 1e-3);
  EXPECT_NEAR(R.Indices.LFHF, 4, 0.1);
  EXPECT_NEAR(R.Indices.IC, 250.0 / 450.0, 0.02);
  EXPECT_TRUE(R.Indices.ICAvailable);
  EXPECT_EQ(V(R, "IC"), FormatIndex(R.Indices.IC));

  // The bands partition the bins they cover: every bin in exactly one band or in none.
  double Sum[3] = {0, 0, 0}, Outside = 0;
  for (std::size_t k = 0; k < R.Powers.size(); ++k) {
    const float F = R.Frequencies[k];
    if (F >= 0.15 && F <= 0.4)
      Sum[2] += R.Powers[k];
    else if (F >= 0.04 && F < 0.15)
      Sum[1] += R.Powers[k];
    else if (F >= 0.003 && F < 0.04)
      Sum[0] += R.Powers[k];
    else
      Outside += R.Powers[k];
  }
  EXPECT_NEAR(Sum[0], R.Indices.VLF, 1e-3 * Sum[0]);
  EXPECT_NEAR(Sum[1], R.Indices.LF, 1e-3 * Sum[1]);
  EXPECT_NEAR(Sum[2], R.Indices.HF, 1e-3 * Sum[2]);
  EXPECT_LT(Outside, 1.0); // bin 0 (the mean removed) and above 0.4 Hz: noise only
}

TEST(HRVIndices, SlowestBinsOfAFiveMinuteRecord) {
  // N = 300 intervals of mean 1000 ms: step 1/300 Hz; bin 0 is in no band, bin 1 is VLF.
  std::vector<double> RR(300);
  for (int i = 0; i < 300; ++i)
    RR[i] = 1000 + 40 * std::cos(2 * std::numbers::pi * i / 300);
  const THRVResult R = CalcHRVIndices(BeatsFromIntervals(RR));
  EXPECT_EQ(V(R, "FourierCount"), "150");
  EXPECT_EQ(V(R, "FourierStep"), "0.003");
  EXPECT_NEAR(R.Indices.FourierStep, 1.0 / 300, 1e-6);
  EXPECT_EQ(V(R, "FF1"), "0.003");
  EXPECT_GT(R.Powers[0], 1.0); // the window leaks the slow wave into bin 0 ...
  EXPECT_NEAR(R.Indices.TP, R.Powers[1] + R.Powers[2], 1.0); // ... which no band counts
  EXPECT_EQ(V(R, "%VLF"), "100.0");
}

TEST(HRVIndices, RecordIsReadByKeyLikeANameValueList) {
  const THRVResult R = CalcHRVIndices(BeatsFromIntervals({800, 820, 790, 810, 805, 830, 780}));
  EXPECT_EQ(R.Value("pulse"), R.Value("Pulse"));
  EXPECT_EQ(R.Value("%hfNU"), R.Value("%HFnu"));
  EXPECT_EQ(R.Value("RMax"), R.Record().Read("RMax"));
  EXPECT_EQ(R.Value("RMax/Rmin"), R.Record().Read("RMax/Rmin"));
  EXPECT_TRUE(R.Value("Nothing").empty());
  EXPECT_FALSE(R.HasKey("FF3"));
  int Lines = 0;
  while (R.HasKey("FF" + std::to_string(Lines)) && R.HasKey("FA" + std::to_string(Lines)))
    ++Lines;
  EXPECT_EQ(Lines, R.Indices.FourierCount);
}

TEST(HRVIndices, RecordUsesAPointAndSetsTheProgramSeparator) {
  SetDecimalSeparator(',');
  EXPECT_EQ(WithDecimalSeparator("72.5 / 0.003"), "72,5 / 0,003");
  const THRVResult R = CalcHRVIndices(BeatsFromIntervals({800, 820, 790, 810}));
  EXPECT_EQ(DecimalSeparator(), '.'); // from the first analysis on
  EXPECT_EQ(R.Text().find(','), std::string::npos);
  EXPECT_EQ(V(R, "Mean"), "805.0");
  EXPECT_EQ(WithDecimalSeparator("72.5"), "72.5");
}

// Records written by the independent script in reference/ (see make_reference.py there).
class ReferenceRecord : public ::testing::TestWithParam<const char*> {};

TEST_P(ReferenceRecord, MatchesTheIndependentScript) {
  std::ifstream In(std::string(KESAN_TEST_DATA_DIR) + "/reference/" + GetParam() + ".ref");
  ASSERT_TRUE(In) << GetParam();
  TRRList Beats;
  std::vector<std::string> Record;
  std::vector<std::uint32_t> Powers;
  std::string Line, Section;
  while (std::getline(In, Line)) {
    if (Line.empty() || Line[0] == '#')
      continue;
    if (Line[0] == '[') {
      Section = Line;
    } else if (Section == "[beats]") {
      std::istringstream S(Line);
      std::string Time;
      int Bad = 0;
      S >> Time >> Bad;
      TRRData Beat;
      Beat.Rtime = std::strtof(Time.c_str(), nullptr);
      Beat.IsBad = Bad != 0;
      Beats.push_back(Beat);
    } else if (Section == "[record]") {
      Record.push_back(Line);
    } else if (Section == "[powers]") {
      Powers.push_back(static_cast<std::uint32_t>(std::stoul(Line, nullptr, 16)));
    }
  }
  ASSERT_FALSE(Beats.empty());
  ASSERT_FALSE(Record.empty());

  // The independent script computes the original record: no option of the analysis is on.
  const THRVResult R = CalcHRVIndices(Beats, THRVOptions{});
  EXPECT_THAT(R.Record().Lines, ElementsAreArray(Record));
  // Bin powers: the same floats, but for a last-place difference where the two sine
  // routines happen to round a product differently.
  ASSERT_EQ(R.Powers.size(), Powers.size());
  for (std::size_t k = 0; k < Powers.size(); ++k) {
    std::uint32_t Bits;
    std::memcpy(&Bits, &R.Powers[k], 4);
    EXPECT_LE(std::max(Bits, Powers[k]) - std::min(Bits, Powers[k]), 1u) << "bin " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReferenceRecord,
                         ::testing::Values("five_intervals", "ten_minutes", "half_hour",
                                           "constant_960", "too_few"));

// RMSSD of the marker list's pairs: an excluded interval (or one the artefact filter drops)
// breaks the pair on both sides instead of joining its neighbours into one.
TEST(HRVIndices, RMSSDTakesOnlyAdjacentKeptPairsWhenAsked) {
  struct TCase {
    const char* Name;
    std::vector<double> RR;
    std::vector<int> Excluded; // intervals excluded in the marker list
    const char* Original;      // RMSSD of the original formula
    const char* Adjacent;      // over adjacent kept pairs
  };
  const TCase Cases[] = {
      // no exclusion: the same pairs either way, sqrt((100 + 400 + 900) / 3)
      {"none excluded", {800, 810, 790, 820}, {}, "21.6", "21.6"},
      // 2 excluded: original pairs (800,810) (810,820) (820,830); adjacent only (800,810)
      // and (820,830)
      {"one excluded", {800, 810, 500, 820, 830}, {2}, "10.0", "10.0"},
      {"excluded between far values", {800, 810, 500, 900, 910}, {2}, "52.6", "10.0"},
      // the filter drops 250 with its neighbours: 1000 and 980 are not next to each other
      {"artefact filter", {1000, 1010, 800, 250, 700, 980, 990}, {}, "19.1", "10.0"},
      // no two kept intervals are neighbours: no RMSSD
      {"no pairs", {800, 500, 820, 500, 840}, {1, 3}, "20.0", "-"},
  };
  for (const TCase& C : Cases) {
    TRRList M = BeatsFromIntervals(C.RR);
    for (int i : C.Excluded)
      M[std::size_t(i)].IsBad = true;
    EXPECT_EQ(V(CalcHRVIndices(M, THRVOptions{}), "RMSSD"), C.Original) << C.Name;
    THRVOptions Adjacent;
    Adjacent.AdjacentPairsRMSSD = true;
    const THRVResult R = CalcHRVIndices(M, Adjacent);
    EXPECT_EQ(V(R, "RMSSD"), C.Adjacent) << C.Name;
    // Everything else stays the original record.
    EXPECT_EQ(V(R, "StdDev"), V(CalcHRVIndices(M), "StdDev")) << C.Name;
  }
}

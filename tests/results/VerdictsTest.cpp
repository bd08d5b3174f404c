#include "results/Verdicts.h"
#include "results/ConstitutionFactors.h"

#include <gtest/gtest.h>

namespace {
TIndexRecord Record(std::vector<std::string> Lines) {
  return TIndexRecord(Lines);
}
} // namespace

TEST(IndexRecord, KeysIgnoreCaseFirstWinsNumbersUsePoint) {
  const auto R = Record({"Pulse=72.5", "pulse=10", "IN=abc", "%HF=1,5", "X"});
  EXPECT_EQ(R.Float("PULSE"), 72.5f);
  EXPECT_EQ(R.Float("IN"), 0.0f);
  EXPECT_EQ(R.Float("%HF"), 0.0f); // a comma is not a decimal separator here
  float V = 7;
  EXPECT_FALSE(R.TryFloat("Missing", V));
  EXPECT_EQ(V, 7.0f);
  EXPECT_FALSE(R.Has("X"));
}

TEST(ConstitutionFactors, ScoresBandsAndCharts) {
  // Pulse 72 scores P+2, IN 90 scores P+2.
  const auto F = CalcConstitutionFactors(
      Record({"Pulse=72", "IN=90", "%HF=30", "%LF=40", "%VLF=0", "%HFnu=42.857", "%LFnu=57.143"}));
  EXPECT_FLOAT_EQ(F.K, 3.0f / 1.5f);
  EXPECT_FLOAT_EQ(F.P, (4.0f + 4) / 1.4f);
  EXPECT_FLOAT_EQ(F.V, 0.0f);
  ASSERT_EQ(F.BandPie.size(), 3u);
  EXPECT_EQ(F.BandPie[0].Label, "HF, 30.00%");
  EXPECT_EQ(F.BandPie[2].Label, "VLF, 0.00%");
  EXPECT_DOUBLE_EQ(F.BandPie[2].Size, 0.00001); // a zero share keeps a sliver
  EXPECT_EQ(F.BandPie[2].Color, (TColor{0, 191, 255}));
  ASSERT_EQ(F.BalancePie.size(), 2u);
  EXPECT_EQ(F.BalancePie[0].Label, "HFnu, 42.86%");
  EXPECT_EQ(F.BalancePie[1].Color, (TColor{255, 0, 0}));
  ASSERT_EQ(F.FactorBars.size(), 3u);
  EXPECT_EQ(F.FactorBars[0].X, 2);
  EXPECT_EQ(F.FactorBars[0].Text, "Фактор \"K\"");
  EXPECT_EQ(F.FactorBars[2].Color, (TColor{255, 255, 0}));
}

TEST(ConstitutionFactors, ScoreBoundariesTakeTheHigherRow) {
  struct TCase {
    float Pulse, IN;
    float K, P, V; // with every share 0
  };
  // Each share is 0, so a factor is its score over its divisor.
  const TCase Cases[] = {
      {0, 0, 5 / 1.5f, 0, 0},          // both missing: K gets 3 + 2
      {55, 30, 3 / 1.5f, 0, 0},        // 55 → K+2, 30 → K+1
      {60, 60, 1 / 1.5f, 1 / 1.4f, 0}, // 60 → K+1, 60 → P+1
      {65, 90, 0, 3 / 1.4f, 0},        {75, 120, 0, 1 / 1.4f, 1 / 1.5f},
      {80, 200, 0, 0, 3 / 1.5f},       {95, 1000, 0, 0, 5 / 1.5f},
  };
  for (const auto& C : Cases) {
    const auto F =
        CalcConstitutionFactors(Record({"Pulse=" + std::to_string(C.Pulse),
                                        "IN=" + std::to_string(C.IN), "%HF=0", "%LF=0", "%VLF=0"}));
    EXPECT_FLOAT_EQ(F.K, C.K) << C.Pulse << " " << C.IN;
    EXPECT_FLOAT_EQ(F.P, C.P) << C.Pulse << " " << C.IN;
    EXPECT_FLOAT_EQ(F.V, C.V) << C.Pulse << " " << C.IN;
  }
  // Without shares the factors stay 0, the bars are zero and the pies lack the slices.
  const auto Empty = CalcConstitutionFactors(Record({"Error=Маленькая выборка"}));
  EXPECT_EQ(Empty.K, 0);
  EXPECT_TRUE(Empty.BandPie.empty());
  EXPECT_EQ(Empty.FactorBars.size(), 3u);
}

TEST(Verdicts, BandsAndEmptyCases) {
  EXPECT_EQ(GetHeartRateVerdict(Record({"Pulse=60"})),
            "частота сердечного ритма в пределах условной нормы (нормакардия)");
  EXPECT_EQ(GetHeartRateVerdict(Record({"Pulse=49.9"})),
            "значительное урежение сердечного ритма (выраженная брадикардия)");
  EXPECT_EQ(GetHeartRateVerdict(Record({})), "");
  EXPECT_EQ(GetINVerdict(Record({"IN=90"})),
            "состояние эустресса (оптимум приспособления с позиции физиологической регуляции)");
  EXPECT_EQ(GetAdaptationVerdict(Record({"TP=0"})), "");
  EXPECT_EQ(GetAdaptationVerdict(Record({"TP=3000"})),
            "повышены (хороший уровень тренированности, формирование резервов адаптации).");
  EXPECT_NE(GetAdaptationVerdict(Record({"TP=1"})).find("восстановление \"жизненных сил\", выбор"),
            std::string::npos);
  EXPECT_EQ(GetLFVerdict(Record({"LF=300"})), "умеренным уровнем мобилизирующего потенциала");
  EXPECT_EQ(GetHFVerdict(Record({"HF=700"})), "высоким уровнем восстановительного потенциала");
  EXPECT_EQ(GetVLFVerdict(Record({"VLF=1"})),
            "низким уровнем гормональной модуляции регуляторных механизмов");
  EXPECT_EQ(GetVLFVerdict(Record({})), "");
  EXPECT_EQ(GetBalanceVerdict(Record({"HF=5", "LF=5"})),
            "преобладанием процесса истощения энергетического потенциала");
  EXPECT_EQ(GetBalanceVerdict(Record({"HF=6", "LF=5"})),
            "преобладанием процесса восстановления энергетического потенциала");
  EXPECT_EQ(GetICVerdict(Record({"IC=1"})).substr(0, 10), GetICVerdict(Record({})).substr(0, 10));
  EXPECT_NE(GetICVerdict(Record({"IC=1"})).find("центральных"), std::string::npos);
  EXPECT_NE(GetICVerdict(Record({"IC=1.01"})).find("автономных"), std::string::npos);
}

TEST(Verdicts, BodyMassDurationAndSeconds) {
  EXPECT_EQ(GetBMIText(70, 175), "22.9 (Норма)");
  EXPECT_EQ(GetBMIText(100, 200), "25.0 (Избыточная масса тела (предожирение))");
  EXPECT_EQ(GetBMIText(70, 0), "");
  EXPECT_EQ(GetBMIText(40, 170), "13.8 (Выраженный дефицит массы)");
  EXPECT_EQ(GetBMIText(160, 160), "62.5 (Ожирение третьей степени (морбидное))");

  const std::pair<int, const char*> Durations[] = {
      {305, "5 мин. 05 сек. (305 сек.)"}, {300, "5 мин.  (300 сек.)"},
      {45, "45 сек. (45 сек.)"},          {0, " (0 сек.)"},
      {59, "59 сек. (59 сек.)"},          {60, "1 мин.  (60 сек.)"},
      {61, "1 мин. 01 сек. (61 сек.)"}};
  for (const auto& [D, Text] : Durations)
    EXPECT_EQ(GetDurationText(D), Text);

  EXPECT_EQ(FormatSeconds(825), "0.825");
  EXPECT_EQ(FormatSeconds(1025), "1.0");
  EXPECT_EQ(FormatSeconds(1000), "1.000");
  EXPECT_EQ(FormatSeconds(12345), "12.3");
}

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

TEST(ConstitutionFactors, EveryPulseAndStressRowScoresItsFactor) {
  // Each share is 0, so a factor is its score over its divisor. The value on a boundary
  // scores in the higher row, the float just below it in the lower one.
  struct TScore {
    const char* Key;
    const char* Value;
    int K, P, V;
  };
  const TScore Pulse[] = {
      {"Pulse", "54.99", 3, 0, 0}, {"Pulse", "55", 2, 0, 0},    {"Pulse", "59.99", 2, 0, 0},
      {"Pulse", "60", 1, 0, 0},    {"Pulse", "64.99", 1, 0, 0}, {"Pulse", "65", 0, 1, 0},
      {"Pulse", "69.99", 0, 1, 0}, {"Pulse", "70", 0, 2, 0},    {"Pulse", "74.99", 0, 2, 0},
      {"Pulse", "75", 0, 1, 0},    {"Pulse", "79.99", 0, 1, 0}, {"Pulse", "80", 0, 0, 1},
      {"Pulse", "84.99", 0, 0, 1}, {"Pulse", "85", 0, 0, 2},    {"Pulse", "94.99", 0, 0, 2},
      {"Pulse", "95", 0, 0, 3},
  };
  const TScore Stress[] = {
      {"IN", "29.99", 2, 0, 0},  {"IN", "30", 1, 0, 0},    {"IN", "59.99", 1, 0, 0},
      {"IN", "60", 0, 1, 0},     {"IN", "89.99", 0, 1, 0}, {"IN", "90", 0, 2, 0},
      {"IN", "119.99", 0, 2, 0}, {"IN", "120", 0, 0, 1},   {"IN", "199.99", 0, 0, 1},
      {"IN", "200", 0, 0, 2},
  };
  // The other value is fixed at a row of known score: IN 1000 gives V + 2, Pulse 100 V + 3.
  for (const auto& C : Pulse) {
    const auto F = CalcConstitutionFactors(
        Record({std::string(C.Key) + "=" + C.Value, "IN=1000", "%HF=0", "%LF=0", "%VLF=0"}));
    EXPECT_FLOAT_EQ(F.K, C.K / 1.5f) << C.Key << "=" << C.Value;
    EXPECT_FLOAT_EQ(F.P, C.P / 1.4f) << C.Key << "=" << C.Value;
    EXPECT_FLOAT_EQ(F.V, (C.V + 2) / 1.5f) << C.Key << "=" << C.Value;
  }
  for (const auto& C : Stress) {
    const auto F = CalcConstitutionFactors(
        Record({std::string(C.Key) + "=" + C.Value, "Pulse=100", "%HF=0", "%LF=0", "%VLF=0"}));
    EXPECT_FLOAT_EQ(F.K, C.K / 1.5f) << C.Key << "=" << C.Value;
    EXPECT_FLOAT_EQ(F.P, C.P / 1.4f) << C.Key << "=" << C.Value;
    EXPECT_FLOAT_EQ(F.V, (C.V + 3) / 1.5f) << C.Key << "=" << C.Value;
  }
}

namespace {

struct TVerdictCase {
  const char* Value; // the key's value text; nullptr: the key is missing
  const char* Text;  // the whole expected verdict
};

void ExpectVerdicts(std::string (*Verdict)(const TIndexRecord&), const char* Key,
                    std::initializer_list<TVerdictCase> Cases) {
  for (const auto& C : Cases) {
    const auto R = C.Value ? Record({std::string(Key) + "=" + C.Value}) : Record({});
    EXPECT_EQ(Verdict(R), C.Text) << Key << "=" << (C.Value ? C.Value : "(missing)");
  }
}

const char* const kBradyHigh = "значительное урежение сердечного ритма (выраженная брадикардия)";
const char* const kBradyMild = "умеренное урежение сердечного ритма (умеренная брадикардия)";
const char* const kNormo = "частота сердечного ритма в пределах условной нормы (нормакардия)";
const char* const kTachyMild = "умеренное учащение сердечного ритма (умеренная тахикардия)";
const char* const kTachyHigh = "значительное учащение сердечного ритма (выраженная тахикардия)";

const char* const kAdapt[] = {
    "истощены (выраженное астеноневротическое состояние, требуется неотложное "
    "восстановление \"жизненных сил\", выбор оптимально режима труда и отдыха, компенсация "
    "течения основного заболевания).",
    "значительно снижены (астения, состояние сопровождается снижением творческого "
    "потенциала личности и трудоспособности; время и ресурсы, необходимые для "
    "восстановления при заболеваниях, значительно увеличиваются, характерны гипоэргические "
    "варианты реагирования). Состояние истощения регуляторных систем (срыв адаптации) со "
    "снижением функциональных возможностей организма в связи с нарушением механизмов "
    "компенсации. В данном состоянии наблюдаются, как правило, различные заболевания в "
    "стадии субкомпенсации или декомпенсации.",
    "снижены (тенденция к астении и снижению трудоспособности).",
    "в пределах условной нормы (оптимальный режим функционирования), состояние "
    "удовлетворительной адаптации с достаточными резервами реагирования и компенсации).",
    "повышены (хороший уровень тренированности, формирование резервов адаптации).",
    "значительно повышены (состояние избыточного реагирования - гиперэргии, требующие "
    "восстановления баланса расхода энергии). Состояние повышенного функционального "
    "напряжения механизмов адаптации, оптимальные адаптационные возможности организма "
    "обеспечиваются более высоким, чем в норме, напряжением регуляторных систем, что "
    "приводит к избыточному расходу функциональных резервов организма.",
    "избыточный (значительный дисбаланс расхода жизненных сил, состояния вегетативной "
    "дисфункции). Состояние перенапряжения (неудовлетворительной адаптации), сопровождаемое "
    "снижением функциональных возможностей организма с преобладанием неспецифических или "
    "специфических изменений со стороны определённых органов.",
};

const char* const kStress[] = {
    "состояние выраженного дисстреса с преобладанием активности стресс-лимитирующих систем",
    "состояние компенсированного дисстреса с тенденцией к преобладанию активности "
    "стресс-лимитирующих систем",
    "состояние эустресса (оптимум приспособления с позиции физиологической регуляции)",
    "состояние напряжения механизмов адаптации, с тенденцией к повышению активности "
    "стресс-реализующих систем",
    "состояние выраженного дисстреса с возможностью повреждающего действия на системы и "
    "органы избыточной активности стресс-реализующих систем",
};

const char* const kCentral =
    "процесс регуляции физиологических функций характеризуется преобладанием центральных "
    "влияний в управлении, отражая напряжение функционирования системы и тенденции к "
    "дублированию контроля над процессами";
const char* const kAutonomous =
    "процесс регуляции физиологических функций характеризуется преобладанием автономных "
    "(сегментарных) влияний в управлении, отражая оптимальное функционирование системы";

} // namespace

TEST(Verdicts, HeartRateRowsAndBoundaries) {
  ExpectVerdicts(GetHeartRateVerdict, "Pulse",
                 {{nullptr, ""},
                  {"0", ""},
                  {"0.001", kBradyHigh},
                  {"49.99", kBradyHigh},
                  {"50", kBradyMild},
                  {"59.99", kBradyMild},
                  {"60", kNormo},
                  {"79.99", kNormo},
                  {"80", kTachyMild},
                  {"89.99", kTachyMild},
                  {"90", kTachyHigh},
                  {"250", kTachyHigh}});
}

TEST(Verdicts, AdaptationRowsAndBoundaries) {
  ExpectVerdicts(GetAdaptationVerdict, "TP",
                 {{nullptr, ""},
                  {"0", ""},
                  {"1", kAdapt[0]},
                  {"299.9", kAdapt[0]},
                  {"300", kAdapt[1]},
                  {"699.9", kAdapt[1]},
                  {"700", kAdapt[2]},
                  {"1499.9", kAdapt[2]},
                  {"1500", kAdapt[3]},
                  {"2999.9", kAdapt[3]},
                  {"3000", kAdapt[4]},
                  {"3999.9", kAdapt[4]},
                  {"4000", kAdapt[5]},
                  {"5999.9", kAdapt[5]},
                  {"6000", kAdapt[6]},
                  {"100000", kAdapt[6]}});
}

TEST(Verdicts, StressIndexRowsAndBoundaries) {
  ExpectVerdicts(GetINVerdict, "IN",
                 {{nullptr, ""},
                  {"0", ""},
                  {"29.99", kStress[0]},
                  {"30", kStress[1]},
                  {"59.99", kStress[1]},
                  {"60", kStress[2]},
                  {"90", kStress[2]}, // scores P + 2 in the factors, but is eustress here
                  {"119.99", kStress[2]},
                  {"120", kStress[3]},
                  {"199.99", kStress[3]},
                  {"200", kStress[4]}});
}

TEST(Verdicts, BandPowerLevels) {
  struct TBandKey {
    std::string (*Verdict)(const TIndexRecord&);
    const char* Key;
    const char* Tail;
  };
  const TBandKey Bands[] = {
      {GetLFVerdict, "LF", "мобилизирующего потенциала"},
      {GetHFVerdict, "HF", "восстановительного потенциала"},
      {GetVLFVerdict, "VLF", "гормональной модуляции регуляторных механизмов"},
  };
  for (const auto& B : Bands) {
    const std::string Low = std::string("низким уровнем ") + B.Tail;
    const std::string Mid = std::string("умеренным уровнем ") + B.Tail;
    const std::string High = std::string("высоким уровнем ") + B.Tail;
    ExpectVerdicts(B.Verdict, B.Key,
                   {{nullptr, ""},
                    {"0", ""},
                    {"1", Low.c_str()},
                    {"299.9", Low.c_str()},
                    {"300", Mid.c_str()},
                    {"699.9", Mid.c_str()},
                    {"700", High.c_str()}});
  }
}

TEST(Verdicts, BalanceAndCentralisation) {
  EXPECT_EQ(GetBalanceVerdict(Record({"HF=5", "LF=5"})),
            "преобладанием процесса истощения энергетического потенциала");
  EXPECT_EQ(GetBalanceVerdict(Record({"HF=6", "LF=5"})),
            "преобладанием процесса восстановления энергетического потенциала");
  EXPECT_EQ(GetBalanceVerdict(Record({})),
            "преобладанием процесса истощения энергетического потенциала");
  // Above 1 autonomous, 1 and below central; without a number (VLF was 0, or a record of
  // too few intervals) the index is unknown and the verdict says so.
  ExpectVerdicts(GetICVerdict, "IC",
                 {{"1.001", kAutonomous},
                  {"250.0", kAutonomous},
                  {"1", kCentral},
                  {"1.000", kCentral},
                  {"0.500", kCentral},
                  {"0", kCentral},
                  {"-", ICNotAvailableVerdict},
                  {"", ICNotAvailableVerdict},
                  {nullptr, ICNotAvailableVerdict}});
  EXPECT_NE(std::string(ICNotAvailableVerdict).find("оценить нельзя"), std::string::npos);
}

TEST(Verdicts, BodyMassDurationAndSeconds) {
  // Height 200 cm makes the index a quarter of the weight, so every bound is reached
  // exactly (16.5 = 66 kg, ...) and the kilogram below it lands in the lower row.
  struct TBmi {
    int Weight, Height;
    const char* Text;
  };
  const TBmi Bmi[] = {
      {70, 175, "22.9 (Норма)"},
      {65, 200, "16.3 (Выраженный дефицит массы)"}, // 16.25 rounds away from zero
      {66, 200, "16.5 (Недостаточная (дефицит) масса тела)"},
      {73, 200, "18.3 (Недостаточная (дефицит) масса тела)"},
      {74, 200, "18.5 (Норма)"},
      {99, 200, "24.8 (Норма)"},
      {100, 200, "25.0 (Избыточная масса тела (предожирение))"},
      {119, 200, "29.8 (Избыточная масса тела (предожирение))"},
      {120, 200, "30.0 (Ожирение первой степени)"},
      {139, 200, "34.8 (Ожирение первой степени)"},
      {140, 200, "35.0 (Ожирение второй степени)"},
      {159, 200, "39.8 (Ожирение второй степени)"},
      {160, 200, "40.0 (Ожирение третьей степени (морбидное))"},
      {40, 170, "13.8 (Выраженный дефицит массы)"},
      {160, 160, "62.5 (Ожирение третьей степени (морбидное))"},
      {0, 170, "0.0 (Выраженный дефицит массы)"},
      {70, 0, ""},
      {70, -170, ""},
  };
  for (const auto& C : Bmi)
    EXPECT_EQ(GetBMIText(C.Weight, C.Height), C.Text) << C.Weight << " kg, " << C.Height << " cm";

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

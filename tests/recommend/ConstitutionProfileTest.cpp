#include "recommend/ConstitutionProfile.h"

#include "base/SharedRoutines.h"
#include "store/Data.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

class TRecordedMessages : public TMessageSink {
public:
  std::vector<std::string> Texts;
  void ShowMessage(TMessageKind, TMessageButtons, const std::string& Text) override {
    Texts.push_back(Text);
  }
};

class Profile : public ::testing::Test {
protected:
  TTempDir Dir;
  TDB Db;
  TRecordedMessages Messages;
  std::string Exam;

  // An examination whose record holds the given lines.
  void SetUp() override {
    Db.Open(Dir.Dir());
    Db.Patient->Add("A");
    TSeanceData S;
    S.Date = "01-01-2020 10:00";
    AddSeanceRecord(Db.Patient->ID(), S, *Db.Seance);
    Exam = S.ID;
  }
  void Sums(int Vs, int Ps, int Ks, int Vt, int Pt, int Kt) {
    Db.Seance->Find(Exam);
    for (auto [K, V] : {std::pair{"VataSum", Vs},
                        {"PitaSum", Ps},
                        {"KaphaSum", Ks},
                        {"VataTotalSum", Vt},
                        {"PitaTotalSum", Pt},
                        {"KaphaTotalSum", Kt}})
      Db.Seance->SetValue(K, std::to_string(V));
    Db.Seance->Update();
  }
  TVPK Get(const TAnthropometry& Body, const std::string& Sex, std::optional<TVPK> Frame) {
    return GetVPK(Db, Exam, Body, Sex, Frame, Messages);
  }
};

} // namespace

TEST_F(Profile, WithoutQuestionnaireTheFrameValuesAreUsed) {
  Db.Seance->Find(Exam);
  for (const char* K : {"VataSum", "PitaSum", "KaphaSum", "VataTotalSum", "PitaTotalSum"})
    Db.Seance->SetValue(K, "10");
  Db.Seance->SetValue("KaphaTotalSum", "x");
  Db.Seance->Update();
  const auto R = Get({}, "M", TVPK{1, 2, 3});
  EXPECT_EQ(R.V, 1);
  EXPECT_EQ(R.K, 3);
  const auto None = Get({}, "M", std::nullopt);
  EXPECT_EQ(None.V + None.P + None.K, 0);
  EXPECT_TRUE(Messages.Texts.empty());
}

TEST_F(Profile, QuestionnaireBlendsWithFrame) {
  Sums(6, 4, 2, 10, 10, 10);
  const auto R = Get({}, "", TVPK{5, 5, 5});
  EXPECT_FLOAT_EQ(R.V, 5.5f);
  EXPECT_FLOAT_EQ(R.P, 4.5f);
  EXPECT_FLOAT_EQ(R.K, 3.5f);
}

TEST_F(Profile, BodyRules) {
  Sums(0, 0, 0, 0, 0, 0);
  struct TCase {
    TAnthropometry Body;
    const char* Sex;
    float V, P, K;
  };
  const TCase Cases[] = {
      // Arm span = height (P), 180/4 = 45 (P), ideal 72 (P), pupils 64 (P and K).
      {{"180", "180", "45", "", "64", "72"}, "M", 0, 10, 2.5f},
      // A woman of 150 cm has no expected clothing size; "-1" counts as absent.
      {{"150", "-1", "", "46", "", ""}, "W", 0, 0, 0},
      {{"165", "", "", "46", "", ""}, "W", 0, 10, 0},
      {{"165", "", "", "44", "", ""}, "W", 10, 0, 0},
      {{"165", "", "", "", "", ""}, "W", 0, 0, 0},
      // Ideal weight of a man of 165 cm: 58.5 → 58; 53 kg is 5 below → V.
      {{"165", "", "", "", "", "53"}, "M", 10, 0, 0},
      {{"165", "", "", "", "", "54"}, "M", 0, 10, 0},
      // A woman of 170 cm: 59.5 → 60; 55 kg → V. A man, shoulders wider than a quarter → K.
      {{"170", "", "", "", "", "55"}, "W", 10, 0, 0},
      {{"170", "", "43", "", "", ""}, "", 0, 0, 10},
      {{"", "170", "43", "44", "70", "60"}, "M", 10, 0, 0}, // only the pupils rule applies
      // Arm span longer than the height → V, shorter → K.
      {{"170", "175", "", "", "", ""}, "M", 10, 0, 0},
      {{"175", "170", "", "", "", ""}, "M", 0, 0, 10},
      // Shoulders against the exact quarter of the height, for men and for no sex chosen:
      // 176 / 4 = 44 > 43 → V; 181 / 4 = 45.25 > 45 → V (a rounded quarter would give P).
      {{"176", "", "43", "", "", ""}, "M", 10, 0, 0},
      {{"181", "", "45", "", "", ""}, "", 10, 0, 0},
      {{"180", "", "45", "", "", ""}, "", 0, 10, 0},
      {{"179", "", "45", "", "", ""}, "M", 0, 0, 10},
      // A woman's shoulders are not read.
      {{"176", "", "43", "", "", ""}, "W", 0, 0, 0},
      // A decimal of an older record or an import is rounded half to even, never absent:
      // 165.5 → 166 (size 48 expected), 160.5 → 160 (44), 179.5 → 180 (= the height);
      // weight 53,5 → 54 is 4 below the ideal 58 (P), 52.5 → 52 is 6 below (V).
      {{"165.5", "", "", "48", "", ""}, "W", 0, 10, 0},
      {{"160.5", "", "", "44", "", ""}, "W", 0, 10, 0},
      {{"180", "179.5", "", "", "", ""}, "M", 0, 10, 0},
      {{"165", "", "", "", "", "53,5"}, "M", 0, 10, 0},
      {{"165", "", "", "", "", "52.5"}, "M", 10, 0, 0},
      {{"165", "", "", "", "", "5.3.5"}, "M", 0, 0, 0},
  };
  for (const auto& C : Cases) {
    const auto R = Get(C.Body, C.Sex, std::nullopt);
    EXPECT_FLOAT_EQ(R.V, C.V) << C.Body.Height << C.Sex;
    EXPECT_FLOAT_EQ(R.P, C.P) << C.Body.Height << C.Sex;
    EXPECT_FLOAT_EQ(R.K, C.K) << C.Body.Height << C.Sex;
  }
}

TEST_F(Profile, UnknownExaminationIsReported) {
  const auto R =
      GetVPK(Db, Dir.Dir() + "DATA/Student0001_A/Testblock09/", {}, "", TVPK{1, 1, 1}, Messages);
  EXPECT_EQ(R.V + R.P + R.K, 0);
  ASSERT_EQ(Messages.Texts.size(), 1u);
  EXPECT_EQ(Messages.Texts[0],
            "GetVPK - Сеанс не найден: \r\n" + Dir.Dir() + "DATA/Student0001_A/Testblock09/");
}

TEST(ProfileOrder, FactorOrderDominantAndTexts) {
  struct TCase {
    TVPK P;
    const char* Order;
    const char* Dominant;
  };
  const TCase Cases[] = {{{6, 4, 5}, "ВКП", "V"}, {{5, 5, 3}, "ПВК", "V"}, {{4, 4, 4}, "КПВ", "V"},
                         {{4, 4, 2}, "ПВК", "V"}, {{0, 0, 0}, "КПВ", "V"}, {{1, 3, 3}, "КПВ", "P"},
                         {{1, 2, 3}, "КПВ", "K"}, {{3, 1, 3}, "КВП", "V"}};
  for (const auto& C : Cases) {
    EXPECT_EQ(FactorOrder(C.P), C.Order);
    EXPECT_EQ(DominantFactor(C.P), C.Dominant);
  }
  const auto T = ConstitutionPointTexts({5.5f, 0, 12.345f});
  EXPECT_EQ(T[0], "Вата (астения),\r5.50");
  EXPECT_EQ(T[2], "Капха (гиперстения),\r12.35");
}

TEST(ProfileOrder, LifestyleDocumentOfEachDominantFactor) {
  const auto Resource = [](int Number) {
    std::vector<std::uint8_t> Bytes;
    LoadPackedResource(Number, Bytes);
    return std::string(Bytes.begin(), Bytes.end());
  };
  const std::pair<const char*, int> Documents[] = {{"V", 3}, {"P", 4}, {"K", 5}};
  for (const auto& [Dominant, Number] : Documents) {
    const std::string Text = LifestyleDocument(Dominant);
    EXPECT_EQ(Text.substr(0, 5), "{\\rtf") << Dominant;
    EXPECT_EQ(Text, Resource(Number)) << Dominant;
  }
  // The three documents differ, so a mix-up of the numbers shows above.
  EXPECT_NE(Resource(3), Resource(4));
  EXPECT_NE(Resource(4), Resource(5));
  EXPECT_NE(Resource(3), Resource(5));
}

#include "recommend/Matching.h"
#include "recommend/RecommendationTables.h"

#include "FixtureWorkbook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

class TRecordedMessages : public TMessageSink {
public:
  std::vector<std::string> Texts;
  void ShowMessage(TMessageKind Kind, TMessageButtons Buttons, const std::string& Text) override {
    EXPECT_EQ(Kind, TMessageKind::Warning);
    EXPECT_EQ(Buttons, TMessageButtons::Ok);
    Texts.push_back(Text);
  }
};

TAromaData Item(const std::string& Name, const std::string& Pattern, const std::string& Dominant,
                int V = 5, int P = 5, int K = 5, const std::string& Use = ";") {
  TAromaData R;
  R.Name = Name;
  R.Pattern = Pattern;
  R.Dominant = Dominant;
  R.V = V;
  R.P = P;
  R.K = K;
  R.Use = Use;
  return R;
}

// "name" for a record, "[heading]" for a heading.
std::vector<std::string> Show(const std::vector<TListEntry>& List, const TAromaDataList& Records) {
  std::vector<std::string> Out;
  for (const auto& E : List)
    Out.push_back(E.IsHeading() ? "[" + E.Heading + "]" : Records[E.Record].Name);
  return Out;
}

std::vector<std::string> Texts(const TFilterBox& Box) {
  std::vector<std::string> T;
  for (const auto& E : Box.Entries)
    T.push_back(E.Text);
  return T;
}

const TVPK kVataLeads{6, 4, 2}; // factor order ВПК

} // namespace

TEST(Matching, ConstitutionListOfARecord) {
  struct TCase {
    const char* Order;
    const char* Dominant;
    const char* Pattern;
    bool Diet;
    int ListNo;
  };
  const TCase Cases[] = {
      {"ВПК", "В", "ВПК", false, 3},
      {"ВПК", "П", "ВПК", false, 1},
      {"ВПК", "П", "ВКП", false, 2},
      {"ВПК", "ПК", "ВПК", false, 1},
      {"ВПК", "ПК", "КПВ", false, 2},
      {"ВПК", "ВП", "ВПК", false, 3},
      {"ВПК", "КВ", "ВПК", false, 3},
      {"ВПК", "=", "ВПК", false, 1},
      {"ВПК", "В=", "КПВ", false, 2}, // "=" neutralises any letter
      {"ВПК", "o", "ВПК", false, 1},
      {"ВПК", "Вo", "КПВ", false, 2},  // Latin o keeps it out of the not-recommended list
      {"ВПК", "Во", "ВПК", false, 3},  // Cyrillic о: two characters, one of them В
      {"ВПК", "ВоП", "ВПК", false, 1}, // three characters never give 3
      {"ВПК", "ВПК", "ВПК", false, 1},
      {"ВПК", "", "ВПК", false, 1},
      {"ВПК", "", "ВП", false, 2}, // a two-letter pattern is never ideal
      {"ПВК", "П", "ВПК", false, 3},
      {"ПВК", "В", "ПВК", false, 1},
      {"ВПК", "-", "ВПК", false, 1}, // "-" only counts on the diet page
      {"ВПК", "-", "ВПК", true, 3},
      {"КПВ", "ПК-", "КПВ", true, 3},
      {"ВПК", "=-", "ВПК", true, 1},
      {"ВПК", "К", "ВПК", true, 1},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(ConstitutionListNo(Item("x", C.Pattern, C.Dominant), C.Order, C.Diet), C.ListNo)
        << C.Order << " dominant " << C.Dominant << " pattern " << C.Pattern
        << (C.Diet ? " diet" : "");
}

TEST(Matching, RatingAndMeridianBonus) {
  const TAromaData R = Item("x", "ВПК", "", 10, 4, 5);
  const std::string Codes = "110, 101";
  // The examination's P is 0: that factor is left out of the mean.
  EXPECT_FLOAT_EQ(RecordRating(R, {5, 0, 2.5f}, {}, nullptr), 200.0f);
  EXPECT_FLOAT_EQ(RecordRating(R, {5, 0, 2.5f}, SplitMeridianText(";101=25"), &Codes), 225.0f);
  // Every pair whose code occurs counts; an empty code or a non-integer value adds nothing.
  EXPECT_FLOAT_EQ(RecordRating(R, {5, 0, 2.5f}, SplitMeridianText(";101=25;110=25;105=25"), &Codes),
                  250.0f);
  EXPECT_FLOAT_EQ(RecordRating(R, {5, 0, 2.5f}, SplitMeridianText(";=25;101=x;101"), &Codes),
                  200.0f);
  // Without a meridian row of the record, no bonus.
  EXPECT_FLOAT_EQ(RecordRating(R, {5, 0, 2.5f}, SplitMeridianText(";101=25"), nullptr), 200.0f);
  // A record weight of 0 is left out too; nothing counted gives 0.
  EXPECT_FLOAT_EQ(RecordRating(Item("x", "", "", 0, 4, 0), {5, 2, 2}, {}, nullptr), 200.0f);
  EXPECT_FLOAT_EQ(RecordRating(R, {0, 0, 0}, {}, nullptr), 0.0f);
  // Single precision mean: 6/6, 7/4, 8/2 -> (100 + 175 + 400) / 3.
  EXPECT_FLOAT_EQ(RecordRating(Item("x", "", "", 6, 7, 8), {6, 4, 2}, {}, nullptr), 225.0f);
}

TEST(Matching, OrderKeysCompareByTheirExactValues) {
  const std::tuple<float, float, int> Cases[] = {
      {2, 1, -1},
      {1, 2, 1},
      {1.4f, 1, -1},
      {1, 1.0001f, 1},
      {10000.3f, 10000, -1},
      {0, 0, 0},
      // Ratings of any size compare (a tiny profile value gives huge ones).
      {3e38f, -3e38f, -1},
      {-3e38f, 3e38f, 1},
      {INFINITY, 1e30f, -1},
      {NAN, 1, 0},
  };
  for (const auto& [A, B, Result] : Cases)
    EXPECT_EQ(CompareOrderKeys(A, B), Result) << A << " vs " << B;

  // A chain of near neighbours, each under 0.5 from the next, must not carry a higher rating
  // below a lower one (ratings as on the phytotherapy page: 336.43 belongs above 335.53).
  const std::vector<float> Chain = {335.53f, 335.8f, 336.1f, 336.43f, 335.2f, 336.43f};
  EXPECT_THAT(SortByOrderKey(Chain), ElementsAre(3, 5, 2, 1, 0, 4));

  // With a rating that is not a number the sort still returns every position exactly once.
  std::vector<float> Keys;
  for (int i = 0; i < 500; ++i)
    Keys.push_back(i % 7 == 0 ? NAN
                              : static_cast<float>(i % 50) + 0.3f * static_cast<float>(i % 3));
  std::shuffle(Keys.begin(), Keys.end(), std::mt19937(3));
  std::vector<int> Sorted = SortByOrderKey(Keys);
  std::sort(Sorted.begin(), Sorted.end());
  for (int i = 0; i < 500; ++i)
    ASSERT_EQ(Sorted[i], i);

  // Largest first; equal keys (the 3s) keep their table order.
  const std::vector<float> Whole = {3, 7, 3, 10, 7.2f, 0, 3};
  EXPECT_THAT(SortByOrderKey(Whole), ElementsAre(3, 4, 1, 0, 2, 6, 5));
}

TEST(Matching, GroupThenFilterThenRatingWhateverTheRatings) {
  const TOrderKey Keys[] = {
      {2, true, 1e30f},  {1, false, 5e29f}, {1, true, 0},
      {1, false, 6e29f}, {1, true, 0.3f},   {0, false, -1},
  };
  EXPECT_THAT(SortByOrderKey(std::vector<TOrderKey>(std::begin(Keys), std::end(Keys))),
              ElementsAre(5, 4, 2, 3, 1, 0));

  // A profile value of 0.02 makes a rating above 15000: the record in the filter still
  // comes first.
  TAromaDataList Records = {
      Item("ВНЕ ФИЛЬТРА", "ВПК", "", 9, 4, 2, ";2a;"),
      Item("В ФИЛЬТРЕ", "ВПК", "", 0, 4, 2, ";1a;"),
  };
  TMatchInput In;
  In.Profile = {0.02f, 4, 2};
  In.FilterGroup = 1;
  In.FilterKey = ";1a";
  const auto Lists = MatchRemedies(Records, {}, In);
  EXPECT_GT(Records[0].Rating, 15000.0f);
  EXPECT_THAT(Show(Lists.Optimal, Records), ElementsAre("В ФИЛЬТРЕ", "ВНЕ ФИЛЬТРА"));

  // On the diet page a food of a later group never climbs into an earlier one: every group
  // is headed once, in group order.
  const TWorkbook& Book = FixtureWorkbook();
  TAromaDataList Foods;
  LoadDietSheet(Foods, Book, 9);
  TMatchInput Diet;
  Diet.Profile = {4, 0.001f, 2}; // "Рис" (group 2) rates far above the vegetables
  const auto Food = MatchFoods(Foods, Book, Diet);
  for (const auto* List : {&Food.Ideal, &Food.Optimal, &Food.Bad}) {
    std::vector<std::string> Headings;
    for (const auto& E : *List)
      if (E.IsHeading())
        Headings.push_back(E.Heading);
    EXPECT_THAT(Headings, ElementsAre("Овощи", "Крупы", "Сладости"));
  }
}

TEST(Matching, RemediesGoToTheirListsOrderedByRating) {
  TAromaDataList Records = {
      Item("НЕ ДЛЯ ВАТЫ", "ВПК", "В", 10, 10, 10), Item("ОПТИМ НИЗКИЙ", "КПВ", "", 3, 3, 3),
      Item("ИДЕАЛ", "ВПК", "П", 6, 4, 2),          Item("ОПТИМ ВЫСОКИЙ", "ПВК", "o", 9, 9, 9),
      Item("ИДЕАЛ ВЫСОКИЙ", "ВПК", "=", 9, 9, 9),
  };
  TMatchInput In;
  In.Profile = kVataLeads;
  const auto Lists = MatchRemedies(Records, {}, In);
  EXPECT_THAT(Show(Lists.Ideal, Records), ElementsAre("ИДЕАЛ ВЫСОКИЙ", "ИДЕАЛ"));
  EXPECT_THAT(Show(Lists.Optimal, Records), ElementsAre("ОПТИМ ВЫСОКИЙ", "ОПТИМ НИЗКИЙ"));
  EXPECT_THAT(Show(Lists.Bad, Records), ElementsAre("НЕ ДЛЯ ВАТЫ"));
  EXPECT_EQ(Lists.IdealSelected, 0);
  EXPECT_EQ(Lists.OptimalSelected, 0);
  EXPECT_EQ(Records[0].ListNo, 3);
  EXPECT_EQ(Records[1].ListNo, 2);
  EXPECT_EQ(Records[2].ListNo, 1);
  EXPECT_FLOAT_EQ(Records[2].Rating, 100.0f);
  for (const auto& R : Records)
    EXPECT_FALSE(R.InFilter);

  TAromaDataList None;
  const auto Empty = MatchRemedies(None, {}, In);
  EXPECT_EQ(Empty.IdealSelected, -1);
  EXPECT_EQ(Empty.OptimalSelected, -1);
}

TEST(Matching, FilteredRecordsComeFirstUnlessNotRecommended) {
  TAromaDataList Records = {
      Item("ВНЕ ФИЛЬТРА 300", "КПВ", "", 18, 12, 6, ";2a;"), // rating 300
      Item("В ФИЛЬТРЕ 50", "КПВ", "", 3, 2, 1, ";1a;"),      // rating 50
      Item("НЕ РЕКОМЕНДУЕТСЯ", "ВПК", "В", 3, 2, 1, ";1a;"),
      Item("ДРУГОЙ КЛЮЧ", "КПВ", "", 6, 4, 2, ";11a;"),
  };
  TMatchInput In;
  In.Profile = kVataLeads;
  In.FilterGroup = 1;
  In.FilterKey = ";1a";
  const auto Lists = MatchRemedies(Records, {}, In);
  EXPECT_THAT(Show(Lists.Optimal, Records),
              ElementsAre("В ФИЛЬТРЕ 50", "ВНЕ ФИЛЬТРА 300", "ДРУГОЙ КЛЮЧ"));
  EXPECT_TRUE(Records[1].InFilter);
  EXPECT_TRUE(Records[2].InFilter); // in the filter, but not boosted
  EXPECT_FALSE(Records[3].InFilter);
  EXPECT_FALSE(NeedsFilterAdvice(Records, 0));

  // Only the not-recommended record treats the illness: the advice is due.
  Records.erase(Records.begin() + 1);
  MatchRemedies(Records, {}, In);
  EXPECT_TRUE(NeedsFilterAdvice(Records, 0));
  EXPECT_FALSE(NeedsFilterAdvice(Records, -1));
  TRecordedMessages Messages;
  CheckFilterAdvice(Records, 0, Messages);
  ASSERT_EQ(Messages.Texts.size(), 1u);
  EXPECT_EQ(Messages.Texts[0], "При данном заболевании применяйте средства,\r\n"
                               "приведённые в столбце \"Идеальное соответствие\"\r\n"
                               "с учётом их индивидуального рейтинга.");

  // With the first box on "Выключен" nothing is in the filter, whatever the key.
  In.FilterGroup = 0;
  MatchRemedies(Records, {}, In);
  for (const auto& R : Records)
    EXPECT_FALSE(R.InFilter);
}

TEST(Matching, SexAndTraditionFilters) {
  TAromaDataList Records = {Item("ДЛЯ ЖЕНЩИН", "ВПК", ""), Item("ДЛЯ МУЖЧИН", "ВПК", ""),
                            Item("ДЛЯ ВСЕХ", "ВПК", "")};
  Records[0].Sex = "W";
  Records[1].Sex = "M";
  Records[0].ViewType = "1";
  Records[1].ViewType = "2";
  Records[2].ViewType = "1, 2";
  auto Listed = [&](const std::string& Sex, std::optional<std::string> Tradition) {
    TMatchInput In;
    In.Profile = kVataLeads;
    In.Sex = Sex;
    In.Tradition = Tradition;
    return Show(MatchRemedies(Records, {}, In).Ideal, Records);
  };
  EXPECT_THAT(Listed("M", std::nullopt), ElementsAre("ДЛЯ МУЖЧИН", "ДЛЯ ВСЕХ"));
  EXPECT_THAT(Listed("W", std::nullopt), ElementsAre("ДЛЯ ЖЕНЩИН", "ДЛЯ ВСЕХ"));
  EXPECT_THAT(Listed("", std::nullopt), ElementsAre("ДЛЯ ЖЕНЩИН", "ДЛЯ МУЖЧИН", "ДЛЯ ВСЕХ"));
  EXPECT_THAT(Listed("", TraditionFilter(1)), ElementsAre("ДЛЯ МУЖЧИН", "ДЛЯ ВСЕХ"));
  EXPECT_THAT(Listed("", TraditionFilter(0)), ElementsAre("ДЛЯ ЖЕНЩИН", "ДЛЯ ВСЕХ"));
}

TEST(Matching, MeridianBonusComesFromTheFirstRowWithTheExactName) {
  TAromaDataList Records = {Item("ЛАВАНДА", "ВПК", "", 6, 4, 2), Item("МЯТА", "ВПК", "", 6, 4, 2)};
  const TMeridianDataList Meridians = {
      {"лаванда", "101"}, {"ЛАВАНДА", "105"}, {"МЯТА", "112"}, {"МЯТА", "101"}};
  TMatchInput In;
  In.Profile = kVataLeads;
  In.MeridianText = ";101=25;105=40";
  MatchRemedies(Records, Meridians, In);
  EXPECT_FLOAT_EQ(Records[0].Rating, 140.0f);
  EXPECT_FLOAT_EQ(Records[1].Rating, 100.0f);
}

TEST(Matching, FoodsInGroupOrderWithHeadingsInAllThreeLists) {
  const TWorkbook& Book = FixtureWorkbook();
  TAromaDataList Foods;
  LoadDietSheet(Foods, Book, 9);
  TMatchInput In;
  In.Profile = kVataLeads;
  In.MeridianText = ";105=25";
  const auto Lists = MatchFoods(Foods, Book, In);
  // Group 1 "Овощи" before group 2 "Крупы" before group 3 "Сладости", whatever the sheet
  // order; "Сладости" has only a not-recommended food but heads all three lists.
  EXPECT_THAT(Show(Lists.Ideal, Foods), ElementsAre("[Овощи]", "[Крупы]", "[Сладости]"));
  EXPECT_THAT(Show(Lists.Optimal, Foods),
              ElementsAre("[Овощи]", "Кабачок", "[Крупы]", "Рис", "[Сладости]"));
  EXPECT_THAT(Show(Lists.Bad, Foods),
              ElementsAre("[Овощи]", "Морковь", "[Крупы]", "Гречка", "[Сладости]", "Сахар"));
  // The first food is selected, never a heading (which describes nothing); a list of
  // headings only has no selection.
  EXPECT_EQ(Lists.IdealSelected, -1);
  EXPECT_EQ(Lists.OptimalSelected, 1);
  // Кабачок: (100 + 175 + 400) / 3 and its own meridian 105.
  const auto Zucchini = std::find_if(Foods.begin(), Foods.end(),
                                     [](const TAromaData& F) { return F.Name == "Кабачок"; });
  EXPECT_FLOAT_EQ(Zucchini->Rating, 250.0f);
}

TEST(Matching, FilterEntriesOfAGroup) {
  const TWorkbook& Book = FixtureWorkbook();
  TFilterBox First, Second;
  FillFilterGroups(First, Book, 5);
  std::vector<std::string> Keys = {"old"};
  First.ItemIndex = 5; // "Женское здоровье": "10b. ...; без ключа; 10c. климакс;"
  FillFilterEntries(First, Second, Book, 5, TFilterOffer::All, "", Keys);
  ASSERT_EQ(Second.Entries.size(), 2u);
  EXPECT_EQ(Second.Entries[0].Text, "болезненные менструации");
  EXPECT_EQ(Second.Entries[1].Text, "климакс");
  EXPECT_EQ(Second.Entries[1].Index, 2);
  EXPECT_EQ(Second.ItemIndex, 0);
  EXPECT_THAT(Keys, ElementsAre("10b", " без ключа", "10c", ""));
  EXPECT_EQ(FilterKey(Second, Keys), ";10b");
  Second.ItemIndex = 1;
  EXPECT_EQ(FilterKey(Second, Keys), ";10c");

  // Only the keys the page's records (the supplier's supplements) carry, whole.
  First.ItemIndex = 1; // "Сердце": 1a, 1b
  FillFilterEntries(First, Second, Book, 5, TFilterOffer::PageUse, ";11a;1b;8d", Keys);
  ASSERT_EQ(Second.Entries.size(), 1u);
  EXPECT_EQ(Second.Entries[0].Text, "гипотония");
  EXPECT_THAT(Keys, ElementsAre("1a. гипертония", "1b"));

  // "Выключен": the second box is emptied, the keys stay.
  First.ItemIndex = 0;
  FillFilterEntries(First, Second, Book, 5, TFilterOffer::All, "", Keys);
  EXPECT_TRUE(Second.Entries.empty());
  EXPECT_EQ(Second.ItemIndex, -1);
  EXPECT_EQ(FilterKey(Second, Keys), "*");
  EXPECT_EQ(Keys.size(), 2u);
}

class Tables : public ::testing::Test {
protected:
  TRecommendationTables T;
  TRecordedMessages Messages;
  const TExaminationInput Exam{kVataLeads, ";105=25", "M"};

  void SetUp() override {
    std::string Error;
    ASSERT_TRUE(T.Open(FixtureWorkbookBytes(), Error)) << Error;
    T.Suppliers = DefaultSuppliers();
    TSilentMessageSink Silent;
    T.ChooseSupplier(0, nullptr, Silent);
  }
  std::vector<std::string> Listed(TRecommendationPage P, int List) {
    const auto& S = T.Page(P);
    return Show(List == 1 ? S.Lists.Ideal : List == 2 ? S.Lists.Optimal : S.Lists.Bad, S.Records);
  }
};

TEST_F(Tables, StartUpLoadsEveryTable) {
  EXPECT_EQ(T.Aroma.Records.size(), 3u);
  EXPECT_EQ(T.Fito.Records.size(), 3u);
  EXPECT_EQ(T.Diet.Records.size(), 5u);
  EXPECT_EQ(T.Aroma.Meridians.size(), 4u);
  EXPECT_EQ(T.Fito.Meridians.size(), 3u);
  // Only the groups with an illness the page's own records carry.
  EXPECT_THAT(Texts(T.Aroma.NF1), ElementsAre("Выключен", "Сердце", "Дыхание", "Нервы", "Суставы",
                                              "Женское здоровье", "Стресс"));
  EXPECT_EQ(T.Fito.NF1.Entries.size(), 3u);
  EXPECT_THAT(Texts(T.Diet.NF1), ElementsAre("Выключен", "Сердце", "Дыхание"));
  EXPECT_EQ(T.SupplierIndex, 0);
  EXPECT_EQ(T.Kesan.Records.size(), 3u);
  EXPECT_EQ(T.Kesan.Meridians.size(), 3u);
  EXPECT_EQ(T.strUse, ";10b;8d;10c;11a");
  EXPECT_EQ(T.Kesan.NF1.Entries.size(), 4u); // no "Сердце": "11a" is not "1a"
  EXPECT_EQ(T.Kesan.NF1.ItemIndex, 0);
  EXPECT_EQ(T.Problems.size(), 1u); // the fractional weight of "ДРОБНЫЙ ВЕС"
}

TEST_F(Tables, SelectingAnExaminationResetsTheFiltersAndMatchesEveryPage) {
  T.SelectExamination(Exam);
  T.SelectFilterGroup(TRecommendationPage::Aroma, 3, &Exam, Messages); // "Нервы"
  ASSERT_FALSE(T.Aroma.NF2.Entries.empty());
  EXPECT_TRUE(T.Aroma.Records[0].InFilter); // ЛАВАНДА: 6a

  T.SelectExamination(Exam);
  for (auto P : kRecommendationPages) {
    const auto& S = T.Page(P);
    EXPECT_EQ(S.NF1.ItemIndex, 0) << PageKey(P);
    EXPECT_TRUE(S.NF2.Entries.empty()) << PageKey(P);
    for (const auto& R : S.Records)
      EXPECT_FALSE(R.InFilter) << R.Name;
  }
  // Supplement page for a man: the supplement for women is left out.
  EXPECT_THAT(Listed(TRecommendationPage::Kesan, 1), ElementsAre("ОМЕГА-3"));
  EXPECT_THAT(Listed(TRecommendationPage::Kesan, 2), ElementsAre("ЦИНК"));
  EXPECT_TRUE(Listed(TRecommendationPage::Kesan, 3).empty());
  EXPECT_THAT(Listed(TRecommendationPage::Aroma, 3), ElementsAre("ЧАБРЕЦ", "МЯТА"));
  // ЛАВАНДА: (100 + 200 + 250) / 3, and 25 for meridian 105 of its row "105, 109".
  EXPECT_FLOAT_EQ(T.Aroma.Records[0].Rating, 550.0f / 3 + 25);
  EXPECT_TRUE(Messages.Texts.empty());
}

TEST_F(Tables, FilterAdviceWhenOnlyNotRecommendedRecordsTreatTheIllness) {
  T.SelectExamination(Exam);
  // "Дыхание", entry "кашель" (2a): only ЧАБРЕЦ, which Vata must avoid.
  T.SelectFilterGroup(TRecommendationPage::Aroma, 2, &Exam, Messages);
  ASSERT_EQ(Messages.Texts.size(), 1u);
  EXPECT_EQ(Messages.Texts[0], kFilterAdviceText);
  // "Нервы", entry "бессонница" (6a): ЛАВАНДА is recommended and comes first.
  T.SelectFilterGroup(TRecommendationPage::Aroma, 3, &Exam, Messages);
  EXPECT_EQ(Messages.Texts.size(), 1u);
  EXPECT_EQ(T.Aroma.Lists.Optimal.size(), 1u);
  // Back to "Выключен": no entry selected, no advice, nothing in the filter.
  T.SelectFilterGroup(TRecommendationPage::Aroma, 0, &Exam, Messages);
  EXPECT_EQ(Messages.Texts.size(), 1u);
  EXPECT_EQ(T.Aroma.NF2.ItemIndex, -1);
  // Without a focused examination a filter change matches nothing.
  T.Aroma.Lists.Clear();
  T.SelectFilterGroup(TRecommendationPage::Aroma, 3, nullptr, Messages);
  EXPECT_TRUE(T.Aroma.Lists.Optimal.empty());
  EXPECT_EQ(T.Aroma.NF2.Entries.size(), 2u);
}

TEST_F(Tables, APageOffersOnlyTheIllnessesItsRecordsCarry) {
  // Diet, "Сердце": Гречка and Морковь carry 1a, no food carries 1b.
  T.SelectFilterGroup(TRecommendationPage::Diet, 1, &Exam, Messages);
  EXPECT_THAT(Texts(T.Diet.NF2), ElementsAre("гипертония"));
  // Aroma, "Сердце": ЧАБРЕЦ carries both.
  T.SelectFilterGroup(TRecommendationPage::Aroma, 1, &Exam, Messages);
  EXPECT_THAT(Texts(T.Aroma.NF2), ElementsAre("гипертония", "гипотония"));
  // A request names the entries the page offers.
  TRecommendRequest Request;
  Request.Exam = Exam;
  Request.Page = TRecommendationPage::Diet;
  Request.FilterGroup = 1;
  Request.FilterEntry = 1;
  TRecommendResult Result;
  std::string Error;
  EXPECT_FALSE(Recommend(T, Request, Result, Error));
  EXPECT_THAT(Error, HasSubstr("1 entries"));
}

TEST_F(Tables, RemediesAndFoodsForOneSexAreLeftOutForTheOther) {
  // МЯТА (aroma), ЖЕНЬШЕНЬ (herbs) and Сахар (diet) are marked "M" in their sheets.
  const auto All = [&](TRecommendationPage P) {
    std::vector<std::string> Names;
    for (int L = 1; L <= 3; ++L)
      for (const auto& N : Listed(P, L))
        if (N.front() != '[')
          Names.push_back(N);
    std::sort(Names.begin(), Names.end());
    return Names;
  };
  T.FitoViewType = 1; // eastern: ЖЕНЬШЕНЬ and ИМБИРЬ
  for (const char* Sex : {"M", ""}) {
    T.SelectExamination({kVataLeads, "", Sex});
    EXPECT_THAT(All(TRecommendationPage::Aroma), ElementsAre("ЛАВАНДА", "МЯТА", "ЧАБРЕЦ")) << Sex;
    EXPECT_THAT(All(TRecommendationPage::Fito), ElementsAre("ЖЕНЬШЕНЬ", "ИМБИРЬ")) << Sex;
    EXPECT_EQ(All(TRecommendationPage::Diet).size(), 5u) << Sex;
  }
  T.SelectExamination({kVataLeads, "", "W"});
  EXPECT_THAT(All(TRecommendationPage::Aroma), ElementsAre("ЛАВАНДА", "ЧАБРЕЦ"));
  EXPECT_THAT(All(TRecommendationPage::Fito), ElementsAre("ИМБИРЬ"));
  EXPECT_THAT(All(TRecommendationPage::Diet),
              ElementsAre("Гречка", "Кабачок", "Морковь", "Рис")); // no Сахар
}

TEST_F(Tables, TraditionNarrowsTheHerbPage) {
  T.SelectExamination(Exam);
  EXPECT_EQ(T.Fito.Lists.Ideal.size() + T.Fito.Lists.Optimal.size() + T.Fito.Lists.Bad.size(), 2u);
  T.SelectTradition(1, &Exam, Messages);
  std::vector<std::string> All;
  for (int L = 1; L <= 3; ++L)
    for (const auto& N : Listed(TRecommendationPage::Fito, L))
      All.push_back(N);
  std::sort(All.begin(), All.end());
  EXPECT_THAT(All, ElementsAre("ЖЕНЬШЕНЬ", "ИМБИРЬ"));
}

TEST_F(Tables, ChoosingAnotherSupplierReplacesItsListsAndEmptiesTheSecondBox) {
  T.SelectExamination(Exam);
  T.SelectFilterGroup(TRecommendationPage::Kesan, 2, &Exam, Messages); // "Женское здоровье"
  ASSERT_EQ(T.Kesan.NF2.Entries.size(), 2u);
  ASSERT_FALSE(T.Kesan.Lists.Ideal.empty() && T.Kesan.Lists.Optimal.empty());

  T.ChooseSupplier(1, nullptr, Messages);
  EXPECT_EQ(T.SupplierIndex, 1);
  ASSERT_EQ(T.Kesan.Records.size(), 1u);
  EXPECT_EQ(T.Kesan.Records[0].Name, "СПИРУЛИНА");
  ASSERT_EQ(T.Kesan.Meridians.size(), 1u);
  EXPECT_EQ(T.strUse, ";2a");
  EXPECT_TRUE(T.Kesan.NF2.Entries.empty());
  EXPECT_EQ(T.Kesan.NF1.Entries.size(), 2u); // "Выключен", "Дыхание"
  // Nothing focused: no matching, and no entry of the old catalogue is left.
  EXPECT_TRUE(T.Kesan.Lists.Ideal.empty() && T.Kesan.Lists.Optimal.empty() &&
              T.Kesan.Lists.Bad.empty());

  T.ChooseSupplier(2, &Exam, Messages);
  EXPECT_EQ(T.Kesan.Lists.Optimal.size(), 2u); // matched at once for the focused examination
  T.ChooseSupplier(7, &Exam, Messages);        // no such supplier: nothing changes
  EXPECT_EQ(T.SupplierIndex, 2);
}

TEST_F(Tables, RecommendOnePage) {
  TRecommendRequest Request;
  Request.Exam = Exam;
  Request.Page = TRecommendationPage::Diet;
  Request.FilterGroup = 1; // "Сердце"
  Request.FilterEntry = 0; // "гипертония": only foods that are not recommended
  TRecommendResult Result;
  std::string Error;
  ASSERT_TRUE(Recommend(T, Request, Result, Error)) << Error;
  EXPECT_EQ(Result.Advice, kFilterAdviceText);
  EXPECT_EQ(Show(Result.Lists.Bad, Result.Records).size(), 6u);

  Request.Page = TRecommendationPage::Kesan;
  Request.Supplier = 2;
  Request.FilterGroup = 0;
  ASSERT_TRUE(Recommend(T, Request, Result, Error)) << Error;
  EXPECT_TRUE(Result.Advice.empty());
  EXPECT_EQ(Result.Records.size(), 2u);

  const std::pair<TRecommendationPage, std::function<void(TRecommendRequest&)>> Bad[] = {
      {TRecommendationPage::Kesan,
       [](TRecommendRequest& R) {
         R.Supplier = 0; // another supplier than the current one, with a group it lacks
         R.FilterGroup = 5;
       }},
      {TRecommendationPage::Kesan,
       [](TRecommendRequest& R) {
         R.Supplier = 1;
         R.FilterGroup = 1;
         R.FilterEntry = 1;
       }},
      {TRecommendationPage::Fito,
       [](TRecommendRequest& R) {
         R.Tradition = 1;
         R.FilterGroup = 1;
         R.FilterEntry = 99;
       }},
      {TRecommendationPage::Kesan, [](TRecommendRequest& R) { R.Supplier = 3; }},
      {TRecommendationPage::Kesan, [](TRecommendRequest& R) { R.Supplier = -1; }},
      {TRecommendationPage::Aroma, [](TRecommendRequest& R) { R.FilterGroup = 9; }},
      {TRecommendationPage::Aroma, [](TRecommendRequest& R) { R.FilterGroup = -1; }},
      {TRecommendationPage::Aroma,
       [](TRecommendRequest& R) {
         R.FilterGroup = 1;
         R.FilterEntry = 2;
       }},
      {TRecommendationPage::Fito, [](TRecommendRequest& R) { R.Tradition = 2; }},
  };
  for (const auto& [Page, Change] : Bad) {
    TRecommendRequest R;
    R.Exam = Exam;
    R.Page = Page;
    Change(R);
    Error.clear();
    // A rejected request changes nothing: the supplier, the tradition, the boxes, the lists.
    const int Supplier = T.SupplierIndex, Tradition = T.FitoViewType;
    const auto& S = T.Page(Page);
    const int Group = S.NF1.ItemIndex, Entries = static_cast<int>(S.NF2.Entries.size());
    const auto Lists = Listed(Page, 2);
    const std::size_t Problems = T.Problems.size();
    EXPECT_FALSE(Recommend(T, R, Result, Error));
    EXPECT_FALSE(Error.empty());
    EXPECT_EQ(T.SupplierIndex, Supplier) << Error;
    EXPECT_EQ(T.FitoViewType, Tradition) << Error;
    EXPECT_EQ(S.NF1.ItemIndex, Group) << Error;
    EXPECT_EQ(static_cast<int>(S.NF2.Entries.size()), Entries) << Error;
    EXPECT_EQ(Listed(Page, 2), Lists) << Error;
    EXPECT_EQ(T.Problems.size(), Problems) << Error;
  }
}

TEST_F(Tables, RowsNotLoadedAreThoseOfTheTablesAndTheCurrentSupplier) {
  ASSERT_EQ(T.Problems.size(), 1u); // the fractional weight of "ДРОБНЫЙ ВЕС"
  for (int Round = 0; Round < 3; ++Round) {
    T.ChooseSupplier(2, nullptr, Messages);
    ASSERT_EQ(T.Problems.size(), 2u);
    EXPECT_THAT(T.Problems[1], ::testing::HasSubstr("НЕЦЕЛЫЙ ВЕС"));
    T.ChooseSupplier(0, nullptr, Messages);
    EXPECT_EQ(T.Problems.size(), 1u);
  }
  T.LoadTables();
  EXPECT_EQ(T.Problems.size(), 1u);
}

TEST(RecommendationTables, AWorkbookThatCannotBeOpenedLeavesEmptyPages) {
  TRecommendationTables T;
  std::string Error;
  EXPECT_FALSE(T.Open({1, 2, 3}, Error));
  EXPECT_FALSE(Error.empty());
  T.Suppliers = DefaultSuppliers();
  TRecordedMessages Messages;
  T.ChooseSupplier(0, nullptr, Messages);
  const TExaminationInput Exam{kVataLeads, "", ""};
  T.SelectExamination(Exam);
  for (auto P : kRecommendationPages) {
    const auto& S = T.Page(P);
    EXPECT_TRUE(S.Records.empty());
    EXPECT_TRUE(S.Lists.Ideal.empty() && S.Lists.Optimal.empty() && S.Lists.Bad.empty());
    ASSERT_EQ(S.NF1.Entries.size(), 1u);
    EXPECT_EQ(S.NF1.Entries[0].Text, "Выключен");
  }
  T.SelectFilterGroup(TRecommendationPage::Aroma, 0, &Exam, Messages);
  EXPECT_TRUE(Messages.Texts.empty());
}

TEST(RecommendationTables, PageKeys) {
  for (auto P : kRecommendationPages) {
    TRecommendationPage Back = TRecommendationPage::Diet;
    EXPECT_TRUE(PageFromKey(PageKey(P), Back));
    EXPECT_EQ(Back, P);
  }
  TRecommendationPage Page;
  EXPECT_FALSE(PageFromKey("kesan", Page));
}

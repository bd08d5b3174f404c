#include "recommend/WorkbookTables.h"
#include "base/SharedRoutines.h"
#include "recommend/RecommendationTables.h"
#include "recommend/Suppliers.h"

#include "FixtureWorkbook.h"
#include "TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

std::vector<std::string> Names(const TAromaDataList& List) {
  std::vector<std::string> N;
  for (const auto& R : List)
    N.push_back(R.Name);
  return N;
}

std::vector<std::string> Texts(const TFilterBox& Box) {
  std::vector<std::string> T;
  for (const auto& E : Box.Entries)
    T.push_back(E.Text);
  return T;
}

} // namespace

TEST(WorkbookTables, UseCodesAreNormalised) {
  const std::pair<const char*, const char*> Cases[] = {
      {"10b, 8d", ";10b;8d"},   // a supplier cell
      {"10b, 8d;", ";10b;8d;"}, // remedy cells "10b, 8d" and "" joined with ";"
      {"3b;3f;", ";3b;3f;"},    {";", ";;"}, {"", ";"},
  };
  for (const auto& [Cells, Use] : Cases)
    EXPECT_EQ(NormaliseUse(Cells), Use) << Cells;
}

TEST(WorkbookTables, RemedyLoaderSkipsRowsWithoutMethodAndStopsAtAnEmptyName) {
  TAromaDataList List;
  std::vector<std::string> Problems;
  LoadRemedySheet(List, FixtureWorkbook(), 1, &Problems);
  // "БЕЗ МЕТОДА" has a blank method; "ДРОБНЫЙ ВЕС" a weight that is not an integer;
  // "ПОСЛЕ КОНЦА" follows the row with an empty name.
  EXPECT_THAT(Names(List), ElementsAre("ЛАВАНДА", "МЯТА", "ЧАБРЕЦ"));
  ASSERT_EQ(Problems.size(), 1u);
  EXPECT_THAT(Problems[0], HasSubstr("ДРОБНЫЙ ВЕС"));

  const TAromaData& L = List[0];
  EXPECT_EQ(L.Row, 1);
  EXPECT_EQ(L.SheetNo, 0);
  EXPECT_EQ(L.Pattern, "КПВ");
  EXPECT_EQ(L.Dominant, "=");
  EXPECT_EQ(L.V, 6);
  EXPECT_EQ(L.P, 8);
  EXPECT_EQ(L.K, 5);
  EXPECT_EQ(L.Use, ";6a;6b;16a");
  EXPECT_EQ(L.Method, "Ингаляции: 2 капли.");
  EXPECT_EQ(L.Warnings, "нет"); // empty warnings cell
  EXPECT_EQ(L.ViewType, "");
  EXPECT_EQ(L.Sex, "");

  EXPECT_EQ(List[1].Use, ";10b;8d;");
  EXPECT_EQ(List[1].Sex, "M"); // " M " in the optional "Пол" column
  EXPECT_EQ(List[1].Warnings, "Не применять детям до 6 лет.");
  EXPECT_EQ(List[2].Row, 5);

  // The loader appends; herbs carry their tradition.
  LoadRemedySheet(List, FixtureWorkbook(), 2);
  ASSERT_EQ(List.size(), 6u);
  EXPECT_EQ(List[5].Name, "ИМБИРЬ");
  EXPECT_EQ(List[5].ViewType, "1, 2");
  EXPECT_EQ(List[5].SheetNo, 1);
  EXPECT_EQ(List[4].Sex, "M");
}

TEST(WorkbookTables, SupplierLoaderReplacesTheListAndCollectsUseCodes) {
  TAromaDataList List(5);
  std::string StrUse = ";old";
  LoadSupplierSheet(List, FixtureWorkbook(), 7, StrUse);
  EXPECT_THAT(Names(List), ElementsAre("ОМЕГА-3", "ФИТОЭСТРОГЕНЫ", "ЦИНК")); // title row skipped
  EXPECT_EQ(StrUse, ";old;10b;8d;10c;11a");
  EXPECT_EQ(List[0].Use, ";10b;8d");
  EXPECT_EQ(List[0].Warnings, "нет");
  EXPECT_EQ(List[0].Method, "По 1 капсуле.");
  EXPECT_EQ(List[0].Row, 2);
  EXPECT_EQ(List[0].SheetNo, 6);
  EXPECT_EQ(List[1].Sex, "W");
  EXPECT_EQ(List[2].Sex, "M");
}

TEST(WorkbookTables, DietLoaderSkipsTitlesWithdrawnFoodsAndFoodsWithoutContraindication) {
  TAromaDataList List;
  LoadDietSheet(List, FixtureWorkbook(), 9);
  // Not loaded: the group titles, "?Пекан", "Пшено" (no contraindication text).
  EXPECT_THAT(Names(List), ElementsAre("Рис", "Гречка", "Морковь", "Кабачок", "Сахар"));
  EXPECT_EQ(List[0].Meridians, "103, 104");
  EXPECT_EQ(List[0].Use, ";3b");
  EXPECT_EQ(List[0].Method, "");
  EXPECT_EQ(List[0].Warnings, "Запоры.");
  EXPECT_EQ(List[2].Dominant, "ПК-");
  EXPECT_EQ(List[2].Row, 7);
  EXPECT_EQ(List[2].Sex, "");
  EXPECT_EQ(List[4].Sex, "M"); // the food sheet's "Пол" column
}

TEST(WorkbookTables, MeridianSheetSkipsEmptyCodesAndStopsAtAnEmptyName) {
  TMeridianDataList List(3);
  LoadMeridian(List, FixtureWorkbook(), 3); // 0-based: sheet 4
  ASSERT_EQ(List.size(), 4u);
  EXPECT_EQ(List[0].Name, "лаванда");
  EXPECT_EQ(List[1].Name, "ЛАВАНДА");
  EXPECT_EQ(List[1].Meridians, "105, 109");
  EXPECT_EQ(List[3].Meridians, "101"); // a second row of a name is kept too
}

TEST(WorkbookTables, FilterGroups) {
  TFilterBox Box;
  Box.ItemIndex = 3;
  FillFilterGroups(Box, FixtureWorkbook(), 5);
  EXPECT_THAT(Texts(Box), ElementsAre("Выключен", "Сердце", "Дыхание", "Нервы", "Суставы",
                                      "Женское здоровье", "Мужское здоровье", "Стресс", "Прочее"));
  EXPECT_EQ(Box.ItemIndex, -1);
  EXPECT_EQ(Box.Entries[0].Index, -1);
  EXPECT_EQ(Box.Entries[8].Index, 8); // each group carries its data row

  // Only groups with a key the supplier uses, whole: "11a" does not make "Сердце" (1a) used.
  FillKesanFilterGroups(Box, FixtureWorkbook(), 5, ";10b;8d;10c;11a");
  EXPECT_THAT(Texts(Box),
              ElementsAre("Выключен", "Суставы", "Женское здоровье", "Мужское здоровье"));
  EXPECT_EQ(Box.Entries[1].Index, 4);
  FillKesanFilterGroups(Box, FixtureWorkbook(), 5, "");
  EXPECT_THAT(Texts(Box), ElementsAre("Выключен"));
}

TEST(WorkbookTables, AKeyIsUsedOnlyAsAWholeCode) {
  const std::pair<const char*, bool> Cases[] = {
      {";3b;13a", false}, {";3a", true}, {";13a;3a;", true}, {";3ab", false}, {"", false}};
  for (const auto& [Codes, Used] : Cases) {
    EXPECT_EQ(UsesKey(Codes, "3a"), Used) << Codes;
    EXPECT_EQ(OffersKey(TFilterOffer::PageUse, Codes, "3a"), Used) << Codes;
  }
  EXPECT_FALSE(UsesKey(";3a", ""));
  EXPECT_TRUE(OffersKey(TFilterOffer::All, "", "3a"));
}

TEST(WorkbookTables, GroupHasUsedKey) {
  const std::string Entries = "1a. гипертония; 1b. гипотония; без ключа; . пусто";
  EXPECT_TRUE(GroupHasUsedKey(Entries, ";1b"));
  EXPECT_FALSE(GroupHasUsedKey(Entries, ";11a;1ab"));
  EXPECT_FALSE(GroupHasUsedKey(Entries, ";2a;10b"));
  EXPECT_FALSE(GroupHasUsedKey(Entries, "")); // empty keys never count
  EXPECT_FALSE(GroupHasUsedKey("", ";1a"));
}

TEST(WorkbookTables, AnEmptyWorkbookGivesEmptyTables) {
  TWorkbook Empty;
  TAromaDataList List;
  TMeridianDataList Meridians(2);
  std::string StrUse;
  LoadRemedySheet(List, Empty, 1);
  LoadDietSheet(List, Empty, 9);
  LoadSupplierSheet(List, Empty, 7, StrUse);
  LoadMeridian(Meridians, Empty, 3);
  EXPECT_TRUE(List.empty());
  EXPECT_TRUE(Meridians.empty());
  TFilterBox Box;
  FillFilterGroups(Box, Empty, 5);
  EXPECT_THAT(Texts(Box), ElementsAre("Выключен"));
}

TEST(Suppliers, ShippedListEqualsTheBuiltInOne) {
  std::vector<TSupplier> List;
  std::string Error;
  ASSERT_TRUE(ReadSupplierFile(KESAN_SUPPLIER_FILE, List, Error)) << Error;
  const auto Defaults = DefaultSuppliers();
  ASSERT_EQ(List.size(), Defaults.size());
  for (std::size_t i = 0; i < List.size(); ++i) {
    EXPECT_EQ(List[i].Name, Defaults[i].Name);
    EXPECT_EQ(List[i].DataSheet, Defaults[i].DataSheet);
    EXPECT_EQ(List[i].MeridianSheet, Defaults[i].MeridianSheet);
  }
  EXPECT_EQ(Defaults[1].Name, "Велесова пасека");
  EXPECT_EQ(Defaults[1].DataSheet, 9);
  EXPECT_EQ(Defaults[1].MeridianSheet, 10);
}

TEST(Suppliers, FileFormatAndFallback) {
  TTempDir Dir;
  const std::string Saved = AppPath();
  SetAppPathForTesting(Dir.Dir());
  std::string Error;

  // Missing file: the built-in list, and a reason.
  auto List = LoadSupplierList(Error);
  EXPECT_EQ(List.size(), 3u);
  EXPECT_FALSE(Error.empty());

  WriteBytes(Dir.Path() / "Suppliers.txt", "# comment\r\n\r\nПервый\t7\t8\r\n Второй \t 14\t15\n");
  List = LoadSupplierList(Error);
  EXPECT_TRUE(Error.empty()) << Error;
  ASSERT_EQ(List.size(), 2u);
  EXPECT_EQ(List[1].Name, "Второй");
  EXPECT_EQ(List[1].DataSheet, 13);
  EXPECT_EQ(List[1].MeridianSheet, 14);

  // Each refusal names the line and what is wrong with it.
  const std::pair<const char*, const char*> Bad[] = {
      {"Первый\t7\n", "строка 1: нужны название"},
      {"# c\nПервый\t0\t8\n", "строка 2: «0» — не номер листа каталога"},
      {"Первый\t7\tx\n", "строка 1: «x» — не номер листа меридианов"},
      {"\t7\t8\n", "строка 1: нет названия"},
      {"Первый\t7\t8\textra\n", "строка 1: нужны название"},
      {"# only a comment\n", "нет ни одного поставщика"},
      {"", "нет ни одного поставщика"}};
  for (const auto& [Text, Reason] : Bad) {
    WriteBytes(Dir.Path() / "Suppliers.txt", Text);
    List = LoadSupplierList(Error);
    EXPECT_EQ(List.size(), 3u) << Text;
    EXPECT_EQ(List[0].Name, "Кедровый лог") << Text;
    EXPECT_NE(Error.find(Reason), std::string::npos) << Error;
  }
  // A sheet the workbook does not have: the built-in list, and the reason.
  WriteBytes(Dir.Path() / "Suppliers.txt", "Первый\t7\t8\nДальний\t7\t400\n");
  TRecommendationTables Tables;
  EXPECT_FALSE(Tables.StartUp(Error));
  EXPECT_EQ(Tables.Suppliers.size(), 3u);
  EXPECT_NE(Tables.SupplierProblem.find("«Дальний»: листа 400 нет в книге рекомендаций"),
            std::string::npos)
      << Tables.SupplierProblem;
  SetAppPathForTesting(Saved);
}

// Integrity of the workbook compiled into the program (resource 1): the layout the loaders
// and the matching rely on, and the encoding rules of its content.
#include "base/AnsiText.h"
#include "base/SharedRoutines.h"
#include "recommend/RecommendationTables.h"
#include "recommend/Suppliers.h"
#include "recommend/WorkbookTables.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using THeader = std::vector<std::vector<std::string>>; // accepted texts per column

const THeader kAromaHeader = {{"ID"},
                              {"Бытовое название"},
                              {"Семейство"},
                              {"Ботаническое название"},
                              {"Англ."},
                              {"Семейство (лат.)"},
                              {"Ботаническое название (лат.)"},
                              {"Pattern"},
                              {"Dominant"},
                              {"V"},
                              {"P"},
                              {"K"},
                              {"Use"},
                              {"Use2"},
                              {"Методы применения"},
                              {"Предостережения"},
                              {"Пол"}};
const THeader kFitoHeader = {{"О/В"},
                             {"Name"},
                             {"Type"},
                             {"SubType"},
                             {"LatName"},
                             {"LatType"},
                             {"LatSubType"},
                             {"Pattern"},
                             {"Dominant"},
                             {"V"},
                             {"P"},
                             {"K"},
                             {"Use"},
                             {"Use2"},
                             {"Preparations"},
                             {"Contraindication"},
                             {"Пол"}};
const THeader kMeridianHeader = {{"Название"}, {"Меридианы"}};
const THeader kFilterHeader = {{"Группа"}, {"Фильтр"}};
const THeader kSupplierHeader = {{"ID"},
                                 {"Name"},
                                 {"Pattern"},
                                 {"Dominant"},
                                 {"V"},
                                 {"P"},
                                 {"K"},
                                 {"Примечание"},
                                 {"Use", "Показания"},
                                 {"Preparations"},
                                 {"Противопоказания", "Contraindication"}};
const THeader kDietHeader = {{"ID"},
                             {"Name"},
                             {"Группа"},
                             {"Название группы"},
                             {"Pattern"},
                             {"Dominant"},
                             {"V"},
                             {"P"},
                             {"K"},
                             {"Пол"},
                             {"Use"},
                             {"Меридианы"},
                             {"Contraindication"}};

const TWorkbook& Shipped() {
  static const TWorkbook Book = [] {
    TWorkbook B;
    std::vector<std::uint8_t> Bytes;
    LoadPackedResource(1, Bytes);
    std::string Error;
    if (!B.LoadFromBytes(Bytes, Error))
      ADD_FAILURE() << "the shipped workbook cannot be opened: " << Error;
    return B;
  }();
  return Book;
}

std::string Join(const std::vector<std::string>& Lines) {
  std::string Out;
  for (const auto& L : Lines)
    Out += "\n  " + L;
  return Out;
}

void CheckHeader(int Sheet, const THeader& Header, std::vector<std::string>& Issues) {
  const TWorkbook& Book = Shipped();
  for (int C = 1; C <= static_cast<int>(Header.size()); ++C) {
    const auto& Accepted = Header[C - 1];
    const std::string& Text = Book.ReadCellText(Sheet, C, 0);
    if (std::find(Accepted.begin(), Accepted.end(), Text) == Accepted.end())
      Issues.push_back("sheet " + std::to_string(Sheet) + " \"" + Book.SheetName(Sheet) +
                       "\", column " + std::string(1, static_cast<char>('A' + C - 1)) +
                       ": header \"" + Text + "\", expected \"" + Accepted[0] + "\"");
  }
}

// The characters of a UTF-8 text.
std::vector<std::string> Characters(const std::string& Text) {
  std::vector<std::string> Out;
  for (std::size_t i = 0; i < Text.size();) {
    const std::size_t Start = i;
    NextCodePoint(Text, i);
    Out.push_back(Text.substr(Start, i - Start));
  }
  return Out;
}

bool IsPattern(const std::string& Pattern) {
  auto C = Characters(Pattern);
  std::sort(C.begin(), C.end());
  std::vector<std::string> Want = {"В", "К", "П"};
  std::sort(Want.begin(), Want.end());
  return C == Want;
}

// "=", Latin "o", or one or two different letters of В, П, К; on the diet page also "-",
// alone or after the letters.
bool IsDominant(const std::string& Dominant, bool Diet) {
  if (Dominant == "=" || Dominant == "o")
    return true;
  std::string Letters = Dominant;
  if (Diet && !Letters.empty() && Letters.back() == '-') {
    Letters.pop_back();
    if (Letters.empty())
      return true;
  }
  const auto C = Characters(Letters);
  if (C.empty() || C.size() > 2 || (C.size() == 2 && C[0] == C[1]))
    return false;
  for (const auto& Ch : C)
    if (Ch != "В" && Ch != "П" && Ch != "К")
      return false;
  return true;
}

// "112, 111": one or more codes 101..112 separated by commas.
bool IsMeridianList(const std::string& Codes) {
  const auto Pieces = SplitText(Codes, ',');
  for (const auto& P : Pieces) {
    const std::string Code = TrimText(P);
    if (Code.size() != 3 || Code < "101" || Code > "112" ||
        Code.find_first_not_of("0123456789") != std::string::npos)
      return false;
  }
  return !Pieces.empty();
}

std::set<std::string> FilterKeys(int Sheet, std::vector<std::string>& Issues) {
  const TWorkbook& Book = Shipped();
  std::set<std::string> Keys;
  for (int Row = 1; !Book.ReadCellText(Sheet, Column('A'), Row).empty(); ++Row)
    for (const auto& Piece : SplitText(Book.ReadCellText(Sheet, Column('B'), Row), ';')) {
      const TFilterItem Item = SplitFilterItem(Piece);
      if (Item.Key.empty() || Item.Name.empty())
        Issues.push_back("filter sheet " + std::to_string(Sheet) + ", row " +
                         std::to_string(Row + 1) + ": entry \"" + Piece +
                         "\" has no key or no name");
      else
        Keys.insert(Item.Key);
    }
  if (Keys.empty())
    Issues.push_back("filter sheet " + std::to_string(Sheet) + " has no entries");
  return Keys;
}

// Every loaded record of a table: weights, pattern, marks, use codes and meridians.
void CheckRecords(const std::string& Table, const TAromaDataList& Records, bool Diet,
                  const std::set<std::string>& Keys, const TMeridianDataList* Meridians,
                  std::vector<std::string>& Issues) {
  if (Records.empty())
    Issues.push_back(Table + ": no records");
  for (const auto& R : Records) {
    const std::string Where = Table + ", row " + std::to_string(R.Row + 1) + " " + R.Name + ": ";
    for (int W : {R.V, R.P, R.K})
      if (W < 0 || W > 10)
        Issues.push_back(Where + "weight " + std::to_string(W) + " is outside 0..10");
    if (!IsPattern(R.Pattern))
      Issues.push_back(Where + "Pattern \"" + R.Pattern + "\" is not a permutation of ВПК");
    if (R.Sex != "" && R.Sex != "M" && R.Sex != "W")
      Issues.push_back(Where + "sex \"" + R.Sex + "\" is not M, W or empty");
    if (!IsDominant(R.Dominant, Diet))
      Issues.push_back(Where + "Dominant \"" + R.Dominant + "\" is not valid");
    // Only a tridoshic item has three equal weights; elsewhere they are a placeholder that
    // puts the item in the ideal list of every profile with its pattern.
    if (R.V == R.P && R.P == R.K && R.Dominant != "=")
      Issues.push_back(Where + "equal weights " + std::to_string(R.V) + " without \"=\"");
    for (const auto& Code : SplitText(R.Use, ';'))
      if (!Code.empty() && !Keys.count(Code))
        Issues.push_back(Where + "use code \"" + Code + "\" is not in the filter sheet");
    if (Meridians) {
      const auto It = std::find_if(Meridians->begin(), Meridians->end(),
                                   [&](const TMeridianData& M) { return M.Name == R.Name; });
      if (It == Meridians->end())
        Issues.push_back(Where + "no meridian row with exactly this name");
      else if (!IsMeridianList(It->Meridians))
        Issues.push_back(Where + "meridian codes \"" + It->Meridians + "\" are not 101..112");
    } else if (!IsMeridianList(R.Meridians)) {
      Issues.push_back(Where + "meridian codes \"" + R.Meridians + "\" are not 101..112");
    }
  }
}

std::vector<TSupplier> ShippedSuppliers() {
  std::vector<TSupplier> List;
  std::string Error;
  if (!ReadSupplierFile(KESAN_SUPPLIER_FILE, List, Error))
    ADD_FAILURE() << Error;
  return List;
}

} // namespace

TEST(ShippedWorkbook, HeaderRows) {
  ASSERT_GE(Shipped().SheetCount(), 9);
  std::vector<std::string> Issues;
  CheckHeader(1, kAromaHeader, Issues);
  CheckHeader(2, kFitoHeader, Issues);
  CheckHeader(3, kMeridianHeader, Issues);
  CheckHeader(4, kMeridianHeader, Issues);
  CheckHeader(5, kFilterHeader, Issues);
  CheckHeader(6, kFilterHeader, Issues);
  CheckHeader(9, kDietHeader, Issues);
  for (const auto& S : ShippedSuppliers()) {
    CheckHeader(S.DataSheet + 1, kSupplierHeader, Issues);
    CheckHeader(S.MeridianSheet + 1, kMeridianHeader, Issues);
  }
  EXPECT_TRUE(Issues.empty()) << Join(Issues);
}

TEST(ShippedWorkbook, SupplierListsPointAtExistingSheets) {
  const TWorkbook& Book = Shipped();
  for (const auto& List : {ShippedSuppliers(), DefaultSuppliers()}) {
    EXPECT_FALSE(List.empty());
    for (const auto& S : List) {
      EXPECT_LT(S.DataSheet, Book.SheetCount()) << S.Name;
      EXPECT_LT(S.MeridianSheet, Book.SheetCount()) << S.Name;
      // Neither may be one of the fixed sheets.
      for (int Fixed : {1, 2, 3, 4, 5, 6, 9}) {
        EXPECT_NE(S.DataSheet + 1, Fixed) << S.Name;
        EXPECT_NE(S.MeridianSheet + 1, Fixed) << S.Name;
      }
    }
  }
}

TEST(ShippedWorkbook, FilterSheets) {
  std::vector<std::string> Issues;
  for (int Sheet : {5, 6}) {
    TFilterBox Box;
    FillFilterGroups(Box, Shipped(), Sheet);
    EXPECT_GT(Box.Entries.size(), 1u) << "sheet " << Sheet;
    FilterKeys(Sheet, Issues);
  }
  EXPECT_TRUE(Issues.empty()) << Join(Issues);
}

TEST(ShippedWorkbook, RemediesAndFoodsFollowTheEncodingRules) {
  const TWorkbook& Book = Shipped();
  std::vector<std::string> Issues;
  const auto AromaKeys = FilterKeys(5, Issues);
  const auto FitoKeys = FilterKeys(6, Issues);

  TAromaDataList Records;
  TMeridianDataList Meridians;
  LoadRemedySheet(Records, Book, 1, &Issues);
  LoadMeridian(Meridians, Book, 3);
  CheckRecords("Арома-таблица", Records, false, AromaKeys, &Meridians, Issues);

  Records.clear();
  LoadRemedySheet(Records, Book, 2, &Issues);
  LoadMeridian(Meridians, Book, 2);
  CheckRecords("Фито-таблица", Records, false, FitoKeys, &Meridians, Issues);
  for (const auto& R : Records)
    if (R.ViewType != "1" && R.ViewType != "2" && R.ViewType != "1, 2")
      Issues.push_back("Фито-таблица, " + R.Name + ": tradition \"" + R.ViewType + "\"");

  Records.clear();
  LoadDietSheet(Records, Book, 9, &Issues);
  CheckRecords("Диетотерапия", Records, true, AromaKeys, nullptr, Issues);
  for (const auto& R : Records) {
    int Group = 0;
    if (!Book.TryReadCellInt(9, Column('C'), R.Row, Group) ||
        Book.ReadCellText(9, Column('D'), R.Row).empty())
      Issues.push_back("Диетотерапия, " + R.Name + ": no group number or group name");
  }

  for (const auto& S : ShippedSuppliers()) {
    std::string StrUse;
    LoadSupplierSheet(Records, Book, S.DataSheet + 1, StrUse, &Issues);
    LoadMeridian(Meridians, Book, S.MeridianSheet);
    CheckRecords(S.Name, Records, false, AromaKeys, &Meridians, Issues);
  }
  EXPECT_TRUE(Issues.empty()) << Join(Issues);
}

// Matching the program's own tables: with no sex chosen and no filter, every record lands in
// exactly one of the three lists (herbs: those of the chosen tradition).
TEST(ShippedWorkbook, EveryRecordLandsInOneList) {
  for (auto P : kRecommendationPages)
    for (int Supplier = 0; Supplier < (P == TRecommendationPage::Kesan ? 3 : 1); ++Supplier) {
      TRecommendRequest Request;
      Request.Exam = {{5.5f, 3.2f, 4.1f}, ";101=25;108=25", ""};
      Request.Page = P;
      Request.Supplier = Supplier;
      TRecommendResult Result;
      std::string Error;
      ASSERT_TRUE(Recommend(Request, Result, Error)) << Error;
      std::multiset<int> Seen;
      for (const auto* List : {&Result.Lists.Ideal, &Result.Lists.Optimal, &Result.Lists.Bad})
        for (const auto& E : *List)
          if (!E.IsHeading())
            Seen.insert(E.Record);
      std::size_t Expected = 0;
      for (int i = 0; i < static_cast<int>(Result.Records.size()); ++i) {
        const bool Shown = P != TRecommendationPage::Fito ||
                           Result.Records[i].ViewType.find('1') != std::string::npos;
        Expected += Shown;
        EXPECT_EQ(Seen.count(i), Shown ? 1u : 0u) << PageKey(P) << ' ' << Result.Records[i].Name;
      }
      EXPECT_EQ(Seen.size(), Expected);
      EXPECT_GT(Expected, 0u) << PageKey(P);
    }
}

// A woman is offered no remedy or food marked for men, nor a man one marked for women: the
// prostate remedy suits this profile ideally, but only for a man.
TEST(ShippedWorkbook, NoPageOffersAnEntryForTheOtherSex) {
  const TVPK Profile{6.0f, 2.3f, 1.2f}; // order ВПК
  for (auto P : kRecommendationPages)
    for (const char* Sex : {"M", "W"}) {
      TRecommendRequest Request;
      Request.Exam = {Profile, "", Sex};
      Request.Page = P;
      TRecommendResult Result;
      std::string Error;
      ASSERT_TRUE(Recommend(Request, Result, Error)) << Error;
      std::set<std::string> Ideal;
      for (const auto& E : Result.Lists.Ideal)
        if (!E.IsHeading())
          Ideal.insert(Result.Records[E.Record].Name);
      if (P == TRecommendationPage::Fito) {
        EXPECT_EQ(Ideal.count("СЕРЕНОА ПОЛЗУЧАЯ (ПАЛЬМА САБАЛЬ)"),
                  Sex == std::string("M") ? 1u : 0u);
      }
      for (const auto* List : {&Result.Lists.Ideal, &Result.Lists.Optimal, &Result.Lists.Bad})
        for (const auto& E : *List)
          if (!E.IsHeading()) {
            const auto& R = Result.Records[E.Record];
            EXPECT_TRUE(R.Sex.empty() || R.Sex == Sex) << PageKey(P) << ' ' << Sex << ' ' << R.Name;
          }
    }
}

// Every illness the remedy and food pages offer brings up three entries or more of the page;
// every illness the supplement page offers, a supplement of the chosen supplier at least
// (a catalogue is too small for three of most).
TEST(ShippedWorkbook, EveryOfferedIllnessBringsUpEntries) {
  TRecommendationTables Tables;
  std::string Error;
  std::vector<std::uint8_t> Bytes;
  LoadPackedResource(1, Bytes);
  ASSERT_TRUE(Tables.Open(Bytes, Error)) << Error;
  Tables.Suppliers = ShippedSuppliers();
  const std::pair<TRecommendationPage, int> Pages[] = {
      {TRecommendationPage::Aroma, -1}, {TRecommendationPage::Fito, -1},
      {TRecommendationPage::Diet, -1},  {TRecommendationPage::Kesan, 0},
      {TRecommendationPage::Kesan, 1},  {TRecommendationPage::Kesan, 2}};
  for (const auto& [P, Supplier] : Pages) {
    TSilentMessageSink Silent;
    if (Supplier >= 0)
      Tables.ChooseSupplier(Supplier, nullptr, Silent);
    const int Least = Supplier >= 0 ? 1 : 3;
    int Offered = 0;
    const auto& S = Tables.Page(P);
    for (int Group = 1; Group < static_cast<int>(S.NF1.Entries.size()); ++Group) {
      Tables.SelectFilterGroup(P, Group, nullptr, Silent);
      const int Entries = static_cast<int>(S.NF2.Entries.size());
      EXPECT_GT(Entries, 0) << PageKey(P) << ' ' << S.NF1.Entries[Group].Text;
      for (int Entry = 0; Entry < Entries; ++Entry) {
        TRecommendRequest Request;
        Request.Exam = {{5.5f, 3.2f, 4.1f}, "", ""};
        Request.Page = P;
        Request.FilterGroup = Group;
        Request.FilterEntry = Entry;
        Request.Tradition = 0;
        Request.Supplier = std::max(Supplier, 0);
        TRecommendResult Result;
        ASSERT_TRUE(Recommend(Tables, Request, Result, Error)) << Error;
        // Both traditions count on the herb page: the filter does not depend on it.
        const auto Treating = std::count_if(Result.Records.begin(), Result.Records.end(),
                                            [](const TAromaData& R) { return R.InFilter; });
        EXPECT_GE(Treating, Least)
            << PageKey(P) << ' ' << Supplier << ' ' << Tables.Page(P).NF2.Entries[Entry].Text;
        ++Offered;
      }
    }
    EXPECT_GT(Offered, 0) << PageKey(P);
  }
}

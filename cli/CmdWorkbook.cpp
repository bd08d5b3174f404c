#include "Commands.h"

#include "recommend/RecommendationTables.h"

#include <iostream>
#include <set>

namespace {

// The groups of a page's first filter box, each with the number of illnesses the page offers.
void PrintGroups(const TRecommendationTables& Tables, const char* BoxName, TRecommendationPage P) {
  const TFilterBox& Box = Tables.Page(P).NF1;
  const int Sheet = Tables.Page(P).FilterSheet;
  const int Groups = static_cast<int>(Box.Entries.size()) - 1; // without "Выключен"
  std::cout << "  " << BoxName << " (sheet " << Sheet << "): " << Groups << " groups\n";
  for (std::size_t i = 1; i < Box.Entries.size(); ++i) {
    const auto& E = Box.Entries[i];
    int Entries = 0;
    for (const auto& Piece :
         SplitText(Tables.Workbook.ReadCellText(Sheet, Column('B'), E.Index), ';'))
      if (const auto Key = SplitFilterItem(Piece).Key;
          !Key.empty() && OffersKey(TFilterOffer::PageUse, Tables.OfferCodes(P), Key))
        ++Entries;
    std::cout << "    " << i << ". " << E.Text << ": " << Entries << " entries\n";
  }
}

} // namespace

int CmdWorkbook(const TArgs& Args) {
  if (Args.size() != 1 || Args[0] != "--summary")
    return CliError("workbook", "usage: kesan-ritm-cli workbook --summary");
  TRecommendationTables Tables;
  std::string Error;
  if (!Tables.StartUp(Error)) {
    if (Tables.Workbook.SheetCount() == 0)
      return CliError("workbook", Error);
    std::cerr << "kesan-ritm-cli: workbook: " << Error << '\n';
  }
  const auto& Book = Tables.Workbook;
  std::cout << "Workbook: " << Book.SheetCount() << " sheets\n";
  for (int S = 1; S <= Book.SheetCount(); ++S)
    std::cout << "  " << S << '\t' << Book.SheetName(S) << '\t' << std::max(0, Book.RowCount(S) - 1)
              << " data rows\n";

  std::cout << "Tables:\n"
            << "  AromaDataList\t" << Tables.Aroma.Records.size() << '\n'
            << "  FitoDataList\t" << Tables.Fito.Records.size() << '\n'
            << "  DietDataList\t" << Tables.Diet.Records.size() << '\n'
            << "  AromaMeredianDataList\t" << Tables.Aroma.Meridians.size() << '\n'
            << "  FitoMeredianDataList\t" << Tables.Fito.Meridians.size() << '\n';

  std::cout << "Filter groups:\n";
  PrintGroups(Tables, "cbAromaNF1", TRecommendationPage::Aroma);
  PrintGroups(Tables, "cbFitoNF1", TRecommendationPage::Fito);
  PrintGroups(Tables, "cbDietNF1", TRecommendationPage::Diet);

  std::cout << "Suppliers: " << Tables.Suppliers.size() << '\n';
  TSilentMessageSink Silent;
  for (int i = 0; i < static_cast<int>(Tables.Suppliers.size()); ++i) {
    const auto& S = Tables.Suppliers[i];
    Tables.ChooseSupplier(i, nullptr, Silent);
    std::cout << "  " << i + 1 << '\t' << S.Name << "\tsheets " << S.DataSheet + 1 << '/'
              << S.MeridianSheet + 1 << "\tKesanDataList " << Tables.Kesan.Records.size()
              << "\tKesanMeredianDataList " << Tables.Kesan.Meridians.size() << "\tcbKesanNF1 "
              << static_cast<int>(Tables.Kesan.NF1.Entries.size()) - 1 << " groups\n";
  }

  const std::set<std::string> Problems(Tables.Problems.begin(), Tables.Problems.end());
  if (!Problems.empty()) {
    std::cout << "Rows not loaded: " << Problems.size() << '\n';
    for (const auto& P : Problems)
      std::cout << "  " << P << '\n';
  }
  return 0;
}

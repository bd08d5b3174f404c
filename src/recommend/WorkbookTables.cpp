#include "recommend/WorkbookTables.h"

namespace {

constexpr int A = Column('A'), B = Column('B'), C = Column('C'), D = Column('D'), E = Column('E'),
              F = Column('F'), G = Column('G'), H = Column('H'), I = Column('I'), J = Column('J'),
              K = Column('K'), L = Column('L'), M = Column('M'), N = Column('N'), O = Column('O'),
              P = Column('P'), Q = Column('Q');

const char* const kNone = "нет";

// The three weights of a row; false (and a note in Problems) when one is not an integer.
bool ReadWeights(const TWorkbook& Book, int Sheet, int Row, int ColV, TAromaData& R,
                 std::vector<std::string>* Problems) {
  if (Book.TryReadCellInt(Sheet, ColV, Row, R.V) &&
      Book.TryReadCellInt(Sheet, ColV + 1, Row, R.P) &&
      Book.TryReadCellInt(Sheet, ColV + 2, Row, R.K))
    return true;
  if (Problems)
    Problems->push_back("sheet " + std::to_string(Sheet) + " \"" + Book.SheetName(Sheet) +
                        "\", row " + std::to_string(Row + 1) + " (" + R.Name +
                        "): the weights V, P, K are not integers; the row is not loaded");
  return false;
}

std::string WarningsText(const std::string& Cell) {
  std::string W = TrimText(Cell);
  return W.empty() ? std::string(kNone) : W;
}

// The group name of a filter sheet row: "1. Заболевания ..." -> "Заболевания ...".
std::string GroupName(const std::string& Cell) {
  const auto Dot = Cell.find('.');
  return TrimText(Dot == std::string::npos ? Cell : Cell.substr(Dot + 1));
}

} // namespace

std::string NormaliseUse(const std::string& Cells) {
  std::string Out = ";";
  for (char Ch : Cells) {
    if (Ch == ' ')
      continue;
    Out += Ch == ',' ? ';' : Ch;
  }
  return Out;
}

std::vector<std::string> SplitText(const std::string& Text, char Separator) {
  std::vector<std::string> Pieces;
  std::size_t Start = 0;
  for (;;) {
    const auto Pos = Text.find(Separator, Start);
    if (Pos == std::string::npos) {
      Pieces.push_back(Text.substr(Start));
      return Pieces;
    }
    Pieces.push_back(Text.substr(Start, Pos - Start));
    Start = Pos + 1;
  }
}

TFilterItem SplitFilterItem(const std::string& Piece) {
  const auto Dot = Piece.find('.');
  if (Dot == std::string::npos)
    return {std::string(), TrimText(Piece)};
  return {TrimText(Piece.substr(0, Dot)), TrimText(Piece.substr(Dot + 1))};
}

namespace {

// Where a sheet of records keeps each field (columns; -1: the sheet has no such field). The
// remedy sheets, the suppliers' catalogues and the food sheet differ only in this.
struct TSheetLayout {
  int Entry;          // a row with this cell empty is a title row and is skipped
  bool EntryTrimmed;  // blanks alone count as an empty entry cell
  bool WithdrawnMark; // a name starting with "?" is a withdrawn entry and is skipped
  int Pattern, Dominant;
  int Weights;   // V; P and K in the two columns after it
  int Use, Use2; // Use2: a second cell of use codes, joined to the first with ";"
  int Method, Warnings, ViewType;
  int Sex; // kept without its surrounding blanks
  int Meridians;
};

constexpr TSheetLayout kRemedySheet{.Entry = O,
                                    .EntryTrimmed = true,
                                    .WithdrawnMark = false,
                                    .Pattern = H,
                                    .Dominant = I,
                                    .Weights = J,
                                    .Use = M,
                                    .Use2 = N,
                                    .Method = O,
                                    .Warnings = P,
                                    .ViewType = A,
                                    .Sex = Q,
                                    .Meridians = -1};
constexpr TSheetLayout kSupplierSheet{.Entry = A,
                                      .EntryTrimmed = false,
                                      .WithdrawnMark = false,
                                      .Pattern = C,
                                      .Dominant = D,
                                      .Weights = E,
                                      .Use = I,
                                      .Use2 = -1,
                                      .Method = J,
                                      .Warnings = K,
                                      .ViewType = -1,
                                      .Sex = H,
                                      .Meridians = -1};
constexpr TSheetLayout kDietSheet{.Entry = M,
                                  .EntryTrimmed = true,
                                  .WithdrawnMark = true,
                                  .Pattern = E,
                                  .Dominant = F,
                                  .Weights = G,
                                  .Use = K,
                                  .Use2 = -1,
                                  .Method = -1,
                                  .Warnings = M,
                                  .ViewType = -1,
                                  .Sex = J,
                                  .Meridians = L};

// Appends the records of Sheet from row 2 up to the first row without a name (column B);
// StrUse, when given, collects every record's use codes.
void LoadSheet(TAromaDataList& List, const TWorkbook& Book, int Sheet, const TSheetLayout& L,
               std::string* StrUse, std::vector<std::string>* Problems) {
  const auto Cell = [&](int Col, int Row) -> std::string {
    return Col < 0 ? std::string() : Book.ReadCellText(Sheet, Col, Row);
  };
  for (int Row = 1;; ++Row) {
    const std::string& Name = Book.ReadCellText(Sheet, B, Row);
    if (Name.empty())
      break;
    const std::string Entry = Cell(L.Entry, Row);
    if ((L.EntryTrimmed ? TrimText(Entry) : Entry).empty() || (L.WithdrawnMark && Name[0] == '?'))
      continue;
    TAromaData R;
    R.Name = Name;
    R.Row = Row;
    R.SheetNo = Sheet - 1;
    R.Pattern = Cell(L.Pattern, Row);
    R.Dominant = Cell(L.Dominant, Row);
    if (!ReadWeights(Book, Sheet, Row, L.Weights, R, Problems))
      continue;
    R.Use =
        NormaliseUse(L.Use2 < 0 ? Cell(L.Use, Row) : Cell(L.Use, Row) + ";" + Cell(L.Use2, Row));
    if (StrUse)
      *StrUse += R.Use;
    R.Method = Cell(L.Method, Row);
    R.Warnings = WarningsText(Cell(L.Warnings, Row));
    R.ViewType = Cell(L.ViewType, Row);
    R.Sex = TrimText(Cell(L.Sex, Row));
    R.Meridians = Cell(L.Meridians, Row);
    List.push_back(std::move(R));
  }
}

} // namespace

void LoadRemedySheet(TAromaDataList& List, const TWorkbook& Book, int Sheet,
                     std::vector<std::string>* Problems) {
  LoadSheet(List, Book, Sheet, kRemedySheet, nullptr, Problems);
}

void LoadSupplierSheet(TAromaDataList& List, const TWorkbook& Book, int Sheet, std::string& StrUse,
                       std::vector<std::string>* Problems) {
  List.clear();
  LoadSheet(List, Book, Sheet, kSupplierSheet, &StrUse, Problems);
}

void LoadDietSheet(TAromaDataList& List, const TWorkbook& Book, int Sheet,
                   std::vector<std::string>* Problems) {
  LoadSheet(List, Book, Sheet, kDietSheet, nullptr, Problems);
}

void LoadMeridian(TMeridianDataList& List, const TWorkbook& Book, int PageNo) {
  List.clear();
  const int Sheet = PageNo + 1;
  for (int Row = 1;; ++Row) {
    const std::string& Name = Book.ReadCellText(Sheet, A, Row);
    if (Name.empty())
      break;
    std::string Codes = TrimText(Book.ReadCellText(Sheet, B, Row));
    if (!Codes.empty())
      List.push_back({Name, std::move(Codes)});
  }
}

bool UsesKey(const std::string& UseCodes, const std::string& Key) {
  if (Key.empty())
    return false;
  const std::string Code = ";" + Key;
  for (auto Pos = UseCodes.find(Code); Pos != std::string::npos;
       Pos = UseCodes.find(Code, Pos + 1)) {
    const auto End = Pos + Code.size();
    if (End == UseCodes.size() || UseCodes[End] == ';')
      return true;
  }
  return false;
}

bool OffersKey(TFilterOffer Offer, const std::string& UseCodes, const std::string& Key) {
  switch (Offer) {
  case TFilterOffer::All:
    return true;
  case TFilterOffer::PageUse:
    return UsesKey(UseCodes, Key);
  }
  return true;
}

namespace {

bool GroupOffersKey(const std::string& Entries, TFilterOffer Offer, const std::string& UseCodes) {
  for (const auto& Piece : SplitText(Entries, ';')) {
    const std::string Key = SplitFilterItem(Piece).Key;
    if (!Key.empty() && OffersKey(Offer, UseCodes, Key))
      return true;
  }
  return false;
}

} // namespace

bool GroupHasUsedKey(const std::string& Entries, const std::string& StrUse) {
  return GroupOffersKey(Entries, TFilterOffer::PageUse, StrUse);
}

void FillFilterGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet, TFilterOffer Offer,
                      const std::string& UseCodes) {
  Box.Clear();
  Box.Entries.push_back({kFilterOff, -1});
  for (int Row = 1;; ++Row) {
    const std::string& Group = Book.ReadCellText(Sheet, A, Row);
    if (Group.empty())
      break;
    if (Offer != TFilterOffer::All &&
        !GroupOffersKey(Book.ReadCellText(Sheet, B, Row), Offer, UseCodes))
      continue;
    Box.Entries.push_back({GroupName(Group), Row});
  }
}

void FillFilterGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet) {
  FillFilterGroups(Box, Book, Sheet, TFilterOffer::All, std::string());
}

void FillKesanFilterGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet,
                           const std::string& StrUse) {
  FillFilterGroups(Box, Book, Sheet, TFilterOffer::PageUse, StrUse);
}

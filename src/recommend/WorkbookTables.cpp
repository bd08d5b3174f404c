#include "recommend/WorkbookTables.h"

namespace {

constexpr int A = Column('A'), B = Column('B'), C = Column('C'), D = Column('D'), E = Column('E'),
              F = Column('F'), G = Column('G'), H = Column('H'), I = Column('I'), J = Column('J'),
              K = Column('K'), L = Column('L'), M = Column('M'), N = Column('N'), O = Column('O'),
              P = Column('P');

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

void LoadRemedySheet(TAromaDataList& List, const TWorkbook& Book, int Sheet,
                     std::vector<std::string>* Problems) {
  for (int Row = 1;; ++Row) {
    const std::string& Name = Book.ReadCellText(Sheet, B, Row);
    if (Name.empty())
      break;
    if (TrimText(Book.ReadCellText(Sheet, O, Row)).empty())
      continue;
    TAromaData R;
    R.Name = Name;
    R.Row = Row;
    R.SheetNo = Sheet - 1;
    R.Pattern = Book.ReadCellText(Sheet, H, Row);
    R.Dominant = Book.ReadCellText(Sheet, I, Row);
    if (!ReadWeights(Book, Sheet, Row, J, R, Problems))
      continue;
    R.Use = NormaliseUse(Book.ReadCellText(Sheet, M, Row) + ";" + Book.ReadCellText(Sheet, N, Row));
    R.Method = Book.ReadCellText(Sheet, O, Row);
    R.Warnings = WarningsText(Book.ReadCellText(Sheet, P, Row));
    R.ViewType = Book.ReadCellText(Sheet, A, Row);
    List.push_back(std::move(R));
  }
}

void LoadSupplierSheet(TAromaDataList& List, const TWorkbook& Book, int Sheet, std::string& StrUse,
                       std::vector<std::string>* Problems) {
  List.clear();
  for (int Row = 1;; ++Row) {
    const std::string& Name = Book.ReadCellText(Sheet, B, Row);
    if (Name.empty())
      break;
    if (Book.ReadCellText(Sheet, A, Row).empty())
      continue; // a section title
    TAromaData R;
    R.Name = Name;
    R.Row = Row;
    R.SheetNo = Sheet - 1;
    R.Pattern = Book.ReadCellText(Sheet, C, Row);
    R.Dominant = Book.ReadCellText(Sheet, D, Row);
    if (!ReadWeights(Book, Sheet, Row, E, R, Problems))
      continue;
    R.Use = NormaliseUse(Book.ReadCellText(Sheet, I, Row));
    StrUse += R.Use;
    R.Method = Book.ReadCellText(Sheet, J, Row);
    R.Warnings = WarningsText(Book.ReadCellText(Sheet, K, Row));
    R.Sex = TrimText(Book.ReadCellText(Sheet, H, Row));
    List.push_back(std::move(R));
  }
}

void LoadDietSheet(TAromaDataList& List, const TWorkbook& Book, int Sheet,
                   std::vector<std::string>* Problems) {
  for (int Row = 1;; ++Row) {
    const std::string& Name = Book.ReadCellText(Sheet, B, Row);
    if (Name.empty())
      break;
    // Group title rows have no contraindication; "?" marks a withdrawn food.
    if (TrimText(Book.ReadCellText(Sheet, M, Row)).empty() || Name[0] == '?')
      continue;
    TAromaData R;
    R.Name = Name;
    R.Row = Row;
    R.SheetNo = Sheet - 1;
    R.Pattern = Book.ReadCellText(Sheet, E, Row);
    R.Dominant = Book.ReadCellText(Sheet, F, Row);
    if (!ReadWeights(Book, Sheet, Row, G, R, Problems))
      continue;
    R.Use = NormaliseUse(Book.ReadCellText(Sheet, K, Row));
    R.Warnings = WarningsText(Book.ReadCellText(Sheet, M, Row));
    R.Meridians = Book.ReadCellText(Sheet, L, Row);
    List.push_back(std::move(R));
  }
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

bool GroupHasUsedKey(const std::string& Entries, const std::string& StrUse) {
  for (const auto& Piece : SplitText(Entries, ';')) {
    const std::string Key = SplitFilterItem(Piece).Key;
    if (!Key.empty() && StrUse.find(Key) != std::string::npos)
      return true;
  }
  return false;
}

namespace {

void FillGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet, const std::string* StrUse) {
  Box.Clear();
  Box.Entries.push_back({kFilterOff, -1});
  for (int Row = 1;; ++Row) {
    const std::string& Group = Book.ReadCellText(Sheet, A, Row);
    if (Group.empty())
      break;
    if (StrUse && !GroupHasUsedKey(Book.ReadCellText(Sheet, B, Row), *StrUse))
      continue;
    Box.Entries.push_back({GroupName(Group), Row});
  }
}

} // namespace

void FillFilterGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet) {
  FillGroups(Box, Book, Sheet, nullptr);
}

void FillKesanFilterGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet,
                           const std::string& StrUse) {
  FillGroups(Box, Book, Sheet, &StrUse);
}

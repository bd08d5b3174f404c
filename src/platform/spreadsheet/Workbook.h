#pragma once
// A read-only spreadsheet workbook (Excel 97-2003, BIFF8), read with FreeXL. Sheets are
// addressed by position (1-based), columns by number (1 = A) and cells give their value as
// text. The whole workbook is read into memory when it is opened, so later reads are cheap
// and never touch a file. The reading itself runs in a small reader program of its own
// (kesan-xls-reader, in the program folder), so that a damaged file can only make the
// opening fail.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

struct ESpreadsheetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Column number of a column letter: Column('A') = 1, Column('P') = 16.
constexpr int Column(char Letter) {
  return Letter - 'A' + 1;
}

// The plain text of a number cell: integral values without a fraction ("5", not "5.0"),
// others in the shortest form that reads back to the same value ("2.5", "0.1").
std::string CellNumberText(double Value);

class TWorkbook {
public:
  // Reads a workbook from its file bytes. On failure the workbook is empty (no sheets) and
  // Error says why. A damaged file never crashes the program.
  bool LoadFromBytes(const void* Data, std::size_t Size, std::string& Error);
  bool LoadFromBytes(const std::vector<std::uint8_t>& Bytes, std::string& Error) {
    return LoadFromBytes(Bytes.data(), Bytes.size(), Error);
  }
  bool LoadFromFile(const std::filesystem::path& Path, std::string& Error);
  void Clear();

  int SheetCount() const { return static_cast<int>(FSheets.size()); }
  // Name of sheet Sheet (1-based); empty when there is no such sheet.
  std::string SheetName(int Sheet) const;
  // Rows of sheet Sheet up to its last row that holds a value (the header row included).
  int RowCount(int Sheet) const;

  // The sheet that ReadCellText and ReadCellInt read (1-based). A position without a sheet
  // is accepted: every cell of it reads empty.
  void SetActiveSheet(int Sheet) { FActive = Sheet; }
  int ActiveSheet() const { return FActive; }

  // Row 1 of a sheet holds column headers; data row n is sheet row n + 1, so data row 0 is
  // the header row. The value of a cell as text; an empty or missing cell gives "".
  const std::string& ReadCellText(int Column, int DataRow) const {
    return ReadCellText(FActive, Column, DataRow);
  }
  // ReadCellText as an integer. Throws ESpreadsheetError when the cell holds no integer.
  int ReadCellInt(int Column, int DataRow) const { return ReadCellInt(FActive, Column, DataRow); }
  // The same, without an exception: false (Value untouched) when the cell holds no integer.
  bool TryReadCellInt(int Column, int DataRow, int& Value) const {
    return TryReadCellInt(FActive, Column, DataRow, Value);
  }

  // The same on a given sheet, leaving the active sheet as it is.
  const std::string& ReadCellText(int Sheet, int Column, int DataRow) const;
  int ReadCellInt(int Sheet, int Column, int DataRow) const;
  bool TryReadCellInt(int Sheet, int Column, int DataRow, int& Value) const;

private:
  struct TSheet {
    std::string Name;
    std::vector<std::vector<std::string>> Rows; // sheet rows from row 1; trailing blanks cut
  };
  static bool ParseDump(const std::string& Bytes, std::vector<TSheet>& Sheets, std::string& Error);

  std::vector<TSheet> FSheets;
  int FActive = 1;
};

// The reader program: the one next to the running program, else the one of the build tree
// (for programs of the build tree outside the program folder, such as the tests); empty
// when there is none.
std::filesystem::path WorkbookReaderPath();
// Tests: another reader program and time limit (ms); an empty path restores the lookup and
// the normal limit.
void SetWorkbookReaderForTesting(const std::filesystem::path& Program, int TimeoutMs);

// Reads a cell text as an integer: optional blanks around an optional "-" and digits.
bool CellTextToInt(const std::string& Text, int& Value);

// kesan-xls-reader FILE: reads an Excel 97-2003 workbook with FreeXL and writes it to
// standard output in the dump form of WorkbookDump.h. The program runs it as a separate
// process, so that a damaged file can only make this small program fail, and FreeXL never
// runs inside the (multi-threaded) program itself.
#include "base/FileUtils.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/spreadsheet/WorkbookDump.h"

#include <freexl.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace WorkbookDump;

namespace {

std::string FreeXLErrorText(int Rc) {
  switch (Rc) {
  case FREEXL_FILE_NOT_FOUND:
    return "file not found";
  case FREEXL_INSUFFICIENT_MEMORY:
    return "not enough memory";
  case FREEXL_INVALID_CFBF_HEADER:
  case FREEXL_CFBF_INVALID_SIGNATURE:
    return "not an Excel 97-2003 workbook";
  case FREEXL_CFBF_READ_ERROR:
  case FREEXL_CFBF_SEEK_ERROR:
    return "the file is truncated or unreadable";
  case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
    return "the file holds no workbook";
  case FREEXL_UNSUPPORTED_CHARSET:
  case FREEXL_INVALID_CHARACTER:
    return "unsupported text encoding";
  default:
    return "damaged workbook (FreeXL error " + std::to_string(Rc) + ")";
  }
}

class TFreeXLHandle {
public:
  ~TFreeXLHandle() {
    if (H)
      freexl_close(H);
  }
  const void* H = nullptr;
};

std::string CellValueText(const FreeXL_CellValue& V) {
  switch (V.type) {
  case FREEXL_CELL_INT:
    return std::to_string(V.value.int_value);
  case FREEXL_CELL_DOUBLE:
    return CellNumberText(V.value.double_value);
  case FREEXL_CELL_TEXT:
  case FREEXL_CELL_SST_TEXT:
  case FREEXL_CELL_DATE:
  case FREEXL_CELL_DATETIME:
  case FREEXL_CELL_TIME:
    return V.value.text_value ? std::string(V.value.text_value) : std::string();
  default:
    return {};
  }
}

std::string DumpWorkbook(const char* Path) {
  std::string Out;
  PutU32(Out, kDumpMagic);
  TFreeXLHandle Book;
  int Rc = freexl_open(Path, &Book.H);
  unsigned int Count = 0;
  if (Rc == FREEXL_OK)
    Rc = freexl_get_info(Book.H, FREEXL_BIFF_SHEET_COUNT, &Count);
  if (Rc != FREEXL_OK) {
    PutU32(Out, kStatusFailed);
    PutText(Out, FreeXLErrorText(Rc));
    return Out;
  }
  PutU32(Out, kStatusOk);
  PutU32(Out, Count);
  for (unsigned int S = 0; S < Count && S <= 0xFFFF; ++S) {
    const auto Index = static_cast<unsigned short>(S);
    const char* Name = nullptr;
    if (freexl_get_worksheet_name(Book.H, Index, &Name) != FREEXL_OK || !Name)
      Name = "";
    PutText(Out, Name);
    unsigned int Rows = 0;
    unsigned short Cols = 0;
    if (freexl_select_active_worksheet(Book.H, Index) == FREEXL_OK &&
        freexl_worksheet_dimensions(Book.H, &Rows, &Cols) == FREEXL_OK) {
      for (unsigned int R = 0; R < Rows && R < kMaxRows; ++R)
        for (unsigned short C = 0; C < Cols; ++C) {
          FreeXL_CellValue V{};
          if (freexl_get_cell_value(Book.H, R, C, &V) != FREEXL_OK)
            continue;
          const std::string Text = CellValueText(V);
          if (Text.empty())
            continue;
          PutU32(Out, R);
          PutU32(Out, C);
          PutText(Out, Text);
          if (Out.size() > kMaxDumpBytes)
            return Out; // the program rejects a dump without its end mark
        }
    }
    PutU32(Out, kEndOfSheet);
  }
  PutU32(Out, kDumpEnd);
  return Out;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  const rlimit Cpu{20, 20}; // seconds; a reader spinning on a damaged file is stopped
  ::setrlimit(RLIMIT_CPU, &Cpu);
  const std::string Out = DumpWorkbook(argv[1]);
  return WriteAll(STDOUT_FILENO, Out.data(), Out.size()) == Out.size() ? 0 : 1;
}

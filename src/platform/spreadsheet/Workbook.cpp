#include "platform/spreadsheet/Workbook.h"

#include <freexl.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kEmpty;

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

bool WriteAll(int Fd, const void* Data, std::size_t Size) {
  const char* P = static_cast<const char*>(Data);
  while (Size > 0) {
    const ssize_t N = ::write(Fd, P, Size);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    P += N;
    Size -= static_cast<std::size_t>(N);
  }
  return true;
}

// FreeXL reads only from a named file. The bytes go to an anonymous in-memory file that
// nobody else can see; where that is not available, to a file in a private folder that is
// removed as soon as the workbook has been read.
class TPrivateFile {
public:
  TPrivateFile(const void* Data, std::size_t Size) {
#ifdef MFD_CLOEXEC
    FFd = ::memfd_create("kesan-workbook", MFD_CLOEXEC);
    if (FFd >= 0) {
      if (WriteAll(FFd, Data, Size)) {
        FPath = "/proc/self/fd/" + std::to_string(FFd);
        if (::access(FPath.c_str(), R_OK) == 0)
          return;
      }
      ::close(FFd);
      FFd = -1;
      FPath.clear();
    }
#endif
    std::error_code Ec;
    std::string Dir = (std::filesystem::temp_directory_path(Ec) / "kesan-xls-XXXXXX").string();
    if (Ec || !::mkdtemp(Dir.data()))
      return;
    FDir = Dir;
    std::string File = Dir + "/workbook.xls";
    FFd = ::open(File.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (FFd >= 0 && WriteAll(FFd, Data, Size))
      FPath = File;
  }
  ~TPrivateFile() {
    if (FFd >= 0)
      ::close(FFd);
    if (!FDir.empty()) {
      std::error_code Ec;
      std::filesystem::remove_all(FDir, Ec);
    }
  }
  TPrivateFile(const TPrivateFile&) = delete;
  TPrivateFile& operator=(const TPrivateFile&) = delete;

  // Empty when the file could not be made.
  const std::string& Path() const {
    return FPath;
  }

private:
  int FFd = -1;
  std::string FPath;
  std::string FDir;
};

class TFreeXLHandle {
public:
  ~TFreeXLHandle() {
    if (H)
      freexl_close(H);
  }
  const void* H = nullptr;
};

// The reader's results travel from the child process in a small binary form:
//   u32 kDumpMagic, i32 FreeXL result; when that is FREEXL_OK: u32 sheet count, then per
//   sheet its name and its cells (u32 row, u32 column, text), ended by the row kEndOfSheet;
//   finally u32 kDumpEnd. Texts are u32 length + bytes. Rows and columns are 0-based.
constexpr std::uint32_t kDumpMagic = 0x314C584B; // "KXL1"
constexpr std::uint32_t kDumpEnd = 0x21444E45;   // "END!"
constexpr std::uint32_t kEndOfSheet = 0xFFFFFFFF;
// BIFF8 holds at most 65536 rows and 256 columns; anything far beyond is not a real sheet.
constexpr std::uint32_t kMaxRows = 1u << 20;
constexpr std::uint32_t kMaxColumns = 1u << 14;
constexpr std::size_t kMaxDumpBytes = std::size_t(512) << 20;
// A reader that has not finished by then is stuck on a damaged file.
constexpr int kReaderTimeoutMs = 30000;

void PutU32(std::string& Out, std::uint32_t V) {
  char B[4];
  std::memcpy(B, &V, 4);
  Out.append(B, 4);
}

void PutText(std::string& Out, const std::string& Text) {
  PutU32(Out, static_cast<std::uint32_t>(Text.size()));
  Out += Text;
}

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

// Runs in the child process: reads the workbook with FreeXL into the binary form.
std::string DumpWorkbook(const char* Path) {
  std::string Out;
  PutU32(Out, kDumpMagic);
  TFreeXLHandle Book;
  int Rc = freexl_open(Path, &Book.H);
  unsigned int Count = 0;
  if (Rc == FREEXL_OK)
    Rc = freexl_get_info(Book.H, FREEXL_BIFF_SHEET_COUNT, &Count);
  PutU32(Out, static_cast<std::uint32_t>(Rc));
  if (Rc != FREEXL_OK)
    return Out;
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
            return Out; // the parent rejects a dump without its end mark
        }
    }
    PutU32(Out, kEndOfSheet);
  }
  PutU32(Out, kDumpEnd);
  return Out;
}

// FreeXL trusts the file it reads, and a damaged one can crash it. It therefore runs in a
// child process: whatever the file does to the reader, this process only sees a dump that
// is complete and well formed, or an error.
bool ReadInChildProcess(const std::string& Path, std::string& Dump, std::string& Error) {
  Dump.clear();
  int Pipe[2];
  if (::pipe2(Pipe, O_CLOEXEC) != 0) {
    Error = std::string("cannot start the workbook reader: ") + std::strerror(errno);
    return false;
  }
  const pid_t Child = ::fork();
  if (Child < 0) {
    Error = std::string("cannot start the workbook reader: ") + std::strerror(errno);
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    return false;
  }
  if (Child == 0) {
    ::close(Pipe[0]);
    const rlimit Cpu{20, 20}; // seconds; a reader spinning on a damaged file is stopped
    ::setrlimit(RLIMIT_CPU, &Cpu);
    const std::string Out = DumpWorkbook(Path.c_str());
    ::_exit(WriteAll(Pipe[1], Out.data(), Out.size()) ? 0 : 1);
  }
  ::close(Pipe[1]);
  bool TimedOut = false, TooBig = false;
  const auto Deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaderTimeoutMs);
  char Buf[65536];
  for (;;) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          Deadline - std::chrono::steady_clock::now())
                          .count();
    if (Left <= 0) {
      TimedOut = true;
      break;
    }
    pollfd P{Pipe[0], POLLIN, 0};
    const int N = ::poll(&P, 1, static_cast<int>(Left));
    if (N < 0 && errno == EINTR)
      continue;
    if (N <= 0) {
      TimedOut = N == 0;
      break;
    }
    const ssize_t Got = ::read(Pipe[0], Buf, sizeof Buf);
    if (Got < 0 && errno == EINTR)
      continue;
    if (Got <= 0)
      break;
    if (Dump.size() + static_cast<std::size_t>(Got) > kMaxDumpBytes + 64) {
      TooBig = true;
      break;
    }
    Dump.append(Buf, static_cast<std::size_t>(Got));
  }
  ::close(Pipe[0]);
  if (TimedOut || TooBig)
    ::kill(Child, SIGKILL);
  int Status = 0;
  while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
  }
  if (TimedOut || TooBig || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
    Dump.clear();
    Error = TimedOut ? "damaged workbook (the reader did not finish)"
                     : "damaged workbook (the reader stopped)";
    return false;
  }
  return true;
}

class TDumpReader {
public:
  explicit TDumpReader(const std::string& Bytes) : FBytes(Bytes) {}
  bool U32(std::uint32_t& V) {
    if (FBytes.size() - FPos < 4)
      return false;
    std::memcpy(&V, FBytes.data() + FPos, 4);
    FPos += 4;
    return true;
  }
  bool Text(std::string& T) {
    std::uint32_t N = 0;
    if (!U32(N) || FBytes.size() - FPos < N)
      return false;
    T.assign(FBytes, FPos, N);
    FPos += N;
    return true;
  }
  bool AtEnd() const { return FPos == FBytes.size(); }

private:
  const std::string& FBytes;
  std::size_t FPos = 0;
};

} // namespace

bool TWorkbook::ParseDump(const std::string& Bytes, std::vector<TSheet>& Sheets,
                          std::string& Error) {
  Sheets.clear();
  TDumpReader In(Bytes);
  std::uint32_t Magic = 0, Rc = 0, Count = 0;
  if (!In.U32(Magic) || Magic != kDumpMagic || !In.U32(Rc)) {
    Error = "damaged workbook (no answer from the reader)";
    return false;
  }
  if (static_cast<int>(Rc) != FREEXL_OK) {
    Error = FreeXLErrorText(static_cast<int>(Rc));
    return false;
  }
  if (!In.U32(Count) || Count > 0xFFFF) {
    Error = "damaged workbook (bad sheet count)";
    return false;
  }
  if (Count == 0) {
    Error = "the workbook has no sheets";
    return false;
  }
  Sheets.resize(Count);
  for (auto& Sheet : Sheets) {
    if (!In.Text(Sheet.Name)) {
      Sheets.clear();
      Error = "damaged workbook (incomplete answer from the reader)";
      return false;
    }
    for (;;) {
      std::uint32_t Row = 0, Col = 0;
      std::string Text;
      if (!In.U32(Row) || (Row != kEndOfSheet && (!In.U32(Col) || !In.Text(Text))) ||
          (Row != kEndOfSheet && (Row >= kMaxRows || Col >= kMaxColumns))) {
        Sheets.clear();
        Error = "damaged workbook (incomplete answer from the reader)";
        return false;
      }
      if (Row == kEndOfSheet)
        break;
      if (Sheet.Rows.size() <= Row)
        Sheet.Rows.resize(Row + 1u);
      auto& Cells = Sheet.Rows[Row];
      if (Cells.size() <= Col)
        Cells.resize(Col + 1u);
      Cells[Col] = std::move(Text);
    }
  }
  std::uint32_t End = 0;
  if (!In.U32(End) || End != kDumpEnd || !In.AtEnd()) {
    Sheets.clear();
    Error = "damaged workbook (incomplete answer from the reader)";
    return false;
  }
  return true;
}

std::string CellNumberText(double Value) {
  if (std::isfinite(Value) && Value == std::trunc(Value) && std::fabs(Value) < 1e15) {
    const long long I = static_cast<long long>(Value);
    return std::to_string(I);
  }
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return std::string(Buf, R.ptr);
}

bool CellTextToInt(const std::string& Text, int& Value) {
  std::size_t B = 0, E = Text.size();
  while (B < E && Text[B] == ' ')
    ++B;
  while (E > B && Text[E - 1] == ' ')
    --E;
  if (B == E)
    return false;
  int V = 0;
  const auto R = std::from_chars(Text.data() + B, Text.data() + E, V);
  if (R.ec != std::errc() || R.ptr != Text.data() + E)
    return false;
  Value = V;
  return true;
}

void TWorkbook::Clear() {
  FSheets.clear();
  FActive = 1;
}

bool TWorkbook::LoadFromFile(const std::filesystem::path& Path, std::string& Error) {
  Clear();
  Error.clear();
  std::string Bytes;
  if (!ReadInChildProcess(Path.string(), Bytes, Error))
    return false;
  std::vector<TSheet> Sheets;
  if (!ParseDump(Bytes, Sheets, Error))
    return false;
  FSheets = std::move(Sheets);
  return true;
}

bool TWorkbook::LoadFromBytes(const void* Data, std::size_t Size, std::string& Error) {
  Clear();
  if (Size == 0) {
    Error = "the workbook is empty";
    return false;
  }
  TPrivateFile File(Data, Size);
  if (File.Path().empty()) {
    Error = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return false;
  }
  return LoadFromFile(File.Path(), Error);
}

std::string TWorkbook::SheetName(int Sheet) const {
  if (Sheet < 1 || Sheet > SheetCount())
    return {};
  return FSheets[Sheet - 1].Name;
}

int TWorkbook::RowCount(int Sheet) const {
  if (Sheet < 1 || Sheet > SheetCount())
    return 0;
  return static_cast<int>(FSheets[Sheet - 1].Rows.size());
}

const std::string& TWorkbook::ReadCellText(int Sheet, int Column, int DataRow) const {
  if (Sheet < 1 || Sheet > SheetCount() || Column < 1 || DataRow < 0)
    return kEmpty;
  const auto& Rows = FSheets[Sheet - 1].Rows;
  const std::size_t R = static_cast<std::size_t>(DataRow); // sheet row DataRow + 1, 0-based
  if (R >= Rows.size())
    return kEmpty;
  const auto& Row = Rows[R];
  const std::size_t C = static_cast<std::size_t>(Column - 1);
  return C < Row.size() ? Row[C] : kEmpty;
}

bool TWorkbook::TryReadCellInt(int Sheet, int Column, int DataRow, int& Value) const {
  return CellTextToInt(ReadCellText(Sheet, Column, DataRow), Value);
}

int TWorkbook::ReadCellInt(int Sheet, int Column, int DataRow) const {
  int V = 0;
  if (!TryReadCellInt(Sheet, Column, DataRow, V))
    throw ESpreadsheetError("sheet " + std::to_string(Sheet) + ", column " +
                            std::to_string(Column) + ", row " + std::to_string(DataRow + 1) +
                            ": not an integer: \"" + ReadCellText(Sheet, Column, DataRow) + "\"");
  return V;
}

#include "platform/spreadsheet/Workbook.h"

#include "base/FileUtils.h"
#include "base/ReaderProcess.h"
#include "platform/spreadsheet/WorkbookDump.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace WorkbookDump;

namespace {

const std::string kEmpty;
const char* const kReaderName = "kesan-xls-reader";
// A reader that has not finished by then is stuck on a damaged file.
constexpr int kReaderTimeoutMs = 30000;
// Where the reader program finds a workbook handed over as an open file.
constexpr int kInputFd = 3;

struct TReaderSettings {
  fs::path Program; // empty: looked up
  int TimeoutMs = kReaderTimeoutMs;
};

TReaderSettings& ReaderSettings() {
  static TReaderSettings Settings;
  return Settings;
}

// FreeXL reads only from a named file. The bytes go to an anonymous in-memory file that
// nobody else can see (the reader gets it as an open file); where that is not available, to
// a file in a private folder that is removed as soon as the workbook has been read.
class TPrivateFile {
public:
  TPrivateFile(const void* Data, std::size_t Size) {
#ifdef MFD_CLOEXEC
    FFd.Reset(::memfd_create("kesan-workbook", MFD_CLOEXEC));
    if (FFd.Valid()) {
      // The reader opens it again through /proc; without /proc the fallback below serves.
      if (WriteAll(FFd.Get(), Data, Size) == Size &&
          ::access(("/proc/self/fd/" + std::to_string(FFd.Get())).c_str(), R_OK) == 0) {
        FInMemory = true;
        return;
      }
      FFd.Reset();
    }
#endif
    std::error_code Ec;
    std::string Dir = (fs::temp_directory_path(Ec) / "kesan-xls-XXXXXX").string();
    if (Ec || !::mkdtemp(Dir.data()))
      return;
    FDir = Dir;
    std::string File = Dir + "/workbook.xls";
    FFd.Reset(::open(File.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (FFd.Valid() && WriteAll(FFd.Get(), Data, Size) == Size)
      FPath = File;
  }
  ~TPrivateFile() {
    FFd.Reset();
    if (!FDir.empty()) {
      std::error_code Ec;
      fs::remove_all(FDir, Ec);
    }
  }
  TPrivateFile(const TPrivateFile&) = delete;
  TPrivateFile& operator=(const TPrivateFile&) = delete;

  // An in-memory file, handed to the reader as an open file.
  bool InMemory() const {
    return FInMemory;
  }
  int Fd() const {
    return FFd.Get();
  }
  // The file in the private folder; empty when there is none.
  const std::string& Path() const {
    return FPath;
  }

private:
  TFileHandle FFd;
  bool FInMemory = false;
  std::string FPath;
  std::string FDir;
};

// FreeXL trusts the file it reads, and a damaged one can crash it: it runs in a reader
// process of its own, so this process only sees a dump that is complete and well formed, or
// an error. InputFd (or -1) is handed to the reader as descriptor kInputFd.
bool ReadInReaderProcess(const std::string& Path, int InputFd, std::string& Dump,
                         std::string& Error) {
  Dump.clear();
  const fs::path Program = WorkbookReaderPath();
  if (Program.empty()) {
    Error =
        std::string("the workbook reader ") + kReaderName + " is missing from the program folder";
    return false;
  }
  TReaderProcess Reader;
  if (!Reader.Start(Program, {Path}, Error, InputFd, kInputFd)) {
    Error = "cannot start the workbook reader: " + Error;
    return false;
  }
  const auto R = Reader.ReadAll(Dump, kMaxDumpBytes + 64,
                                TReaderProcess::TClock::now() +
                                    std::chrono::milliseconds(ReaderSettings().TimeoutMs));
  const bool TimedOut = R == TReaderProcess::TRead::TimedOut;
  if (!Reader.Finish(TimedOut) || R != TReaderProcess::TRead::End) {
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
  std::uint32_t Magic = 0, Status = 0, Count = 0;
  if (!In.U32(Magic) || Magic != kDumpMagic || !In.U32(Status)) {
    Error = "damaged workbook (no answer from the reader)";
    return false;
  }
  if (Status != kStatusOk) {
    std::string Why;
    if (!In.Text(Why) || Why.empty() || Why.size() > kMaxErrorBytes)
      Why = "damaged workbook (the reader gave no reason)";
    Error = Why;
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
  if (!ReadInReaderProcess(Path.string(), -1, Bytes, Error))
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
  if (!File.InMemory() && File.Path().empty()) {
    Error = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return false;
  }
  Error.clear();
  std::string Dump;
  const bool Read =
      File.InMemory()
          ? ReadInReaderProcess("/proc/self/fd/" + std::to_string(kInputFd), File.Fd(), Dump, Error)
          : ReadInReaderProcess(File.Path(), -1, Dump, Error);
  if (!Read)
    return false;
  std::vector<TSheet> Sheets;
  if (!ParseDump(Dump, Sheets, Error))
    return false;
  FSheets = std::move(Sheets);
  return true;
}

fs::path WorkbookReaderPath() {
  const auto& Settings = ReaderSettings();
  if (!Settings.Program.empty())
    return Settings.Program;
  std::error_code Ec;
  const fs::path Exe = fs::read_symlink("/proc/self/exe", Ec);
  if (!Ec) {
    const fs::path Beside = Exe.parent_path() / kReaderName;
    if (::access(Beside.c_str(), X_OK) == 0)
      return Beside;
  }
#ifdef KESAN_XLS_READER_BUILD_PATH
  // Programs of the build tree that do not lie in the program folder (the tests).
  if (::access(KESAN_XLS_READER_BUILD_PATH, X_OK) == 0)
    return KESAN_XLS_READER_BUILD_PATH;
#endif
  return {};
}

void SetWorkbookReaderForTesting(const fs::path& Program, int TimeoutMs) {
  ReaderSettings().Program = Program;
  ReaderSettings().TimeoutMs = TimeoutMs > 0 ? TimeoutMs : kReaderTimeoutMs;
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

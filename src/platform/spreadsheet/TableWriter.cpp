/*
 * Turns a table of printed texts into CSV text or an XLSX file. Both writers go by the cell's kind
 * but trust it only as far as the text parses: a number or date that does not parse is written as
 * plain text, so no value is lost. CsvText returns its result in memory, while WriteXlsx lets
 * libxlsxwriter fill a temporary file and renames it over the target once the workbook has closed
 * without error.
 */
#include "platform/spreadsheet/TableWriter.h"

#include "base/SystemErrors.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Quotes only where needed, which depends on the separator: "72,5" stays bare between semicolons
// but is quoted between commas. A text a"b becomes "a""b".
std::string CsvField(const std::string& S, char Separator) {
  if (S.find_first_of(std::string{Separator, '"', '\r', '\n'}) == std::string::npos)
    return S;
  std::string Out = "\"";
  for (char C : S) {
    if (C == '"')
      Out += '"';
    Out += C;
  }
  return Out + '"';
}

// The whole text must be a number: "72.5" passes, "72.5 kg" and an empty text do not. from_chars
// ignores the locale, so the decimal sign is the point on every system.
bool ParseNumber(const std::string& S, double& Value) {
  const char* End = S.data() + S.size();
  const auto R = std::from_chars(S.data(), End, Value);
  return R.ec == std::errc() && R.ptr == End;
}

// "dd.mm.yyyy hh:mm" (the time may be missing).
bool ParseDate(const std::string& S, lxw_datetime& D) {
  int Day = 0, Month = 0, Year = 0, Hour = 0, Minute = 0;
  int Used = 0;
  // %n stores the characters consumed and is not counted in N. "05.03.2024 14:30" gives N 5 and
  // Used 16, the full length; a date alone gives N 3, and an hour without minutes gives 4 and is
  // refused.
  const int N =
      std::sscanf(S.c_str(), "%2d.%2d.%4d %2d:%2d%n", &Day, &Month, &Year, &Hour, &Minute, &Used);
  if (N == 3)
    Hour = Minute = 0;
  else if (N != 5 || static_cast<std::size_t>(Used) != S.size())
    return false;
  if (Day < 1 || Day > 31 || Month < 1 || Month > 12 || Year < 1900 || Hour > 23 || Minute > 59)
    return false;
  D = lxw_datetime{Year, Month, Day, Hour, Minute, 0};
  return true;
}

} // namespace

std::string CsvText(const TTable& Table, TCsvForm Form) {
  const bool Russian = Form == TCsvForm::Russian;
  const char Sep = Russian ? ';' : ',';
  std::string Out = Russian ? "\xEF\xBB\xBF" : "";
  auto Line = [&](auto Count, auto FieldAt) {
    for (std::size_t i = 0; i < Count; ++i) {
      if (i)
        Out += Sep;
      Out += CsvField(FieldAt(i), Sep);
    }
    Out += "\r\n";
  };
  Line(Table.Headers.size(), [&](std::size_t i) { return Table.Headers[i]; });
  for (const auto& Row : Table.Rows)
    Line(std::max(Table.Headers.size(), Row.size()), [&](std::size_t i) -> std::string {
      // A short row is padded to the header's width: one cell "a" under three headers becomes
      // "a;;". A row longer than the header keeps its extra cells.
      if (i >= Row.size())
        return {};
      const TTableCell& C = Row[i];
      double Unused = 0;
      // Only a text that parses has its point replaced: "72.5" becomes "72,5", while "1.2.3"
      // marked as a number stays as it is.
      if (Russian && C.Kind == TTableCell::TKind::Number && ParseNumber(C.Value, Unused)) {
        std::string S = C.Value;
        std::replace(S.begin(), S.end(), '.', ',');
        return S;
      }
      return C.Value;
    });
  return Out;
}

bool WriteXlsx(const TTable& Table, const fs::path& Path, const std::string& SheetName,
               std::string& Error) {
  // The library writes the file itself: it goes to a temporary name beside the target
  // (the name WriteFileAtomic uses, so a left-over is recognised) and is renamed at the end.
  const fs::path Folder = Path.has_parent_path() ? Path.parent_path() : fs::path(".");
  // mkstemp replaces the X characters in place, so Temp holds the real file name afterwards.
  std::string Temp = (Folder / ("." + Path.filename().string() + ".XXXXXX")).string();
  const int Fd = ::mkstemp(Temp.data());
  if (Fd < 0) {
    Error = "не удалось создать файл в папке " + Folder.string() + ": " + SystemErrorText(errno);
    return false;
  }
  // The umask can only be read by setting it, hence the second call to restore it. mkstemp creates
  // the file as 0600; with a mask of 022 it becomes 0644, like an ordinarily created file.
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  ::fchmod(Fd, static_cast<mode_t>(0666 & ~Mask));
  ::close(Fd);

  lxw_workbook* Book = workbook_new(Temp.c_str());
  if (!Book) {
    ::unlink(Temp.c_str());
    Error = "не удалось записать " + Path.string();
    return false;
  }
  lxw_worksheet* Sheet = workbook_add_worksheet(Book, SheetName.c_str());
  lxw_format* Bold = workbook_add_format(Book);
  format_set_bold(Bold);
  format_set_text_wrap(Bold);
  format_set_align(Bold, LXW_ALIGN_VERTICAL_TOP);
  lxw_format* DateFormat = workbook_add_format(Book);
  format_set_num_format(DateFormat, "dd.mm.yyyy hh:mm");

  for (std::size_t c = 0; c < Table.Headers.size(); ++c)
    worksheet_write_string(Sheet, 0, static_cast<lxw_col_t>(c), Table.Headers[c].c_str(), Bold);
  for (std::size_t r = 0; r < Table.Rows.size(); ++r) {
    // Sheet row 0 belongs to the headers, so data row 0 goes to sheet row 1.
    const auto Row = static_cast<lxw_row_t>(r + 1);
    for (std::size_t c = 0; c < Table.Rows[r].size(); ++c) {
      const TTableCell& Cell = Table.Rows[r][c];
      const auto Col = static_cast<lxw_col_t>(c);
      double Number = 0;
      lxw_datetime Date{};
      if (Cell.Kind == TTableCell::TKind::Empty || Cell.Value.empty())
        continue;
      if (Cell.Kind == TTableCell::TKind::Number && ParseNumber(Cell.Value, Number))
        worksheet_write_number(Sheet, Row, Col, Number, nullptr);
      else if (Cell.Kind == TTableCell::TKind::Date && ParseDate(Cell.Value, Date))
        worksheet_write_datetime(Sheet, Row, Col, &Date, DateFormat);
      else
        worksheet_write_string(Sheet, Row, Col, Cell.Value.c_str(), nullptr);
    }
  }
  // Without headers, size() - 1 would wrap round to a huge column number.
  if (!Table.Headers.empty())
    worksheet_set_column(Sheet, 0, static_cast<lxw_col_t>(Table.Headers.size() - 1), 14, nullptr);
  worksheet_freeze_panes(Sheet, 1, 0);

  // Closing writes the file and frees the workbook with its sheet and formats, even on an error,
  // so none of these pointers may be used below.
  const lxw_error Result = workbook_close(Book);
  std::error_code Ec;
  if (Result == LXW_NO_ERROR)
    fs::rename(Temp, Path, Ec);
  if (Result != LXW_NO_ERROR || Ec) {
    fs::remove(Temp, Ec);
    Error = "не удалось записать " + Path.string() + ": " +
            (Result != LXW_NO_ERROR ? lxw_strerror(Result) : Ec.message());
    return false;
  }
  return true;
}

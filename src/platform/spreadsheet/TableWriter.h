#pragma once
// Tables for spreadsheets: a header row and rows of cells, written as CSV in the form a
// spreadsheet set to Russian opens (";" between fields, "," in numbers, a byte-order mark),
// as CSV in the machine-readable form ("," between fields, "." in numbers), or as an XLSX
// workbook of one sheet. The cells keep the texts the program prints; each writer turns
// them into its own form, so one table serves every export.
#include <filesystem>
#include <string>
#include <vector>

struct TTableCell {
  enum class TKind {
    Empty,  // nothing (a value that could not be computed)
    Text,   // written as it stands
    Number, // a number printed with "." ("72.5"); a text that is no number stays text
    Date,   // "dd.mm.yyyy hh:mm"; a date-time cell in a workbook
  };
  TKind Kind = TKind::Empty;
  std::string Value;

  static TTableCell Text(std::string S) { return {TKind::Text, std::move(S)}; }
  static TTableCell Number(std::string S) {
    return {S.empty() ? TKind::Empty : TKind::Number, std::move(S)};
  }
  static TTableCell Date(std::string S) { return {TKind::Date, std::move(S)}; }
};

struct TTable {
  std::vector<std::string> Headers;
  std::vector<std::vector<TTableCell>> Rows; // a row shorter than Headers ends in empty cells
};

enum class TCsvForm {
  Russian, // UTF-8 with a byte-order mark, ";", "," in numbers, CR LF
  Machine, // UTF-8 without a mark, ",", numbers as printed, CR LF
};

// The table as CSV text. A field holding the separator, a quote or a line break is quoted
// with inner quotes doubled.
std::string CsvText(const TTable& Table, TCsvForm Form);

// Writes the table as an XLSX workbook of one sheet named SheetName to Path, atomically (a
// temporary file in the same folder renamed over Path). Headers in bold and frozen; numbers
// and dates stored as such. False with Error set on failure; the old file then stays.
bool WriteXlsx(const TTable& Table, const std::filesystem::path& Path, const std::string& SheetName,
               std::string& Error);

/*
 * Lays out the indices of one record as rows for the results frame and as columns for
 * spreadsheets. Two static lists pair captions with record keys, and Rows looks each key up, so a
 * missing index gives a row with an empty value. The export walks the same rows through
 * ForEachExportRow for headers and for cells alike, which keeps a value under its own caption.
 */
#include "results/IndexTables.h"

#include "results/Verdicts.h"

#include <string_view>

namespace {

struct TRowDef {
  const char* Caption; // nullptr for an empty row
  const char* Key;
};

const TRowDef kBandRows[] = {{"HF, мс^2", "HF"},  {"LF, мс^2", "LF"}, {"VLF, мс^2", "VLF"},
                             {"TP, мс^2", "TP"},  {nullptr, nullptr}, {"HF, %", "%HF"},
                             {"LF, %", "%LF"},    {"VLF, %", "%VLF"}, {"LFnu, %", "%LFnu"},
                             {"HFnu, %", "%HFnu"}};

const TRowDef kIndexRows[] = {{"RRNN, мс", "Mean"},
                              {"SDNN, мс", "StdDev"},
                              {"HR, уд./мин.", "Pulse"},
                              {nullptr, nullptr},
                              {"R-R min, мс", "RMin"},
                              {"R-R max, мс", "RMax"},
                              {"MxRMn, у.е.", "RMax/Rmin"},
                              {"ВР, MxDMn, мс", "X"},
                              {nullptr, nullptr},
                              {"Мода, сек", "Moda"},
                              {"AMo, %", "AModa"},
                              {nullptr, nullptr},
                              {"CV, %", "CV"},
                              {"ВПР, у.е.", "VPR"},
                              {"ИН, у.е.", "IN"},
                              {"ИВР, у.е.", "IVR"},
                              {"ПАПР, у.е.", "PAPR"},
                              {"ИЦ, у.е.", "IC"}};
// Position of the "Moda" row in kIndexRows, counted from 0 with the empty rows included. Adding or
// removing a row above it means changing this number, or the seconds go into another row.
constexpr std::size_t kModaRow = 9;

// The two indices that the tables leave out but a follow-up over time needs.
const TRowDef kRMSSD{"RMSSD, мс", "RMSSD"};
const TRowDef kLFHF{"LF/HF, у.е.", "LF/HF"};

template <std::size_t N>
std::vector<TIndexTableRow> Rows(const TIndexRecord& Index, const TRowDef (&Defs)[N]) {
  std::vector<TIndexTableRow> Out;
  for (const TRowDef& D : Defs)
    Out.push_back(D.Key ? TIndexTableRow{D.Caption, Index.Text(D.Key)} : TIndexTableRow{});
  return Out;
}

// The export's rows: the table rows without the empty ones, with the two extra indices.
template <typename F> void ForEachExportRow(const TIndexRecord& Index, F&& Use) {
  // Table has one row per entry of kIndexRows, empty ones included, so i addresses both. RMSSD
  // follows the SDNN row whatever its value, which keeps the column count constant: 15 index rows,
  // RMSSD, 9 band rows and LF/HF make 26.
  const auto Table = IndexTableRows(Index);
  for (std::size_t i = 0; i < Table.size(); ++i) {
    if (!Table[i].Caption.empty())
      Use(Table[i].Caption, Table[i].Value);
    if (kIndexRows[i].Key && std::string_view(kIndexRows[i].Key) == "StdDev")
      Use(kRMSSD.Caption, Index.Text(kRMSSD.Key));
  }
  for (const TIndexTableRow& Row : BandTableRows(Index))
    if (!Row.Caption.empty())
      Use(Row.Caption, Row.Value);
  Use(kLFHF.Caption, Index.Text(kLFHF.Key));
}

} // namespace

std::vector<TIndexTableRow> BandTableRows(const TIndexRecord& Index) {
  return Rows(Index, kBandRows);
}

std::vector<TIndexTableRow> IndexTableRows(const TIndexRecord& Index) {
  auto Out = Rows(Index, kIndexRows);
  // The mode is stored in ms; the row is captioned in seconds, so it shows seconds, as the
  // conclusion does.
  float Moda = 0;
  // When the mode is missing or not a number, the row keeps the record's text as Rows put it
  // there.
  if (Index.TryFloat("Moda", Moda))
    Out[kModaRow].Value = FormatSeconds(Moda);
  return Out;
}

const std::vector<std::string>& IndexExportHeaders() {
  // Built once from an empty record, since captions do not depend on values.
  static const std::vector<std::string> Headers = [] {
    std::vector<std::string> H;
    ForEachExportRow(TIndexRecord{},
                     [&](const std::string& Caption, const std::string&) { H.push_back(Caption); });
    return H;
  }();
  return Headers;
}

std::vector<TTableCell> IndexExportCells(const TIndexRecord& Index) {
  std::vector<TTableCell> Cells;
  ForEachExportRow(Index, [&](const std::string&, const std::string& Value) {
    Cells.push_back(TTableCell::Number(Value));
  });
  return Cells;
}

std::string ExportDateText(const std::string& RecordDate) {
  const std::string& D = RecordDate;
  // Looks just at the length and the two dashes, not at the digits: "05-03-2024 10:15" becomes
  // "05.03.2024 10:15", while an empty or shorter text comes back unchanged.
  if (D.size() < 10 || D[2] != '-' || D[5] != '-')
    return D;
  std::string Out = D;
  Out[2] = Out[5] = '.';
  return Out;
}

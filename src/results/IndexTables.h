#pragma once
// The band table and the index table of the results frame, and the columns of the tables
// for spreadsheets that carry the same indices with the same captions.
#include "platform/spreadsheet/TableWriter.h"
#include "results/IndexRecord.h"

#include <string>
#include <vector>

struct TIndexTableRow {
  std::string Caption; // empty for an empty row
  std::string Value;
};
// The band table "T1" and the index table "T2": caption and the result's value per row.
std::vector<TIndexTableRow> BandTableRows(const TIndexRecord& Index);
std::vector<TIndexTableRow> IndexTableRows(const TIndexRecord& Index);

// The index columns of a table for spreadsheets: the rows of the index table, RMSSD, the
// rows of the band table and LF/HF, each headed by its caption with the unit.
const std::vector<std::string>& IndexExportHeaders();
// The cells of those columns for one index record (the mode in seconds, as its caption
// says); all empty for a record without indices.
std::vector<TTableCell> IndexExportCells(const TIndexRecord& Index);

// An examination record's date "dd-mm-yyyy hh:nn" as a spreadsheet set to Russian reads it,
// "dd.mm.yyyy hh:mm"; any other text is returned as it is.
std::string ExportDateText(const std::string& RecordDate);

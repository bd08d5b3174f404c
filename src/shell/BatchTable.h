#pragma once
// The table of every complete examination of a database, one row each: the index record
// analysed as the window shows it (corrections and automatic exclusions, unless the
// original recording is asked for), for the command line's batch and the window's export.
#include "base/Messages.h"
#include "platform/spreadsheet/TableWriter.h"
#include "results/IndexRecord.h"
#include "results/MarkerEdits.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* BatchSheetName = "Показатели";

struct TBatchRow {
  // Participant: its caption; Examination: its folder; Date: the record's "dd-mm-yyyy hh:nn".
  // Duration (s), Beats (markers) and the values are empty and Error says why when the
  // examination could not be analysed.
  std::string Participant, Examination, Date;
  std::string Duration, Beats, Error;
  TEditsStatus Edits = TEditsStatus::None;
  bool EditsUsed = false; // false: not asked for (--original) or nothing to apply them to
  TIndexRecord Index;     // empty when the examination could not be analysed
  std::vector<std::pair<std::string, std::string>> Values; // key, value of the index record
};

// Analyses every complete examination of the database DBDir, participant by participant.
// Progress is told before each (its number from 1, the count, the row with its names);
// RRProblem says why an RR.bfd could not be read (default: that it could not). Damaged beat
// times go to Messages as an error and into the row.
std::vector<TBatchRow> CollectBatchRows(
    const std::string& DBDir, bool Original, TMessageSink& Messages,
    const std::function<void(std::size_t, std::size_t, const TBatchRow&)>& Progress = {},
    const std::function<std::string(const std::string& RRFile)>& RRProblem = {});

// Every key of the index records (the spectrum bins too) under its own name, the values as
// the record prints them: the machine-readable table.
TTable MachineBatchTable(const std::vector<TBatchRow>& Rows, bool Original);
// Russian captions with units and the main indices only: the table for people.
// Its workbook has one sheet, named BatchSheetName.
TTable UserBatchTable(const std::vector<TBatchRow>& Rows, bool Original);

/*
 * Lists the complete examinations of a database, analyses them one after another into rows, and
 * lays finished rows out as a table in two forms. Collecting comes first and does all the
 * analysis; the table functions only read the rows. A failed examination still yields a row
 * carrying its error, so the tables have one line per examination listed. Both table functions
 * should get the same Original flag as the collection, since they use it to word the corrections
 * column.
 */
#include "shell/BatchTable.h"

#include "results/ExaminationAnalysis.h"
#include "results/IndexTables.h"
#include "store/Data.h"
#include "store/PathRoutines.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// What became of the corrections, in the machine form's words and in the users'.
const char* EditsText(TEditsStatus S, bool Russian) {
  switch (S) {
  case TEditsStatus::Loaded:
    return Russian ? "да" : "yes";
  case TEditsStatus::Mismatch:
    return Russian ? "не учтены: другая запись" : "ignored: other recording";
  case TEditsStatus::Damaged:
    return Russian ? "не учтены: файл повреждён" : "ignored: damaged";
  case TEditsStatus::BadTimes:
    return Russian ? "повреждены времена ударов" : "damaged beat times";
  default:
    return Russian ? "нет" : "no";
  }
}

// The trailing separator has to go first, because filename() of a path ending in one is empty:
// "db/p1/e1/" would give "" instead of "e1".
std::string FolderName(const std::string& ID) {
  return fs::path(RemoveTrailingBackslash(ID)).filename().string();
}

} // namespace

std::vector<TBatchRow>
CollectBatchRows(const std::string& DBDir, bool Original, TMessageSink& Messages,
                 const std::function<void(std::size_t, std::size_t, const TBatchRow&)>& Progress,
                 const std::function<std::string(const std::string& RRFile)>& RRProblem) {
  // The complete examinations, participant by participant.
  struct TExam {
    std::string Participant, ID, Date;
  };
  std::vector<TExam> Exams;
  {
    // The database object lives only in this block: the list is copied out and the object
    // destroyed before the long analysis starts.
    TDB Database;
    Database.Open(DBDir);
    auto& Patient = *Database.Patient;
    auto& Seance = *Database.Seance;
    // An empty table gives no pass at all; after that the result of Next() decides whether there
    // is another record.
    for (bool On = !Patient.IsEOF() && !Patient.ID().empty(); On; On = Patient.Next()) {
      TPatientData P;
      ReadCurrentPatient(P, Patient);
      // The parent must be set before the examinations are read; an empty ID right after it means
      // this participant has none.
      Seance.SetParentID(P.ID);
      for (bool S = !Seance.ID().empty(); S; S = Seance.Next()) {
        TSeanceData D;
        ReadSeanceRecord(D, Seance);
        if (D.Status == "1")
          Exams.push_back({P.Caption, D.ID, D.Date});
      }
    }
  }

  std::vector<TBatchRow> Rows;
  for (std::size_t i = 0; i < Exams.size(); ++i) {
    const TExam& E = Exams[i];
    TBatchRow Row;
    Row.Participant = E.Participant;
    Row.Examination = E.ID;
    Row.Date = E.Date;
    // Told before the analysis, so the row holds only its names here; the first of 40 is told as 1
    // and 40.
    if (Progress)
      Progress(i + 1, Exams.size(), Row);
    TExaminationResult R = AnalyseExamination(E.ID);
    // Damaged beat times (of RR.bfd, or of the corrections applied) are an error message and
    // the row's error; the table goes on with the next examination.
    if (!R.BadBeatTimes.empty())
      Messages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok, R.BadBeatTimes);
    else if (R.HasRR) {
      // Set for the original recording too: together with Original it lets the tables write "not
      // used", whereas a row without readable beats gets an empty cell.
      Row.EditsUsed = true;
      if (!Original)
        Row.Edits = ApplyMarkerEdits(R, Messages);
    }
    // Asked a second time because ApplyMarkerEdits works on R and may have left damaged times in
    // it. Such a row shows both its corrections status and the error.
    if (!R.BadBeatTimes.empty()) {
      Row.Error = R.BadBeatTimes;
    } else if (!R.HasRR) {
      Row.Error =
          RRProblem ? RRProblem(E.ID + "RR.bfd") : "не удалось прочитать " + E.ID + "RR.bfd";
    } else {
      Row.Duration = std::to_string(R.RealSessionDuration);
      Row.Beats = std::to_string(R.Markers.size());
      Row.Index = R.Index;
      // Split at the first "=", so "a=b=c" gives key "a" and value "b=c"; a line without "=" is
      // passed over.
      for (const std::string& Line : R.HRV.Record().Lines) {
        const auto Eq = Line.find('=');
        if (Eq != std::string::npos)
          Row.Values.emplace_back(Line.substr(0, Eq), Line.substr(Eq + 1));
      }
    }
    Rows.push_back(std::move(Row));
  }

  return Rows;
}

// Goes over the rows twice, first to gather the columns and then to fill them, since rows may have
// different keys. Rows with keys A, B and B, C give the columns A, B, C, and the second row has an
// empty cell under A.
TTable MachineBatchTable(const std::vector<TBatchRow>& Rows, bool Original) {
  std::vector<std::string> Keys; // every key met, in the order first met
  std::map<std::string, bool> Known;
  for (const TBatchRow& Row : Rows)
    for (const auto& KV : Row.Values)
      if (!Known[KV.first]) {
        Known[KV.first] = true;
        Keys.push_back(KV.first);
      }
  TTable T;
  T.Headers = {"participant", "examination", "date", "duration_s", "beats", "corrections", "error"};
  T.Headers.insert(T.Headers.end(), Keys.begin(), Keys.end());
  for (const TBatchRow& Row : Rows) {
    std::vector<TTableCell> Cells{TTableCell::Text(Row.Participant),
                                  TTableCell::Text(Row.Examination),
                                  TTableCell::Text(Row.Date),
                                  TTableCell::Number(Row.Duration),
                                  TTableCell::Number(Row.Beats),
                                  TTableCell::Text(Original && Row.EditsUsed ? "not used"
                                                   : Row.EditsUsed ? EditsText(Row.Edits, false)
                                                                   : ""),
                                  TTableCell::Text(Row.Error)};
    // Holds pointers into Row.Values, which stays unchanged while the row is laid out. If a key
    // occurs twice in a row, emplace keeps the first value.
    std::map<std::string, const std::string*> ByKey;
    for (const auto& [K, V] : Row.Values)
      ByKey.emplace(K, &V);
    for (const std::string& K : Keys) {
      const auto It = ByKey.find(K);
      // The empty cell keeps later values under their own headers; a failed row consists of such
      // cells after the fixed ones.
      Cells.push_back(It != ByKey.end() ? TTableCell::Number(*It->second) : TTableCell{});
    }
    T.Rows.push_back(std::move(Cells));
  }
  return T;
}

TTable UserBatchTable(const std::vector<TBatchRow>& Rows, bool Original) {
  TTable T;
  T.Headers = {"Участник",         "Обследование", "Дата",      "Длительность, с",
               "Кардиоинтервалов", "Исправления",  "Примечание"};
  // The headers and the cells of IndexExportCells are matched by position alone, so their order
  // and number must agree.
  const auto& Index = IndexExportHeaders();
  T.Headers.insert(T.Headers.end(), Index.begin(), Index.end());
  for (const TBatchRow& Row : Rows) {
    std::vector<TTableCell> Cells{TTableCell::Text(Row.Participant),
                                  TTableCell::Text(FolderName(Row.Examination)),
                                  TTableCell::Date(ExportDateText(Row.Date)),
                                  TTableCell::Number(Row.Duration),
                                  TTableCell::Number(Row.Beats),
                                  TTableCell::Text(Original && Row.EditsUsed ? "не применялись"
                                                   : Row.EditsUsed ? EditsText(Row.Edits, true)
                                                                   : ""),
                                  TTableCell::Text(Row.Error)};
    // A failed row ends after the seven fixed cells, with the reason in the last, so no index
    // values appear for it.
    if (Row.Error.empty()) {
      const auto IndexCells = IndexExportCells(Row.Index);
      Cells.insert(Cells.end(), IndexCells.begin(), IndexCells.end());
    }
    T.Rows.push_back(std::move(Cells));
  }
  return T;
}

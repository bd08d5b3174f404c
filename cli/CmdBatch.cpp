// batch: the index record of every complete examination of a database as one table, CSV
// (for a spreadsheet set to Russian, or machine-readable) and XLSX.
#include "CliSupport.h"
#include "Commands.h"

#include "base/FileUtils.h"
#include "platform/spreadsheet/TableWriter.h"
#include "results/ExaminationAnalysis.h"
#include "results/IndexTables.h"
#include "results/MarkerEdits.h"
#include "store/Data.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct TBatchRow {
  std::string Participant, Examination, Date;
  std::string Duration, Beats, Error;
  TEditsStatus Edits = TEditsStatus::None;
  bool EditsUsed = false; // false: not asked for (--original) or nothing to apply them to
  TIndexRecord Index;     // empty when the examination could not be analysed
  std::vector<std::pair<std::string, std::string>> Values; // key, value of the index record
};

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

std::string FolderName(const std::string& ID) {
  return fs::path(RemoveTrailingBackslash(ID)).filename().string();
}

// Today's machine-readable table: every key of the index records (the spectrum bins too)
// under its own name, the values as the record prints them.
TTable MachineTable(const std::vector<TBatchRow>& Rows, bool Original) {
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
    std::map<std::string, const std::string*> ByKey;
    for (const auto& [K, V] : Row.Values)
      ByKey.emplace(K, &V);
    for (const std::string& K : Keys) {
      const auto It = ByKey.find(K);
      Cells.push_back(It != ByKey.end() ? TTableCell::Number(*It->second) : TTableCell{});
    }
    T.Rows.push_back(std::move(Cells));
  }
  return T;
}

// The table for people: Russian captions with units, the main indices only.
TTable UserTable(const std::vector<TBatchRow>& Rows, bool Original) {
  TTable T;
  T.Headers = {"Участник",         "Обследование", "Дата",      "Длительность, с",
               "Кардиоинтервалов", "Исправления",  "Примечание"};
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
    if (Row.Error.empty()) {
      const auto IndexCells = IndexExportCells(Row.Index);
      Cells.insert(Cells.end(), IndexCells.begin(), IndexCells.end());
    }
    T.Rows.push_back(std::move(Cells));
  }
  return T;
}

} // namespace

int CmdBatch(const TArgs& Args) {
  const char* Cmd = "batch";
  TOptions O;
  if (!O.Parse(Args, {"csv", "xlsx", "csv-format"}, {"original"}))
    return CliError(Cmd, O.Error);
  const auto Csv = O.Value("csv");
  const auto Xlsx = O.Value("xlsx");
  const auto Form = O.Value("csv-format");
  if (O.Positional.size() != 1 || (!Csv && !Xlsx) || (Csv && Csv->empty()) ||
      (Xlsx && Xlsx->empty()))
    return CliError(Cmd, "usage: kesan-ritm-cli batch DB_DIR --csv OUT.csv [--xlsx OUT.xlsx] "
                         "[--csv-format ru|c] [--original]");
  if (Form && *Form != "ru" && *Form != "c")
    return CliError(Cmd, "--csv-format must be ru or c, not " + *Form);
  if (Form && !Csv)
    return CliError(Cmd, "--csv-format needs --csv");
  std::error_code Ec;
  if (!fs::is_directory(O.Positional[0], Ec))
    return CliError(Cmd, "database folder not found: " + O.Positional[0]);

  // The complete examinations, participant by participant.
  struct TExam {
    std::string Participant, ID, Date;
  };
  std::vector<TExam> Exams;
  {
    TDB Database;
    Database.Open(O.Positional[0]);
    auto& Patient = *Database.Patient;
    auto& Seance = *Database.Seance;
    for (bool On = !Patient.IsEOF() && !Patient.ID().empty(); On; On = Patient.Next()) {
      TPatientData P;
      ReadCurrentPatient(P, Patient);
      Seance.SetParentID(P.ID);
      for (bool S = !Seance.ID().empty(); S; S = Seance.Next()) {
        TSeanceData D;
        ReadSeanceRecord(D, Seance);
        if (D.Status == "1")
          Exams.push_back({P.Caption, D.ID, D.Date});
      }
    }
  }

  const bool Original = O.Flag("original");
  std::vector<TBatchRow> Rows;
  TCliMessages Messages;
  int Failed = 0;
  for (std::size_t i = 0; i < Exams.size(); ++i) {
    const TExam& E = Exams[i];
    std::cerr << "kesan-ritm-cli: batch: " << (i + 1) << '/' << Exams.size() << ' '
              << FolderName(E.ID) << " (" << E.Participant << ")\n";
    TBatchRow Row;
    Row.Participant = E.Participant;
    Row.Examination = E.ID;
    Row.Date = E.Date;
    TExaminationResult R = AnalyseExamination(E.ID);
    // Damaged beat times (of RR.bfd, or of the corrections applied) are one line on stderr
    // and the row's error; the table goes on with the next examination.
    if (!R.BadBeatTimes.empty())
      Messages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok, R.BadBeatTimes);
    else if (R.HasRR) {
      Row.EditsUsed = true;
      if (!Original)
        Row.Edits = ApplyMarkerEdits(R, Messages);
    }
    if (!R.BadBeatTimes.empty()) {
      Row.Error = R.BadBeatTimes;
      ++Failed;
    } else if (!R.HasRR) {
      Row.Error = SignalFileProblem(E.ID + "RR.bfd");
      ++Failed;
    } else {
      Row.Duration = std::to_string(R.RealSessionDuration);
      Row.Beats = std::to_string(R.Markers.size());
      Row.Index = R.Index;
      for (const std::string& Line : R.HRV.Record().Lines) {
        const auto Eq = Line.find('=');
        if (Eq != std::string::npos)
          Row.Values.emplace_back(Line.substr(0, Eq), Line.substr(Eq + 1));
      }
    }
    Rows.push_back(std::move(Row));
  }

  std::string Written;
  if (Csv) {
    const TCsvForm CsvForm = Form && *Form == "c" ? TCsvForm::Machine : TCsvForm::Russian;
    const TTable Table =
        CsvForm == TCsvForm::Machine ? MachineTable(Rows, Original) : UserTable(Rows, Original);
    WriteFileAtomic(*Csv, CsvText(Table, CsvForm));
    Written = *Csv;
  }
  if (Xlsx) {
    std::string Error;
    if (!WriteXlsx(UserTable(Rows, Original), *Xlsx, "Показатели", Error))
      return CliError(Cmd, Error);
    Written += (Written.empty() ? "" : ", ") + *Xlsx;
  }
  std::cerr << "kesan-ritm-cli: batch: " << Rows.size() << " examinations, " << Failed
            << " not analysed; written to " << Written << '\n';
  return 0;
}

// batch: the index record of every complete examination of a database as one CSV table.
#include "CliSupport.h"
#include "Commands.h"

#include "base/FileUtils.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"
#include "store/Data.h"

#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct TBatchRow {
  std::string Participant, Examination, Date;
  std::string Duration, Beats, Edits, Error;
  std::vector<std::pair<std::string, std::string>> Values; // key, value of the index record
};

std::string CsvField(const std::string& S) {
  if (S.find_first_of(",\"\r\n") == std::string::npos)
    return S;
  std::string Out = "\"";
  for (char C : S) {
    if (C == '"')
      Out += '"';
    Out += C;
  }
  return Out + '"';
}

const char* EditsText(TEditsStatus S) {
  switch (S) {
  case TEditsStatus::Loaded:
    return "yes";
  case TEditsStatus::Mismatch:
    return "ignored: other recording";
  case TEditsStatus::Damaged:
    return "ignored: damaged";
  case TEditsStatus::BadTimes:
    return "damaged beat times";
  default:
    return "no";
  }
}

std::string FolderName(const std::string& ID) {
  return fs::path(RemoveTrailingBackslash(ID)).filename().string();
}

} // namespace

int CmdBatch(const TArgs& Args) {
  const char* Cmd = "batch";
  TOptions O;
  if (!O.Parse(Args, {"csv"}, {"original"}))
    return CliError(Cmd, O.Error);
  const auto Csv = O.Value("csv");
  if (O.Positional.size() != 1 || !Csv || Csv->empty())
    return CliError(Cmd, "usage: kesan-ritm-cli batch DB_DIR --csv OUT.csv [--original]");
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

  std::vector<TBatchRow> Rows;
  std::vector<std::string> Keys; // every key met, in the order first met
  std::map<std::string, bool> Known;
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
    else if (R.HasRR)
      Row.Edits = O.Flag("original") ? "not used" : EditsText(ApplyMarkerEdits(R, Messages));
    if (!R.BadBeatTimes.empty()) {
      Row.Error = R.BadBeatTimes;
      ++Failed;
    } else if (!R.HasRR) {
      Row.Error = SignalFileProblem(E.ID + "RR.bfd");
      ++Failed;
    } else {
      Row.Duration = std::to_string(R.RealSessionDuration);
      Row.Beats = std::to_string(R.Markers.size());
      for (const std::string& Line : R.HRV.Record().Lines) {
        const auto Eq = Line.find('=');
        if (Eq == std::string::npos)
          continue;
        std::string Key = Line.substr(0, Eq);
        if (!Known[Key]) {
          Known[Key] = true;
          Keys.push_back(Key);
        }
        Row.Values.emplace_back(std::move(Key), Line.substr(Eq + 1));
      }
    }
    Rows.push_back(std::move(Row));
  }

  std::string Out = "participant,examination,date,duration_s,beats,corrections,error";
  for (const std::string& K : Keys)
    Out += ',' + CsvField(K);
  Out += "\r\n";
  for (const TBatchRow& Row : Rows) {
    Out += CsvField(Row.Participant) + ',' + CsvField(Row.Examination) + ',' + CsvField(Row.Date) +
           ',' + Row.Duration + ',' + Row.Beats + ',' + CsvField(Row.Edits) + ',' +
           CsvField(Row.Error);
    std::map<std::string, const std::string*> ByKey;
    for (const auto& [K, V] : Row.Values)
      ByKey.emplace(K, &V);
    for (const std::string& K : Keys) {
      Out += ',';
      if (const auto It = ByKey.find(K); It != ByKey.end())
        Out += CsvField(*It->second);
    }
    Out += "\r\n";
  }
  WriteFileAtomic(*Csv, Out);
  std::cerr << "kesan-ritm-cli: batch: " << Rows.size() << " examinations, " << Failed
            << " not analysed; written to " << *Csv << '\n';
  return 0;
}

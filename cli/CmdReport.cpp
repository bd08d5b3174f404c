// report: the one-page report of an examination, or the trend report of a participant, as
// PDF. Which of the two is told by the folder's place in the database:
// DATA/<participant>/<examination>.
#include "CliGui.h"
#include "CliSupport.h"
#include "Commands.h"

#include "platform/QtText.h"
#include "results/ExaminationAnalysis.h"
#include "results/ExaminationSummary.h"
#include "results/gui/BriefReport.h"
#include "shell/gui/TrendReport.h"
#include "store/Data.h"
#include "store/PathRoutines.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool IsDataFolder(const fs::path& P) {
  return P.filename() == "DATA";
}

// The participant's trend report: every complete examination, analysed as the window shows
// it; a participant without one is refused.
int ParticipantReport(const char* Cmd, const std::string& Dir, const std::string& Out) {
  const auto App = EnsureGuiApplication();
  std::string Error;
  if (!WriteTrendReport(AddTrailingBackslash(Dir), Out, Error))
    return CliError(Cmd, Error);
  std::cout << Out << '\n';
  return 0;
}

// The examination is looked up and analysed before the GUI application is created, so a folder
// that cannot be reported on fails without starting the toolkit.
int ExaminationReport(const char* Cmd, const std::string& Dir, const std::string& Out,
                      bool Original) {
  const std::string ExamID = AddTrailingBackslash(Dir);
  {
    // The inner block ends the database object's life before the analysis begins. The parent ID
    // has to be set first, because Find looks for the examination under it.
    TDB Db;
    Db.Seance->SetParentID(TDB::GetParentIDFromID(ExamID));
    if (!Db.Seance->Find(ExamID))
      return CliError(Cmd, "examination not found: " + ExamID);
    if (Db.Seance->GetValue(SeanceKey::Status) != "1")
      return CliError(Cmd,
                      "the examination is not complete (nothing was recorded into it): " + ExamID);
  }
  TExaminationResult R;
  // The option is passed inverted: without --original the last argument is true.
  if (!AnalyseExamDir(Cmd, ExamID, R, !Original))
    return 1;
  const auto App = EnsureGuiApplication();
  TBriefReport Report(R, SummariseExamination(R, ReadSummaryParticipant(R.PatientID), R.Date));
  QString Error;
  if (!Report.WritePdf(ToQString(Out), &Error))
    return CliError(Cmd, FromQString(Error));
  std::cout << Out << '\n';
  return 0;
}

} // namespace

int CmdReport(const TArgs& Args) {
  const char* Cmd = "report";
  TOptions O;
  if (!O.Parse(Args, {"out"}, {"original"}))
    return CliError(Cmd, O.Error);
  const auto Out = O.Value("out");
  // An empty --out value is refused like a missing one, so the extension test below has a name to
  // look at.
  if (O.Positional.size() != 1 || !Out || Out->empty())
    return CliError(Cmd, "usage: kesan-ritm-cli report EXAM_DIR|PARTICIPANT_DIR --out FILE.pdf "
                         "[--original]");
  // Only the two spellings .pdf and .PDF pass; a mixed one such as .Pdf is refused.
  if (fs::path(*Out).extension() != ".pdf" && fs::path(*Out).extension() != ".PDF")
    return CliError(Cmd, "the output file must end in .pdf: " + *Out);
  // The trailing separator must go before the path is taken apart: parent_path() of DATA/P/E/ is
  // DATA/P/E, not DATA/P, which would shift the tests below by one level.
  const std::string Dir = RemoveTrailingBackslash(O.Positional[0]);
  std::error_code Ec;
  if (!fs::is_directory(Dir, Ec))
    return CliError(Cmd, "folder not found: " + O.Positional[0]);
  // Made absolute so that a relative argument shows its place too: P/E given inside /db/DATA
  // becomes /db/DATA/P/E, whose parent's parent is DATA. The normalisation works on the text alone
  // and does not resolve symbolic links.
  const fs::path Folder = fs::absolute(fs::path(Dir), Ec).lexically_normal();
  if (IsDataFolder(Folder.parent_path().parent_path()))
    return ExaminationReport(Cmd, Folder.string(), *Out, O.Flag("original"));
  // One level up from the folder instead of two: /db/DATA/P has DATA as its direct parent and is
  // taken as a participant.
  if (IsDataFolder(Folder.parent_path())) {
    if (O.Flag("original"))
      return CliError(Cmd, "--original is for an examination's report");
    return ParticipantReport(Cmd, Folder.string(), *Out);
  }
  return CliError(Cmd, "not a participant or an examination folder of a database "
                       "(DATA/<participant>/<examination>): " +
                           O.Positional[0]);
}

// import-rr: an RR-interval file of another program as an examination without ECG.
#include "CliSupport.h"
#include "Commands.h"

#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "shell/RRImport.h"
#include "store/DBEngine.h"
#include "store/Data.h"
#include "store/DatabaseLock.h"

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

int CmdImportRR(const TArgs& Args) {
  const char* Cmd = "import-rr";
  TOptions O;
  if (!O.Parse(Args, {"db", "participant", "unit"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 1 || !O.Value("db") || !O.Value("participant"))
    return CliError(Cmd, "usage: kesan-ritm-cli import-rr FILE --db DB_DIR --participant NAME "
                         "[--unit ms|s]");
  const std::string File = O.Positional[0], DBDir = *O.Value("db"), Name = *O.Value("participant");
  if (const std::string Problem = NewExaminationProblem(DBDir, Name); !Problem.empty())
    return CliError(Cmd, Problem);
  // Left empty unless --unit is given, so that "not stated" differs from either unit and the
  // file's own unit can be used.
  std::optional<TRRUnit> Unit;
  if (const auto U = O.Value("unit")) {
    if (*U == "ms")
      Unit = TRRUnit::Milliseconds;
    else if (*U == "s")
      Unit = TRRUnit::Seconds;
    else
      return CliError(Cmd, "--unit must be ms or s: " + *U);
  }
  // The file first: a file that is no interval list touches no database.
  TRRFileText Text;
  std::vector<double> Seconds;
  std::string Error;
  // Reading fills Text, including the unit the file itself shows, which may be Unknown.
  if (!ReadRRFile(File, Text, Error))
    return CliError(Cmd, Error);
  // --unit takes precedence over the unit in the file. The hint about --unit is added to the error
  // only when neither of them gave a unit: with --unit s, or a file that states ms, the cause lies
  // elsewhere.
  if (!RRIntervalsSeconds(Text, Unit.value_or(Text.Unit), Seconds, Error))
    return CliError(Cmd, fs::path(File).filename().string() + ": " + Error +
                             (Unit || Text.Unit != TRRUnit::Unknown ? "" : " (--unit ms|s)"));

  // Db is declared after Lock and therefore destroyed before it, so the database object does not
  // outlive the lock.
  TDatabaseLock Lock;
  TCliMessages Messages;
  TDB Db;
  bool Added = false;
  if (!OpenImportParticipant(Cmd, DBDir, Name, Lock, Db, Messages, Added))
    return 1;
  const std::string PatientID = Db.Patient->ID();
  // The intervals go in as seconds whatever the unit of the file; the bare file name goes along
  // without its folder. An empty ID is the sign of failure, with the reason in Error.
  const std::string ExamID = ImportRRExamination(
      Db, PatientID, Seconds, fs::path(File).filename().string(), NowDateText(), Error);
  if (ExamID.empty()) {
    // A participant made for this import goes with it.
    if (Added)
      DropAddedParticipant(Db, PatientID);
    // The participant is dropped before this line, but only if this command added it; one that
    // existed before stays.
    return CliError(Cmd, Error);
  }
  std::cout << ExamID << '\n';
  return 0;
}

#include "CliSupport.h"

#include "Commands.h"
#include "acquisition/SignalFiles.h"
#include "base/AnsiText.h"
#include "base/FileUtils.h"
#include "base/SystemErrors.h"
#include "recommend/ConstitutionProfile.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"
#include "shell/ProgramOptions.h"
#include "store/DBEngine.h"
#include "store/Data.h"
#include "store/DatabaseLock.h"
#include "store/PathRoutines.h"
#include "store/RecordText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>

bool TOptions::Parse(const std::vector<std::string>& Args,
                     const std::vector<std::string>& WithValue,
                     const std::vector<std::string>& FlagNames) {
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (A.rfind("--", 0) != 0 || A == "--") {
      Positional.push_back(A);
      continue;
    }
    const std::string Name = A.substr(2);
    if (std::find(FlagNames.begin(), FlagNames.end(), Name) != FlagNames.end()) {
      Flags.push_back(Name);
      continue;
    }
    if (std::find(WithValue.begin(), WithValue.end(), Name) == WithValue.end()) {
      Error = "unknown option " + A;
      return false;
    }
    if (i + 1 >= Args.size()) {
      Error = "option " + A + " needs a value";
      return false;
    }
    Values.emplace_back(Name, Args[++i]);
  }
  return true;
}

std::optional<std::string> TOptions::Value(const std::string& Name) const {
  for (auto It = Values.rbegin(); It != Values.rend(); ++It)
    if (It->first == Name)
      return It->second;
  return std::nullopt;
}

bool TOptions::Flag(const std::string& Name) const {
  return std::find(Flags.begin(), Flags.end(), Name) != Flags.end();
}

bool DetectorOption(const TOptions& O, bool ThresholdGiven, std::optional<TDetectorKind>& Kind,
                    std::string& Error) {
  const auto Name = O.Value("detector");
  if (!Name) {
    if (ThresholdGiven)
      Kind = TDetectorKind::Threshold;
    return true;
  }
  Kind = DetectorKindFromText(*Name);
  if (!Kind)
    Error = "--detector must be qrs or threshold: " + *Name;
  else if (*Kind == TDetectorKind::Qrs && ThresholdGiven)
    Error = "the threshold and skip time apply to --detector threshold only";
  return Error.empty();
}

int CliError(const std::string& Command, const std::string& Message) {
  std::cerr << "kesan-ritm-cli: " << Command << ": " << Message << '\n';
  return 1;
}

// Why a signal file that the readers refused cannot be used, in words.
std::string SignalFileProblem(const std::filesystem::path& File) {
  struct stat St {};
  if (::stat(File.c_str(), &St) != 0)
    return errno == ENOENT
               ? "нет файла " + File.string()
               : "не удалось прочитать " + File.string() + ": " + SystemErrorText(errno);
  if (!S_ISREG(St.st_mode))
    return File.string() + " — не файл";
  if (St.st_size == 0)
    return "файл " + File.string() + " пуст (0 байт): запись не сохранила в нём ни одного удара";
  TFileHandle Fd(::open(File.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!Fd.Valid())
    return "не удалось прочитать " + File.string() + ": " + SystemErrorText(errno);
  if (::flock(Fd.Get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    return "файл " + File.string() + " сейчас пишет идущая запись";
  if (static_cast<std::uint64_t>(St.st_size) >
      static_cast<std::uint64_t>(MaxSignalRecords) * SignalRecordSize)
    return "файл " + File.string() + " слишком велик для записи одного обследования";
  return "не удалось прочитать " + File.string();
}

namespace {

bool IsExamFolder(const char* Cmd, const std::string& Dir) {
  std::error_code Ec;
  if (std::filesystem::is_directory(Dir, Ec))
    return true;
  CliError(Cmd, "examination folder not found: " + Dir);
  return false;
}

bool CannotRead(const char* Cmd, const std::string& Dir) {
  CliError(Cmd, SignalFileProblem(std::filesystem::path(Dir) / "RR.bfd"));
  return false;
}

} // namespace

bool FindOrAddParticipant(TDB& Db, const std::string& Name, TMessageSink& Messages, bool* Added) {
  auto& P = *Db.Patient;
  for (bool On = P.First(); On; On = P.Next()) {
    if (P.LoadFailed())
      Messages.ShowMessage(TMessageKind::Warning, TMessageButtons::Ok, P.LoadFailureText());
    else if (SameText(P.GetValue(PatientKey::Name), Name))
      return true;
  }
  if (Added)
    *Added = true;
  return P.Add(Name);
}

void DropAddedParticipant(TDB& Db, const std::string& PatientID) {
  Db.Seance->SetParentID(PatientID);
  Db.Patient->SetParentID("");
  if (Db.Seance->RecordCount() == 0 && Db.Patient->Find(PatientID))
    Db.Patient->Delete();
}

std::string NewExaminationProblem(const std::string& DBDir, const std::string& Name) {
  if (Name.find_first_not_of(' ') == std::string::npos)
    return "the participant name is empty";
  if (std::string Problem = ParticipantNameProblem(Name); !Problem.empty())
    return Problem;
  std::error_code Ec;
  if (std::filesystem::exists(DBDir, Ec) && !std::filesystem::is_directory(DBDir, Ec))
    return "not a folder: " + DBDir;
  return {};
}

bool LockDatabase(const char* Cmd, const std::string& DBDir, TDatabaseLock& Lock) {
  const std::string Shown = RemoveTrailingBackslash(DBDir);
  int Error = 0;
  switch (Lock.Acquire(DBDir, &Error)) {
  case TDatabaseLock::TResult::Locked:
    if (!Lock.ReadOnly())
      return true;
    Error = Lock.ReadOnlyError();
    Lock.Release();
    break;
  case TDatabaseLock::TResult::Busy:
    CliError(Cmd, TDatabaseLock::BusyText(Shown));
    return false;
  case TDatabaseLock::TResult::Unavailable:
    break;
  }
  CliError(Cmd, "в базу данных нельзя записывать: " + Shown + ": " + SystemErrorText(Error));
  return false;
}

bool OpenImportParticipant(const char* Cmd, const std::string& DBDir, const std::string& Name,
                           TDatabaseLock& Lock, TDB& Db, TCliMessages& Messages, bool& Added) {
  if (!LockDatabase(Cmd, DBDir, Lock))
    return false;
  Db.Open(DBDir);
  Added = false;
  if (FindOrAddParticipant(Db, Name, Messages, &Added))
    return true;
  CliError(Cmd, "не удалось создать участника в " + RemoveTrailingBackslash(Db.DataPath) + ": " +
                    SystemErrorText(errno));
  return false;
}

bool LockDatabaseOf(const char* Cmd, const std::string& Dir, TDatabaseLock& Lock) {
  const std::string DBDir = DatabaseOfRecord(Dir);
  return DBDir.empty() || LockDatabase(Cmd, DBDir, Lock);
}

bool LoadExamMarkers(const char* Cmd, const std::string& Dir, TRRList& Markers) {
  if (!IsExamFolder(Cmd, Dir))
    return false;
  const std::filesystem::path File = std::filesystem::path(Dir) / "RR.bfd";
  TBeatTimeFault Fault;
  if (LoadRRMarkers(File, Markers, &Fault))
    return true;
  if (Fault) {
    CliError(Cmd, BeatTimeFaultText(File.string(), Fault));
    return false;
  }
  return CannotRead(Cmd, Dir);
}

std::string NoECGOr(const std::string& Dir, const std::string& Otherwise) {
  std::error_code Ec;
  const std::filesystem::path Exam(Dir);
  return std::filesystem::exists(Exam / "RR.bfd", Ec) &&
                 !std::filesystem::exists(Exam / "ECG.bfd", Ec)
             ? kNoECGText
             : Otherwise;
}

bool TakeOriginalFlag(std::vector<std::string>& Args) {
  const auto It = std::find(Args.begin(), Args.end(), "--original");
  if (It == Args.end())
    return false;
  Args.erase(It);
  return true;
}

bool AnalyseExamDir(const char* Cmd, const std::string& Dir, TExaminationResult& R, bool UseEdits) {
  if (!IsExamFolder(Cmd, Dir))
    return false;
  TCliMessages Messages;
  R = AnalyseExamination(Dir);
  if (!R.BadBeatTimes.empty()) {
    CliError(Cmd, R.BadBeatTimes);
    return false;
  }
  BlendProfile(R, Messages);
  if (!R.HasRR)
    return CannotRead(Cmd, Dir);
  // Results computed without the records (a 0, 0, 0 profile, an empty card) are not
  // results: every command that reads them stops here.
  if (!R.HasPatient)
    CliError(Cmd, "participant not found: " + R.PatientID);
  else if (!R.HasSeance)
    CliError(Cmd, "examination not found: " + R.ExamID);
  // A record that could not be read gives empty values (no sex, no measurements): the
  // results are computed, but the user is told why they may differ.
  if (R.HasPatient && R.HasSeance)
    for (const std::string& ID : {R.PatientID, R.ExamID}) {
      TRecordText Record;
      bool Unreadable = false;
      Record.LoadFromFile(std::filesystem::path(ID) / "Info.txt", &Unreadable);
      const int Why = errno;
      if (Unreadable)
        TCliMessages().ShowMessage(TMessageKind::Warning, TMessageButtons::Ok,
                                   "не удалось прочитать " + ID +
                                       "Info.txt: " + SystemErrorText(Why));
    }
  const bool Ok = R.HasPatient && R.HasSeance && Messages.Count == 0;
  if (Ok && UseEdits) {
    // The default analysis: corrections and automatic exclusions. An edits file that does
    // not fit is a warning, and the recording's markers are used instead; one whose beat
    // times are damaged is an error, and nothing is.
    TCliMessages EditsMessages;
    if (ApplyMarkerEdits(R, EditsMessages) == TEditsStatus::BadTimes)
      return false;
    TSilentMessageSink Silent; // an unknown examination was reported above
    BlendProfile(R, Silent);
  }
  return Ok;
}

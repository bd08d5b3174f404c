// record, export-ecg and demo-db: recording examinations through the sensor driver.
#include "CliSupport.h"
#include "Commands.h"
#include "results/MarkerEdits.h"

#include "acquisition/RecordingLoop.h"
#include "acquisition/SignalFiles.h"
#include "acquisition/StrapLink.h"
#include "acquisition/StrapRecording.h"
#include "base/AnsiText.h"
#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "shell/NewExamination.h"
#include "store/Data.h"
#include "store/DatabaseLock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

struct TRecordRequest {
  std::string DBDir;
  std::string Participant;
  std::string Duration = "05:00";
  std::string DriverFolder; // empty: the program folder
  std::string Date;         // empty: now
  std::string Replay;       // a capture of Bluetooth notifications to record from
  // Recording settings that override the participant's: edit texts by option name.
  std::vector<std::pair<std::string, std::string>> Settings;
  bool NoFilter = false;
  bool Invert = false;
  // The detector: the participant's stored choice unless one of these is given.
  bool AutoThreshold = false;            // --auto-threshold
  std::optional<TDetectorKind> Detector; // --detector, or threshold for the two above
};

// Why a record folder could not be made under Parent: the folder's own reason.
std::string CannotCreateText(const std::string& What, const std::string& Parent, int Errno) {
  return "не удалось создать " + What + " в " + RemoveTrailingBackslash(Parent) + ": " +
         SystemErrorText(Errno);
}

// Records through the recording loop from Source (the sensor library or a replayed ECG
// strap) into ExamID; Result says how it ended. Returns the exit code.
int RecordFrom(TSensorSource& Source, const TRecordRequest& R, TDB& Db, TCliMessages& Messages,
               const std::string& ExamID, TRecordingResult& Result) {
  const char* Cmd = "record";
  TRecordingView View; // nothing to show on the command line
  TRecordingLoop Loop(Source, *Db.Patient, View, Messages);
  if (!Loop.Execute(ExamID, R.Duration)) {
    const auto* Device = dynamic_cast<const TDevice*>(&Source);
    return CliError(Cmd, "the sensor could not be opened" +
                             (Device ? " (" + Device->DriverPath() + ")" : std::string()));
  }
  for (const auto& [Name, Text] : R.Settings) {
    if (Name == "scale-min")
      Loop.ScaleMinText = Text;
    else if (Name == "scale-max")
      Loop.ScaleMaxText = Text;
    else if (Name == "scale-time")
      Loop.ScaleIntervalText = Text;
    else if (Name == "threshold")
      Loop.ThresholdText = Text;
    else if (Name == "skip-time")
      Loop.SkipTimeText = Text;
  }
  Loop.ScaleChanged();
  if (R.Detector)
    Loop.DetectorKind = *R.Detector;
  if (R.AutoThreshold)
    Loop.AutoThreshold = true;
  for (const auto& Setting : R.Settings)
    if (Setting.first == "threshold") // a threshold given by hand is a fixed one
      Loop.AutoThreshold = false;
  Loop.AlgorithmChanged();
  Loop.FilterSignal = !R.NoFilter;
  Loop.InvertSignal = R.Invert;
  Loop.StartPressed();

  // The window's 100 ms timer. A sensor that stays silent for 10 s ends the recording.
  using Clock = std::chrono::steady_clock;
  auto LastProgress = Clock::now();
  int LastCount = -1;
  while (Loop.TimerEnabled()) {
    Loop.Tick();
    if (Source.Exhausted()) { // a replayed capture has ended before the duration
      Loop.Close();
      break;
    }
    if (Loop.ECGRecordsWritten() != LastCount) {
      LastCount = Loop.ECGRecordsWritten();
      LastProgress = Clock::now();
    } else if (Clock::now() - LastProgress > std::chrono::seconds(10)) {
      Loop.Close();
      Messages.ShowMessage(TMessageKind::Warning, TMessageButtons::Ok,
                           "no samples from the sensor for 10 s; the recording was stopped");
      break;
    }
    if (Loop.TimerEnabled())
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (Loop.IsOpen())
    Loop.Close();

  if (Loop.ECGRecordsWritten() == 0)
    return CliError(Cmd, "no samples were recorded into " + ExamID);
  Result = Loop.Result();
  return 0;
}

// Records one examination; ExamID receives its folder. Returns the exit code. A recording
// that fails before any sample is written leaves nothing behind: the examination folder it
// made goes, and so does the participant it made.
int RecordExamination(const TRecordRequest& R, TCliMessages& Messages, std::string& ExamID) {
  const char* Cmd = "record";
  TDB Db;
  Db.Open(R.DBDir);
  bool AddedParticipant = false;
  if (!FindOrAddParticipant(Db, R.Participant, Messages, &AddedParticipant))
    return CliError(Cmd, CannotCreateText("участника", Db.DataPath, errno));
  const std::string PatientID = Db.Patient->ID();
  struct TUndo {
    TDB& Db;
    std::string PatientID, ExamID;
    bool DeletePatient = false;
    bool Armed = true;
    ~TUndo() {
      if (!Armed)
        return;
      try {
        Db.Seance->SetParentID(PatientID);
        if (!ExamID.empty() && Db.Seance->Find(ExamID))
          Db.Seance->Delete();
        if (DeletePatient && Db.Seance->RecordCount() == 0) {
          Db.Patient->SetParentID("");
          if (Db.Patient->Find(PatientID))
            Db.Patient->Delete();
        }
      } catch (...) {
        // What could not be removed stays, as a failed delete leaves it.
      }
    }
  } Undo{Db, PatientID, {}, AddedParticipant};
  TSeanceData S;
  S.Date = R.Date.empty() ? NowDateText() : R.Date;
  if (!AddSeanceRecord(PatientID, S, *Db.Seance))
    return CliError(Cmd, CannotCreateText("обследование", PatientID, errno));
  ExamID = S.ID;
  Undo.ExamID = ExamID;

  TRecordingResult Result;
  if (!R.Replay.empty()) {
    std::string Error;
    const auto Capture = ReadCapture(R.Replay, Error);
    if (!Capture)
      return CliError(Cmd, Error);
    auto Warn = [&](const std::string& Text) {
      Messages.ShowMessage(TMessageKind::Warning, TMessageButtons::Ok, Text);
    };
    for (const std::string& W : Capture->Warnings)
      Warn(W);
    const TStrapKind Kind = StrapKindOf(*Capture);
    auto Link = std::make_unique<TCaptureLink>(std::move(*Capture));
    if (Kind == TStrapKind::HeartRate) {
      TStrapRecordingView View;
      TStrapRecording Recording(*Db.Patient, View);
      Recording.Begin(ExamID, TimeTextToSeconds(R.Duration));
      Recording.StartRecording();
      Link->Open();
      PumpStrapRecording(*Link, Recording, Warn); // unpaced: the whole capture at once
      Result = Recording.Close();
      if (Result.RRRecords == 0)
        return CliError(Cmd, "no beats in the capture " + R.Replay);
    } else {
      TStrapEcgSource Source(std::move(Link), Warn);
      const int Rc = RecordFrom(Source, R, Db, Messages, ExamID, Result);
      if (Rc != 0)
        return Rc;
    }
  } else {
    TDevice Device(Messages, R.DriverFolder);
    const int Rc = RecordFrom(Device, R, Db, Messages, ExamID, Result);
    if (Rc != 0)
      return Rc;
  }
  // What was recorded stays, whatever happens to the record's status.
  Undo.Armed = false;
  switch (FinishExamination(*Db.Seance, ExamID, Result)) {
  case TExaminationMark::Unchanged:
    return CliError(Cmd, "the examination vanished: " + ExamID);
  case TExaminationMark::Incomplete:
    return CliError(Cmd, "the recording was stopped by a failed write; the examination stays "
                         "incomplete, to be recorded again: " +
                             ExamID);
  case TExaminationMark::Aborted:
    // A capture ends where it ends: what it held is the examination, marked aborted.
    if (!R.Replay.empty() && Result.RRRecords > 0) {
      Messages.ShowMessage(TMessageKind::Warning, TMessageButtons::Ok,
                           "the capture ended before the duration; the examination is marked "
                           "aborted: " +
                               ExamID);
      return 0;
    }
    return CliError(Cmd, "the recording ended before its duration or holds fewer than " +
                             std::to_string(kMinimumRecordedIntervals) +
                             " intervals; the examination is marked aborted: " + ExamID);
  case TExaminationMark::Complete:
    break;
  }
  return 0;
}

std::string DriverFolderOf(const std::string& Lib, std::string& Error) {
  std::error_code Ec;
  if (fs::is_directory(Lib, Ec))
    return AddTrailingBackslash(Lib);
  const fs::path P(Lib);
  if (P.filename() != DriverFileName) {
    Error = "--driver must be a folder holding " + std::string(DriverFileName) +
            " or the path of such a file";
    return {};
  }
  return AddTrailingBackslash(P.has_parent_path() ? P.parent_path().string() : ".");
}

} // namespace

int CmdRecord(const TArgs& Args) {
  const char* Cmd = "record";
  TOptions O;
  const std::vector<std::string> Settings = {"scale-min", "scale-max", "scale-time", "threshold",
                                             "skip-time"};
  std::vector<std::string> WithValue = {"db", "participant", "duration", "driver"};
  WithValue.insert(WithValue.end(), Settings.begin(), Settings.end());
  WithValue.push_back("detector");
  WithValue.push_back("bluetooth-replay");
  if (!O.Parse(Args, WithValue, {"no-filter", "invert", "auto-threshold"}))
    return CliError(Cmd, O.Error);
  if (!O.Positional.empty() || !O.Value("db") || !O.Value("participant") || !O.Value("duration"))
    return CliError(Cmd, "usage: kesan-ritm-cli record --db DB_DIR --participant NAME "
                         "--duration MM:SS [--driver LIB | --bluetooth-replay CAPTURE] "
                         "[--detector qrs|threshold] "
                         "[--auto-threshold | --threshold UV] [--skip-time MS]");
  TRecordRequest R;
  R.DBDir = *O.Value("db");
  R.Participant = *O.Value("participant");
  R.Duration = *O.Value("duration");
  if (const std::string Problem = NewExaminationProblem(R.DBDir, R.Participant); !Problem.empty())
    return CliError(Cmd, Problem);
  // 00:00 would record a single sample.
  if (R.Duration.size() != 5 || R.Duration[2] != ':' || TimeTextToSeconds(R.Duration) == 0)
    return CliError(Cmd, "the duration must be MM:SS, from 00:01 to 59:59: " + R.Duration);
  if (const auto Capture = O.Value("bluetooth-replay")) {
    if (O.Value("driver"))
      return CliError(Cmd, "--driver and --bluetooth-replay exclude each other");
    R.Replay = *Capture;
  }
  if (const auto Lib = O.Value("driver")) {
    std::string Error;
    R.DriverFolder = DriverFolderOf(*Lib, Error);
    if (!Error.empty())
      return CliError(Cmd, Error);
  }
  for (const auto& S : Settings)
    if (const auto V = O.Value(S))
      R.Settings.emplace_back(S, *V);
  R.NoFilter = O.Flag("no-filter");
  R.Invert = O.Flag("invert");
  R.AutoThreshold = O.Flag("auto-threshold");
  if (R.AutoThreshold && O.Value("threshold"))
    return CliError(Cmd, "--auto-threshold and --threshold exclude each other");
  std::string Error;
  if (!DetectorOption(O, R.AutoThreshold || O.Value("threshold") || O.Value("skip-time"),
                      R.Detector, Error))
    return CliError(Cmd, Error);
  TDatabaseLock Lock;
  if (!LockDatabase(Cmd, R.DBDir, Lock))
    return 1;
  TCliMessages Messages;
  std::string ExamID;
  const int Rc = RecordExamination(R, Messages, ExamID);
  if (Rc == 0)
    std::cout << ExamID << '\n';
  return Rc;
}

int CmdExportEcg(const TArgs& Args) {
  const char* Cmd = "export-ecg";
  if (Args.size() != 2)
    return CliError(Cmd, "usage: kesan-ritm-cli export-ecg EXAM_DIR OUT.txt");
  const fs::path ECG = fs::path(Args[0]) / "ECG.bfd";
  if (!ExportECGSamplesText(ECG, Args[1]))
    return CliError(Cmd, NoECGOr(Args[0], "cannot read " + ECG.string()));
  return 0;
}

namespace {

struct TDemoExam {
  const char* Rate; // HRVLINK_HR, beats/min
  const char* Hrv;  // HRVLINK_HRV, SD of RR, ms
  const char* LfHf; // HRVLINK_LFHF
  int DaysAgo;
};

struct TDemoParticipant {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Values;
  std::vector<TDemoExam> Exams;
};

const std::vector<TDemoParticipant>& DemoParticipants() {
  static const std::vector<TDemoParticipant> List = {
      {"Иванов Сергей",
       {{"Surname", "Иванов"},
        {"Age", "42"},
        {"Gender", "M"},
        {"Antro1", "178"},
        {"Antro2", "180"},
        {"Antro3_M", "44"},
        {"Antro4", "64"},
        {"Antro5", "84"},
        {"Occupation", "инженер"}},
       {{"72", "45", "1.6", 40}, {"81", "28", "3.2", 12}, {"66", "55", "0.9", 2}}},
      {"Петрова Анна",
       {{"Surname", "Петрова"},
        {"Age", "35"},
        {"Gender", "W"},
        {"Antro1", "165"},
        {"Antro2", "163"},
        {"Antro3_W", "46"},
        {"Antro4", "62"},
        {"Antro5", "57"},
        {"Occupation", "учитель"}},
       {{"68", "60", "1.1", 30}, {"76", "38", "2.3", 5}}},
      {"Смирнова Ольга",
       {{"Surname", "Смирнова"},
        {"Age", "61"},
        {"Gender", "W"},
        {"Antro1", "160"},
        {"Antro2", "158"},
        {"Antro3_W", "50"},
        {"Antro4", "61"},
        {"Antro5", "74"},
        {"Occupation", "бухгалтер"}},
       {{"79", "22", "2.8", 21}, {"84", "18", "3.5", 1}}},
      {"Кузнецов Дмитрий",
       {{"Surname", "Кузнецов"},
        {"Age", "24"},
        {"Gender", "M"},
        {"Antro1", "186"},
        {"Antro2", "190"},
        {"Antro3_M", "48"},
        {"Antro4", "66"},
        {"Antro5", "78"},
        {"Occupation", "тренер по плаванию"}},
       {{"56", "85", "0.6", 14}, {"60", "75", "0.8", 3}}},
      {"Новикова Мария",
       {{"Surname", "Новикова"},
        {"Age", "19"},
        {"Gender", "W"},
        {"Antro1", "172"},
        {"Antro2", "170"},
        {"Antro3_W", "44"},
        {"Antro4", "60"},
        {"Antro5", "52"},
        {"Occupation", "студентка"}},
       {{"88", "35", "1.9", 9}, {"74", "50", "1.2", 0}}},
  };
  return List;
}

std::string DaysAgoText(int Days, int Minutes) {
  std::time_t When = std::time(nullptr) - static_cast<std::time_t>(Days) * 86400;
  std::tm Local{};
  localtime_r(&When, &Local);
  Local.tm_hour = 9 + Minutes / 60;
  Local.tm_min = Minutes % 60;
  char Buf[32];
  std::strftime(Buf, sizeof Buf, "%d-%m-%Y %H:%M", &Local);
  return Buf;
}

} // namespace

int CmdDemoDb(const TArgs& Args) {
  const char* Cmd = "demo-db";
  if (Args.size() != 1)
    return CliError(Cmd, "usage: kesan-ritm-cli demo-db DB_DIR");
  const std::string Dir = AddTrailingBackslash(Args[0]);
  std::error_code Ec;
  if (fs::exists(Dir, Ec) && !fs::is_directory(Dir, Ec))
    return CliError(Cmd, "not a folder: " + Dir);
  TDatabaseLock Lock;
  if (!LockDatabase(Cmd, Dir, Lock))
    return 1;
  {
    TDB Existing;
    Existing.Open(Dir);
    if (Existing.Patient->RecordCount() > 0) {
      std::cout << Dir << " already holds participants; nothing added\n";
      return 0;
    }
  }
  // Batch recording: the simulated sensor delivers samples as fast as they are read.
  ::setenv("HRVLINK_SPEED", "0", 1);
  TCliMessages Messages;
  int Seed = 1;
  for (const auto& P : DemoParticipants()) {
    {
      TDB Db;
      Db.Open(Dir);
      if (!FindOrAddParticipant(Db, P.Name, Messages))
        return CliError(Cmd, CannotCreateText("участника", Db.DataPath, errno));
      for (const auto& [Key, Value] : P.Values)
        Db.Patient->SetValue(Key, Value);
      Db.Patient->Update();
    }
    int Minutes = 0;
    for (const auto& E : P.Exams) {
      ::setenv("HRVLINK_SEED", std::to_string(Seed++).c_str(), 1);
      ::setenv("HRVLINK_HR", E.Rate, 1);
      ::setenv("HRVLINK_HRV", E.Hrv, 1);
      ::setenv("HRVLINK_LFHF", E.LfHf, 1);
      TRecordRequest R;
      R.DBDir = Dir;
      R.Participant = P.Name;
      R.Duration = "05:00";
      R.Date = DaysAgoText(E.DaysAgo, Minutes += 35);
      std::string ExamID;
      if (const int Rc = RecordExamination(R, Messages, ExamID); Rc != 0)
        return Rc;
      std::cout << ExamID << '\n';
    }
  }
  return 0;
}

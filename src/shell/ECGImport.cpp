/*
 * Turns one channel of an ECG file into an examination with the signal and beat files a recording
 * would have. ImportECGFile drives the steps: it finds the participant, creates the examination,
 * streams the signal into its folder and then marks the record as finished. The signal passes
 * through resampling, filtering, writing and, unless the file's annotations are used, beat
 * detection in a single pass. A step that fails or is cancelled after the examination was created
 * has it discarded, so no half-written import stays in the database.
 */
#include "shell/ECGImport.h"

#include "acquisition/RecordingFilters.h"
#include "acquisition/RecordingLoop.h"
#include "acquisition/Redetection.h"
#include "acquisition/Resampler.h"
#include "acquisition/SignalFiles.h"
#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "shell/NewExamination.h"
#include "store/DBEngine.h"
#include "store/Data.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr double kSecondsPerDay = 86400;

// The two files being written; removed unless kept.
class TImportFiles {
public:
  // RR.bfd is not tried once ECG.bfd could not be created, so errno still tells of the first
  // failure when the caller reports it.
  TImportFiles(const fs::path& Dir, const std::string& Name)
      : FECGName(Dir / "ECG.bfd"), FRRName(Dir / "RR.bfd") {
    ECG = CreateSignalFileAt(FECGName, Name);
    if (ECG >= 0)
      RR.CreateAt(FRRName, Name);
  }
  // The handles are closed before the files are removed, as Windows does not normally delete an
  // open file. The error_code form of remove keeps a failed removal from throwing out of the
  // destructor.
  ~TImportFiles() {
    CloseSignalHandle(ECG);
    RR.Close();
    if (!FKeep) {
      std::error_code Ec;
      fs::remove(FECGName, Ec);
      fs::remove(FRRName, Ec);
      fs::remove(FRRName.parent_path() / "RR.times", Ec);
    }
  }
  void CloseECG() {
    CloseSignalHandle(ECG);
    // Reset so that the destructor does not close the same handle number again, which another file
    // may have been given meanwhile.
    ECG = -1;
  }
  void Keep() { FKeep = true; }

  int ECG = -1;
  // RR.bfd, and RR.times beside it for a recording longer than the float times keep apart.
  TRRFileWriter RR;

private:
  fs::path FECGName, FRRName;
  bool FKeep = false;
};

std::string WriteFailedText(const char* Name, int Errno) {
  return std::string("не удалось записать ") + Name + ": " + SystemErrorText(Errno);
}

} // namespace

TECGReadResult WriteImportedSignals(const fs::path& File, const TECGFileInfo& Info,
                                    const TECGImportOptions& Options, const fs::path& ExamDir,
                                    const std::string& ParticipantName,
                                    const TDetectorSettings& Detector,
                                    const TECGImportProgress& Progress, TECGImportResult& Result,
                                    std::string& Error) {
  // A negative option asks for the preferred channel; if the result is still negative, there is no
  // suitable one. Channels count from 0 here and from 1 in the message, so index 2 is reported as
  // channel 3.
  const int Channel = Options.Channel >= 0 ? Options.Channel : PreferredECGChannel(Info);
  if (Channel < 0 || static_cast<std::size_t>(Channel) >= Info.Channels.size()) {
    Error = Channel < 0 ? "в файле нет канала, пригодного для ЭКГ"
                        : "в файле нет канала " + std::to_string(Channel + 1);
    return TECGReadResult::Failed;
  }
  const TECGChannelInfo& C = Info.Channels[static_cast<std::size_t>(Channel)];
  if (Error = ECGChannelProblem(C); !Error.empty())
    return TECGReadResult::Failed;
  // ECG.bfd holds at most a day: a longer file gives its first 24 hours.
  const auto DayOfInput = static_cast<std::int64_t>(std::floor(kSecondsPerDay * C.SampleRate));
  // At 250 samples a second a day is 21,600,000 samples: a 30-hour channel of 27,000,000 is read
  // up to that number and marked as cut.
  const std::int64_t Total = std::min(C.Samples, DayOfInput);
  Result.Cut = C.Samples > DayOfInput;

  // Created only after the channel has been accepted. From here each early return removes the
  // files through the destructor, until Keep() is called.
  TImportFiles Files(ExamDir, ParticipantName);
  if (Files.ECG < 0 || Files.RR.Handle() < 0) {
    Error = WriteFailedText(Files.ECG < 0 ? "ECG.bfd" : "RR.bfd", errno);
    return TECGReadResult::Failed;
  }
  TResampler Resampler(C.SampleRate, RecordingSampleRate);
  TRecordingFilters Filters = MakeRecordingFilters();
  // The detector runs as the signal is written, so ECG.bfd is never read back.
  Result.FromAnnotations = Options.UseAnnotations && !Info.BeatTimes.empty();
  std::optional<TStreamDetection> Detection;
  if (!Result.FromAnnotations)
    Detection.emplace(Detector);
  // A day is 44 million records: written a block at a time, not one call each.
  TSignalFileWriter ECG(Files.ECG);
  std::vector<float> Out;
  std::int64_t Written = 0, Read = 0;
  float LastGood = 0, Min = INFINITY, Max = -INFINITY;
  int WriteErrno = 0;
  // Filters, writes and detects one batch of resampled values. The time comes from the record
  // count instead of a running sum, so rounding errors do not add up over a long file.
  auto WriteOut = [&] {
    for (const float V : Out) {
      const float Time = static_cast<float>(static_cast<double>(Written) / RecordingSampleRate);
      const float Filtered = Filters.Filter(V);
      if (!ECG.Append(Time, Filtered)) {
        WriteErrno = errno;
        return false;
      }
      // The detector gets the very value and time just written, so its beats lie on the time scale
      // of ECG.bfd.
      if (Detection)
        Detection->Put(Filtered, Time);
      ++Written;
    }
    Out.clear();
    return true;
  };
  std::vector<float> Clean;
  const TECGSampleSink Sink = [&](const float* Samples, std::size_t Count) {
    Clean.assign(Samples, Samples + Count);
    // A missing sample (not a number) would stay in the filters for good: the last good
    // value stands in for it, as the recording does.
    for (float& V : Clean) {
      // Samples missing at the start become 0, the initial LastGood: NaN, 5, NaN, 7 is passed on
      // as 0, 5, 5, 7.
      if (std::isfinite(V))
        LastGood = V;
      else
        V = LastGood;
      Min = std::min(Min, V);
      Max = std::max(Max, V);
    }
    Resampler.Push(Clean.data(), Clean.size(), Out);
    // Counted in input samples, the unit of Total, and not in the resampled records written.
    Read += static_cast<std::int64_t>(Count);
    if (!WriteOut())
      return false;
    return !Progress || Progress(Read, Total);
  };
  const TECGReadResult R = ReadECGChannel(File, Info, Channel, Total, Sink, Error);
  // Tested before R because the sink returns false both for a failed write and for a stop asked
  // for by Progress; only WriteErrno tells them apart.
  if (WriteErrno != 0) {
    Error = WriteFailedText("ECG.bfd", WriteErrno);
    return TECGReadResult::Failed;
  }
  if (R != TECGReadResult::Done)
    return R;
  Resampler.Flush(Out);
  // The order matters: the resampler's remainder is written first, then the writer's block is
  // flushed. WriteErrno is set if the first failed; otherwise errno comes from the flush.
  if (!WriteOut() || !ECG.Flush()) {
    Error = WriteFailedText("ECG.bfd", WriteErrno != 0 ? WriteErrno : errno);
    return TECGReadResult::Failed;
  }
  // Needs its own test: without samples Min is still +infinity and Max -infinity, so the
  // comparison below would not catch it.
  if (Written == 0) {
    Error = "в канале «" + C.Label + "» нет отсчётов";
    return TECGReadResult::Failed;
  }
  // Compares the input values before filtering. A channel made up only of missing samples ends
  // here too, as all of them became 0.
  if (Min == Max) {
    Error = "канал «" + C.Label + "» постоянен (все отсчёты равны): в нём нет ЭКГ";
    return TECGReadResult::Failed;
  }
  Files.CloseECG();
  Result.ECGRecords = Written;

  // The beats: the file's annotations within the signal kept, or the detector's.
  const double End = static_cast<double>(Written) / RecordingSampleRate;
  std::vector<double> Beats;
  if (Detection) {
    Detection->Finish();
    Beats.assign(Detection->Beats.begin(), Detection->Beats.end());
  } else {
    // Keeps strictly rising times inside the written signal, so no interval is zero or negative:
    // 0.8, 1.6, 1.6, 1.2, 2.4 becomes 0.8, 1.6, 2.4. Annotations past a cut at 24 hours drop out
    // as well.
    for (const double T : Info.BeatTimes)
      if (T >= 0 && T < End && (Beats.empty() || T > Beats.back()))
        Beats.push_back(T);
  }
  // One more beat than intervals is needed, since N intervals lie between N + 1 beats.
  if (static_cast<int>(Beats.size()) < kMinimumRecordedIntervals + 1) {
    Error = "в канале «" + C.Label + "» не найдено сердечных сокращений (нужно не менее " +
            std::to_string(kMinimumRecordedIntervals) + " интервалов): это не ЭКГ?";
    return TECGReadResult::Failed;
  }
  for (std::size_t K = 0; K < Beats.size(); ++K) {
    // The first beat has no predecessor and gets interval 0; beats at 1.0, 1.75 and 2.5 are stored
    // with 0, 0.75 and 0.75.
    const double Interval = K == 0 ? 0 : Beats[K] - Beats[K - 1];
    if (!Files.RR.Append(Beats[K], static_cast<float>(Interval))) {
      Error = WriteFailedText("RR.bfd", errno);
      return TECGReadResult::Failed;
    }
  }
  if (!Files.RR.Finish(Written)) {
    Error = WriteFailedText("RR.times", errno);
    return TECGReadResult::Failed;
  }
  Result.Beats = static_cast<int>(Beats.size());
  // Comes last, so that a failure in any step above still removes the files.
  Files.Keep();
  return TECGReadResult::Done;
}

std::string BeginECGImport(TDB& Db, const std::string& PatientID, const TECGFileInfo& Info,
                           std::string& Error) {
  // A file that gives no start date is entered under the current time.
  const std::string Date = Info.StartDate.empty() ? NowDateText() : Info.StartDate;
  const std::string ID = CreateExamination(*Db.Seance, PatientID, Date);
  if (ID.empty())
    Error = "не удалось создать обследование в папке " + RemoveTrailingBackslash(PatientID) + ": " +
            SystemErrorText(errno);
  return ID;
}

// Notes the file's format and name as the source, then finishes the record with the counts of the
// import. Every failure is thrown to the one handler below, which discards the examination, so the
// caller must not discard it again.
bool FinishECGImport(TDB& Db, const fs::path& File, const TECGFileInfo& Info,
                     const TECGImportResult& Result, std::string& Error) {
  TDBObject& Seance = *Db.Seance;
  try {
    Seance.SetParentID(TDB::GetParentIDFromID(Result.ExamID));
    if (!Seance.Find(Result.ExamID))
      throw std::runtime_error("обследование не найдено: " + Result.ExamID);
    Seance.SetValue(SeanceKey::Source, Info.Format + ":" + File.filename().string());
    Seance.Update();
    TRecordingResult R;
    // The cast cannot overflow: the input was limited to a day, about 44 million records.
    R.ECGRecords = static_cast<int>(Result.ECGRecords);
    R.RRRecords = Result.Beats;
    R.DurationReached = true;
    if (FinishExamination(Seance, Result.ExamID, R) == TExaminationMark::Unchanged)
      throw std::runtime_error("обследование не найдено: " + Result.ExamID);
    return true;
  } catch (const std::exception& Ex) {
    Error = std::string("не удалось сохранить обследование: ") + Ex.what();
    DiscardExamination(Seance, Result.ExamID);
    return false;
  }
}

TECGReadResult ImportECGFile(TDB& Db, const std::string& PatientID, const fs::path& File,
                             const TECGFileInfo& Info, const TECGImportOptions& Options,
                             const TECGImportProgress& Progress, TECGImportResult& Result,
                             std::string& Error) {
  Result = {};
  auto& Patient = *Db.Patient;
  // Participants are looked up under the empty parent. Find also moves to the record, from which
  // the name and the detector settings are then read.
  Patient.SetParentID("");
  if (!Patient.Find(PatientID)) {
    Error = "участник не найден: " + PatientID;
    return TECGReadResult::Failed;
  }
  const std::string Name = Patient.GetValue(PatientKey::Name);
  const TDetectorSettings Detector = DetectorSettingsOf(LoadRecordingSettings(Patient));
  Result.ExamID = BeginECGImport(Db, PatientID, Info, Error);
  if (Result.ExamID.empty())
    return TECGReadResult::Failed;
  const TECGReadResult R = WriteImportedSignals(File, Info, Options, Result.ExamID, Name, Detector,
                                                Progress, Result, Error);
  if (R != TECGReadResult::Done) {
    // Done for a cancelled import as well as a failed one; the cleared ID tells the caller that no
    // examination is left.
    DiscardExamination(*Db.Seance, Result.ExamID);
    Result.ExamID.clear();
    return R;
  }
  if (!FinishECGImport(Db, File, Info, Result, Error)) {
    Result.ExamID.clear();
    return TECGReadResult::Failed;
  }
  return TECGReadResult::Done;
}

TImportFileKind ImportFileKindOf(const fs::path& File) {
  std::string Ext = File.extension().string();
  // The unsigned char cast is needed because tolower is undefined for negative values, which char
  // may hold. "RR.CSV" thus counts as interval text, and a name without an extension as ECG.
  for (char& C : Ext)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Ext == ".txt" || Ext == ".csv" ? TImportFileKind::RRText : TImportFileKind::ECG;
}

std::string ECGImportSummary(const TECGFileInfo& Info, const TECGImportResult& Result) {
  std::string S = "Запись импортирована: " + std::to_string(Result.Beats) + " сокращений";
  if (Result.FromAnnotations)
    S += " — маркеры взяты из аннотаций файла (повторное обнаружение даст маркеры детектора)";
  else if (!Info.BeatTimes.empty())
    S += " — найдены детектором (аннотации файла не использованы)";
  else
    S += " — найдены детектором";
  S += ".";
  if (Result.Cut)
    S += " Запись длиннее суток: импортированы первые 24 часа.";
  return S;
}

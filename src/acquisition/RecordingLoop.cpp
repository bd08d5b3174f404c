#include "acquisition/RecordingLoop.h"

#include "acquisition/SignalFiles.h"
#include "base/Messages.h"
#include "base/NumberFormat.h"
#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "store/Data.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400;

} // namespace

TRecordingSettings LoadRecordingSettings(TDBObject& Patient) {
  TRecordingSettings S;
  S.ScaleMinimum = StrToFloatDotDef(Patient.GetValue(PatientKey::ScaleMinimum), S.ScaleMinimum);
  S.ScaleMaximum = StrToFloatDotDef(Patient.GetValue(PatientKey::ScaleMaximum), S.ScaleMaximum);
  S.ScaleTime = StrToFloatDotDef(Patient.GetValue(PatientKey::ScaleTime), S.ScaleTime);
  S.Threshold = StrToFloatDotDef(Patient.GetValue(PatientKey::Threshold), S.Threshold);
  S.SkipTime = StrToFloatDotDef(Patient.GetValue(PatientKey::SkipTime), S.SkipTime);
  const std::string Auto = Patient.GetValue(PatientKey::AutoThreshold);
  if (Auto.empty()) // settings saved before the automatic threshold existed keep their meaning
    S.AutoThreshold = Patient.GetValue(PatientKey::Threshold).empty();
  else
    S.AutoThreshold = Auto != "0";
  const auto Kind = DetectorKindFromText(Patient.GetValue(PatientKey::Detector));
  S.Detector = Kind ? *Kind : S.AutoThreshold ? TDetectorKind::Qrs : TDetectorKind::Threshold;
  return S;
}

void SaveRecordingSettings(TDBObject& Patient, const TRecordingSettings& S) {
  Patient.SetValue(PatientKey::ScaleMinimum, FloatToStrDot(S.ScaleMinimum));
  Patient.SetValue(PatientKey::ScaleMaximum, FloatToStrDot(S.ScaleMaximum));
  Patient.SetValue(PatientKey::ScaleTime, FloatToStrDot(S.ScaleTime));
  Patient.SetValue(PatientKey::Threshold, FloatToStrDot(S.Threshold));
  Patient.SetValue(PatientKey::SkipTime, FloatToStrDot(S.SkipTime));
  Patient.SetValue(PatientKey::AutoThreshold, S.AutoThreshold ? "1" : "0");
  Patient.SetValue(PatientKey::Detector, DetectorKindText(S.Detector));
  Patient.Update();
}

TDetectorSettings DetectorSettingsOf(const TRecordingSettings& Settings) {
  TDetectorSettings S;
  S.Kind = Settings.Detector;
  S.Auto = Settings.AutoThreshold;
  S.Threshold = Settings.Threshold;
  S.SkipTime = Settings.SkipTime;
  return S;
}

std::string BeatText(float Seconds) {
  if (!(Seconds > 0))
    return " ";
  const double X = Seconds;
  return "(RR = " + std::to_string(RoundHalfEven(X * 1000)) +
         " мс; Пульс = " + std::to_string(RoundHalfEven(60 / X)) + " уд./мин.)";
}

std::string MinutesSecondsText(float Seconds) {
  const long long S = RoundHalfEven(Seconds);
  const long long Rest = S % 60;
  return std::to_string(S / 60) + ":" + (Rest < 10 ? "0" : "") + std::to_string(Rest);
}

TRecordingLoop::TRecordingLoop(TSensorSource& Device, TDBObject& Patient, TRecordingView& View,
                               TMessageSink& Messages)
    : FDevice(Device), FPatient(Patient), FView(View), FMessages(Messages) {}

TRecordingLoop::~TRecordingLoop() {
  if (FOpen)
    Close();
}

void TRecordingLoop::SetTimeAxis(double Min, double Max) {
  FAxisMin = Min;
  FAxisMax = Max;
  FView.SetTimeAxis(Min, Max);
}

bool TRecordingLoop::Execute(const std::string& SessionID, const std::string& TimeLimit) {
  FIsRecorded = false;
  StartTime = -1;
  FStartSample = -1;
  FHaveCounter = false;
  FSample = 0;
  SID = SessionID;
  FECGRecords = FRRRecords = 0;
  FLastECGTime = 0;
  FDurationReached = false;
  FWriteError = 0;
  FFailedFile.clear();

  FDuration = TimeTextToSeconds(PadTimeText(TimeLimit));
  FProgress = 0;
  FView.SetProgress(0, FDuration);
  FView.SetElapsedText("0:00");
  FView.SetTotalText(MinutesSecondsText(static_cast<float>(FDuration)));

  FView.SetStartButton(false);
  FView.SetBeatText(" ");

  FFilters.Reset();
  FDetector.Reset();
  FView.ClearSeries();
  SetTimeAxis(0, FAxisMax);

  LoadSettings();

  if (!FDevice.DeviceOpen()) {
    FMessages.ShowMessage(TMessageKind::Warning, TMessageButtons::Cancel,
                          "Не удалось проинициализировать устройство...");
    return false;
  }
  FOpen = true;
  MinV = 0;
  MaxV = 0;
  FLowSweeps = 0;
  FLowPeak = 0;
  FFilters.SetSampleRate(RecordingSampleRate);
  FLastGoodSample = 0;
  FTimerEnabled = true;
  return true;
}

void TRecordingLoop::StartPressed() {
  if (!FIsRecorded) {
    FIsRecorded = true;
    FView.SetStartButton(true);
  } else {
    Close();
  }
}

bool TRecordingLoop::BeginSample(std::uint32_t Counter, float& T, float& P) {
  // Unsigned subtraction steps over the wrap of the counter.
  if (FHaveCounter)
    FSample += static_cast<std::uint32_t>(Counter - FLastCounter);
  FHaveCounter = true;
  FLastCounter = Counter;
  T = static_cast<float>(static_cast<double>(FSample) / RecordingSampleRate);
  if (FStartSample == -1) {
    P = T;
    if (FIsRecorded) { // the first sample after the start button
      P = 0;
      DH_ECG = CreateSignalFile(FPatient, SID, "ECG");
      if (DH_ECG == -1) {
        WriteFailed("ECG.bfd", errno);
        return false;
      }
      if (!FRR.Create(FPatient, SID)) {
        WriteFailed("RR.bfd", errno);
        return false;
      }
      FStartSample = FSample;
      StartTime = static_cast<double>(T);
      FView.ClearSeries();
      SetTimeAxis(0, Sinterval);
    }
    return true;
  }
  const std::int64_t Elapsed = FSample - FStartSample; // samples
  if (Elapsed >
      static_cast<std::int64_t>(FDuration) * static_cast<std::int64_t>(RecordingSampleRate)) {
    FDurationReached = true;
    return false;
  }
  P = static_cast<float>(static_cast<double>(Elapsed) / RecordingSampleRate);
  return true;
}

float TRecordingLoop::ConditionSample(float V) {
  // A sample that is not a number would stay in the filters' memory for good: the last good
  // value stands in for it.
  if (std::isfinite(V))
    FLastGoodSample = V;
  else
    V = FLastGoodSample;
  V *= kMicrovoltsPerDeviceUnit;
  if (InvertSignal)
    V = -V;
  if (FilterSignal)
    V = FFilters.Filter(V);
  return V;
}

bool TRecordingLoop::TakeBeats(bool Show, int* PastECG) {
  const bool Recording = FStartSample != -1;
  for (TDetectedBeat B; FDetector.NextBeat(B);) {
    if (!B.Reported)
      continue;
    // The QRS detector reports a beat some time after its peak: one that lies before the
    // first recorded sample is not in ECG.bfd, so it stays out of RR.bfd too.
    if (Recording && !FDetector.IsThreshold() && B.Time < StartTime)
      continue;
    const double BeatTime = Recording ? B.Time - StartTime : B.Time; // s
    if (Recording) {
      if (!FRR.Append(BeatTime, B.Interval)) {
        WriteFailed("RR.bfd", errno);
        return false;
      }
      ++FRRRecords;
      if (PastECG && (FECGRecords == 0 || BeatTime > FLastECGTime))
        ++*PastECG;
    }
    if (!Show)
      continue;
    FView.AddBeatPoint(BeatTime / kSecondsPerDay, B.Value);
    FView.SetBeatText(BeatText(B.Interval));
  }
  return true;
}

void TRecordingLoop::RecordSample(float V, float T, float P) {
  const bool Recording = FStartSample != -1;
  FDetector.Put(V, T);
  int PastECG = 0;
  // A failed beat write stops the recording at this sample: ECG.bfd ends with the one before.
  if (!TakeBeats(true, &PastECG))
    return;
  if (Recording) {
    if (!WriteSignalRecord(DH_ECG, P, V)) {
      const int Error = errno;
      // A beat at this very sample would lie past the end of ECG.bfd.
      for (; PastECG > 0 && FRR.DropLast(); --PastECG)
        --FRRRecords;
      WriteFailed("ECG.bfd", Error);
      return;
    }
    ++FECGRecords;
    FLastECGTime = P;
  }
  FView.AddSignalPoint(P / kSecondsPerDay, V);

  MinV = std::min(MinV, V);
  MaxV = std::max(MaxV, V);
}

void TRecordingLoop::WriteFailed(const char* FileName, int Error) {
  FTimerEnabled = false;
  if (FWriteError != 0)
    return;
  FWriteError = Error != 0 ? Error : EIO;
  FFailedFile = FileName;
}

void TRecordingLoop::SweepEnd(float P) {
  if (!(P / kSecondsPerDay > FAxisMax))
    return;
  const float Peak = std::max(std::fabs(MinV), std::fabs(MaxV));
  const float ScaleMax = StrToFloatDotDef(ScaleMaxText, static_cast<float>(FAmplitudeMax));
  const bool OutOfBand =
      Peak < kRescaleBelowShare * ScaleMax || Peak > kRescaleAboveShare * ScaleMax;
  if (!OutOfBand && Peak < kNarrowBelowShare * ScaleMax) {
    FLowPeak = std::max(FLowPeak, Peak);
    ++FLowSweeps;
  } else {
    FLowSweeps = 0;
    FLowPeak = 0;
  }
  if (OutOfBand || FLowSweeps >= kNarrowAfterSweeps) {
    const float Fitted = OutOfBand ? Peak : FLowPeak;
    FLowSweeps = 0;
    FLowPeak = 0;
    IsScaleSetup = true;
    ScaleMaxText = FloatToStrDot(2 * Fitted);
    ScaleMinText = FloatToStrDot(-2 * Fitted);
    FView.SetScaleTexts(ScaleMinText, ScaleMaxText);
    IsScaleSetup = false;
    ScaleChanged();
  }
  MaxV = kSweepPeakFloorUv;
  MinV = -kSweepPeakFloorUv;
  const double OldMax = FAxisMax;
  SetTimeAxis(OldMax, OldMax + Sinterval);
  FView.ProcessMessages();
  FView.ClearSeries();
}

void TRecordingLoop::Tick() {
  FView.BeginSeriesUpdate();
  float P = -1; // time of the latest sample on the chart, s
  bool ReadAny = false;
  float V = 0, T = 0;
  std::uint32_t Counter = 0;
  while (FTimerEnabled && FDevice.DeviceRead(V, Counter)) {
    ReadAny = true;
    if (!BeginSample(Counter, T, P)) {
      FTimerEnabled = false;
      break;
    }
    RecordSample(ConditionSample(V), T, P);
    if (!FTimerEnabled) // a file could not be written
      break;
    SweepEnd(P);
  }
  if (FIsRecorded && ReadAny) {
    const int E = static_cast<int>(RoundHalfEven(P));
    if (E != FProgress) {
      FProgress = E;
      FView.SetProgress(E, FDuration);
      FView.SetElapsedText(MinutesSecondsText(static_cast<float>(E)));
    }
  }
  ShowValuesInUse();
  FView.EndSeriesUpdate();
  if (!FTimerEnabled && FOpen) { // the duration is reached, or a file failed
    FView.CloseWindow();
    Close();
    if (FWriteError != 0)
      FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok,
                            "Запись остановлена: не удалось записать файл " + FFailedFile + " (" +
                                SystemErrorText(FWriteError) + ").\nЗаписано " +
                                MinutesSecondsText(FLastECGTime) + " из " +
                                MinutesSecondsText(static_cast<float>(FDuration)) +
                                "; обследование не завершено, его можно записать заново.");
  }
}

void TRecordingLoop::ShowValuesInUse() {
  if (!FDetector.IsThreshold() || !AutoThreshold || !std::isfinite(FDetector.ThresholdInUse()))
    return;
  const std::string Threshold =
      FloatToStrDot(static_cast<float>(RoundHalfEven(FDetector.ThresholdInUse())));
  const std::string Skip =
      FloatToStrDot(static_cast<float>(RoundHalfEven(FDetector.SkipTimeInUse() * 1000)));
  if (Threshold == ThresholdText && Skip == SkipTimeText)
    return;
  ThresholdText = Threshold;
  SkipTimeText = Skip;
  FView.SetAlgorithmTexts(ThresholdText, SkipTimeText);
}

void TRecordingLoop::Close() {
  FTimerEnabled = false;
  FDevice.DeviceClose();
  if (FIsRecorded) {
    // The beats of the last fraction of a second, which the QRS detector still holds; after a
    // failed write the files end where it stopped them.
    if (FWriteError == 0) {
      FDetector.Flush();
      TakeBeats(false); // the window may be closing: files only
    }
    CloseSignalHandle(DH_ECG);
    DH_ECG = -1;
    const std::int64_t Length = FStartSample == -1 ? 0 : FSample - FStartSample; // samples
    if (!FRR.Finish(Length))
      WriteFailed("RR.times", errno);
  }
  FOpen = false;
}

void TRecordingLoop::ScaleChanged() {
  if (IsScaleSetup)
    return;
  float Interval = 0;
  if (TryStrToFloatDot(ScaleIntervalText, Interval))
    Sinterval = Interval / static_cast<float>(kSecondsPerDay);
  else
    Sinterval = static_cast<float>(FAxisMax - FAxisMin);
  float Min = static_cast<float>(FAmplitudeMin), Max = static_cast<float>(FAmplitudeMax);
  TryStrToFloatDot(ScaleMinText, Min);
  TryStrToFloatDot(ScaleMaxText, Max);
  FAmplitudeMin = std::min(Min, Max);
  FAmplitudeMax = std::max(Min, Max);
  FView.SetAmplitudeAxis(FAmplitudeMin, FAmplitudeMax);
  SetTimeAxis(FAxisMin, FAxisMin + Sinterval);
}

void TRecordingLoop::AlgorithmChanged() {
  if (IsAlgorithmSetup)
    return;
  // Unreadable texts keep the values in use.
  TDetectorSettings S = FDetector.Settings();
  S.Kind = DetectorKind;
  S.Auto = AutoThreshold;
  S.Threshold = FDetector.PF.ECGThreshold;
  TryStrToFloatDot(ThresholdText, S.Threshold);
  S.SkipTime = FDetector.PF.ECGSkipTime * 1000;
  TryStrToFloatDot(SkipTimeText, S.SkipTime);
  bool Raised = false;
  auto AtLeast = [&Raised](float& Value, std::string& Text, float Minimum) {
    if (Value >= Minimum)
      return;
    Value = Minimum; // also for a text that reads as NaN
    Text = FloatToStrDot(Minimum);
    Raised = true;
  };
  AtLeast(S.Threshold, ThresholdText, kMinimumThresholdUv);
  AtLeast(S.SkipTime, SkipTimeText, kMinimumSkipTimeMs);
  FDetector.SetSettings(S);
  if (Raised)
    FView.SetAlgorithmTexts(ThresholdText, SkipTimeText);
}

void TRecordingLoop::LoadSettings() {
  const TRecordingSettings S = LoadRecordingSettings(FPatient);
  IsScaleSetup = true;
  ScaleMinText = FloatToStrDot(S.ScaleMinimum);
  ScaleMaxText = FloatToStrDot(S.ScaleMaximum);
  ScaleIntervalText = FloatToStrDot(S.ScaleTime);
  FView.SetScaleTexts(ScaleMinText, ScaleMaxText);
  IsScaleSetup = false;
  ScaleChanged();
  IsAlgorithmSetup = true;
  ThresholdText = FloatToStrDot(S.Threshold);
  SkipTimeText = FloatToStrDot(S.SkipTime);
  AutoThreshold = S.AutoThreshold;
  DetectorKind = S.Detector;
  IsAlgorithmSetup = false;
  AlgorithmChanged();
}

void TRecordingLoop::SaveSettings() {
  TRecordingSettings S = LoadRecordingSettings(FPatient);
  TryStrToFloatDot(ScaleMinText, S.ScaleMinimum);
  TryStrToFloatDot(ScaleMaxText, S.ScaleMaximum);
  TryStrToFloatDot(ScaleIntervalText, S.ScaleTime);
  TryStrToFloatDot(ThresholdText, S.Threshold);
  TryStrToFloatDot(SkipTimeText, S.SkipTime);
  S.AutoThreshold = AutoThreshold;
  S.Detector = DetectorKind;
  SaveRecordingSettings(FPatient, S);
}

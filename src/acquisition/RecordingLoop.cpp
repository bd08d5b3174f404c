#include "acquisition/RecordingLoop.h"

#include "acquisition/SignalFiles.h"
#include "shell/Messages.h"
#include "shell/SharedRoutines.h"
#include "store/Data.h"
#include "store/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSecondsPerDay = 86400;

TdspIIRFilterParams FilterParams(TdspIIRFilterResponse Response, int Order, long double F1,
                                 long double F2, long double SampleRate) {
  TdspIIRFilterParams P;
  P.Kind = fkButterworth;
  P.Response = Response;
  P.Order = Order;
  P.Frequency1 = F1;
  P.Frequency2 = F2;
  P.SampleRate = SampleRate;
  return P;
}

} // namespace

TRecordingSettings LoadRecordingSettings(TDBObject& Patient) {
  TRecordingSettings S;
  S.ScaleMinimum = StrToFloatDotDef(Patient.GetValue(PatientKey::ScaleMinimum), S.ScaleMinimum);
  S.ScaleMaximum = StrToFloatDotDef(Patient.GetValue(PatientKey::ScaleMaximum), S.ScaleMaximum);
  S.ScaleTime = StrToFloatDotDef(Patient.GetValue(PatientKey::ScaleTime), S.ScaleTime);
  S.Threshold = StrToFloatDotDef(Patient.GetValue(PatientKey::Threshold), S.Threshold);
  S.SkipTime = StrToFloatDotDef(Patient.GetValue(PatientKey::SkipTime), S.SkipTime);
  return S;
}

void SaveRecordingSettings(TDBObject& Patient, const TRecordingSettings& S) {
  Patient.SetValue(PatientKey::ScaleMinimum, FloatToStrDot(S.ScaleMinimum));
  Patient.SetValue(PatientKey::ScaleMaximum, FloatToStrDot(S.ScaleMaximum));
  Patient.SetValue(PatientKey::ScaleTime, FloatToStrDot(S.ScaleTime));
  Patient.SetValue(PatientKey::Threshold, FloatToStrDot(S.Threshold));
  Patient.SetValue(PatientKey::SkipTime, FloatToStrDot(S.SkipTime));
  Patient.Update();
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

TRecordingLoop::TRecordingLoop(TDevice& Device, TDBObject& Patient, TRecordingView& View,
                               TMessageSink& Messages)
    : FDevice(Device), FPatient(Patient), FView(View), FMessages(Messages),
      dspIIRFilter1(FilterParams(ftBandstop, 2, 44, 56, 512)),
      dspIIRFilter2(FilterParams(ftHighpass, 1, 0.2L, 0.2L, 256)),
      dspIIRFilter3(FilterParams(ftLowpass, 4, 36, 36, 512)) {}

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
  SID = SessionID;
  FECGRecords = FRRRecords = 0;

  FDuration = TimeTextToSeconds(PadTimeText(TimeLimit));
  FProgress = 0;
  FView.SetProgress(0, FDuration);
  FView.SetElapsedText("0:00");
  FView.SetTotalText(MinutesSecondsText(static_cast<float>(FDuration)));

  FView.SetStartButton(false);
  FView.SetBeatText(" ");

  dspIIRFilter1.Reset();
  dspIIRFilter2.Reset();
  dspIIRFilter3.Reset();
  PF.Reset();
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
  dspIIRFilter1.SetSampleRate(RecordingSampleRate);
  dspIIRFilter2.SetSampleRate(RecordingSampleRate);
  dspIIRFilter3.SetSampleRate(RecordingSampleRate);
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

float TRecordingLoop::FilterSample(float V) {
  // Low-pass first, then the mains band-stop, then the baseline high-pass.
  return static_cast<float>(dspIIRFilter2.Filter(dspIIRFilter1.Filter(dspIIRFilter3.Filter(V))));
}

void TRecordingLoop::Tick() {
  FView.BeginSeriesUpdate();
  float P = -1; // time of the latest sample on the chart, s
  bool ReadAny = false;
  float V = 0, T = 0;
  while (FTimerEnabled && FDevice.DeviceRead(V, T)) {
    ReadAny = true;
    if (StartTime == -1) {
      P = T;
      if (FIsRecorded) { // the first sample after the start button
        DH_ECG = CreateSignalFile(FPatient, SID, "ECG");
        DH_RR = CreateSignalFile(FPatient, SID, "RR");
        StartTime = T;
        FView.ClearSeries();
        SetTimeAxis(0, Sinterval);
        P = 0;
      }
    } else {
      P = T - StartTime;
      if (P > FDuration) {
        FTimerEnabled = false;
        break;
      }
    }
    const bool Recording = StartTime != -1;

    // A sample that is not a number would stay in the filters' memory for good: the last
    // good value stands in for it.
    if (std::isfinite(V))
      FLastGoodSample = V;
    else
      V = FLastGoodSample;
    V *= 0.5f;
    if (InvertSignal)
      V = -V;
    if (FilterSignal)
      V = FilterSample(V);

    if (PF.Put(V, T)) {
      const double X =
          Recording ? (PF.PulseTime - StartTime) / kSecondsPerDay : PF.PulseTime / kSecondsPerDay;
      FView.AddBeatPoint(X, PF.ECGValue);
      if (Recording && WriteSignalRecord(DH_RR, PF.PulseTime - StartTime, PF.PulseValue))
        ++FRRRecords;
      FView.SetBeatText(BeatText(PF.PulseValue));
    }
    if (Recording && WriteSignalRecord(DH_ECG, P, V))
      ++FECGRecords;
    FView.AddSignalPoint(P / kSecondsPerDay, V);

    MinV = std::min(MinV, V);
    MaxV = std::max(MaxV, V);

    if (P / kSecondsPerDay > FAxisMax) { // the sweep is complete
      const float Peak = std::max(std::fabs(MinV), std::fabs(MaxV));
      const float ScaleMax = StrToFloatDotDef(ScaleMaxText, static_cast<float>(FAmplitudeMax));
      if (Peak < 0.3f * ScaleMax || Peak > 0.7f * ScaleMax) {
        IsScaleSetup = true;
        ScaleMaxText = FloatToStrDot(2 * Peak);
        ScaleMinText = FloatToStrDot(-2 * Peak);
        FView.SetScaleTexts(ScaleMinText, ScaleMaxText);
        IsScaleSetup = false;
        ScaleChanged();
      }
      MaxV = 50;
      MinV = -50;
      const double OldMax = FAxisMax;
      SetTimeAxis(OldMax, OldMax + Sinterval);
      FView.ProcessMessages();
      FView.ClearSeries();
    }
  }
  if (FIsRecorded && ReadAny) {
    const int E = static_cast<int>(RoundHalfEven(P));
    if (E != FProgress) {
      FProgress = E;
      FView.SetProgress(E, FDuration);
      FView.SetElapsedText(MinutesSecondsText(static_cast<float>(E)));
    }
  }
  FView.EndSeriesUpdate();
  if (!FTimerEnabled && FOpen) { // the duration is reached
    FView.CloseWindow();
    Close();
  }
}

void TRecordingLoop::Close() {
  FTimerEnabled = false;
  FDevice.DeviceClose();
  if (FIsRecorded) {
    CloseSignalHandle(DH_ECG);
    CloseSignalHandle(DH_RR);
    DH_ECG = -1;
    DH_RR = -1;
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
  TryStrToFloatDot(ThresholdText, PF.ECGThreshold);
  float SkipMs = PF.ECGSkipTime * 1000;
  TryStrToFloatDot(SkipTimeText, SkipMs);
  PF.ECGSkipTime = SkipMs / 1000;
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
  SaveRecordingSettings(FPatient, S);
}

#pragma once
// The recording of one examination without its window: the settings of the participant,
// the three filters and the beat detector, the 100 ms tick that drains the sensor, writes
// ECG.bfd and RR.bfd and sweeps the chart, and the close step. The recording window (and
// the command line) implement TRecordingView and drive Tick() from their timer.
#include "acquisition/Device.h"
#include "acquisition/PulseFinder.h"
#include "acquisition/dspIIRFilters.h"

#include <string>

class TDBObject;
class TMessageSink;

inline constexpr float RecordingSampleRate = 512; // samples/s of sensor, filters and detector

// The recording settings stored per participant.
struct TRecordingSettings {
  float ScaleMinimum = -800; // µV, lower end of the amplitude axis
  float ScaleMaximum = 800;  // µV, upper end
  float ScaleTime = 5;       // s, sweep length
  float Threshold = 100;     // µV, detector rise threshold
  float SkipTime = 400;      // ms, detector refractory time
};

// The five values of the record under the participant cursor; missing or unreadable values
// give the defaults.
TRecordingSettings LoadRecordingSettings(TDBObject& Patient);
// Stores the five values in the record under the participant cursor and saves it.
void SaveRecordingSettings(TDBObject& Patient, const TRecordingSettings& Settings);

// "(RR = 857 мс; Пульс = 70 уд./мин.)" for an interval of Seconds > 0, else " ".
std::string BeatText(float Seconds);
// "5:00" for 300 s, "1:05" for 65 s.
std::string MinutesSecondsText(float Seconds);

// What the recording window shows. Times on the chart are days (s / 86400).
class TRecordingView {
public:
  virtual ~TRecordingView() = default;
  virtual void BeginSeriesUpdate() {}
  // The batch of points is complete: repaint the chart.
  virtual void EndSeriesUpdate() {}
  virtual void ClearSeries() {}
  virtual void AddSignalPoint(double /*X*/, float /*Y*/) {}
  virtual void AddBeatPoint(double /*X*/, float /*Y*/) {}
  // Second line of the chart title.
  virtual void SetBeatText(const std::string& /*Text*/) {}
  virtual void SetAmplitudeAxis(double /*Min*/, double /*Max*/) {}
  virtual void SetTimeAxis(double /*Min*/, double /*Max*/) {}
  // The program rewrote the two amplitude edits (automatic rescale).
  virtual void SetScaleTexts(const std::string& /*Min*/, const std::string& /*Max*/) {}
  // Elapsed seconds out of the duration, and their minutes:seconds texts.
  virtual void SetProgress(int /*Position*/, int /*Max*/) {}
  virtual void SetElapsedText(const std::string& /*Text*/) {}
  virtual void SetTotalText(const std::string& /*Text*/) {}
  // The start button: "Начать запись" (false) or "Прервать" (true).
  virtual void SetStartButton(bool /*Recording*/) {}
  // Lets the user interface handle pending events (at each sweep end).
  virtual void ProcessMessages() {}
  // The duration is reached: close the window.
  virtual void CloseWindow() {}
};

class TRecordingLoop {
public:
  TRecordingLoop(TDevice& Device, TDBObject& Patient, TRecordingView& View, TMessageSink& Messages);
  ~TRecordingLoop();
  TRecordingLoop(const TRecordingLoop&) = delete;
  TRecordingLoop& operator=(const TRecordingLoop&) = delete;

  // Prepares a recording into the examination SessionID (folder path ending with "/") of
  // the participant under the participant cursor, for TimeLimit ("mm:ss"). Opens the
  // sensor; false, after the warning, when it cannot be opened. On true the timer runs
  // (TimerEnabled) and the loop is watching.
  bool Execute(const std::string& SessionID, const std::string& TimeLimit);

  // The start button: starts the recording, or, while recording, closes.
  void StartPressed();
  // One timer tick (every 100 ms while TimerEnabled()).
  void Tick();
  // Closing the window: timer off, sensor closed, files closed.
  void Close();

  // The edits of the settings panel (texts as typed) and their change handlers.
  std::string ScaleMinText, ScaleMaxText, ScaleIntervalText;
  std::string ThresholdText, SkipTimeText;
  bool FilterSignal = true;  // "Фильтровать сигнал"
  bool InvertSignal = false; // "Инвертировать "
  void ScaleChanged();
  void AlgorithmChanged();
  // Loads the participant's settings into the edits and applies them.
  void LoadSettings();
  // "Сохранить настройки": the edits into the participant record.
  void SaveSettings();

  bool TimerEnabled() const { return FTimerEnabled; }
  bool IsRecorded() const { return FIsRecorded; }
  bool IsOpen() const { return FOpen; }
  int DurationSeconds() const { return FDuration; }
  int ECGRecordsWritten() const { return FECGRecords; }
  int RRRecordsWritten() const { return FRRRecords; }
  // The bottom axis (days).
  double TimeAxisMin() const { return FAxisMin; }
  double TimeAxisMax() const { return FAxisMax; }
  double AmplitudeAxisMin() const { return FAmplitudeMin; }
  double AmplitudeAxisMax() const { return FAmplitudeMax; }
  const TPulseFinder& Detector() const { return PF; }

private:
  float FilterSample(float V);
  void SetTimeAxis(double Min, double Max);

  TDevice& FDevice;
  TDBObject& FPatient;
  TRecordingView& FView;
  TMessageSink& FMessages;

  std::string SID;
  TPulseFinder PF{RecordingSampleRate, 0.08f};
  TdspIIRFilter dspIIRFilter1;    // Butterworth band-stop, order 2, 44–56 Hz (mains)
  TdspIIRFilter dspIIRFilter2;    // Butterworth high-pass, order 1, 0.2 Hz (baseline)
  TdspIIRFilter dspIIRFilter3;    // Butterworth low-pass, order 4, 36 Hz
  float StartTime = -1;           // device time of the first recorded sample, s
  float Sinterval = 5.0f / 86400; // sweep length, days
  bool FIsRecorded = false;
  bool IsScaleSetup = false;
  bool IsAlgorithmSetup = false;
  int DH_ECG = -1, DH_RR = -1;
  float MinV = 0, MaxV = 0; // µV, extremes of the current sweep
  int FDuration = 0;        // s
  int FProgress = 0;        // s shown by the gauge
  bool FTimerEnabled = false;
  bool FOpen = false;
  double FAxisMin = 0, FAxisMax = 5.0 / 86400; // days
  double FAmplitudeMin = -800, FAmplitudeMax = 800;
  int FECGRecords = 0, FRRRecords = 0;
  float FLastGoodSample = 0; // device units, the latest finite sample
};

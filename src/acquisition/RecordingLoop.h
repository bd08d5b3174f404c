#pragma once
// The recording of one examination without its window: the settings of the participant,
// the three filters and the beat detector, the 100 ms tick that drains the sensor, writes
// ECG.bfd and RR.bfd and sweeps the chart, and the close step. The recording window (and
// the command line) implement TRecordingView and drive Tick() from their timer.
#include "acquisition/BeatDetector.h"
#include "acquisition/Device.h"
#include "acquisition/RecordingFilters.h"
#include "acquisition/SignalFiles.h"

#include <cstdint>
#include <string>

class TDBObject;
class TMessageSink;

// At each sweep end the amplitude axis is fitted again when the sweep's peak left the middle
// of the scale, and the next sweep's peak starts from ±50 µV, so the scale never shrinks
// below ±100 µV.
inline constexpr float kRescaleBelowShare = 0.3f; // of the scale maximum
inline constexpr float kRescaleAboveShare = 0.7f;
inline constexpr float kSweepPeakFloorUv = 50; // µV
// The band alone lets a scale widened by a burst stay wide: peaks back at 0.3–0.6 of it are
// inside the band. So when kNarrowAfterSweeps sweeps in a row peak below kNarrowBelowShare
// of the scale, it is fitted again to the largest of them.
inline constexpr float kNarrowBelowShare = 0.4f;
inline constexpr int kNarrowAfterSweeps = 3;

// The detector never works below these, whatever is typed or stored: a lower threshold
// takes noise for beats, a shorter refractory time the T wave.
inline constexpr float kMinimumThresholdUv = 10; // µV
inline constexpr float kMinimumSkipTimeMs = 200; // ms

// The recording settings stored per participant.
struct TRecordingSettings {
  float ScaleMinimum = -800; // µV, lower end of the amplitude axis
  float ScaleMaximum = 800;  // µV, upper end
  float ScaleTime = 5;       // s, sweep length
  float Threshold = 100;     // µV, detector rise threshold
  float SkipTime = 400;      // ms, detector refractory time
  // Threshold and refractory time from the signal. A participant whose record holds a
  // threshold but no "auto" key had it set by hand: fixed.
  bool AutoThreshold = true;
  // The QRS detector, unless the record names the threshold detector or holds a fixed
  // threshold from before the choice existed.
  TDetectorKind Detector = TDetectorKind::Qrs;
};

// The seven values of the record under the participant cursor; missing or unreadable values
// give the defaults.
TRecordingSettings LoadRecordingSettings(TDBObject& Patient);
// Stores the seven values in the record under the participant cursor and saves it.
void SaveRecordingSettings(TDBObject& Patient, const TRecordingSettings& Settings);
// The detector the settings choose, with their threshold values.
TDetectorSettings DetectorSettingsOf(const TRecordingSettings& Settings);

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
  // The automatic threshold changed the values in use: the two detector edits show them.
  virtual void SetAlgorithmTexts(const std::string& /*Threshold*/,
                                 const std::string& /*SkipTime*/) {}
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
  // The duration is reached, or a file could not be written: close the window.
  virtual void CloseWindow() {}
};

// How a recording ended, as the examination's record needs it.
struct TRecordingResult {
  int ECGRecords = 0;           // samples written to ECG.bfd
  int RRRecords = 0;            // beats written to RR.bfd, each ending an interval
  bool DurationReached = false; // it ran to its duration (otherwise it was interrupted)
  int WriteError = 0;           // errno of the failed create or write that stopped it; 0: none
  bool WithoutECG = false;      // a heart-rate strap: RR.bfd only, judged by its beats
};

class TRecordingLoop {
public:
  TRecordingLoop(TSensorSource& Device, TDBObject& Patient, TRecordingView& View,
                 TMessageSink& Messages);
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
  bool AutoThreshold = true; // "Авто": threshold and refractory time from the signal
  // "Детектор": the threshold edits and "Авто" apply to the threshold detector only.
  TDetectorKind DetectorKind = TDetectorKind::Qrs;
  void ScaleChanged();
  // The detector choice, its edits or the "Авто" box changed: applies them to the detector. A
  // value below its minimum is raised to it, and the edits show what is used.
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
  TRecordingResult Result() const {
    return {FECGRecords, FRRRecords, FDurationReached, FWriteError};
  }
  // The bottom axis (days).
  double TimeAxisMin() const { return FAxisMin; }
  double TimeAxisMax() const { return FAxisMax; }
  double AmplitudeAxisMin() const { return FAmplitudeMin; }
  double AmplitudeAxisMax() const { return FAmplitudeMax; }
  const TPulseFinder& Detector() const { return FDetector.PF; }
  // The detector's values in use: µV and ms (adapted ones while "Авто" is on).
  float ThresholdInUse() const { return FDetector.ThresholdInUse(); }
  float SkipTimeInUse() const { return FDetector.SkipTimeInUse() * 1000; }

private:
  // The steps of one sample within a tick.
  // Counts the sample with device counter Counter on the loop's time base and sets T (its
  // time on that base, s) and P (chart time, s); opens the files at the first recorded
  // sample. False when the duration is exceeded: the sample is not used.
  bool BeginSample(std::uint32_t Counter, float& T, float& P);
  // Device units to the filtered µV that are shown, detected and written.
  float ConditionSample(float V);
  // Detection, the files and the chart.
  void RecordSample(float V, float T, float P);
  // The beats the detector has ready: while recording into RR.bfd, and when Show on the chart.
  // False when RR.bfd could not be written (the recording is then stopped). PastECG, when
  // given, counts the beats written that lie past the last sample of ECG.bfd.
  bool TakeBeats(bool Show, int* PastECG = nullptr);
  // Rescales and moves the chart when the sweep is complete.
  void SweepEnd(float P);
  // While "Авто" is on, the detector edits show the values in use (whole µV and ms), so
  // unticking it keeps what was found.
  void ShowValuesInUse();
  void SetTimeAxis(double Min, double Max);
  // A signal file could not be created or written (Error: errno): the recording stops,
  // ending both files at the same time, and says why once the files are closed.
  void WriteFailed(const char* FileName, int Error);

  TSensorSource& FDevice;
  TDBObject& FPatient;
  TRecordingView& FView;
  TMessageSink& FMessages;

  std::string SID;
  TBeatDetector FDetector; // PF and the automatic threshold
  TRecordingFilters FFilters = MakeRecordingFilters();
  // The time base: samples since the first one after Execute, counted from the differences
  // of the device counter in 64 bits, so that neither a large counter nor its wrap at 2^32
  // costs precision. Times handed to the detector and the files are taken from it.
  bool FHaveCounter = false;
  std::uint32_t FLastCounter = 0;
  std::int64_t FSample = 0;       // number of the current sample on that base
  std::int64_t FStartSample = -1; // number of the first recorded sample; -1 while not recording
  double StartTime = -1;          // time of the first recorded sample on that base, s
  float Sinterval = 5.0f / 86400; // sweep length, days
  bool FIsRecorded = false;
  bool IsScaleSetup = false;
  bool IsAlgorithmSetup = false;
  int DH_ECG = -1;
  TRRFileWriter FRR;        // RR.bfd, and RR.times when the recording is long
  float MinV = 0, MaxV = 0; // µV, extremes of the current sweep
  int FLowSweeps = 0;       // sweeps in a row that peaked below kNarrowBelowShare of the scale
  float FLowPeak = 0;       // µV, the largest peak of those sweeps
  int FDuration = 0;        // s
  int FProgress = 0;        // s shown by the gauge
  bool FTimerEnabled = false;
  bool FOpen = false;
  double FAxisMin = 0, FAxisMax = 5.0 / 86400; // days
  double FAmplitudeMin = -800, FAmplitudeMax = 800;
  int FECGRecords = 0, FRRRecords = 0;
  float FLastECGTime = 0; // s, time of the last sample written
  bool FDurationReached = false;
  int FWriteError = 0;       // errno of the failed file operation; 0: none
  std::string FFailedFile;   // "ECG.bfd", "RR.bfd" or "RR.times"
  float FLastGoodSample = 0; // device units, the latest finite sample
};

#pragma once
// "ЭКГ": the recording window. It shows the filtered signal as a sweeping chart with a
// picture at every beat and, once started, records the examination; the recording itself
// (sensor, filters, detector, files, sweep) is the window-free recording loop, which this
// window drives with its 100 ms timer and shows through TRecordingView.
#include "acquisition/RecordingLoop.h"
#include "acquisition/SensorChoice.h"
#include "acquisition/StrapLink.h"
#include "acquisition/StrapRecording.h"
#include "acquisition/gui/SweepChart.h"
#include "platform/charts/ChartWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

class TDBObject;
class TSensorSource;
class TMessageSink;

class TfmTraining : public QDialog, public TRecordingView, private TStrapRecordingView {
  Q_OBJECT
public:
  // Patient: the participant cursor (the recording settings and the name come from the
  // record under it). DriverFolder: where the sensor library is ("" for the program folder).
  TfmTraining(TDBObject& Patient, TMessageSink& Messages, QWidget* Parent = nullptr,
              const std::string& DriverFolder = {});
  ~TfmTraining() override;

  // Records into the examination ID for at most TimeLimit ("mm:ss"). Opens the sensor
  // (a failure is reported and false returned without showing the window), shows the
  // window modally, and returns whether the user started a recording.
  bool Execute(const std::string& ID, const std::string& TimeLimit);
  // Execute without the modal loop: the window is shown and watching; tests and the
  // screenshot drive it from there. False when the sensor could not be opened.
  bool Open(const std::string& ID, const std::string& TimeLimit);
  // The ECG recording; nullptr while a heart-rate strap is recorded (Strap() then).
  TRecordingLoop* Loop() const { return FLoop.get(); }
  TStrapRecording* Strap() const { return FStrap.get(); }
  // The recording under way or last made, whichever kind.
  bool RecordingOpen() const;
  bool Recorded() const;
  TRecordingResult RecordingResult() const;
  // One tick of the window's 100 ms timer.
  void Tick();
  // Ends a recording or a watch under way as the close box does: timer off, sensor and
  // files closed, the window closed (Execute returns).
  void EndRecording() { Finish(); }
  // Samples stopped arriving while the window shows (device time stands still).
  bool SignalLost() const { return FSignalLost; }
  // The latest Execute or Open found no sensor: nothing was shown or recorded.
  bool SensorFailed() const { return FSensorFailed; }
  // Asked before Esc or the close box interrupt a recording ("Прервать запись?"); true
  // interrupts. Tests replace it.
  std::function<bool()> AskInterrupt;
  // Real time in ms (a monotonic clock) by which the window tells that samples stopped
  // arriving. Tests replace it, so that they do not depend on how fast the machine is.
  std::function<qint64()> NowMs;
  // The capture file chosen with "Файл записи сеанса…"; empty when cancelled. Tests replace it.
  std::function<QString()> ChooseCaptureFile;
  // A capture plays back at the pace it was recorded (NowMs); tests play it as fast as read.
  bool PaceCapture = true;
  // The sensor the window records from (cbSensor).
  const TSensorChoice& Sensor() const { return FSensor; }
  // Where Bluetooth straps are found; none: no adapter ("Bluetooth-адаптер не найден").
  void SetStrapDiscovery(std::unique_ptr<TStrapDiscovery> Discovery);
  // A live strap is being connected: the window waits for it before it watches.
  bool Connecting() const { return FConnecting; }

  QPushButton *sbStart = nullptr, *bSetup = nullptr, *sSpeedButton1 = nullptr;
  QProgressBar* gTime = nullptr;
  QLabel *lTime1 = nullptr, *lTime2 = nullptr, *lSignal = nullptr;
  TSweepChartWidget* Chart1 = nullptr;
  // A heart-rate strap gives no ECG: its beats as a live rhythmogram, the heart rate and the
  // strap's battery instead of the sweep.
  TChartWidget* ChartRR = nullptr;
  QLabel *lHeartRate = nullptr, *lBattery = nullptr;
  QWidget* pSetup = nullptr;
  QLineEdit *edtScaleMin = nullptr, *edtScaleMax = nullptr, *edtScaleInterval = nullptr,
            *edtAlgorithmThreshold = nullptr, *edtAlgorithmSkipTime = nullptr;
  // cbAuto ("Авто", beside the threshold): threshold and skip time from the signal; the two
  // edits then show the values in use.
  QCheckBox *cbFilter = nullptr, *cbInvert = nullptr, *cbAuto = nullptr;
  // cbDetector ("Детектор"): the QRS detector or the threshold one; the threshold, its "Авто"
  // and the skip time apply to the threshold detector only.
  QComboBox* cbDetector = nullptr;
  // cbSensor ("Датчик"): the sensor library or a capture of a strap's session.
  QComboBox* cbSensor = nullptr;
  QLabel* lBluetooth = nullptr; // the adapter's absence, or how a search went
  QTimer* Timer1 = nullptr;

  // TRecordingView
  void BeginSeriesUpdate() override;
  void EndSeriesUpdate() override;
  void ClearSeries() override;
  void AddSignalPoint(double X, float Y) override;
  void AddBeatPoint(double X, float Y) override;
  void SetBeatText(const std::string& Text) override;
  void SetAmplitudeAxis(double Min, double Max) override;
  void SetTimeAxis(double Min, double Max) override;
  void SetScaleTexts(const std::string& Min, const std::string& Max) override;
  void SetAlgorithmTexts(const std::string& Threshold, const std::string& SkipTime) override;
  void SetProgress(int Position, int Max) override;
  void SetElapsedText(const std::string& Text) override;
  void SetTotalText(const std::string& Text) override;
  void SetStartButton(bool Recording) override;
  void ProcessMessages() override;
  void CloseWindow() override;

protected:
  void closeEvent(QCloseEvent* E) override;
  void reject() override;

private:
  void Finish();
  // True when the window may close now: not recording, or the user agreed to interrupt.
  bool MayInterrupt();
  // A detector edit's value was typed and its editing finished (Enter or focus out).
  void AlgorithmEdited(QLineEdit* Edit);
  void EditsToLoop();
  void LoopToEdits();
  // The threshold edits are enabled for the threshold detector only.
  void EnableThresholdEdits();
  // The source of FSensor, or nullptr after saying why it cannot be used.
  // Makes what FSensor names, for the next Open: FChosenSource (the sensor library) or
  // FChosenLink (a strap); neither, after saying why, when it cannot be used.
  void OpenSensor();
  // Watching begins on the opened sensor: the recording loop, or a heart-rate strap's
  // recording. False when the sensor cannot be started.
  bool StartSensor();
  // The ECG sweep, or for a heart-rate strap the rhythmogram and the heart rate.
  void ShowHeartRateMode(bool On);
  void ShowSignalLine(bool Lost, bool Disconnected);
  void StrapWarning(const std::string& Text);
  // TStrapRecordingView
  void AddBeat(double Time, double Interval) override;
  void SetHeartRate(int BeatsPerMinute) override;
  void SetBattery(int Percent) override;
  void SetConnectionLost(bool Lost) override;
  void SetElapsed(int Seconds, int Duration) override;
  // cbSensor's entries for FSensor; SensorPicked handles the user's choice.
  void ShowSensorChoice();
  void SensorPicked(int Index);

  TDBObject& FPatient;
  TMessageSink& FMessages;
  std::string FDriverFolder;
  TSensorChoice FSensor;
  std::unique_ptr<TSensorSource> FSource;
  std::unique_ptr<TSensorSource> FChosenSource; // for the next Open: the user chose it
  std::unique_ptr<TStrapLink> FStrapLink, FChosenLink;
  std::unique_ptr<TStrapRecording> FStrap;
  TRecordingResult FStrapResult;
  bool FStrapLost = false;
  bool FStrapOpen = false; // the strap recording has not been closed
  bool FWarned = false;    // the practitioner has heard of a skipped notification
  QWidget *FScaleBox = nullptr, *FAlgorithmBox = nullptr;
  std::unique_ptr<TStrapDiscovery> FDiscovery;
  std::vector<TFoundStrap> FFound; // straps found by the latest search
  QString FSearchText;             // how it went
  bool FConnecting = false;
  std::string FID, FTimeLimit; // of the latest Open, to open again on another sensor
  std::unique_ptr<TRecordingLoop> FLoop;
  bool FUpdating = false;
  bool FInTick = false;
  bool FSignalLost = false;
  bool FShownDisconnect = false; // lSignal tells a lost connection
  bool FSensorFailed = false;
  qint64 FLastSampleMs = 0; // NowMs when a sample last arrived
  int FLastWritten = -1;    // set when a tick put a sample on the chart
};

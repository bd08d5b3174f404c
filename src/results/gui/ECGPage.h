#pragma once
// The results frame's "ЭКГ" page: the recording with its beat markers, which the practitioner
// moves, inserts, deletes, excludes and includes with the mouse, the suspect beats and their
// one-click repairs, the RR chart and the scattergram under it. The edits themselves are the
// window-free TMarkerEditor's; the frame owns it and the analysis, and runs the analysis
// again whenever the page says the markers changed. The suspect review is in ECGBeatReview.cpp.
#include "results/BeatReview.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"
#include "results/gui/ResultCharts.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QMouseEvent;
class QPainter;
class QScrollBar;
class QToolButton;
class TChart;
class TChartWidget;
class TECGSignal;

class TECGPage : public QWidget {
  Q_OBJECT
public:
  // Editor and Result are the frame's, RRDoc its document version of the RR chart; all three
  // outlive the page.
  TECGPage(TMarkerEditor& Editor, const TExaminationResult& Result, TChart& RRDoc,
           QWidget* Parent = nullptr);

  // Another examination is about to be loaded: no drag, menu or current suspect survives.
  void Reset();
  // Empties the ECG, RR and scatter charts.
  void Clear();
  // ExamID's ECG.bfd, read on any thread (a long recording is read on the frame's worker);
  // null when there is none.
  static std::shared_ptr<TECGSignal> ReadECG(const std::string& ExamID);
  // Shows Signal (null: none) in the ECG chart.
  void ShowECG(std::shared_ptr<const TECGSignal> Signal);
  // The scroll bar over the samples loaded, at the start.
  void SetupScroll();
  // An analysis of the markers has run: the scattergram, the statement (lines of what the
  // analysis did not take) and the hover text follow. ShowSuspects comes after it. Scatter:
  // the scattergram's points made already (ScatterPoints of the editor's markers).
  void Analysed(const QStringList& Statement,
                std::optional<std::vector<QPointF>> Scatter = std::nullopt);
  // Suspects, their marks on the RR and ECG charts and the current one, for the markers just
  // analysed: found here, or found already (on the frame's worker) with FindSuspects.
  void ShowSuspects();
  // RRChart: the RR charts' points made already for these suspects (RRChartData).
  void ShowSuspects(std::vector<TSuspectBeat> Found,
                    std::optional<TRRChartData> RRChart = std::nullopt);
  // The intervals of the suspects found (sorted), which the RR chart colours.
  static std::vector<int> SuspectIntervals(const std::vector<TSuspectBeat>& Found);
  // What FindSuspects needs, taken on the window's thread: the ECG's height at each marker
  // and the times of the suspects accepted as they are.
  std::vector<float> MarkerHeights(const TRRList& Markers) const;
  // The ECG shown (null: none); never changed, so a worker may read it.
  std::shared_ptr<const TECGSignal> Signal() const { return FSignal; }
  static std::vector<float> MarkerHeights(const TRRList& Markers, const TECGSignal* ECG);
  const std::vector<float>& AcceptedSuspects() const { return FAcceptedSuspects; }
  static std::vector<TSuspectBeat> FindSuspects(const TRRList& Markers,
                                                const std::vector<float>& Heights,
                                                const std::vector<float>& AcceptedTimes);
  // The save, undo, redo and revert buttons follow the editor.
  void SetModified();
  // An examination of RR intervals only: the ECG area says so instead of showing an empty
  // chart, what needs the ECG is off, and intervals are excluded and included on the RR
  // chart's menu (as on every examination). Off again for the next one.
  void ShowNoECG(bool On);

  double TimeIntervalSeconds() const;
  void ZoomIn();
  void ZoomOut();
  void Undo();
  void Redo();
  void RevertMarkers();
  const std::vector<TSuspectBeat>& Suspects() const { return FSuspects; }
  int NextSuspect();
  int CurrentSuspect() const { return FCurrentSuspect; }
  bool RepairSuspect(TSuspectAction Action);
  // The markers were replaced as a whole: the suspect shown last is gone.
  void ForgetCurrentSuspect();

signals:
  // The markers changed: analyse them again.
  void MarkersChanged();
  void SaveRequested();
  // "txt" of the ECG (true) or of the RR intervals (false).
  void ExportRequested(bool ECG);
  void RedetectRequested();
  // "Экспорт в EDF+…"
  void EDFExportRequested();

private:
  QWidget* BuildTopBar();
  QWidget* BuildReviewBar();
  QWidget* BuildECGChart();
  void BuildMenu();
  QWidget* BuildScrollBar();
  QWidget* BuildBottomCharts();

  void AfterEdit();
  // The RR-only view and the RR chart's menu (ECGPageRR.cpp).
  QWidget* BuildNoECGLabel();
  void RRMenuPopup(QMouseEvent* E);
  void ShowCurrentSuspect();
  void DrawSuspects(QPainter& P, const TChart& C) const;
  void DrawCurrentSuspectRR(QPainter& P, const TChart& C) const;
  void RepaintECG();

  void ScrollBar1Change();
  void ScrollBar1Scroll(int Action);
  void SetupAxisFromSpins();
  double TimeInterval() const; // days
  bool LongRecording() const;  // over an hour: times with hours
  double ECGWindowStart() const;
  double ScrollSpan() const; // days: the latest window start
  void SetECGWindowStart(double Start);
  // The window at Start (clamped) with the scroll bar moved to match.
  void ShowWindowAt(double Start);

  void Chart1MouseDown(QMouseEvent* E);
  void Chart1MouseMove(QMouseEvent* E);
  void Chart1MouseUp(QMouseEvent* E);
  void Chart3MouseDown(QMouseEvent* E);
  void Chart3MouseMove(QMouseEvent* E);
  void PopupMenu1Popup();
  void N1Click();
  void N2Click();
  void N3Click();
  void N4Click();
  void N5Click(); // "Принять исправление R-зубцов": the offered insertion or deletion
  // Why interval Interval is marked (class, exclusion, offered correction), for the hover
  // text of the ECG and RR charts; "" for a normal interval that is taken.
  QString IntervalHint(int Interval) const;
  int MarkerAt(int X) const;
  int IntervalAt(int X) const;

  TMarkerEditor& FEditor;
  const TExaminationResult& FResult;
  TChart& FRRDoc;

  std::vector<TSuspectBeat> FSuspects;
  std::vector<float> FAcceptedSuspects; // Rtime of markers accepted as they are, ms
  int FCurrentSuspect = -1;
  std::optional<double> FSuspectPosition; // ms: Rtime of the suspect F3 showed last

  // ECG window.
  std::shared_ptr<const TECGSignal> FSignal; // shared with the chart
  int FZoom = 0;                             // the window is 10 s × 2^FZoom, down to the floor
  double FLastSampleTime = 0;                // days
  int FSampleCount = 0;
  bool FIsSetup = false;

  // Mouse state of the ECG chart.
  int FXM = 0, FYM = 0;
  bool FIsDown = false;
  int FMovedRR = -1;
  int FMenuRR = -1;
  int FMenuRR1 = -1;
  bool FPMVisible = false;
  bool FIsChanged = false; // edited since the last analysis

  TChartWidget *Chart1 = nullptr, *Chart3 = nullptr, *Chart5 = nullptr;
  QDoubleSpinBox *seMin = nullptr, *seMax = nullptr;
  QToolButton *sbSave = nullptr, *sbRevert = nullptr, *sbUndo = nullptr, *sbRedo = nullptr;
  QScrollBar* ScrollBar1 = nullptr;
  QLabel* pnTime = nullptr;
  QLabel* lbSuspects = nullptr;
  QLabel* lbCurrentSuspect = nullptr;
  QToolButton *sbNextSuspect = nullptr, *sbSuspectDelete = nullptr, *sbSuspectExclude = nullptr,
              *sbSuspectAccept = nullptr, *sbRedetect = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr, *N4 = nullptr, *N5 = nullptr;
  QLabel* lbAutoExcluded = nullptr; // "Исключено автоматически: N из M интервалов"
  QWidget* FECGBar = nullptr; // zoom, scroll and time under the ECG chart
  QLabel* lbNoECG = nullptr;  // in their place when there is no ECG
  QMenu* pmRRChart = nullptr; // the RR chart's menu
  QAction *miRRExclude = nullptr, *miRRInclude = nullptr;
  int FRRMenuInterval = -1; // the interval under the RR chart's menu
};

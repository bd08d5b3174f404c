#pragma once
// The page "Динамика" of a participant: every complete examination in date order as a chart
// of the chosen indices and a table of their values with the change from the examination
// before, and the comparison of two examinations side by side. The examinations are analysed
// on a thread of their own (BuildParticipantTrend), so a long list never stops the window.
#include "platform/charts/ChartWidget.h"
#include "shell/ParticipantTrend.h"
#include "shell/gui/TrendCharts.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QThread;
class QToolButton;

// The stacked trend charts as a control: a click on a point reports its examination.
class TTrendChartView : public QWidget {
  Q_OBJECT
public:
  explicit TTrendChartView(QWidget* Parent = nullptr);
  // The charts, or with none the text that says why.
  void SetCharts(TChartList Charts, const QString& EmptyText = QString());
  TChartList& Charts() { return FCharts; }
  QSize sizeHint() const override { return {600, 400}; }

signals:
  void PointClicked(int Point);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;

private:
  TChartList FCharts;
  QString FEmptyText;
};

class TDynamicsPage : public QWidget {
  Q_OBJECT
public:
  explicit TDynamicsPage(QWidget* Parent = nullptr);
  ~TDynamicsPage() override;

  // The participant folder ("" empties the page) and the examination the window shows.
  // The trend is computed when the page is visible (and again each time it is shown).
  void SetParticipant(const std::string& PatientID);
  const std::string& Participant() const { return FPatientID; }
  void SetShownExamination(const std::string& ExamID);
  // Whether the analysis of the examinations is still running.
  bool Busy() const { return FRunning > 0; }
  const TParticipantTrend& Trend() const { return FTrend; }

  std::vector<TTrendIndex> ChosenIndices() const;
  void SetChosenIndices(const std::vector<TTrendIndex>& Indices);
  void SetNormalised(bool On);
  // The captions of the page's own tabs, and one of them shown.
  QStringList PageCaptions() const;
  bool SetCurrentPage(const QString& Caption);
  // The point of the trend shown larger (-1: none).
  int SelectedPoint() const { return FSelected; }

  // Chart picture: the clipboard, a PNG or SVG file.
  void CopyChart();
  bool SaveChart(const QString& File);
  // The trend table for a spreadsheet: CSV as a Russian spreadsheet opens it, or XLSX. False
  // (with Error in words) when the file cannot be written.
  bool ExportCsv(const QString& File, QString& Error);
  bool ExportXlsx(const QString& File, QString& Error);
  // The comparison of the two examinations chosen in its boxes (trend point indices).
  void Compare(int First, int Second);

  // A click on a point or a row: the window selects that examination.
  std::function<void(const std::string& ExamID)> OnSelectExamination;
  // Save dialog of the chart picture and the exports; unset: QFileDialog. "" when cancelled.
  std::function<QString(const QString& DefaultName, const QString& Filter)> AskSaveFileName;
  // A file that could not be written; unset: a message box.
  std::function<void(const QString& Text)> Tell;

  QTabWidget* pcDynamics = nullptr;
  QLabel* lblTrendTitle = nullptr;
  QListWidget* lbTrendIndices = nullptr;
  QRadioButton *rbOwnAxes = nullptr, *rbNormalised = nullptr;
  TTrendChartView* ChartTrend = nullptr;
  QTableWidget* sgTrend = nullptr;
  QToolButton *sbTrendCopy = nullptr, *sbTrendSave = nullptr;
  QPushButton *sbTrendCsv = nullptr, *sbTrendXlsx = nullptr, *sbTrendReport = nullptr;
  QComboBox *cbCompareFirst = nullptr, *cbCompareSecond = nullptr;
  QTableWidget *sgCompare = nullptr, *sgMeridianChanges = nullptr;
  TChartWidget *ChartCompareRR1 = nullptr, *ChartCompareRR2 = nullptr,
               *ChartCompareSpectrum = nullptr, *ChartCompareVPK1 = nullptr,
               *ChartCompareVPK2 = nullptr;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  struct TJob;
  void BuildTrendPage(QWidget* Page);
  void BuildComparePage(QWidget* Page);
  void Start();
  void Finished(const std::shared_ptr<TJob>& Job);
  void FillAll();
  void FillCharts();
  void FillTable();
  void FillCompareBoxes();
  void FillComparison(const TExaminationComparison& C);
  void PointChosen(int Point);
  QString ChooseFile(const QString& Suffix, const QString& Filter);
  void Failed(const QString& Text);
  void ShowSelection();

  std::string FPatientID, FShownExamID;
  std::string FSignature; // of the files the newest trend was computed from
  TParticipantTrend FTrend;
  int FSelected = -1;
  bool FDirty = false;
  int FRunning = 0;
  std::shared_ptr<TJob> FJob; // the newest; an older job's result is dropped
  std::vector<QThread*> FThreads;
  bool FFilling = false;
};

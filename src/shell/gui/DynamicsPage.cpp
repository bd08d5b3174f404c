/*
 * Shows how one participant's examinations develop: charts and a table of chosen indices on the
 * first tab, two examinations side by side on the second. SetParticipant or showEvent leads to
 * Start, which builds the trend on a worker thread; Finished takes the result over into FTrend and
 * FillAll redraws everything from it. FTrend.Points is the shared order: a table row, a chart
 * point and a combo box entry with the same number mean the same examination. FSelected is the
 * position of FShownExamID in that order, or -1. FFilling is raised while code changes the
 * controls, so that their signals do not start a redraw or a comparison.
 */
#include "shell/gui/DynamicsPage.h"

#include "analysis/DecimalSeparator.h"
#include "base/FileUtils.h"
#include "base/NumberFormat.h"
#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "platform/charts/ChartRender.h"
#include "results/MeridianProfile.h"
#include "results/gui/PageTools.h"
#include "results/gui/ResultCharts.h"
#include "shell/gui/TrendReport.h"
#include "store/PathRoutines.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace {

QString DateText(const TTrendPoint& P) {
  return ToQString(P.Date);
}

// The flags leave out editing, so a cell can be selected but not changed. The caller must hand the
// item to a table, which then owns it.
QTableWidgetItem* Cell(const QString& Text,
                       Qt::Alignment Align = Qt::AlignRight | Qt::AlignVCenter) {
  auto* I = new QTableWidgetItem(Text);
  I->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  I->setTextAlignment(Align);
  return I;
}

void SetupTable(QTableWidget* T) {
  T->setEditTriggers(QAbstractItemView::NoEditTriggers);
  T->setSelectionBehavior(QAbstractItemView::SelectRows);
  T->setSelectionMode(QAbstractItemView::SingleSelection);
  T->verticalHeader()->setVisible(false);
  T->verticalHeader()->setDefaultSectionSize(22);
}

// The spectra of two examinations on one chart, each line in its own colour.
void FillTwoSpectra(TChart& C, const TExaminationResult& A, const QString& TitleA,
                    const TExaminationResult& B, const QString& TitleB) {
  C.BeginUpdate();
  C.RemoveAllSeries();
  C.Title.Lines = QStringList{QStringLiteral("Спектр")};
  C.Title.Font = ChartFont(9, true);
  C.Title.Color = QColor(0, 64, 128);
  C.BackColor = Qt::white;
  C.BottomAxis.SetMinMax(0.003, 0.403);
  C.BottomAxis.Title = QStringLiteral("Частота, Гц");
  C.BottomAxis.ValueFormat = QStringLiteral("0.####");
  C.LeftAxis.Title = QStringLiteral("Мощность, мс2");
  C.Legend.Visible = true;
  C.Legend.Position = TChartLegend::Bottom;
  C.Bands.clear();
  // Each tuple is the start, end and colour of one frequency band in Hz. The bands meet without
  // gaps: 0.003 to 0.04, to 0.15, to 0.4.
  for (auto [Lo, Hi, Color] :
       {std::tuple{0.003, 0.04, QColor(0, 191, 255)}, std::tuple{0.04, 0.15, QColor(255, 0, 0)},
        std::tuple{0.15, 0.4, QColor(0, 255, 0)}}) {
    TColorBand Band;
    Band.Start = Lo;
    Band.End = Hi;
    Band.Color = Color;
    Band.Transparency = 90;
    C.Bands.push_back(Band);
  }
  double LFHFPeak = 0, OtherPeak = 0; // the power axis' top follows the spectrum page's rule
  const std::pair<const TExaminationResult*, QString> Sides[] = {{&A, TitleA}, {&B, TitleB}};
  const QColor Colors[] = {QColor(0, 64, 160), QColor(200, 40, 40)};
  for (int s = 0; s < 2; ++s) {
    auto& L = C.AddSeries<TLineSeries>();
    L.Title = Sides[s].second;
    L.Color = Colors[s];
    L.LineWidth = 2;
    const TIndexRecord& Index = Sides[s].first->Index;
    // The spectrum is stored as numbered pairs, FF0 with FA0, FF1 with FA1 and so on. The first
    // number missing either half ends the line, so an examination without a spectrum gives an
    // empty series.
    for (int i = 0;; ++i) {
      float F = 0, Power = 0;
      if (!Index.TryFloat("FF" + std::to_string(i), F) ||
          !Index.TryFloat("FA" + std::to_string(i), Power))
        break;
      L.Add(F, Power);
      // Peak refers to one of two running maxima, chosen by frequency: a point at 0.1 Hz raises
      // LFHFPeak, one at 0.02 Hz or exactly 0.4 Hz raises OtherPeak. Both lines feed the same two
      // maxima, so the axis set after the loop is shared by both examinations.
      double& Peak = F >= 0.04 && F < 0.4 ? LFHFPeak : OtherPeak;
      Peak = std::max(Peak, double(Power));
    }
  }
  C.LeftAxis.SetMinMax(0, SpectrumPowerTop(LFHFPeak, OtherPeak));
  C.EndUpdate();
}

} // namespace

// ------------------------------------------------------------------------- chart view

TTrendChartView::TTrendChartView(QWidget* Parent) : QWidget(Parent) {
  // Qt does not clear the background of such a widget, so paintEvent has to cover the whole area
  // itself; its white fill does that before anything else is drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumHeight(160);
}

// Either list or text is shown: paintEvent draws EmptyText only when the chart list is empty.
void TTrendChartView::SetCharts(TChartList Charts, const QString& EmptyText) {
  FCharts = std::move(Charts);
  FEmptyText = EmptyText;
  update();
}

void TTrendChartView::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), Qt::white);
  if (FCharts.empty()) {
    P.setPen(QColor(90, 90, 90));
    P.drawText(rect(), Qt::AlignCenter, FEmptyText);
    return;
  }
  DrawTrendCharts(P, rect(), FCharts);
}

void TTrendChartView::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  update();
}

void TTrendChartView::mousePressEvent(QMouseEvent* Event) {
  const int Point = TrendPointAt(FCharts, Event->position());
  if (Point >= 0)
    emit PointClicked(Point);
}

// --------------------------------------------------------------------------- the page

struct TDynamicsPage::TJob {
  std::string PatientID;
  // Atomic because the page's thread sets it while the worker may be reading it through the
  // pointer given to BuildParticipantTrend.
  std::atomic<bool> Cancel{false};
  // Written by the worker and read by the page only after the thread's finished signal, which is
  // why it needs no lock.
  TParticipantTrend Result;
};

TDynamicsPage::TDynamicsPage(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("tsDynamics"));
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(4, 4, 4, 4);
  lblTrendTitle = new QLabel(this);
  lblTrendTitle->setObjectName(QStringLiteral("lblTrendTitle"));
  QFont F = lblTrendTitle->font();
  F.setBold(true);
  lblTrendTitle->setFont(F);
  L->addWidget(lblTrendTitle);
  pcDynamics = new QTabWidget(this);
  pcDynamics->setObjectName(QStringLiteral("pcDynamics"));
  auto* TrendPage = new QWidget;
  TrendPage->setObjectName(QStringLiteral("tsTrend"));
  auto* ComparePage = new QWidget;
  ComparePage->setObjectName(QStringLiteral("tsCompare"));
  pcDynamics->addTab(TrendPage, QStringLiteral("Показатели по обследованиям"));
  pcDynamics->addTab(ComparePage, QStringLiteral("Сравнение двух обследований"));
  L->addWidget(pcDynamics, 1);
  BuildTrendPage(TrendPage);
  BuildComparePage(ComparePage);
  // The comparison is put off until its tab, index 1 by the order of the addTab calls above, comes
  // to the front. Empty boxes have index -1 and nothing is compared.
  connect(pcDynamics, &QTabWidget::currentChanged, this, [this](int Index) {
    if (Index == 1 && cbCompareFirst->currentIndex() >= 0)
      Compare(cbCompareFirst->currentIndex(), cbCompareSecond->currentIndex());
  });
  FillAll();
}

// Start cancels the previous job before it replaces FJob, so flagging the current one here is
// enough to have every replaced or running job told to stop.
TDynamicsPage::~TDynamicsPage() {
  if (FJob)
    FJob->Cancel = true;
  for (QThread* T : FThreads) {
    // The finished handler uses the page, so it is cut off first. Then the thread must have ended
    // before it is deleted, since destroying a running QThread aborts the program.
    T->disconnect(this);
    T->wait();
    delete T;
  }
}

void TDynamicsPage::BuildTrendPage(QWidget* Page) {
  auto* L = new QHBoxLayout(Page);
  L->setContentsMargins(2, 2, 2, 2);
  auto* Left = new QWidget(Page);
  auto* LL = new QVBoxLayout(Left);
  LL->setContentsMargins(0, 0, 0, 0);
  LL->addWidget(new QLabel(QStringLiteral("Показатели:"), Left));
  lbTrendIndices = new QListWidget(Left);
  lbTrendIndices->setObjectName(QStringLiteral("lbTrendIndices"));
  for (int i = 0; i < kTrendIndexCount; ++i) {
    // Row i stands for TTrendIndex(i). ChosenIndices and SetChosenIndices convert row numbers
    // straight to the enum, so the rows must not be sorted, filtered or rearranged.
    auto* Item = new QListWidgetItem(QString::fromUtf8(TrendIndexInfo(TTrendIndex(i)).Caption));
    Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    const bool On =
        i == int(TTrendIndex::HR) || i == int(TTrendIndex::SDNN) || i == int(TTrendIndex::IN);
    Item->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    // A swatch of the line's colour: coloured text would be unreadable in dark skins.
    QPixmap Swatch(12, 12);
    Swatch.fill(TrendIndexColor(TTrendIndex(i)));
    Item->setIcon(QIcon(Swatch));
    lbTrendIndices->addItem(Item);
  }
  LL->addWidget(lbTrendIndices, 1);
  rbOwnAxes = new QRadioButton(QStringLiteral("Своя шкала у каждого"), Left);
  rbOwnAxes->setObjectName(QStringLiteral("rbOwnAxes"));
  rbNormalised = new QRadioButton(QStringLiteral("Общая шкала (% размаха)"), Left);
  rbNormalised->setObjectName(QStringLiteral("rbNormalised"));
  rbOwnAxes->setChecked(true);
  LL->addWidget(rbOwnAxes);
  LL->addWidget(rbNormalised);
  auto* Note = new QLabel(QStringLiteral("Зелёная полоса — норма по оценкам заключения."), Left);
  Note->setWordWrap(true);
  LL->addWidget(Note);
  Left->setFixedWidth(200);
  L->addWidget(Left);

  auto* Split = new QSplitter(Qt::Vertical, Page);
  Split->setObjectName(QStringLiteral("splTrend"));
  ChartTrend = new TTrendChartView;
  ChartTrend->setObjectName(QStringLiteral("ChartTrend"));
  sbTrendCopy = ChartButton("sbTrendCopy", kCopyHint, QString());
  sbTrendSave =
      ChartButton("sbTrendSave", QStringLiteral("Сохранить график как рисунок (PNG, SVG)"),
                  QStringLiteral("Сохранить"));
  sbTrendSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
  auto* ChartBox = new QWidget;
  auto* CL = new QVBoxLayout(ChartBox);
  CL->setContentsMargins(0, 0, 0, 0);
  CL->setSpacing(2);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(sbTrendCopy);
  Buttons->addWidget(sbTrendSave);
  CL->addLayout(Buttons);
  CL->addWidget(ChartTrend, 1);
  Split->addWidget(ChartBox);
  auto* TableBox = new QWidget;
  auto* TL = new QVBoxLayout(TableBox);
  TL->setContentsMargins(0, 0, 0, 0);
  TL->setSpacing(2);
  auto* Exports = new QHBoxLayout;
  sbTrendCsv = new QPushButton(QStringLiteral("Экспорт в CSV…"));
  sbTrendCsv->setObjectName(QStringLiteral("sbTrendCsv"));
  sbTrendXlsx = new QPushButton(QStringLiteral("Экспорт в XLSX…"));
  sbTrendXlsx->setObjectName(QStringLiteral("sbTrendXlsx"));
  sbTrendReport = new QPushButton(QStringLiteral("Отчёт в PDF…"));
  sbTrendReport->setObjectName(QStringLiteral("sbTrendReport"));
  Exports->addWidget(sbTrendCsv);
  Exports->addWidget(sbTrendXlsx);
  Exports->addWidget(sbTrendReport);
  Exports->addStretch(1);
  TL->addLayout(Exports);
  sgTrend = new QTableWidget;
  sgTrend->setObjectName(QStringLiteral("sgTrend"));
  SetupTable(sgTrend);
  TL->addWidget(sgTrend, 1);
  Split->addWidget(TableBox);
  Split->setStretchFactor(0, 3);
  Split->setStretchFactor(1, 2);
  L->addWidget(Split, 1);

  // SetChosenIndices changes many ticks in a row and redraws once at the end; FFilling keeps this
  // handler quiet meanwhile.
  connect(lbTrendIndices, &QListWidget::itemChanged, this, [this] {
    if (!FFilling) {
      FillCharts();
      FillTable();
    }
  });
  // One connection serves both buttons: they share a parent and exclude each other, so choosing
  // either one toggles rbNormalised. The table shows the values themselves and does not depend on
  // the scale.
  connect(rbNormalised, &QRadioButton::toggled, this, [this] { FillCharts(); });
  connect(ChartTrend, &TTrendChartView::PointClicked, this, &TDynamicsPage::PointChosen);
  // The row can be passed on as a point number because FillTable puts point r into row r and
  // sorting is not switched on.
  connect(sgTrend, &QTableWidget::cellClicked, this, [this](int Row, int) { PointChosen(Row); });
  connect(sbTrendCopy, &QToolButton::clicked, this, &TDynamicsPage::CopyChart);
  // The save and export handlers share one pattern: an empty name means that no file was chosen
  // and ends silently, while a failed write is reported through Failed.
  connect(sbTrendSave, &QToolButton::clicked, this, [this] {
    const QString File =
        ChooseFile(QStringLiteral(".png"), QStringLiteral("PNG (*.png);;SVG (*.svg)"));
    if (!File.isEmpty() && !SaveChart(File))
      Failed(QStringLiteral("Не удалось сохранить файл ") + File);
  });
  connect(sbTrendCsv, &QPushButton::clicked, this, [this] {
    QString Error;
    const QString File = ChooseFile(QStringLiteral(".csv"), QStringLiteral("CSV (*.csv)"));
    if (!File.isEmpty() && !ExportCsv(File, Error))
      Failed(Error);
  });
  connect(sbTrendXlsx, &QPushButton::clicked, this, [this] {
    QString Error;
    const QString File = ChooseFile(QStringLiteral(".xlsx"), QStringLiteral("XLSX (*.xlsx)"));
    if (!File.isEmpty() && !ExportXlsx(File, Error))
      Failed(Error);
  });
  connect(sbTrendReport, &QPushButton::clicked, this, [this] {
    std::string Error;
    const QString File = ChooseFile(QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
    if (!File.isEmpty() && !WriteTrendReport(FTrend, FromQString(File), Error))
      Failed(ToQString(Error));
  });
}

QString TDynamicsPage::ChooseFile(const QString& Suffix, const QString& Filter) {
  // The suffix is added after MakeSafeFileName, so only the name part is cleaned. Without a
  // participant name the part passed in is "trend_динамика". AskSaveFileName, when set, answers in
  // place of the dialog.
  const QString Default =
      ToQString(MakeSafeFileName((FTrend.Name.empty() ? "trend" : FTrend.Name) + "_динамика")) +
      Suffix;
  return AskSaveFileName ? AskSaveFileName(Default, Filter)
                         : SaveFileDialog(this, QStringLiteral("Сохранить"), Default, Filter);
}

void TDynamicsPage::Failed(const QString& Text) {
  if (Tell)
    Tell(Text);
  else
    QMessageBox::warning(this, QStringLiteral("Кесан-Ритм"), Text);
}

// Exports the table of the whole trend, whichever indices are ticked. An exception from building
// or writing it becomes the Error text and a false result, so it does not escape into the button's
// handler.
bool TDynamicsPage::ExportCsv(const QString& File, QString& Error) {
  try {
    WriteFileAtomic(QStringToPath(File), CsvText(TrendTable(FTrend), TCsvForm::Russian));
    return true;
  } catch (const std::exception& E) {
    Error = QStringLiteral("Не удалось записать ") + File + QStringLiteral(": ") +
            QString::fromUtf8(E.what());
    return false;
  }
}

// Writes the same table as ExportCsv, but here failure comes back as a false result with the
// reason in Why.
bool TDynamicsPage::ExportXlsx(const QString& File, QString& Error) {
  std::string Why;
  if (WriteXlsx(TrendTable(FTrend), QStringToPath(File), "Динамика", Why))
    return true;
  Error = QStringLiteral("Не удалось записать ") + File + QStringLiteral(": ") + ToQString(Why);
  return false;
}

void TDynamicsPage::BuildComparePage(QWidget* Page) {
  auto* Outer = new QVBoxLayout(Page);
  Outer->setContentsMargins(2, 2, 2, 2);
  auto* Row = new QHBoxLayout;
  Row->addWidget(new QLabel(QStringLiteral("Обследование 1:"), Page));
  cbCompareFirst = new QComboBox(Page);
  cbCompareFirst->setObjectName(QStringLiteral("cbCompareFirst"));
  Row->addWidget(cbCompareFirst);
  Row->addSpacing(12);
  Row->addWidget(new QLabel(QStringLiteral("Обследование 2:"), Page));
  cbCompareSecond = new QComboBox(Page);
  cbCompareSecond->setObjectName(QStringLiteral("cbCompareSecond"));
  for (QComboBox* B : {cbCompareFirst, cbCompareSecond})
    B->setMinimumContentsLength(17); // "dd-mm-yyyy hh:nn" whole
  Row->addWidget(cbCompareSecond);
  Row->addStretch(1);
  Outer->addLayout(Row);

  auto* Scroll = new QScrollArea(Page);
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  auto* Body = new QWidget;
  auto* G = new QGridLayout(Body);
  G->setContentsMargins(0, 0, 0, 0);
  sgCompare = new QTableWidget(Body);
  sgCompare->setObjectName(QStringLiteral("sgCompare"));
  SetupTable(sgCompare);
  sgCompare->setMinimumWidth(330);
  sgCompare->setMinimumHeight(420);
  auto Chart = [Body](const char* Name) {
    auto* W = new TChartWidget(Body);
    W->setObjectName(QLatin1String(Name));
    W->setMinimumHeight(200);
    return W;
  };
  ChartCompareRR1 = Chart("ChartCompareRR1");
  ChartCompareRR2 = Chart("ChartCompareRR2");
  ChartCompareSpectrum = Chart("ChartCompareSpectrum");
  ChartCompareVPK1 = Chart("ChartCompareVPK1");
  ChartCompareVPK2 = Chart("ChartCompareVPK2");
  // The lasting setup of these charts is done once here; FillComparison later only refills them
  // and changes titles and labels.
  for (TChartWidget* W : {ChartCompareRR1, ChartCompareRR2})
    SetupRRChart(W->Chart());
  for (TChartWidget* W : {ChartCompareVPK1, ChartCompareVPK2}) {
    SetupConstitutionChart(W->Chart());
    W->setMinimumHeight(260);
  }
  sgMeridianChanges = new QTableWidget(Body);
  sgMeridianChanges->setObjectName(QStringLiteral("sgMeridianChanges"));
  SetupTable(sgMeridianChanges);
  sgMeridianChanges->setMinimumHeight(150);
  auto* MeridianTitle = new QLabel(QStringLiteral("Меридианы, сменившие зону"), Body);
  QFont F = MeridianTitle->font();
  F.setBold(true);
  MeridianTitle->setFont(F);

  G->addWidget(sgCompare, 0, 0, 2, 1);
  G->addWidget(ChartCompareRR1, 0, 1, 1, 2);
  G->addWidget(ChartCompareRR2, 1, 1, 1, 2);
  G->addWidget(ChartCompareSpectrum, 2, 0);
  G->addWidget(ChartCompareVPK1, 2, 1);
  G->addWidget(ChartCompareVPK2, 2, 2);
  G->addWidget(MeridianTitle, 3, 0, 1, 3);
  G->addWidget(sgMeridianChanges, 4, 0, 1, 3);
  G->setColumnStretch(0, 3);
  G->setColumnStretch(1, 2);
  G->setColumnStretch(2, 2);
  Scroll->setWidget(Body);
  Outer->addWidget(Scroll, 1);

  // Ignores changes made while FillCompareBoxes refills the boxes, and those made while the other
  // tab is in front. The currentChanged handler from the constructor catches up when this tab is
  // opened.
  auto Changed = [this] {
    if (!FFilling && pcDynamics->currentIndex() == 1)
      Compare(cbCompareFirst->currentIndex(), cbCompareSecond->currentIndex());
  };
  connect(cbCompareFirst, &QComboBox::currentIndexChanged, this, Changed);
  connect(cbCompareSecond, &QComboBox::currentIndexChanged, this, Changed);
}

// The old trend is emptied at once, so the previous participant's values do not stay on screen
// under the new choice. A hidden page only notes in FDirty that a calculation is due, and
// showEvent starts it. FillAll comes after Start so that its texts can reflect a calculation that
// has just begun.
void TDynamicsPage::SetParticipant(const std::string& PatientID) {
  if (PatientID == FPatientID)
    return;
  FPatientID = PatientID;
  FTrend = TParticipantTrend{};
  FTrend.PatientID = PatientID;
  FSelected = -1;
  if (isVisible())
    Start();
  else
    FDirty = true;
  FillAll();
}

// Only moves the mark in the chart and table. The comparison boxes keep their pair until the next
// FillAll.
void TDynamicsPage::SetShownExamination(const std::string& ExamID) {
  if (ExamID == FShownExamID)
    return;
  FShownExamID = ExamID;
  ShowSelection();
}

void TDynamicsPage::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Examinations may have been recorded, corrected or removed since the page was last seen.
  if (!FPatientID.empty() && (FDirty || TrendSignature(FPatientID) != FSignature))
    Start();
}

// Starts a new calculation and makes any earlier one obsolete. The old results stay in FTrend
// until Finished replaces them; only the title is changed here, because showEvent does not refill
// the page.
void TDynamicsPage::Start() {
  FDirty = false;
  if (FJob)
    FJob->Cancel = true;
  if (FPatientID.empty())
    return;
  // Taken before the worker starts: if an examination changes during the calculation, the
  // signature differs at the next showEvent and the trend is built again.
  FSignature = TrendSignature(FPatientID);
  auto Job = std::make_shared<TJob>();
  Job->PatientID = FPatientID;
  FJob = Job;
  ++FRunning;
  lblTrendTitle->setText(QStringLiteral("Динамика: идёт расчёт обследований…"));
  // The thread's function holds its own shared pointer to the job, so the job outlives a
  // replacement of FJob. It touches nothing of the page itself.
  QThread* T =
      QThread::create([Job] { Job->Result = BuildParticipantTrend(Job->PatientID, &Job->Cancel); });
  FThreads.push_back(T);
  // With the page as context the handler runs in the page's thread, where FThreads, FRunning and
  // FTrend can be changed without locks. Taking the thread off the list first leaves its deletion
  // to deleteLater alone; the destructor deletes only those still listed.
  connect(T, &QThread::finished, this, [this, T, Job] {
    std::erase(FThreads, T);
    T->deleteLater();
    --FRunning;
    Finished(Job);
  });
  T->start(QThread::LowPriority);
}

// A run that was replaced by a newer one or cancelled still arrives here and is dropped, so a slow
// old calculation cannot overwrite a newer one. The job is released before FillAll, which asks
// Busy for its texts.
void TDynamicsPage::Finished(const std::shared_ptr<TJob>& Job) {
  if (Job != FJob || Job->Cancel)
    return;
  FTrend = std::move(Job->Result);
  FJob.reset();
  FSelected = -1;
  FillAll();
}

std::vector<TTrendIndex> TDynamicsPage::ChosenIndices() const {
  std::vector<TTrendIndex> Out;
  for (int i = 0; i < lbTrendIndices->count(); ++i)
    if (lbTrendIndices->item(i)->checkState() == Qt::Checked)
      Out.push_back(TTrendIndex(i));
  return Out;
}

// Indices becomes the complete choice: rows not named in it are unticked. An empty list unticks
// all, and FillCharts then shows its hint.
void TDynamicsPage::SetChosenIndices(const std::vector<TTrendIndex>& Indices) {
  FFilling = true;
  for (int i = 0; i < lbTrendIndices->count(); ++i)
    lbTrendIndices->item(i)->setCheckState(
        std::find(Indices.begin(), Indices.end(), TTrendIndex(i)) != Indices.end() ? Qt::Checked
                                                                                   : Qt::Unchecked);
  FFilling = false;
  FillCharts();
  FillTable();
}

// Checks the wanted button instead of unchecking the other, because Qt ignores unchecking the
// checked button of an exclusive group.
void TDynamicsPage::SetNormalised(bool On) {
  (On ? rbNormalised : rbOwnAxes)->setChecked(true);
}

QStringList TDynamicsPage::PageCaptions() const {
  QStringList C;
  for (int i = 0; i < pcDynamics->count(); ++i)
    C << pcDynamics->tabText(i);
  return C;
}

// The caption must match a tab's text exactly; an unknown one gives -1, leaves the current tab and
// returns false.
bool TDynamicsPage::SetCurrentPage(const QString& Caption) {
  const int I = int(PageCaptions().indexOf(Caption));
  if (I >= 0)
    pcDynamics->setCurrentIndex(I);
  return I >= 0;
}

void TDynamicsPage::FillAll() {
  const int N = int(FTrend.Points.size());
  QString Who = ToQString(FTrend.Name);
  if (!FTrend.Surname.empty())
    Who += QStringLiteral(" (") + ToQString(FTrend.Surname) + QLatin1Char(')');
  if (FPatientID.empty())
    lblTrendTitle->setText(QStringLiteral("Динамика: участник не выбран"));
  else if (Busy())
    lblTrendTitle->setText(QStringLiteral("Динамика: идёт расчёт обследований…"));
  else
    lblTrendTitle->setText(
        QStringLiteral("Динамика: %1, завершённых обследований: %2").arg(Who).arg(N));
  // The examination the window shows is the one marked.
  FSelected = -1;
  for (int i = 0; i < N; ++i)
    if (FTrend.Points[std::size_t(i)].ExamID == FShownExamID)
      FSelected = i;
  // FSelected has to be settled before these three calls. FillCharts marks the point by it and
  // FillCompareBoxes picks its pair from it, while FillTable ends in ShowSelection, which draws
  // the charts a second time only if FSelected were out of date.
  FillCharts();
  FillTable();
  FillCompareBoxes();
}

// The first reason that applies becomes the text, from no participant down to no index ticked. Any
// such text also means an empty chart list, so charts and text are not shown together.
void TDynamicsPage::FillCharts() {
  const auto Chosen = ChosenIndices();
  QString Empty;
  if (FPatientID.empty())
    Empty = QStringLiteral("Выберите участника в списке");
  else if (Busy())
    Empty = QStringLiteral("Идёт расчёт обследований…");
  else if (FTrend.Points.empty())
    Empty = QStringLiteral("У участника нет завершённых обследований");
  else if (Chosen.empty())
    Empty = QStringLiteral("Выберите показатели слева");
  ChartTrend->SetCharts(Empty.isEmpty()
                            ? MakeTrendCharts(FTrend, Chosen, rbNormalised->isChecked(), FSelected)
                            : TChartList{},
                        Empty);
}

void TDynamicsPage::FillTable() {
  const auto Chosen = ChosenIndices();
  const int N = int(FTrend.Points.size());
  sgTrend->clear();
  // One date column, then a value and a change column for each ticked index. Three indices give 7
  // columns, and the second of them (c = 1) takes columns 3 and 4.
  sgTrend->setColumnCount(1 + int(Chosen.size()) * 2);
  sgTrend->setRowCount(N);
  QStringList Headers{QStringLiteral("Дата обследования")};
  for (TTrendIndex I : Chosen)
    Headers << QString::fromUtf8(TrendIndexInfo(I).Caption) << QStringLiteral("изм.");
  sgTrend->setHorizontalHeaderLabels(Headers);
  for (int r = 0; r < N; ++r) {
    const TTrendPoint& P = FTrend.Points[std::size_t(r)];
    // An examination that could not be analysed keeps its row, so that row numbers still match the
    // points; its error is the date cell's tooltip.
    auto* D = Cell(DateText(P), Qt::AlignLeft | Qt::AlignVCenter);
    if (!P.Analysed)
      D->setToolTip(ToQString(P.Error));
    sgTrend->setItem(r, 0, D);
    for (std::size_t c = 0; c < Chosen.size(); ++c) {
      const TTrendIndex I = Chosen[c];
      sgTrend->setItem(
          r, 1 + int(c) * 2,
          Cell(P.Analysed ? TrendValueText(I, P.Value(I)) : QStringLiteral("не рассчитано")));
      sgTrend->setItem(r, 2 + int(c) * 2, Cell(TrendChangeText(I, FTrend.Change(r, I))));
    }
  }
  sgTrend->resizeColumnsToContents();
  ShowSelection();
}

// Looks the shown examination up again by ID, since positions change with each new trend. One that
// is not among the points gives -1, and the mark is removed. The charts are redrawn only when the
// position really changed.
void TDynamicsPage::ShowSelection() {
  int Selected = -1;
  for (int i = 0; i < int(FTrend.Points.size()); ++i)
    if (FTrend.Points[std::size_t(i)].ExamID == FShownExamID)
      Selected = i;
  if (Selected != FSelected) {
    FSelected = Selected;
    FillCharts();
  }
  // Marking the row from code is not a choice by the user, so the table's own signals are held
  // back until the end of the method.
  const QSignalBlocker B(sgTrend);
  if (Selected >= 0)
    sgTrend->selectRow(Selected);
  else
    sgTrend->clearSelection();
}

// Common end of a click in the chart and a click in the table. The ID is copied because the
// callback may lead to a new trend that replaces the points.
void TDynamicsPage::PointChosen(int Point) {
  if (Point < 0 || Point >= int(FTrend.Points.size()))
    return;
  const std::string ID = FTrend.Points[std::size_t(Point)].ExamID;
  // The page marks the point before it tells its owner. If the owner answers with
  // SetShownExamination for the same ID, that call returns at once.
  SetShownExamination(ID);
  if (OnSelectExamination)
    OnSelectExamination(ID);
}

// Offers the charts in three forms, as an image, as PNG bytes and as SVG, so that the program
// pasting can take the one it supports. All are drawn at the size given by TrendPictureSize, not
// at the widget's size.
void TDynamicsPage::CopyChart() {
  const QSize Size = TrendPictureSize(ChartTrend->Charts());
  auto* Data = new QMimeData;
  const QImage Image = TrendChartsImage(ChartTrend->Charts(), Size);
  Data->setImageData(Image);
  Data->setData(QStringLiteral("image/png"), ImageToPng(Image));
  Data->setData(QStringLiteral("image/svg+xml"), TrendChartsSvg(ChartTrend->Charts(), Size));
  // The clipboard takes ownership of Data, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(Data);
}

// The ending decides the format: "a.SVG" is written as SVG, and every other name, whatever its
// ending, gets PNG bytes.
bool TDynamicsPage::SaveChart(const QString& File) {
  const QSize Size = TrendPictureSize(ChartTrend->Charts());
  const QByteArray Bytes = File.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
                               ? TrendChartsSvg(ChartTrend->Charts(), Size)
                               : ImageToPng(TrendChartsImage(ChartTrend->Charts(), Size));
  return SaveBytes(Bytes, QStringToPath(File));
}

// ------------------------------------------------------------------------- comparison

void TDynamicsPage::FillCompareBoxes() {
  // Clearing, adding and selecting below all change the current index; without the flag the boxes
  // would start comparisons of half-filled lists.
  FFilling = true;
  cbCompareFirst->clear();
  cbCompareSecond->clear();
  for (const TTrendPoint& P : FTrend.Points) {
    cbCompareFirst->addItem(DateText(P));
    cbCompareSecond->addItem(DateText(P));
  }
  // The examination shown against the one before it (or after it, for the first).
  const int N = int(FTrend.Points.size());
  // With 5 points and none shown, Shown is 4 and Other 3, so the last two are compared. If the
  // first is shown, Other is 1. A single point is compared with itself (0 and 0), and with no
  // points both values are -1, which leaves the boxes without a selection. The smaller position
  // always goes into the first box.
  const int Shown = FSelected >= 0 ? FSelected : N - 1;
  const int Other = Shown > 0 ? Shown - 1 : std::min(1, N - 1);
  cbCompareFirst->setCurrentIndex(std::min(Shown, Other));
  cbCompareSecond->setCurrentIndex(std::max(Shown, Other));
  FFilling = false;
  // The flag silenced the boxes, so a comparison tab already in front has to be refreshed
  // explicitly.
  if (pcDynamics->currentIndex() == 1 && N > 0)
    Compare(cbCompareFirst->currentIndex(), cbCompareSecond->currentIndex());
}

// Takes positions in FTrend.Points, not IDs. Positions out of range, including the -1 of an empty
// box, change nothing.
void TDynamicsPage::Compare(int First, int Second) {
  const int N = int(FTrend.Points.size());
  if (First < 0 || Second < 0 || First >= N || Second >= N)
    return;
  {
    // The boxes must show the pair before FillComparison runs, because it takes the dates from
    // their current positions. Blocking their signals keeps Changed from calling Compare again
    // from inside this call.
    const QSignalBlocker B1(cbCompareFirst), B2(cbCompareSecond);
    cbCompareFirst->setCurrentIndex(First);
    cbCompareSecond->setCurrentIndex(Second);
  }
  FillComparison(CompareExaminations(FTrend.Points[std::size_t(First)].ExamID,
                                     FTrend.Points[std::size_t(Second)].ExamID));
}

// Both boxes must hold valid positions in FTrend.Points, which Compare ensures before it calls
// this. The date references point into FTrend, so the trend must not be replaced while the method
// runs.
void TDynamicsPage::FillComparison(const TExaminationComparison& C) {
  // The two by their dates; by date and time when they are of one day.
  const std::string& Full1 = FTrend.Points[std::size_t(cbCompareFirst->currentIndex())].Date;
  const std::string& Full2 = FTrend.Points[std::size_t(cbCompareSecond->currentIndex())].Date;
  const bool SameDay = ShortExaminationDate(Full1) == ShortExaminationDate(Full2);
  const QString D1 = ToQString(SameDay ? Full1 : ShortExaminationDate(Full1));
  const QString D2 = ToQString(SameDay ? Full2 : ShortExaminationDate(Full2));

  // Index tables side by side with their differences.
  const std::vector<TComparisonRow> Rows = ComparisonRows(C);
  sgCompare->clear();
  sgCompare->setColumnCount(4);
  sgCompare->setHorizontalHeaderLabels(
      {QStringLiteral("Показатель"), D1, D2, QStringLiteral("Разность (2 − 1)")});
  // A single failed examination makes the differences meaningless, so the table shrinks to one row
  // with the error. If both failed, the first one's error is shown.
  const bool Ok = C.FirstError.empty() && C.SecondError.empty();
  sgCompare->setRowCount(Ok ? int(Rows.size()) : 1);
  if (!Ok) {
    sgCompare->setItem(0, 0,
                       Cell(QStringLiteral("Не рассчитано: ") +
                                ToQString(C.FirstError.empty() ? C.SecondError : C.FirstError),
                            Qt::AlignLeft | Qt::AlignVCenter));
  } else {
    for (int r = 0; r < int(Rows.size()); ++r) {
      const TComparisonRow& R = Rows[std::size_t(r)];
      sgCompare->setItem(r, 0, Cell(ToQString(R.Caption), Qt::AlignLeft | Qt::AlignVCenter));
      sgCompare->setItem(r, 1, Cell(ToQString(WithDecimalSeparator(R.First))));
      sgCompare->setItem(r, 2, Cell(ToQString(WithDecimalSeparator(R.Second))));
      sgCompare->setItem(r, 3, Cell(SignedNumberText(R.Difference, R.Decimals)));
    }
  }
  sgCompare->resizeColumnsToContents();

  // The RR tachograms, the two spectra on one chart, the two profiles.
  const std::pair<TChartWidget*, const TExaminationResult*> RR[] = {{ChartCompareRR1, &C.First},
                                                                    {ChartCompareRR2, &C.Second}};
  const QString Dates[] = {D1, D2};
  for (int s = 0; s < 2; ++s) {
    // FillRRChart fills two charts at once; the second one is not used on this page and is dropped
    // at the end of each pass.
    TChart Doc;
    FillRRChart(RR[s].first->Chart(), Doc, *RR[s].second);
    RR[s].first->Chart().Title.Lines =
        QStringList{QStringLiteral("Кардиоинтервалограмма, ") + Dates[s]};
    RR[s].first->Chart().Changed();
  }
  FillTwoSpectra(ChartCompareSpectrum->Chart(), C.First, D1, C.Second, D2);
  const std::pair<TChartWidget*, const TExaminationResult*> VPK[] = {{ChartCompareVPK1, &C.First},
                                                                     {ChartCompareVPK2, &C.Second}};
  for (int s = 0; s < 2; ++s) {
    FillConstitutionChart(VPK[s].first->Chart(), *VPK[s].second);
    // Short point texts: two profiles share the width of one.
    const float Values[3] = {VPK[s].second->Profile.V, VPK[s].second->Profile.P,
                             VPK[s].second->Profile.K};
    const char* const Names[3] = {"Вата", "Питта", "Капха"};
    for (int f = 0; f < 3; ++f)
      VPK[s].first->Chart().Series(0).SetLabel(
          f, ToQString(WithDecimalSeparator(FormatFixed(Values[f], 2))) + QStringLiteral("\r") +
                 QString::fromUtf8(Names[f]));
    VPK[s].first->Chart().Title.Lines =
        QStringList{QString(), QStringLiteral("Тип конституции, ") + Dates[s]};
    // The labels and title were changed after the chart was filled, so the chart is told of the
    // change once they are all set.
    VPK[s].first->Chart().Changed();
  }

  // The meridians that moved to another zone.
  sgMeridianChanges->clear();
  sgMeridianChanges->setColumnCount(3);
  sgMeridianChanges->setHorizontalHeaderLabels({QStringLiteral("Меридиан"), D1, D2});
  // A negative zone number means that the value lies outside the scale and must not be used as an
  // index: 12.34 with zone -1 reads "12.3 — вне шкалы", with the decimal separator in use.
  auto ZoneText = [](float V, int Z) {
    return ToQString(WithDecimalSeparator(FormatFixed(V, 1))) + QStringLiteral(" — ") +
           (Z >= 0 ? QString::fromUtf8(MeridiansZone[std::size_t(Z)].Name)
                   : QStringLiteral("вне шкалы"));
  };
  // An empty list has two meanings. After a successful comparison no meridian changed zone, and
  // the row says so; after a failed one the row stays blank, because nothing is known about the
  // zones.
  if (C.Meridians.empty()) {
    sgMeridianChanges->setRowCount(1);
    sgMeridianChanges->setItem(
        0, 0,
        Cell(Ok ? QStringLiteral("Все меридианы остались в своих зонах") : QString(),
             Qt::AlignLeft | Qt::AlignVCenter));
  } else {
    sgMeridianChanges->setRowCount(int(C.Meridians.size()));
    for (int r = 0; r < int(C.Meridians.size()); ++r) {
      const TMeridianChange& M = C.Meridians[std::size_t(r)];
      sgMeridianChanges->setItem(r, 0,
                                 Cell(QString::fromUtf8(MeridianNames[std::size_t(M.Meridian)]),
                                      Qt::AlignLeft | Qt::AlignVCenter));
      sgMeridianChanges->setItem(r, 1, Cell(ZoneText(M.Before, M.ZoneBefore)));
      sgMeridianChanges->setItem(r, 2, Cell(ZoneText(M.After, M.ZoneAfter)));
    }
  }
  sgMeridianChanges->resizeColumnsToContents();
}

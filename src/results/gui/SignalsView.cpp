#include "results/gui/SignalsView.h"

#include "acquisition/SignalFiles.h"
#include "analysis/IntervalClassification.h"
#include "base/FileUtils.h"
#include "base/Messages.h"
#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "platform/charts/ChartFormat.h"
#include "platform/charts/ChartRender.h"
#include "platform/charts/ChartWidget.h"
#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/EditorTools.h"
#include "platform/richtext/RtfWriter.h"
#include "results/BeatRedetection.h"
#include "results/EDFExport.h"
#include "results/ExaminationSummary.h"
#include "results/VLFLimits.h"
#include "results/gui/AtlasPage.h"
#include "results/gui/Conclusion.h"
#include "results/gui/MeridianDiagram.h"
#include "results/gui/PageTools.h"
#include "results/gui/RedetectDialog.h"
#include "results/gui/ResultCharts.h"
#include "store/DBEngine.h"
#include "store/Data.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {

const QColor kNoteColor(128, 48, 0); // on the charts: what the values shown cannot say
// A run shorter than this shows only the hourglass; a longer one the progress line too.
constexpr int kProgressDelayMs = 300;

// Note: a line under the table (what its values cannot say), or empty.
void FillTableEditor(QTextEdit* Editor, const std::vector<TIndexTableRow>& Rows,
                     const QString& Name, const QString& Note) {
  Editor->clear();
  QTextCursor C(Editor->document());
  QTextTableFormat F;
  F.setBorder(1);
  F.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  F.setBorderBrush(QApplication::palette().button());
  F.setCellSpacing(0);
  F.setCellPadding(2);
  F.setColumnWidthConstraints(
      {QTextLength(QTextLength::FixedLength, 100), QTextLength(QTextLength::FixedLength, 60)});
  F.setProperty(QTextFormat::UserProperty, Name); // the table's item name
  // One edit: the document is laid out once, not after every cell.
  C.beginEditBlock();
  QTextTable* T = C.insertTable(int(Rows.size()), 2, F);
  for (int r = 0; r < int(Rows.size()); ++r) {
    if (Rows[std::size_t(r)].Caption.empty())
      continue;
    T->cellAt(r, 0).firstCursorPosition().insertText(ToQString(Rows[std::size_t(r)].Caption));
    T->cellAt(r, 1).firstCursorPosition().insertText(ToQString(Rows[std::size_t(r)].Value));
  }
  if (!Note.isEmpty()) {
    C.movePosition(QTextCursor::End);
    // In the editor's own text colour, which every skin keeps readable.
    QTextCharFormat F;
    F.setFontItalic(true);
    C.insertText(Note, F);
  }
  C.endEditBlock();
}

} // namespace

// --------------------------------------------------------------------------- creation

TfmSignalsview::TfmSignalsview(QWidget* Parent)
    : QWidget(Parent), FRRDoc(std::make_unique<TChart>()),
      FSpectrumDoc(std::make_unique<TChart>()) {
  setObjectName(QStringLiteral("fmSignalsView"));
  SetupRRDocChart(*FRRDoc);
  SetupSpectrumDocChart(*FSpectrumDoc);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  pbAnalysis = new QProgressBar(this);
  pbAnalysis->setObjectName(QStringLiteral("pbAnalysis"));
  pbAnalysis->setRange(0, 0); // how long is not known: a moving bar
  pbAnalysis->setTextVisible(true);
  pbAnalysis->setFormat(QStringLiteral("Идёт анализ обследования…"));
  pbAnalysis->setMaximumHeight(18);
  // Over the free end of the page tabs, outside the layout: showing and hiding it moves no
  // page, so the charts keep their size and their pictures.
  pbAnalysis->hide();
  FProgressDelay = new QTimer(this);
  FProgressDelay->setSingleShot(true);
  FProgressDelay->setInterval(kProgressDelayMs);
  connect(FProgressDelay, &QTimer::timeout, this, [this] {
    if (FRun.Running() || FRedetectRun.Running()) {
      PlaceProgress();
      pbAnalysis->show();
      pbAnalysis->raise();
    }
  });
  sPageControl1 = new QTabWidget(this);
  sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
  Layout->addWidget(sPageControl1);

  FECG = new TECGPage(FEditor, FResult, *FRRDoc);
  sPageControl1->addTab(FECG, QStringLiteral("ЭКГ"));
  connect(FECG, &TECGPage::MarkersChanged, this, [this] { AfterEdit(); });
  connect(FECG, &TECGPage::SaveRequested, this, [this] { SaveChanges(false); });
  connect(FECG, &TECGPage::ExportRequested, this, &TfmSignalsview::ExportDialog);
  connect(FECG, &TECGPage::RedetectRequested, this, [this] { RedetectDialog(); });
  connect(FECG, &TECGPage::EDFExportRequested, this, [this] { ExportEDFDialog(); });
  BuildSpectrumPage();
  BuildBalancePage();
  BuildHistogramPage();
  BuildStatisticsPage();
  tsAtlas = new TAtlasPage(std::filesystem::path(AppPath()) / "Atlas");
  tsAtlas->setObjectName(QStringLiteral("tsAtlas"));
  sPageControl1->addTab(tsAtlas, QStringLiteral("Атлас"));
  tsMeridians = new TMeridianPage;
  tsMeridians->setObjectName(QStringLiteral("tsMeridians"));
  sPageControl1->addTab(tsMeridians, QStringLiteral("Меридианы"));

  connect(sPageControl1, &QTabWidget::currentChanged, this, [this](int Index) {
    if (sPageControl1->tabText(Index) == QStringLiteral("Статистика"))
      EnsureConclusion();
  });

  // Starts empty but fully laid out: the analysis of an empty list runs once.
  FPrevSessionID = " ";
  SetSessionID("");
  sPageControl1->setCurrentIndex(0);
}

TfmSignalsview::~TfmSignalsview() {
  // Whatever is still out is dropped with the runs' lines; the cursor is the window's.
  if (FBusyCursor)
    QApplication::restoreOverrideCursor();
}

void TfmSignalsview::BuildSpectrumPage() {
  auto* Page = new QWidget;
  Page->setObjectName(QStringLiteral("tsSpectrum"));
  auto* H = new QHBoxLayout(Page);
  H->setContentsMargins(0, 0, 0, 0);
  H->setSpacing(2);

  SpectrumGrid = new QTableWidget(0, 2);
  SpectrumGrid->setObjectName(QStringLiteral("SpectrumGrid"));
  SpectrumGrid->setHorizontalHeaderLabels(
      {QStringLiteral("Частота,\nГц"), QStringLiteral("Мощность,\nмс2")});
  SpectrumGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  SpectrumGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SpectrumGrid->verticalHeader()->setVisible(false);
  SpectrumGrid->setFixedWidth(200);
  SpectrumGrid->setVisible(false);
  H->addWidget(SpectrumGrid);

  Chart4 = new TChartWidget;
  Chart4->setObjectName(QStringLiteral("Chart4"));
  SetupSpectrumChart(Chart4->Chart());
  Chart4->SetPictureKept(true); // a day's spectrum has tens of thousands of bins
  Chart4->Chart().OnAfterDraw = [this](QPainter& P, const TChart& C) { DrawVLFNote(P, C); };
  auto* Copy5 = ChartButton("sSpeedButton5", kCopyHint, QString());
  connect(Copy5, &QToolButton::clicked, this,
          [this] { CopyChartToClipboard(*FSpectrumDoc, kDocChartSize); });
  auto* Grid =
      ChartButton("sbSpectrumShowGrid", QStringLiteral("Показать/Скрыть значения в табличном виде"),
                  QStringLiteral("▦"));
  connect(Grid, &QToolButton::clicked, this, [this] {
    SpectrumGrid->setVisible(SpectrumGrid->isHidden());
    if (!SpectrumGrid->isHidden() && FSpectrumGridStale)
      FillSpectrumGrid();
  });
  H->addWidget(WithButtons(Chart4, {Copy5, Grid}), 1);

  // The splitter sets its own maximum width from its children's, so the fixed width is held
  // by a panel round it.
  auto* RightPanel = new QWidget;
  RightPanel->setFixedWidth(222);
  auto* RightL = new QVBoxLayout(RightPanel);
  RightL->setContentsMargins(0, 0, 0, 0);
  auto* Right = new QSplitter(Qt::Vertical);
  Right->setObjectName(QStringLiteral("Splitter3"));
  RightL->addWidget(Right);
  auto* TablePanel = new QWidget;
  auto* TL = new QVBoxLayout(TablePanel);
  TL->setContentsMargins(0, 0, 0, 0);
  rvSpectr = new QTextEdit;
  rvSpectr->setObjectName(QStringLiteral("rvSpectr"));
  rvSpectr->setReadOnly(true);
  TL->addWidget(rvSpectr, 1);
  auto* Copy9 = new QToolButton;
  Copy9->setObjectName(QStringLiteral("sSpeedButton9"));
  Copy9->setText(QStringLiteral("Копировать таблицу"));
  Copy9->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(Copy9, &QToolButton::clicked, this, [this] { CopyTable(rvSpectr); });
  TL->addWidget(Copy9);
  Right->addWidget(TablePanel);
  Chart6 = new TChartWidget;
  Chart6->setObjectName(QStringLiteral("Chart6"));
  SetupBalancePieChart(Chart6->Chart());
  auto* Copy8 = ChartButton("sSpeedButton8", kCopyHint, QString());
  connect(Copy8, &QToolButton::clicked, this, [this] { Chart6->CopyToClipboard(true); });
  Right->addWidget(WithButtons(Chart6, {Copy8}));
  Right->setSizes({300, 265});
  KeepSplitterSizes(Right, QStringLiteral("Spectrum"));
  H->addWidget(RightPanel);

  sPageControl1->addTab(Page, QStringLiteral("Спектр"));
}

// The two charts are direct children of the page without a layout, so WithButtons' return value is
// not needed. Their geometry comes from eventFilter, which sees the page's resize events through
// the filter installed here.
void TfmSignalsview::BuildBalancePage() {
  sTabSheet4 = new QWidget;
  sTabSheet4->setObjectName(QStringLiteral("sTabSheet4"));
  Chart2 = new TChartWidget(sTabSheet4);
  Chart2->setObjectName(QStringLiteral("Chart2"));
  SetupBandPieChart(Chart2->Chart());
  Chart8 = new TChartWidget(sTabSheet4);
  Chart8->setObjectName(QStringLiteral("Chart8"));
  SetupFactorBarsChart(Chart8->Chart());
  auto* Copy3 = ChartButton("sSpeedButton3", kCopyHint, QString());
  auto* Copy2 = ChartButton("sSpeedButton2", kCopyHint, QString());
  connect(Copy3, &QToolButton::clicked, this, [this] { Chart2->CopyToClipboard(true); });
  connect(Copy2, &QToolButton::clicked, this, [this] { Chart8->CopyToClipboard(true); });
  WithButtons(Chart2, {Copy3});
  WithButtons(Chart8, {Copy2});
  sTabSheet4->installEventFilter(this);
  sPageControl1->addTab(sTabSheet4, QStringLiteral("Баланс"));
}

bool TfmSignalsview::eventFilter(QObject* Watched, QEvent* Event) {
  // sTabSheet4Resize: the band pie takes the left half, the factor bars the right half.
  if (Watched == sTabSheet4 && Event->type() == QEvent::Resize) {
    const int W = sTabSheet4->width(), H = sTabSheet4->height();
    // A page of 800 by 600 gives two charts of 394 by 592, at x = 4 and x = 402: four pixels
    // remain at each edge and between them. The lower bound of 0 keeps a tiny page from asking for
    // negative sizes.
    const QSize Size(std::max(0, W / 2 - 6), std::max(0, H - 8));
    Chart2->setGeometry(QRect(QPoint(4, 4), Size));
    Chart8->setGeometry(QRect(QPoint(W / 2 + 2, 4), Size));
  }
  // The resize is observed, not consumed: it goes on to the page as usual.
  return QWidget::eventFilter(Watched, Event);
}

void TfmSignalsview::BuildHistogramPage() {
  auto* Page = new QWidget;
  Page->setObjectName(QStringLiteral("tsHistogram"));
  auto* H = new QHBoxLayout(Page);
  H->setContentsMargins(0, 0, 0, 0);
  H->setSpacing(2);
  Chart7 = new TChartWidget;
  Chart7->setObjectName(QStringLiteral("Chart7"));
  SetupHistogramChart(Chart7->Chart());
  auto* Copy1 = ChartButton("sSpeedButton1", kCopyHint, QString());
  connect(Copy1, &QToolButton::clicked, this, [this] { Chart7->CopyToClipboard(true); });
  H->addWidget(WithButtons(Chart7, {Copy1}), 1);
  auto* Right = new QWidget;
  Right->setFixedWidth(230);
  auto* RL = new QVBoxLayout(Right);
  RL->setContentsMargins(0, 0, 0, 0);
  rvStat2 = new QTextEdit;
  rvStat2->setObjectName(QStringLiteral("rvStat2"));
  rvStat2->setReadOnly(true);
  RL->addWidget(rvStat2, 1);
  auto* Copy10 = new QToolButton;
  Copy10->setObjectName(QStringLiteral("sSpeedButton10"));
  Copy10->setText(QStringLiteral("Копировать таблицу"));
  Copy10->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(Copy10, &QToolButton::clicked, this, [this] { CopyTable(rvStat2); });
  RL->addWidget(Copy10);
  H->addWidget(Right);
  sPageControl1->addTab(Page, QStringLiteral("Гистограмма"));
}

void TfmSignalsview::BuildStatisticsPage() {
  auto* Page = new QWidget;
  Page->setObjectName(QStringLiteral("tsStatistics"));
  auto* V = new QVBoxLayout(Page);
  V->setContentsMargins(0, 0, 0, 0);
  V->setSpacing(0);
  auto* Bar = new QToolBar;
  Bar->setObjectName(QStringLiteral("ToolBar1"));
  Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto Add = [&](const char* Name, const QString& Text, const QString& Hint, auto Slot) {
    QAction* A = Bar->addAction(Text);
    A->setObjectName(QLatin1String(Name));
    A->setToolTip(Hint);
    connect(A, &QAction::triggered, this, Slot);
    return A;
  };
  Add("ToolButton10", QStringLiteral("RTF"), QStringLiteral("Сохранить в файл (Microsoft Word)"),
      [this] { SaveConclusionRtf(); });
  Add("tbSavePdf", QStringLiteral("PDF"), QStringLiteral("Сохранить в файл PDF"),
      [this] { SaveConclusionPdf(); });
  Bar->addSeparator();
  Add("ToolButton1", QStringLiteral("Копировать"),
      QStringLiteral("Копировать выделенный фрагмент в буфер обмена"), [this] {
        EnsureConclusion();
        rvECGConclusion->copy();
      });
  Add("ToolButton2", QStringLiteral("Вставить"), QStringLiteral("Вставить из буфера обмена"),
      [this] { rvECGConclusion->paste(); });
  Bar->addSeparator();
  Add("tbPrint", QStringLiteral("Печать"), QStringLiteral("Распечатать заключение"),
      [this] { PrintConclusion(); });
  Bar->addSeparator();
  auto* Report = new QMenu(Bar);
  Report->setObjectName(QStringLiteral("pmBriefReport"));
  Report->addAction(QStringLiteral("Сохранить в PDF…"), this, [this] { SaveBriefReportDialog(); })
      ->setObjectName(QStringLiteral("actBriefReportPdf"));
  Report->addAction(QStringLiteral("Печать…"), this, [this] { PrintBriefReport(); })
      ->setObjectName(QStringLiteral("actBriefReportPrint"));
  QAction* ReportButton = Report->menuAction();
  ReportButton->setText(QStringLiteral("Краткий отчёт"));
  ReportButton->setToolTip(QStringLiteral("Краткий отчёт об обследовании на одной странице"));
  Bar->addAction(ReportButton);
  if (auto* B = qobject_cast<QToolButton*>(Bar->widgetForAction(ReportButton))) {
    B->setObjectName(QStringLiteral("tbBriefReport"));
    B->setPopupMode(QToolButton::InstantPopup);
  }
  V->addWidget(Bar);
  rvECGConclusion = new QTextEdit;
  rvECGConclusion->setObjectName(QStringLiteral("rvECGConclusion"));
  ShowAsPaper(rvECGConclusion); // the conclusion's colours are those of the printed page
  V->addWidget(rvECGConclusion, 1);
  sPageControl1->addTab(Page, QStringLiteral("Статистика"));
}

// ---------------------------------------------------------------------------- loading

void TfmSignalsview::SetSessionID(const std::string& ID) {
  // Selecting the open examination again does nothing, which keeps its edits. Reload is the way to
  // read the same examination from its files once more.
  if (ID == FPrevSessionID)
    return;
  Load(ID);
}

void TfmSignalsview::FolderRenamed(const std::string& NewID) {
  // Empty or a single space means that no examination is open, so there is no path to change.
  if (FPrevSessionID.empty() || FPrevSessionID == " " || NewID.empty())
    return;
  // Just the paths change. The samples, markers and unsaved edits in memory are still those of the
  // same examination, so nothing is loaded again, and later saves and exports go to the new
  // folder.
  FPrevSessionID = AddTrailingBackslash(NewID);
  FResult.ExamID = FPrevSessionID;
  FResult.PatientID = TDB::GetParentIDFromID(FResult.ExamID);
}

void TfmSignalsview::Reload() {
  // The single space from the constructor is a marker, not an ID, so it becomes the empty
  // examination. Load does not ask about unsaved edits: a caller who wants to keep them calls
  // SaveChanges first.
  Load(FPrevSessionID == " " ? std::string() : FPrevSessionID);
}

void TfmSignalsview::SetExecutor(TWorkExecutor* Executor) {
  FExecutor = Executor ? Executor : &FInline;
}

// The worker's half of a load: both signal files, the markers shown (stored corrections,
// automatic exclusion), the participant folder's card and the analysis of those markers. It
// owns everything it reads; nothing of the frame is touched until it is applied.
TfmSignalsview::TRun TfmSignalsview::LoadRun(const std::string& ExamID) {
  TRun Run;
  Run.Load = std::make_unique<TLoadPart>();
  TLoadPart& L = *Run.Load;
  L.ECG = TECGPage::ReadECG(ExamID);
  // The default analysis: the stored corrections and the participant's automatic
  // exclusion. "Вернуть исходные маркеры" goes back to the recording as first shown.
  TBeatTimeFault Fault;
  L.HasRR = LoadRRMarkers(ExamID + "RR.bfd", L.Recorded, &Fault);
  if (Fault)
    L.BadBeatTimes = BeatTimeFaultText(ExamID + "RR.bfd", Fault);
  if (L.HasRR && !L.ECG) // intervals only: their length is the examination's
    L.RROnlyDuration = LastBeatSeconds(L.Recorded);
  L.Auto = AutoExcludeOf(ExamID);
  L.Shown = L.Recorded;
  if (L.HasRR) {
    TSilentMessageSink Silent; // told once when applied
    L.Status = DefaultAnalysisMarkers(ExamID, L.Shown, L.Options, Silent, &Fault);
    if (L.Status == TEditsStatus::BadTimes) {
      L.BadBeatTimes = MarkerEditsStatusText(L.Status, ExamID, Fault);
      L.HasRR = false;
    }
  }
  if (L.BadBeatTimes.empty())
    ClassifyMarkers(L.Recorded, L.Auto);
  else
    L.Recorded.clear(), L.Shown.clear();
  // The participant folder, for when no card supplies the values.
  TDB Db;
  auto& Patient = *Db.Patient;
  const std::string PatientID = TDB::GetParentIDFromID(ExamID);
  Patient.SetParentID(TDB::GetParentIDFromID(PatientID));
  if (!PatientID.empty() && Patient.Find(PatientID)) {
    L.Sex = ReadPatientSex(Patient);
    L.Age = Patient.GetValue(PatientKey::Age);
    L.Body = ReadAnthropometry(Patient);
    L.FolderName = Patient.GetValue(PatientKey::Name);
    L.FolderSurname = Patient.GetValue(PatientKey::Surname);
  }
  Analyse(Run, L.Shown, L.Options, L.HasRR, L.Auto);
  Run.Suspects = TECGPage::FindSuspects(L.Shown, TECGPage::MarkerHeights(L.Shown, L.ECG.get()), {});
  MakeChartData(Run);
  return Run;
}

void TfmSignalsview::MakeChartData(TRun& Run) {
  const TRRList& M = Run.Analysis.Markers;
  Run.RRChart = RRChartData(M, TECGPage::SuspectIntervals(Run.Suspects));
  Run.Scatter = ScatterPoints(M);
  Run.Spectrum = SpectrumChartData(Run.Analysis.Index);
}

void TfmSignalsview::Analyse(TRun& Run, const TRRList& Markers, const THRVOptions& Options,
                             bool HasRR, bool AutoExclude) {
  Run.Analysis.Markers = Markers;
  Run.Analysis.Options = Options;
  ReanalyseMarkers(Run.Analysis);
  // The statement: what the automatic exclusion did and what could not be analysed.
  if (HasRR)
    Run.Statement = AnalysisStatement(Markers, Run.Analysis.HRV, AutoExclude);
}

void TfmSignalsview::Load(const std::string& ID) {
  FPrevSessionID = ID;
  FRedetectRun.Cancel();
  FECG->Reset();
  Clear();
  FResult = TExaminationResult{};
  FFolderName.clear();
  FFolderSurname.clear();
  if (!ID.empty()) {
    FResult.ExamID = AddTrailingBackslash(ID);
    FResult.PatientID = TDB::GetParentIDFromID(FResult.ExamID);
  }
  FECG->ShowNoECG(IsRROnly(FResult));
  FECG->SetupScroll();
  if (ID.empty()) {
    RunAnalysis();
    return;
  }
  const std::string ExamID = FResult.ExamID;
  StartRun([ExamID] { return LoadRun(ExamID); });
}

void TfmSignalsview::StartRun(std::function<TRun()> Work) {
  FRun.Start(*FExecutor, std::move(Work), [this](TRun&& Run) { Apply(std::move(Run)); });
  ShowBusy();
}

void TfmSignalsview::ApplyLoad(TLoadPart& L) {
  FResult.HasECG = L.ECG != nullptr;
  FResult.RealSessionDuration = L.RROnlyDuration.value_or(L.ECG ? L.ECG->RealSessionDuration() : 0);
  FECG->ShowECG(std::move(L.ECG));
  FResult.HasRR = L.HasRR;
  FResult.BadBeatTimes = L.BadBeatTimes;
  FResult.Options = L.Options;
  if (!FResult.BadBeatTimes.empty()) {
    // Damaged beat times: the examination is shown without markers and without results,
    // and told every time it is opened.
    FEditor.Clear();
    ShowText(ToQString(FResult.BadBeatTimes));
  } else {
    FEditor.SetAutoExclude(L.Auto);
    FEditor.Load(std::move(L.Recorded), std::move(L.Shown));
    TellOnce(L.Status);
  }
  FResult.Sex = L.Sex;
  FResult.Age = L.Age;
  FResult.Body = L.Body;
  FFolderName = L.FolderName;
  FFolderSurname = L.FolderSurname;
  FECG->ShowNoECG(IsRROnly(FResult));
  FECG->SetupScroll();
}

void TfmSignalsview::SetAutoExclude(bool On) {
  if (!HasResults() || On == FEditor.AutoExclude())
    return;
  FEditor.SetAutoExclude(On);
  FResult.Options = AnalysisOptions(On);
  AfterEdit();
}

void TfmSignalsview::TellOnce(TEditsStatus Status) {
  const std::string Text = MarkerEditsStatusText(Status, FResult.ExamID);
  if (Text.empty())
    return;
  // The key joins the examination and the text, so the same message appears once per examination
  // however often it is loaded, while a different message for it is still shown.
  if (!FToldEdits.insert(FResult.ExamID + '\n' + Text).second)
    return;
  ShowText(ToQString(Text));
}

void TfmSignalsview::ShowText(const QString& Text) {
  // A caller can set Tell to receive the texts itself; without it a message box is shown, which
  // blocks until it is closed.
  if (Tell)
    Tell(Text);
  else
    QMessageBox::warning(this, QApplication::applicationDisplayName(), Text);
}

void TfmSignalsview::Clear() {
  FEditor.Clear();
  FECG->Clear();
  FResult.RealSessionDuration = 0;
  for (TChartWidget* W : {Chart4, Chart7, Chart2, Chart6, Chart8})
    for (int i = 0; i < W->Chart().SeriesCount(); ++i)
      W->Chart().Series(i).Clear();
  rvSpectr->clear();
  rvStat2->clear();
  rvECGConclusion->clear();
}

TFrameParticipant TfmSignalsview::Participant() const {
  // The provider, when set, wins over the values that Load read from the participant folder. It is
  // asked on each call, so changes on its side show up without loading again.
  if (ParticipantProvider)
    return ParticipantProvider();
  TFrameParticipant P;
  P.Name = FFolderName;
  P.Surname = FFolderSurname;
  P.Sex = FResult.Sex;
  P.Age = FResult.Age;
  P.Body = FResult.Body;
  return P;
}

// --------------------------------------------------------------------------- analysis

void TfmSignalsview::RunAnalysis() {
  StartRun([Markers = FEditor.Markers(), Options = FResult.Options, HasRR = FResult.HasRR,
            Auto = FEditor.AutoExclude(), ECG = FECG->Signal(),
            Accepted = FECG->AcceptedSuspects()] {
    TRun Run;
    Analyse(Run, Markers, Options, HasRR, Auto);
    // The ECG's heights at a day's markers are a hundred thousand searches: here, not on
    // the window's thread.
    Run.Suspects =
        TECGPage::FindSuspects(Markers, TECGPage::MarkerHeights(Markers, ECG.get()), Accepted);
    MakeChartData(Run);
    return Run;
  });
}

void TfmSignalsview::Apply(TRun&& Run) {
  ApplyStep(0, std::make_shared<TRun>(std::move(Run)));
}

// The run's result reaches the pages in the order they always had, in a few steps of a few
// dozen milliseconds each on a day's recording, so that the window reacts in between; a load
// or edit made meanwhile drops the steps still to come, and AnalysisDone comes with the last.
void TfmSignalsview::ApplyStep(int Step, const std::shared_ptr<TRun>& Run) {
  switch (Step) {
  case 0: {
    if (Run->Load)
      ApplyLoad(*Run->Load);
    // What the last run left is freed on the worker: a day's markers and index record take
    // the window's thread tens of milliseconds to free.
    {
      auto Old = std::make_shared<TExaminationResult>();
      Old->Markers = std::move(FResult.Markers);
      Old->HRV = std::move(FResult.HRV);
      Old->Index = std::move(FResult.Index);
      Old->MeridianText = std::move(FResult.MeridianText);
      FExecutor->Post([Old = std::move(Old)]() mutable -> TWorkDone {
        Old.reset();
        return {};
      });
    }
    // The markers analysed are the editor's: an edit made after the run started overtook it.
    FResult.Markers = std::move(Run->Analysis.Markers);
    FResult.HRV = std::move(Run->Analysis.HRV);
    FResult.Index = std::move(Run->Analysis.Index);
    FResult.Factors = std::move(Run->Analysis.Factors);
    FResult.Meridians = Run->Analysis.Meridians;
    FResult.MeridianText = std::move(Run->Analysis.MeridianText);
    QStringList Statement;
    for (const std::string& Line : Run->Statement)
      Statement << ToQString(Line);
    FECG->Analysed(Statement, std::move(Run->Scatter));
    break;
  }
  case 1:
    FillSpectrumChart(Chart4->Chart(), *FSpectrumDoc, std::move(Run->Spectrum));
    FSpectrumGridStale = true;
    if (!SpectrumGrid->isHidden())
      FillSpectrumGrid();
    V = FResult.Factors.V;
    P = FResult.Factors.P;
    K = FResult.Factors.K;
    FillFactorCharts(Chart2->Chart(), Chart6->Chart(), Chart8->Chart(), FResult.Factors);
    break;
  case 2: // each table takes a step of its own on a day's recording
    FillBandTable();
    break;
  case 3:
    FillIndexTable();
    FillHistogram(Chart7->Chart(), FResult.Index);
    Meridians = FResult.Meridians;
    tsMeridians->SetMeridians(Meridians);
    break;
  case 4: // the atlas builds its pictures
  {
    const TFrameParticipant Who = Participant();
    tsAtlas->AtlasSetParams(Who.Sex, Who.Age, Meridians);
  }
    FConclusionStale = true;
    FReadyConclusion.reset();
    FConclusionRun.Cancel();
    if (sPageControl1->tabText(sPageControl1->currentIndex()) == QStringLiteral("Статистика"))
      EnsureConclusion();
    break;
  case 5:
    ++FAnalysisRuns;
    SetModified();
    FECG->ShowSuspects(std::move(Run->Suspects), std::move(Run->RRChart));
    break;
  default:
    ShowBusy();
    // Filled ahead on the worker, ready when the page is first looked at; where everything
    // runs at once it is filled when looked at, as it always was.
    if (FConclusionStale && FExecutor != &FInline)
      PrepareConclusion();
    emit AnalysisDone();
    return;
  }
  FRun.Then(*FExecutor, [this, Step, Run] { ApplyStep(Step + 1, Run); });
}

void TfmSignalsview::PlaceProgress() {
  const int Width = std::min(320, std::max(120, width() / 3));
  pbAnalysis->setGeometry(width() - Width - 4, 2, Width, 18);
}

void TfmSignalsview::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  PlaceProgress();
}

// The hourglass while a run is out, and the progress line once it has taken longer than a
// moment; the window itself stays usable.
void TfmSignalsview::ShowBusy() {
  const bool Busy = FRun.Running() || FRedetectRun.Running();
  if (Busy != FBusyCursor) {
    FBusyCursor = Busy;
    if (Busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  }
  if (!Busy) {
    FProgressDelay->stop();
    pbAnalysis->hide();
  } else if (!pbAnalysis->isVisible() && !FProgressDelay->isActive()) {
    FProgressDelay->start();
  }
}

// The grid is hidden until asked for: it is filled when it is shown (a day's spectrum has
// tens of thousands of rows).
void TfmSignalsview::FillSpectrumGrid() {
  FSpectrumGridStale = false;
  const TChart& C = Chart4->Chart();
  const TChartSeries& S = C.Series(0);
  SpectrumGrid->setRowCount(S.Count());
  for (int i = 0; i < S.Count(); ++i) {
    // As the chart's axes write them.
    SpectrumGrid->setItem(
        i, 0, new QTableWidgetItem(FormatNumberPattern(S.X(i), C.BottomAxis.ValueFormat)));
    SpectrumGrid->setItem(
        i, 1, new QTableWidgetItem(FormatNumberPattern(S.Y(i), C.LeftAxis.ValueFormat)));
  }
}

// Both tables hold values built on VLF (its power and share; the centralisation index).
QString TfmSignalsview::IndexTableNote() const {
  return VLFNotAssessed(FResult.HRV) ? ToQString(std::string(VLFNotAssessedText)) : QString();
}

void TfmSignalsview::FillBandTable() {
  FillTableEditor(rvSpectr, BandTableRows(FResult.Index), QStringLiteral("T1"), IndexTableNote());
}

void TfmSignalsview::FillIndexTable() {
  FillTableEditor(rvStat2, IndexTableRows(FResult.Index), QStringLiteral("T2"), IndexTableNote());
}

// Over the VLF end of the spectrum, when the intervals analysed are too short for it.
void TfmSignalsview::DrawVLFNote(QPainter& P, const TChart& C) const {
  if (!VLFNotAssessed(FResult.HRV))
    return;
  const QRect Plot = C.PlotRect();
  const int Left = std::max(Plot.left(), PixelOf(C.BottomAxis, 0.003)) + 6;
  const QString Text = ToQString(std::string(VLFNotAssessedText));
  P.save();
  QFont Font = P.font();
  Font.setPointSize(9);
  P.setFont(Font);
  QRect Box = P.fontMetrics().boundingRect(Text).adjusted(-4, -2, 4, 2);
  Box.moveTopLeft(QPoint(Left, Plot.top() + 6));
  P.setClipRect(Plot.adjusted(0, 0, 1, 1));
  P.setPen(QPen(kNoteColor, 1));
  P.setBrush(QColor(255, 255, 255, 220));
  P.drawRect(Box);
  P.drawText(Box, Qt::AlignCenter, Text);
  P.restore();
}

void TfmSignalsview::EnsureConclusion() {
  if (!FConclusionStale)
    return;
  FConclusionStale = false;
  FConclusionRun.Cancel();
  if (FReadyConclusion && FReadyConclusion->Who == Participant()) {
    InstallConclusion(*FReadyConclusion);
    FReadyConclusion.reset();
    return;
  }
  FReadyConclusion.reset();
  FillConclusion();
}

TfmSignalsview::TConclusionInputs TfmSignalsview::ConclusionInputs(const TExaminationResult& Result,
                                                                   const TFrameParticipant& Who) {
  TConclusionInputs In;
  In.Who = Who;
  In.ForCard.ExamID = Result.ExamID;
  In.ForCard.Age = Who.Age;
  In.ForCard.Sex = Who.Sex;
  In.ForCard.Surname = Who.Surname;
  In.ForCard.Date = ExaminationRecordDate(Result.ExamID);
  In.ForCard.Body = Who.Body;
  In.ForCard.Index = Result.Index;
  In.ForCard.RealSessionDuration = Result.RealSessionDuration;
  In.ForCard.Meridians = Result.Meridians;
  return In;
}

void TfmSignalsview::FillConclusionDocument(QTextDocument& Doc, const TConclusionInputs& In,
                                            TChart& RRDoc, TChart& SpectrumDoc, QString& TooLarge) {
  const TConclusionInput Input = ConclusionInputOf(In.ForCard, ToQString(In.Who.Name),
                                                   DocumentChartImage(RRDoc, kDocChartSize),
                                                   DocumentChartImage(SpectrumDoc, kDocChartSize));
  ::FillConclusion(Doc, Input, ConclusionTemplatePath(), &TooLarge);
}

void TfmSignalsview::FillConclusion() {
  QString TooLarge;
  FillConclusionDocument(*rvECGConclusion->document(), ConclusionInputs(FResult, Participant()),
                         *FRRDoc, *FSpectrumDoc, TooLarge);
  rvECGConclusion->moveCursor(QTextCursor::Start);
  if (!TooLarge.isEmpty())
    ShowText(TooLarge);
}

// The worker draws the document's two charts again from the same markers, suspects and index
// record (the frame's own document charts belong to this thread) and fills a document of its
// own, which it hands over to this thread.
void TfmSignalsview::PrepareConclusion() {
  FReadyConclusion.reset();
  TConclusionInputs In = ConclusionInputs(FResult, Participant());
  In.Markers = FEditor.Markers();
  for (const TSuspectBeat& S : FECG->Suspects())
    In.SuspectIntervals.push_back(S.Marker - 1);
  // The editor's defaults, which a document of its own has (values, shared with the worker).
  const QTextDocument* Like = rvECGConclusion->document();
  struct TDefaults {
    QFont Font;
    qreal Margin, Indent;
    QTextOption Option;
    bool DesignMetrics;
    QString StyleSheet;
  };
  const TDefaults Defaults{Like->defaultFont(),      Like->documentMargin(),
                           Like->indentWidth(),      Like->defaultTextOption(),
                           Like->useDesignMetrics(), Like->defaultStyleSheet()};
  QThread* Home = thread();
  FConclusionRun.Start(
      *FExecutor,
      [In = std::move(In), Home, Defaults]() mutable {
        TChart RR, RRDoc, Spectrum, SpectrumDoc;
        SetupRRChart(RR);
        SetupRRDocChart(RRDoc);
        FillRRChart(RR, RRDoc, In.Markers, In.SuspectIntervals);
        SetupSpectrumChart(Spectrum);
        SetupSpectrumDocChart(SpectrumDoc);
        FillSpectrumChart(Spectrum, SpectrumDoc, In.ForCard.Index);
        TPreparedConclusion Ready;
        Ready.Who = In.Who;
        Ready.Doc.reset(new QTextDocument);
        QTextDocument& Doc = *Ready.Doc;
        Doc.setDefaultFont(Defaults.Font);
        Doc.setDocumentMargin(Defaults.Margin);
        Doc.setDefaultTextOption(Defaults.Option);
        Doc.setIndentWidth(Defaults.Indent);
        Doc.setUseDesignMetrics(Defaults.DesignMetrics);
        Doc.setDefaultStyleSheet(Defaults.StyleSheet);
        FillConclusionDocument(Doc, In, RRDoc, SpectrumDoc, Ready.TooLarge);
        Doc.moveToThread(Home);
        return Ready;
      },
      [this](TPreparedConclusion&& Ready) { FReadyConclusion = std::move(Ready); });
}

void TfmSignalsview::TDeleteLater::operator()(QTextDocument* Doc) const {
  Doc->deleteLater(); // on its own thread, wherever the result is dropped
}

void TfmSignalsview::InstallConclusion(TPreparedConclusion& Ready) {
  // The editor's first document belongs to the editor's text control, which deletes it when
  // another is set; one set here is the editor's child, deleted here when it is replaced.
  QTextDocument* Old = rvECGConclusion->document();
  const bool OldIsOurs = Old->parent() == rvECGConclusion;
  QTextDocument* Doc = Ready.Doc.release();
  Doc->setParent(rvECGConclusion);
  rvECGConclusion->setDocument(Doc);
  if (OldIsOurs)
    delete Old;
  rvECGConclusion->moveCursor(QTextCursor::Start);
  if (!Ready.TooLarge.isEmpty())
    ShowText(Ready.TooLarge);
}

void TfmSignalsview::SetModified() {
  FECG->SetModified();
}

// The ECG is repainted once the analysis has run (ShowSuspects), so that its marks show the
// markers as they are now.
void TfmSignalsview::AfterEdit() {
  SetModified();
  RunAnalysis();
}

// ------------------------------------------------------------------------ saving edits

bool TfmSignalsview::SaveChanges(bool ShowMessage, bool CanCancel) {
  // The return value tells the caller whether it may go on. It is true with nothing to save, after
  // a save and after "No", which leaves the edits unsaved in the editor. It is false after
  // "Cancel", and after a failed save when CanCancel is set.
  if (FPrevSessionID.empty() || FPrevSessionID == " " || !FEditor.Modified())
    return true;
  if (ShowMessage) {
    const QString Question = QStringLiteral("Сохранить изменения R-зубцов?");
    int Answer = QMessageBox::No;
    // Ask replaces the message box when set. It is told whether cancelling is offered and answers
    // with the same button values.
    if (Ask) {
      Answer = Ask(Question, CanCancel);
    } else {
      QMessageBox::StandardButtons Buttons = QMessageBox::Yes | QMessageBox::No;
      if (CanCancel)
        Buttons |= QMessageBox::Cancel;
      Answer = QMessageBox::question(this, QApplication::applicationDisplayName(), Question,
                                     Buttons, QMessageBox::Yes);
    }
    if (Answer == QMessageBox::Cancel)
      return false;
    if (Answer != QMessageBox::Yes)
      return true;
  }
  std::string Error;
  // Gets the recorded list along with the edited one, so that the saved edits can be tied to the
  // recording they belong to.
  if (!SaveMarkerEdits(FPrevSessionID, FEditor.Markers(), FEditor.Recorded(), Error)) {
    ShowText(QStringLiteral("Не удалось сохранить изменения R-зубцов: %1.\nИзменения остаются "
                            "в памяти, пока обследование открыто.")
                 .arg(ToQString(Error)));
    // At program close, staying open is the only way to keep them.
    return !CanCancel;
  }
  // Reached just after a successful save; on a failure the editor stays modified and the save
  // button stays enabled.
  FEditor.MarkSaved();
  SetModified();
  return true;
}

void TfmSignalsview::DiscardChanges() {
  // Moves the saved mark and leaves the markers as edited, so that SaveChanges has nothing left to
  // ask about. To get the recorded markers back, use RevertMarkers.
  FEditor.MarkSaved();
  SetModified();
}

bool TfmSignalsview::RedetectBeats(const TDetectorSettings& Settings) {
  if (FResult.ExamID.empty())
    return false;
  // Finding the beats of a long recording takes seconds: it runs on the worker, and the
  // markers are replaced when it is done (at once with an executor that runs at once, which
  // is when the answer is known here).
  auto Changed = std::make_shared<bool>(false);
  FRedetectRun.Start(
      *FExecutor,
      [ExamID = FResult.ExamID, Settings] {
        TRedetected Found;
        Found.Read = FindBeatsAgain(ExamID, Settings, Found.Markers, Found.Error);
        return Found;
      },
      [this, Changed](TRedetected&& Found) {
        ShowBusy();
        if (!Found.Read) {
          ShowText(QString::fromStdString(Found.Error));
          return;
        }
        if (!FEditor.Replace(std::move(Found.Markers)))
          return;
        *Changed = true;
        FECG->ForgetCurrentSuspect();
        AfterEdit();
        SaveChanges(false);
      });
  ShowBusy();
  return *Changed;
}

void TfmSignalsview::RedetectDialog() {
  if (const auto Settings = AskDetectorSettings(this, FResult.ExamID))
    RedetectBeats(*Settings);
}

void TfmSignalsview::keyPressEvent(QKeyEvent* Event) {
  // F3 with any modifier is left to others.
  if (Event->key() == Qt::Key_F3 && Event->modifiers() == Qt::NoModifier) {
    NextSuspect();
    return;
  }
  if (Event->matches(QKeySequence::Undo)) {
    Undo();
    return;
  }
  // The standard redo key differs between platforms, and on some it is Ctrl+Shift+Z, so Ctrl+Y,
  // which the button's hint promises, is tested by itself too.
  if (Event->matches(QKeySequence::Redo) ||
      (Event->key() == Qt::Key_Y && Event->modifiers() == Qt::ControlModifier)) {
    Redo();
    return;
  }
  // Keys not used here go to the base class, which lets them travel on to the parent widget.
  QWidget::keyPressEvent(Event);
}

// ---------------------------------------------------------------------------- exports

QString TfmSignalsview::ProposedFileName(const std::string& Prefix,
                                         const QString& Extension) const {
  std::string Date;
  if (!FResult.ExamID.empty()) {
    TDB Db;
    Db.Seance->SetParentID(FResult.PatientID);
    if (Db.Seance->Find(FResult.ExamID))
      Date = Db.Seance->GetValue(SeanceKey::Date);
  }
  const std::string Base = Prefix + Participant().Name + "_" + Date;
  return ToQString(MakeSafeFileName(Base)) + Extension;
}

QString TfmSignalsview::DefaultExportName(bool ECG) const {
  return ProposedFileName(ECG ? "ECG_" : "", QStringLiteral(".txt"));
}

void TfmSignalsview::ExportDialog(bool ECG) {
  if (!ECG) {
    ExportRRDialog();
    return;
  }
  const QString Name =
      ChooseSaveFile(QStringLiteral("Экспорт в текстовый файл"), DefaultExportName(ECG),
                     QStringLiteral("Text files (*.txt);;All files (*)"));
  if (!Name.isEmpty())
    ExportECGSamples(Name);
}

void TfmSignalsview::ExportRRDialog() {
  // In the order of TRRExportForm; "All files" writes the program's own text.
  const QStringList Types = {
      QStringLiteral("Интервалы RR, текст программы (*.txt)"),
      QStringLiteral("Интервалы RR в мс, по одному в строке (*.txt)"),
      QStringLiteral("CSV: время и интервал RR (*.csv)"),
      QStringLiteral("All files (*)"),
  };
  QString Type = Types.front();
  QString Name = ChooseSaveFile(QStringLiteral("Экспорт в текстовый файл"),
                                DefaultExportName(false), Types.join(QStringLiteral(";;")), &Type);
  if (Name.isEmpty())
    return;
  const auto Form = Type == Types[1]   ? TRRExportForm::Ms
                    : Type == Types[2] ? TRRExportForm::Csv
                                       : TRRExportForm::Text;
  // The proposed name ends with ".txt": a CSV keeps its own ending.
  if (Form == TRRExportForm::Csv && Name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
    Name.replace(Name.size() - 4, 4, QStringLiteral(".csv"));
  ExportRRIntervals(Name, Form);
}

bool TfmSignalsview::ExportRRIntervals(const QString& FileName, TRRExportForm Form) {
  const TRRList& Markers = FEditor.Markers();
  const std::string Text = Form == TRRExportForm::Ms    ? RRIntervalsMsText(Markers)
                           : Form == TRRExportForm::Csv ? RRIntervalsCsvText(Markers)
                                                        : RRIntervalsText(Markers);
  try {
    WriteFileAtomic(QStringToPath(FileName), Text);
  } catch (const std::system_error& E) {
    ShowText(QStringLiteral("Не удалось записать файл %1: %2")
                 .arg(FileName, ToQString(SystemErrorText(E.code().value()))));
    return false;
  }
  return true;
}

bool TfmSignalsview::ExportECGSamples(const QString& FileName) {
  if (FResult.ExamID.empty())
    return false;
  try {
    return ExportECGSamplesText(FResult.ExamID + "ECG.bfd", QStringToPath(FileName));
  } catch (const std::system_error& E) {
    ShowText(QStringLiteral("Не удалось записать файл %1: %2")
                 .arg(FileName, ToQString(SystemErrorText(E.code().value()))));
    return false;
  }
}

void TfmSignalsview::ExportEDFDialog() {
  if (IsRROnly(FResult)) {
    ShowText(QString::fromUtf8(kNoECGText));
    return;
  }
  QString Default = DefaultExportName(false);
  Default.chop(4); // ".txt"
  const QString Name =
      ChooseSaveFile(QStringLiteral("Экспорт в EDF+"), Default + QStringLiteral(".edf"),
                     QStringLiteral("EDF+ (*.edf);;All files (*)"));
  if (!Name.isEmpty())
    ExportEDF(Name);
}

bool TfmSignalsview::ExportEDF(const QString& FileName) {
  std::string Error;
  if (FResult.ExamID.empty())
    return false;
  // The markers as shown now, unsaved edits included, as the text exports take them.
  if (ExportExaminationEDF(FResult.ExamID, FEditor.Markers(), QStringToPath(FileName), Error))
    return true;
  ShowText(ToQString(Error));
  return false;
}

// --------------------------------------------------------------- the other pages' tools

QString TfmSignalsview::ChooseSaveFile(const QString& Title, const QString& DefaultName,
                                       const QString& Filter, QString* SelectedFilter) {
  if (SelectedFilter && AskSaveFileNameAndType)
    return AskSaveFileNameAndType(Title, DefaultName, Filter, *SelectedFilter);
  if (AskSaveFileName)
    return AskSaveFileName(Title, DefaultName, Filter);
  return SaveFileDialog(this, Title, DefaultName, Filter, SelectedFilter);
}

void TfmSignalsview::CopyTable(QTextEdit* Editor) {
  // The rich form for word processors; as text, one row a line with the cells between tabs,
  // so a spreadsheet puts them into columns.
  auto* Data = new QMimeData;
  Data->setHtml(Editor->document()->toHtml());
  Data->setText(DocumentTabText(*Editor->document()));
  QApplication::clipboard()->setMimeData(Data);
  QTextCursor C = Editor->textCursor();
  C.clearSelection();
  Editor->setTextCursor(C);
}

void TfmSignalsview::SaveConclusionRtf() {
  const QString Chosen = ChooseSaveFile(QStringLiteral("Сохранить заключение"),
                                        ProposedFileName(kConclusionPrefix, QStringLiteral(".rtf")),
                                        QStringLiteral("RTF (*.rtf);;All files (*)"));
  if (Chosen.isEmpty())
    return;
  const QString Name = RtfSaveName(Chosen);
  EnsureConclusion();
  const QByteArray Rtf = WriteRtf(*rvECGConclusion->document());
  if (!SaveBytes(Rtf, QStringToPath(Name)))
    ShowText(QStringLiteral("Не удалось записать файл %1").arg(Name));
}

void TfmSignalsview::SaveConclusionPdf() {
  QString Name = ChooseSaveFile(QStringLiteral("Сохранить заключение"),
                                ProposedFileName(kConclusionPrefix, QStringLiteral(".pdf")),
                                QStringLiteral("PDF (*.pdf);;All files (*)"));
  if (Name.isEmpty())
    return;
  if (!Name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
    Name += QStringLiteral(".pdf");
  QString Error;
  EnsureConclusion();
  if (!WriteDocumentPdf(*rvECGConclusion->document(), Name, &Error))
    ShowText(QStringLiteral("Не удалось записать файл %1: %2").arg(Name, Error));
}

void TfmSignalsview::PrintConclusion() {
  QPrinter Printer;
  // The job's name is also the file name the dialog proposes for printing to a PDF file.
  Printer.setDocName(ProposedFileName(kConclusionPrefix, QString()));
  Printer.setCopyCount(1);
  Printer.setCollateCopies(false);
  QPrintDialog Dialog(&Printer, this);
  if (Dialog.exec() != QDialog::Accepted)
    return;
  EnsureConclusion();
  if (rvECGConclusion->document()->isEmpty())
    return;
  rvECGConclusion->document()->print(&Printer);
}

// ------------------------------------------------------------------ pages and results

void TfmSignalsview::SetCurrentPage(const QString& Caption) {
  // Compares with the visible captions, the ones PageCaptions returns. A caption that does not
  // exist leaves the current page open.
  for (int i = 0; i < sPageControl1->count(); ++i)
    if (sPageControl1->tabText(i) == Caption) {
      sPageControl1->setCurrentIndex(i);
      return;
    }
}

QStringList TfmSignalsview::PageCaptions() const {
  QStringList Out;
  for (int i = 0; i < sPageControl1->count(); ++i)
    Out << sPageControl1->tabText(i);
  return Out;
}

void TfmSignalsview::DrawMeridians(QPainter& Painter, int CW, int CH) const {
  ::DrawMeridians(Painter, CW, CH, Meridians);
}

void TfmSignalsview::AtlasSetParams(const std::string& Sex, const std::string& Age) {
  // Lets the participant's sex and age change without a new analysis: the meridians are those of
  // the last run, as they do not come from the caller.
  tsAtlas->AtlasSetParams(Sex, Age, Meridians);
}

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
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {

const QColor kNoteColor(128, 48, 0); // on the charts: what the values shown cannot say

// Restores the cursor however the analysis ends.
struct TBusyCursor {
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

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

TfmSignalsview::~TfmSignalsview() = default;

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
  Chart4->Chart().OnAfterDraw = [this](QPainter& P, const TChart& C) { DrawVLFNote(P, C); };
  auto* Copy5 = ChartButton("sSpeedButton5", kCopyHint, QString());
  connect(Copy5, &QToolButton::clicked, this,
          [this] { CopyChartToClipboard(*FSpectrumDoc, kDocChartSize); });
  auto* Grid =
      ChartButton("sbSpectrumShowGrid", QStringLiteral("Показать/Скрыть значения в табличном виде"),
                  QStringLiteral("▦"));
  connect(Grid, &QToolButton::clicked, this,
          [this] { SpectrumGrid->setVisible(!SpectrumGrid->isVisible()); });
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
    const QSize Size(std::max(0, W / 2 - 6), std::max(0, H - 8));
    Chart2->setGeometry(QRect(QPoint(4, 4), Size));
    Chart8->setGeometry(QRect(QPoint(W / 2 + 2, 4), Size));
  }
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
  if (ID == FPrevSessionID)
    return;
  Load(ID);
}

void TfmSignalsview::FolderRenamed(const std::string& NewID) {
  if (FPrevSessionID.empty() || FPrevSessionID == " " || NewID.empty())
    return;
  FPrevSessionID = AddTrailingBackslash(NewID);
  FResult.ExamID = FPrevSessionID;
  FResult.PatientID = TDB::GetParentIDFromID(FResult.ExamID);
}

void TfmSignalsview::Reload() {
  Load(FPrevSessionID == " " ? std::string() : FPrevSessionID);
}

void TfmSignalsview::Load(const std::string& ID) {
  FPrevSessionID = ID;
  FECG->Reset();
  Clear();
  FResult = TExaminationResult{};
  FFolderName.clear();
  FFolderSurname.clear();
  if (!ID.empty()) {
    FResult.ExamID = AddTrailingBackslash(ID);
    FResult.PatientID = TDB::GetParentIDFromID(FResult.ExamID);
    FResult.HasECG = FECG->LoadECG(FResult.ExamID, FResult.RealSessionDuration);
    // The default analysis: the stored corrections and the participant's automatic
    // exclusion. "Вернуть исходные маркеры" goes back to the recording as first shown.
    TRRList Recorded;
    TBeatTimeFault Fault;
    FResult.HasRR = LoadRRMarkers(FResult.ExamID + "RR.bfd", Recorded, &Fault);
    if (Fault)
      FResult.BadBeatTimes = BeatTimeFaultText(FResult.ExamID + "RR.bfd", Fault);
    if (IsRROnly(FResult))
      FResult.RealSessionDuration = LastBeatSeconds(Recorded);
    const bool Auto = AutoExcludeOf(FResult.ExamID);
    TRRList Shown = Recorded;
    TEditsStatus Status = TEditsStatus::None;
    if (FResult.HasRR) {
      TSilentMessageSink Silent; // told once below
      Status = DefaultAnalysisMarkers(FResult.ExamID, Shown, FResult.Options, Silent, &Fault);
      if (Status == TEditsStatus::BadTimes) {
        FResult.BadBeatTimes = MarkerEditsStatusText(Status, FResult.ExamID, Fault);
        FResult.HasRR = false;
      }
    }
    if (!FResult.BadBeatTimes.empty()) {
      // Damaged beat times: the examination is shown without markers and without results,
      // and told every time it is opened.
      FEditor.Clear();
      ShowText(ToQString(FResult.BadBeatTimes));
    } else {
      ClassifyMarkers(Recorded, Auto);
      FEditor.SetAutoExclude(Auto);
      FEditor.Load(std::move(Recorded), std::move(Shown));
      TellOnce(Status);
    }
    // The participant folder, for when no card supplies the values.
    TDB Db;
    auto& Patient = *Db.Patient;
    Patient.SetParentID(TDB::GetParentIDFromID(FResult.PatientID));
    if (!FResult.PatientID.empty() && Patient.Find(FResult.PatientID)) {
      FResult.Sex = ReadPatientSex(Patient);
      FResult.Age = Patient.GetValue(PatientKey::Age);
      FResult.Body = ReadAnthropometry(Patient);
      FFolderName = Patient.GetValue(PatientKey::Name);
      FFolderSurname = Patient.GetValue(PatientKey::Surname);
    }
  }
  FECG->ShowNoECG(IsRROnly(FResult));
  FECG->SetupScroll();
  RunAnalysis();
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
  if (!FToldEdits.insert(FResult.ExamID + '\n' + Text).second)
    return;
  ShowText(ToQString(Text));
}

void TfmSignalsview::ShowText(const QString& Text) {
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
  const TBusyCursor Busy;
  const TRRList& M = FEditor.Markers();
  FResult.Markers = M;
  ReanalyseMarkers(FResult);
  // The statement: what the automatic exclusion did and what could not be analysed.
  QStringList Statement;
  if (FResult.HasRR)
    for (const std::string& Line : AnalysisStatement(M, FResult.HRV, FEditor.AutoExclude()))
      Statement << ToQString(Line);
  FECG->Analysed(Statement);
  FillSpectrumChart(Chart4->Chart(), *FSpectrumDoc, FResult.Index);
  FillSpectrumGrid();
  V = FResult.Factors.V;
  P = FResult.Factors.P;
  K = FResult.Factors.K;
  FillFactorCharts(Chart2->Chart(), Chart6->Chart(), Chart8->Chart(), FResult.Factors);
  FillIndexTables();
  FillHistogram(Chart7->Chart(), FResult.Index);
  Meridians = FResult.Meridians;
  tsMeridians->SetMeridians(Meridians);
  {
    const TFrameParticipant Who = Participant();
    tsAtlas->AtlasSetParams(Who.Sex, Who.Age, Meridians);
  }
  FConclusionStale = true;
  if (sPageControl1->tabText(sPageControl1->currentIndex()) == QStringLiteral("Статистика"))
    EnsureConclusion();
  ++FAnalysisRuns;
  SetModified();
  FECG->ShowSuspects();
  emit AnalysisDone();
}

void TfmSignalsview::FillSpectrumGrid() {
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

void TfmSignalsview::FillIndexTables() {
  // Both tables hold values built on VLF (its power and share; the centralisation index).
  const QString Note =
      VLFNotAssessed(FResult.HRV) ? ToQString(std::string(VLFNotAssessedText)) : QString();
  FillTableEditor(rvSpectr, BandTableRows(FResult.Index), QStringLiteral("T1"), Note);
  FillTableEditor(rvStat2, IndexTableRows(FResult.Index), QStringLiteral("T2"), Note);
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
  FillConclusion();
}

void TfmSignalsview::FillConclusion() {
  const TFrameParticipant Who = Participant();
  TExaminationResult ForCard;
  ForCard.ExamID = FResult.ExamID;
  ForCard.Age = Who.Age;
  ForCard.Sex = Who.Sex;
  ForCard.Surname = Who.Surname;
  ForCard.Date = ExaminationRecordDate(FResult.ExamID);
  ForCard.Body = Who.Body;
  ForCard.Index = FResult.Index;
  ForCard.RealSessionDuration = FResult.RealSessionDuration;
  ForCard.Meridians = FResult.Meridians;
  const TConclusionInput Input =
      ConclusionInputOf(ForCard, ToQString(Who.Name), DocumentChartImage(*FRRDoc, kDocChartSize),
                        DocumentChartImage(*FSpectrumDoc, kDocChartSize));
  QString TooLarge;
  ::FillConclusion(*rvECGConclusion->document(), Input, ConclusionTemplatePath(), &TooLarge);
  rvECGConclusion->moveCursor(QTextCursor::Start);
  if (!TooLarge.isEmpty())
    ShowText(TooLarge);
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
  if (FPrevSessionID.empty() || FPrevSessionID == " " || !FEditor.Modified())
    return true;
  if (ShowMessage) {
    const QString Question = QStringLiteral("Сохранить изменения R-зубцов?");
    int Answer = QMessageBox::No;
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
  if (!SaveMarkerEdits(FPrevSessionID, FEditor.Markers(), FEditor.Recorded(), Error)) {
    ShowText(QStringLiteral("Не удалось сохранить изменения R-зубцов: %1.\nИзменения остаются "
                            "в памяти, пока обследование открыто.")
                 .arg(ToQString(Error)));
    // At program close, staying open is the only way to keep them.
    return !CanCancel;
  }
  FEditor.MarkSaved();
  SetModified();
  return true;
}

void TfmSignalsview::DiscardChanges() {
  FEditor.MarkSaved();
  SetModified();
}

bool TfmSignalsview::RedetectBeats(const TDetectorSettings& Settings) {
  if (FResult.ExamID.empty())
    return false;
  TRRList Markers;
  std::string Error;
  if (!FindBeatsAgain(FResult.ExamID, Settings, Markers, Error)) {
    ShowText(QString::fromStdString(Error));
    return false;
  }
  if (!FEditor.Replace(std::move(Markers)))
    return false;
  FECG->ForgetCurrentSuspect();
  AfterEdit();
  SaveChanges(false);
  return true;
}

void TfmSignalsview::RedetectDialog() {
  if (const auto Settings = AskDetectorSettings(this, FResult.ExamID))
    RedetectBeats(*Settings);
}

void TfmSignalsview::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_F3 && Event->modifiers() == Qt::NoModifier) {
    NextSuspect();
    return;
  }
  if (Event->matches(QKeySequence::Undo)) {
    Undo();
    return;
  }
  if (Event->matches(QKeySequence::Redo) ||
      (Event->key() == Qt::Key_Y && Event->modifiers() == Qt::ControlModifier)) {
    Redo();
    return;
  }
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
  const QString Name =
      ChooseSaveFile(QStringLiteral("Экспорт в текстовый файл"), DefaultExportName(ECG),
                     QStringLiteral("Text files (*.txt);;All files (*)"));
  if (Name.isEmpty())
    return;
  if (ECG)
    ExportECGSamples(Name);
  else
    ExportRRIntervals(Name);
}

bool TfmSignalsview::ExportRRIntervals(const QString& FileName) {
  try {
    WriteFileAtomic(QStringToPath(FileName), RRIntervalsText(FEditor.Markers()));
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
                                       const QString& Filter) {
  if (AskSaveFileName)
    return AskSaveFileName(Title, DefaultName, Filter);
  return SaveFileDialog(this, Title, DefaultName, Filter);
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
  tsAtlas->AtlasSetParams(Sex, Age, Meridians);
}

#include "results/gui/SignalsView.h"

#include "acquisition/SignalFiles.h"
#include "analysis/IntervalClassification.h"
#include "base/FileUtils.h"
#include "base/Messages.h"
#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "platform/QtText.h"
#include "platform/charts/ChartRender.h"
#include "platform/charts/ChartWidget.h"
#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/RtfWriter.h"
#include "results/BeatRedetection.h"
#include "results/SpectrumLimits.h"
#include "results/gui/AtlasPage.h"
#include "results/gui/Conclusion.h"
#include "results/gui/MeridianDiagram.h"
#include "results/gui/ResultCharts.h"
#include "store/DBEngine.h"
#include "store/Data.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <system_error>

namespace {

const QString kCopyHint = QStringLiteral("Скопировать график в буфер обмена");
const QString kExportHint = QStringLiteral("Экспорт данных в текстовый формат");
const QColor kNoteColor(128, 48, 0); // on the charts: what the values shown cannot say

// "nn:ss.zzz" of a time in days.
QString MinSecMs(double Days) {
  const long long Ms = std::llround(std::max(0.0, Days) * kDayMs);
  return QStringLiteral("%1:%2.%3")
      .arg((Ms / 60000) % 60, 2, 10, QLatin1Char('0'))
      .arg((Ms / 1000) % 60, 2, 10, QLatin1Char('0'))
      .arg(Ms % 1000, 3, 10, QLatin1Char('0'));
}

int PixelOf(const TChartAxis& Axis, double Value) {
  const double Pos = Axis.CalcPosValue(Value);
  if (!std::isfinite(Pos))
    return Pos > 0 ? INT_MAX / 2 : INT_MIN / 2;
  return int(std::clamp(std::floor(Pos + 0.5), double(INT_MIN / 2), double(INT_MAX / 2)));
}

// Two sheets, one over the other: the copy buttons' picture (no font has to hold a glyph).
QIcon CopyIcon() {
  QPixmap Pic(20, 20);
  Pic.fill(Qt::transparent);
  QPainter P(&Pic);
  P.setPen(QPen(QColor(40, 40, 90), 1.2));
  P.setBrush(QColor(255, 255, 255));
  P.drawRect(QRectF(2.5, 2.5, 10, 12));
  P.setBrush(QColor(220, 230, 250));
  P.drawRect(QRectF(7.5, 6.5, 10, 12));
  return QIcon(Pic);
}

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

  BuildECGPage();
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

  FTimeInterval = kDefaultTimeInterval;
  FIsSetup = true;
  SetECGWindow(Chart1->Chart(), 0, FTimeInterval);
  FIsSetup = false;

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

QToolButton* TfmSignalsview::ChartButton(const char* Name, const QString& Hint,
                                         const QString& Text) {
  auto* B = new QToolButton;
  B->setObjectName(QLatin1String(Name));
  B->setToolTip(Hint);
  if (Text.isEmpty())
    B->setIcon(CopyIcon());
  else
    B->setText(Text);
  B->setFixedSize(36, 36);
  B->setAutoRaise(true);
  return B;
}

// The chart's buttons sit at its top right and follow every resize.
QWidget* TfmSignalsview::WithButtons(TChartWidget* Chart,
                                     std::initializer_list<QToolButton*> Buttons) {
  std::vector<QToolButton*> List(Buttons);
  for (QToolButton* B : List)
    B->setParent(Chart);
  auto Place = [Chart, List] {
    int X = Chart->width() - 4;
    for (QToolButton* B : List) {
      X -= B->width();
      B->move(X, 4);
      B->raise();
    }
  };
  connect(Chart, &TChartWidget::Resized, Chart, Place);
  Place();
  return Chart;
}

void TfmSignalsview::BuildECGPage() {
  auto* Page = new QWidget;
  Page->setObjectName(QStringLiteral("tsECG"));
  auto* V = new QVBoxLayout(Page);
  V->setContentsMargins(0, 0, 0, 0);
  V->setSpacing(0);

  // Top bar: amplitude range at the left, corrections at the right.
  auto* Top = new QWidget;
  Top->setFixedHeight(32);
  auto* TopL = new QHBoxLayout(Top);
  TopL->setContentsMargins(4, 2, 4, 2);
  auto Spin = [&](const char* Name, const QString& Caption, double Value) {
    auto* Label = new QLabel(Caption);
    auto* S = new QDoubleSpinBox;
    S->setObjectName(QLatin1String(Name));
    S->setDecimals(1);
    S->setSingleStep(1);
    S->setRange(-100000, 100000);
    S->setValue(Value);
    TopL->addWidget(Label);
    TopL->addWidget(S);
    connect(S, &QDoubleSpinBox::valueChanged, this, [this] { SetupAxisFromSpins(); });
    return S;
  };
  seMin = Spin("seMin", QStringLiteral("ЭКГ, минимум"), -800.0);
  seMax = Spin("seMax", QStringLiteral("ЭКГ, максимум"), 800.0);
  TopL->addStretch(1);
  auto Button = [&](const char* Name, const QString& Text, const QString& Hint) {
    auto* B = new QToolButton;
    B->setObjectName(QLatin1String(Name));
    B->setText(Text);
    B->setToolTip(Hint);
    B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    TopL->addWidget(B);
    return B;
  };
  sbUndo = Button("sbUndo", QStringLiteral("Отменить"), QStringLiteral("Отменить правку (Ctrl+Z)"));
  sbRedo =
      Button("sbRedo", QStringLiteral("Повторить"), QStringLiteral("Повторить правку (Ctrl+Y)"));
  sbRevert = Button("sbRevert", QStringLiteral("Вернуть исходные маркеры"),
                    QStringLiteral("Вернуть маркеры R-зубцов записи"));
  sbSave = Button("sbSave", QStringLiteral("Сохранить изменения"),
                  QStringLiteral("Сохранить изменение RR-интервалов"));
  connect(sbUndo, &QToolButton::clicked, this, [this] { Undo(); });
  connect(sbRedo, &QToolButton::clicked, this, [this] { Redo(); });
  connect(sbRevert, &QToolButton::clicked, this, [this] { RevertMarkers(); });
  connect(sbSave, &QToolButton::clicked, this, [this] { SaveChanges(false); });
  V->addWidget(Top);

  // Suspect beats and re-detection: a second bar, so the first keeps its layout.
  auto* Review = new QWidget;
  Review->setObjectName(QStringLiteral("pSuspects"));
  auto* ReviewL = new QHBoxLayout(Review);
  ReviewL->setContentsMargins(4, 0, 4, 2);
  lbSuspects = new QLabel(QString::fromStdString(SuspectCountText(0)));
  lbSuspects->setObjectName(QStringLiteral("lbSuspects"));
  ReviewL->addWidget(lbSuspects);
  lbCurrentSuspect = new QLabel;
  lbCurrentSuspect->setObjectName(QStringLiteral("lbCurrentSuspect"));
  lbCurrentSuspect->setVisible(false);
  ReviewL->addWidget(lbCurrentSuspect);
  auto ReviewButton = [&](const char* Name, const QString& Text, const QString& Hint) {
    auto* B = new QToolButton;
    B->setObjectName(QLatin1String(Name));
    B->setText(Text);
    B->setToolTip(Hint);
    B->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ReviewL->addWidget(B);
    return B;
  };
  sbNextSuspect = ReviewButton("sbNextSuspect", QStringLiteral("Следующий подозрительный"),
                               QStringLiteral("Показать следующий подозрительный удар (F3)"));
  sbSuspectDelete = ReviewButton("sbSuspectDelete", QStringLiteral("Удалить маркер"),
                                 QStringLiteral("Удалить маркер подозрительного удара"));
  sbSuspectExclude = ReviewButton("sbSuspectExclude", QStringLiteral("Исключить интервал"),
                                  QStringLiteral("Исключить из обработки его RR-интервал"));
  sbSuspectAccept = ReviewButton("sbSuspectAccept", QStringLiteral("Принять как есть"),
                                 QStringLiteral("Удар верен: больше не отмечать"));
  ReviewL->addStretch(1);
  sbRedetect = ReviewButton("sbRedetect", QStringLiteral("Найти R-зубцы заново…"),
                            QStringLiteral("Найти удары в записанной ЭКГ с другими настройками"));
  connect(sbNextSuspect, &QToolButton::clicked, this, [this] { NextSuspect(); });
  connect(sbSuspectDelete, &QToolButton::clicked, this,
          [this] { RepairSuspect(TSuspectAction::DeleteMarker); });
  connect(sbSuspectExclude, &QToolButton::clicked, this,
          [this] { RepairSuspect(TSuspectAction::ExcludeInterval); });
  connect(sbSuspectAccept, &QToolButton::clicked, this,
          [this] { RepairSuspect(TSuspectAction::Accept); });
  connect(sbRedetect, &QToolButton::clicked, this, [this] { RedetectDialog(); });
  V->addWidget(Review);

  // What the automatic exclusion did, with the colours of the marks explained on hover.
  lbAutoExcluded = new QLabel;
  lbAutoExcluded->setObjectName(QStringLiteral("lbAutoExcluded"));
  lbAutoExcluded->setContentsMargins(4, 0, 4, 2);
  lbAutoExcluded->setToolTip(
      QStringLiteral("Подписи интервалов: сиреневые — исключены автоматически (экстрасистолы, "
                     "пропущенные и лишние R-зубцы, артефакты), розовые — исключены вручную, "
                     "зелёные — приняты как есть. Наведите на интервал, чтобы узнать причину."));
  V->addWidget(lbAutoExcluded);

  // The ECG chart with its scroll bar under it.
  Chart1 = new TChartWidget;
  Chart1->setObjectName(QStringLiteral("Chart1"));
  Chart1->setMouseTracking(true);
  Chart1->setContextMenuPolicy(Qt::PreventContextMenu);
  // A click on the chart takes the keyboard, so Ctrl+Z and Ctrl+Y reach the frame.
  Chart1->setFocusPolicy(Qt::ClickFocus);
  SetupECGChart(Chart1->Chart());
  Chart1->Chart().OnAfterDraw = [this](QPainter& P, const TChart& C) {
    DrawECGMarkers(P, C, FEditor.MutableMarkers());
    DrawSuspects(P, C);
  };
  auto* Copy7 = ChartButton("sSpeedButton7", kCopyHint, QString());
  auto* Export13 = ChartButton("sSpeedButton13", kExportHint, QStringLiteral("txt"));
  connect(Copy7, &QToolButton::clicked, this, [this] { Chart1->CopyToClipboard(false); });
  connect(Export13, &QToolButton::clicked, this, [this] {
    const QString Name =
        ChooseSaveFile(QStringLiteral("Экспорт в текстовый файл"), DefaultExportName(true),
                       QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!Name.isEmpty())
      ExportECGSamples(Name);
  });
  connect(Chart1, &TChartWidget::MouseDown, this, &TfmSignalsview::Chart1MouseDown);
  connect(Chart1, &TChartWidget::MouseMove, this, &TfmSignalsview::Chart1MouseMove);
  connect(Chart1, &TChartWidget::MouseUp, this, &TfmSignalsview::Chart1MouseUp);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  N1 = PopupMenu1->addAction(QStringLiteral("Исключить из обработки RR-интервал"));
  N2 = PopupMenu1->addAction(QStringLiteral("Включить в обработку RR-интервал"));
  N3 = PopupMenu1->addAction(QStringLiteral("Вставить новый маркер R-зубца"));
  N4 = PopupMenu1->addAction(QStringLiteral("Удалить маркер  R-зубца"));
  N1->setObjectName(QStringLiteral("N1"));
  N2->setObjectName(QStringLiteral("N2"));
  N3->setObjectName(QStringLiteral("N3"));
  N4->setObjectName(QStringLiteral("N4"));
  N5 = PopupMenu1->addAction(QStringLiteral("Принять исправление R-зубцов"));
  N5->setObjectName(QStringLiteral("N5"));
  connect(N5, &QAction::triggered, this, &TfmSignalsview::N5Click);
  connect(N1, &QAction::triggered, this, &TfmSignalsview::N1Click);
  connect(N2, &QAction::triggered, this, &TfmSignalsview::N2Click);
  connect(N3, &QAction::triggered, this, &TfmSignalsview::N3Click);
  connect(N4, &QAction::triggered, this, &TfmSignalsview::N4Click);
  // The menu's own clicks never reach the chart: whatever it closed with, no drag follows.
  connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
    QTimer::singleShot(0, this, [this] {
      FPMVisible = false;
      FMovedRR = -1;
      FIsDown = false;
    });
  });

  auto* Bar = new QWidget;
  Bar->setFixedHeight(22);
  auto* BarL = new QHBoxLayout(Bar);
  BarL->setContentsMargins(0, 0, 0, 0);
  BarL->setSpacing(2);
  auto Zoom = [&](const char* Name, const QString& Text, const QString& Hint) {
    auto* B = new QToolButton;
    B->setObjectName(QLatin1String(Name));
    B->setText(Text);
    B->setToolTip(Hint);
    B->setFixedSize(19, 19);
    BarL->addWidget(B);
    return B;
  };
  connect(Zoom("SBXZoomIn", QStringLiteral("+"), QStringLiteral("Увеличить")),
          &QToolButton::clicked, this, [this] { ZoomIn(); });
  connect(Zoom("SBXZoomOut", QStringLiteral("−"), QStringLiteral("Уменьшить")),
          &QToolButton::clicked, this, [this] { ZoomOut(); });
  ScrollBar1 = new QScrollBar(Qt::Horizontal);
  ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
  ScrollBar1->setPageStep(1);
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
  connect(ScrollBar1, &QScrollBar::actionTriggered, this, &TfmSignalsview::ScrollBar1Scroll);
  BarL->addWidget(ScrollBar1, 1);
  pnTime = new QLabel;
  pnTime->setObjectName(QStringLiteral("pnTime"));
  pnTime->setFixedWidth(160);
  pnTime->setAlignment(Qt::AlignCenter);
  pnTime->setFrameShape(QFrame::StyledPanel);
  BarL->addWidget(pnTime);

  auto* Upper = new QWidget;
  auto* UpperL = new QVBoxLayout(Upper);
  UpperL->setContentsMargins(0, 0, 0, 0);
  UpperL->setSpacing(0);
  UpperL->addWidget(WithButtons(Chart1, {Copy7, Export13}), 1);
  UpperL->addWidget(Bar);

  // Bottom: the RR chart and, right of a splitter, the scattergram.
  Chart3 = new TChartWidget;
  Chart3->setObjectName(QStringLiteral("Chart3"));
  Chart3->setMouseTracking(true);
  SetupRRChartWidget(*Chart3);
  Chart3->Chart().OnAfterDraw = [this](QPainter& P, const TChart& C) {
    DrawCurrentSuspectRR(P, C);
  };
  connect(Chart3, &TChartWidget::MouseDown, this, &TfmSignalsview::Chart3MouseDown);
  connect(Chart3, &TChartWidget::MouseMove, this, &TfmSignalsview::Chart3MouseMove);
  auto* Copy6 = ChartButton("sSpeedButton6", kCopyHint, QString());
  auto* Export12 = ChartButton("sSpeedButton12", kExportHint, QStringLiteral("txt"));
  connect(Copy6, &QToolButton::clicked, this,
          [this] { CopyChartToClipboard(*FRRDoc, kDocChartSize); });
  connect(Export12, &QToolButton::clicked, this, [this] {
    const QString Name =
        ChooseSaveFile(QStringLiteral("Экспорт в текстовый файл"), DefaultExportName(false),
                       QStringLiteral("Text files (*.txt);;All files (*)"));
    if (!Name.isEmpty())
      ExportRRIntervals(Name);
  });
  Chart5 = new TChartWidget;
  Chart5->setObjectName(QStringLiteral("Chart5"));
  SetupScatterChart(Chart5->Chart());
  auto* Copy4 = ChartButton("sSpeedButton4", kCopyHint, QString());
  connect(Copy4, &QToolButton::clicked, this, [this] { Chart5->CopyToClipboard(true); });
  auto* Bottom = new QSplitter(Qt::Horizontal);
  Bottom->setObjectName(QStringLiteral("Splitter2"));
  Bottom->addWidget(WithButtons(Chart3, {Copy6, Export12}));
  Bottom->addWidget(WithButtons(Chart5, {Copy4}));
  Bottom->setStretchFactor(0, 1);
  Bottom->setStretchFactor(1, 0);
  Bottom->setSizes({760, 240});

  auto* Split = new QSplitter(Qt::Vertical);
  Split->setObjectName(QStringLiteral("Splitter1"));
  Split->addWidget(Upper);
  Split->addWidget(Bottom);
  Split->setStretchFactor(0, 1);
  Split->setStretchFactor(1, 0);
  Split->setSizes({400, 239});
  V->addWidget(Split, 1);

  sPageControl1->addTab(Page, QStringLiteral("ЭКГ"));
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
      {QStringLiteral("Частота, Гц"), QStringLiteral("Мощность, мс2")});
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

  auto* Right = new QSplitter(Qt::Vertical);
  Right->setObjectName(QStringLiteral("Splitter3"));
  Right->setFixedWidth(222);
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
  H->addWidget(Right);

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
  V->addWidget(Bar);
  rvECGConclusion = new QTextEdit;
  rvECGConclusion->setObjectName(QStringLiteral("rvECGConclusion"));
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
  FIsChanged = false;
  FIsDown = false;
  FDragging = false;
  FPMVisible = false;
  FMovedRR = FMenuRR = FMenuRR1 = -1;
  FAcceptedSuspects.clear();
  FCurrentSuspect = -1;
  FSuspectPosition.reset();
  Clear();
  FLastSampleTime = 0;
  FSampleCount = 0;
  FResult = TExaminationResult{};
  FFolderName.clear();
  FFolderSurname.clear();
  if (!ID.empty()) {
    FResult.ExamID = AddTrailingBackslash(ID);
    FResult.PatientID = TDB::GetParentIDFromID(FResult.ExamID);
    LoadECG();
    // The default analysis: the stored corrections and the participant's automatic
    // exclusion. "Вернуть исходные маркеры" goes back to the recording as first shown.
    TRRList Recorded;
    TBeatTimeFault Fault;
    FResult.HasRR = LoadRRMarkers(FResult.ExamID + "RR.bfd", Recorded, &Fault);
    if (Fault)
      FResult.BadBeatTimes = BeatTimeFaultText(FResult.ExamID + "RR.bfd", Fault);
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
  SetupScroll();
  RunAnalysis();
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
  FillECGChart(Chart1->Chart(), TECGChartData{});
  FResult.RealSessionDuration = 0;
  for (TChartWidget* W : {Chart3, Chart5, Chart4, Chart7, Chart2, Chart6, Chart8})
    for (int i = 0; i < W->Chart().SeriesCount(); ++i)
      W->Chart().Series(i).Clear();
  rvSpectr->clear();
  rvStat2->clear();
  rvECGConclusion->clear();
}

// The same points LoadECGPoints gives, written straight into the series' two arrays: an
// hour of ECG is 1.8 million samples, and the intermediate point list would double the
// memory and the time of every selection.
void TfmSignalsview::LoadECG() {
  TSignalFileHolder View(OpenSignalFile(FResult.ExamID + "ECG.bfd"));
  if (!View)
    return;
  FResult.HasECG = true;
  std::vector<double> X, Y;
  X.reserve(std::size_t(View->Count));
  Y.reserve(std::size_t(View->Count));
  float LastTime = 0; // s
  const std::uint8_t* Rec = View->Records;
  for (std::int32_t i = 0; i < View->Count; ++i, Rec += SignalRecordSize) {
    const float Time = SignalFloatAt(Rec);
    const float Amplitude = SignalFloatAt(Rec + 4);
    if (!std::isfinite(Time) || !std::isfinite(Amplitude)) [[unlikely]]
      continue;
    X.push_back(Time / 86400.0);
    Y.push_back(Amplitude);
    LastTime = Time;
  }
  const double Whole = std::trunc(double(LastTime));
  FResult.RealSessionDuration = Whole >= INT_MIN && Whole <= INT_MAX ? int(Whole) : 0;
  FSampleCount = std::max(FSampleCount, int(X.size()));
  if (!X.empty())
    FLastSampleTime = std::max(FLastSampleTime, X.back());
  auto* Series = Chart1->Chart().SeriesAs<TLineSeries>(0);
  if (Series)
    Series->SetData(std::move(X), std::move(Y));
}

void TfmSignalsview::SetupScroll() {
  ScrollBar1->setPageStep(1);
  const QSignalBlocker Block(ScrollBar1);
  if (FSampleCount <= 0) {
    ScrollBar1->setValue(0);
    ScrollBar1->setMaximum(0);
    ScrollBar1->setEnabled(false);
  } else {
    ScrollBar1->setMaximum(FSampleCount);
    ScrollBar1->setValue(0);
    ScrollBar1->setEnabled(true);
  }
  ScrollBar1Change();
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
  FillScatterChart(Chart5->Chart(), M);
  FResult.Markers = M;
  ReanalyseMarkers(FResult);
  // The statement: what the automatic exclusion did and what could not be analysed.
  QStringList Statement;
  if (FResult.HasRR)
    for (const std::string& Line : AnalysisStatement(M, FResult.HRV, FEditor.AutoExclude()))
      Statement << ToQString(Line);
  lbAutoExcluded->setVisible(!Statement.isEmpty());
  lbAutoExcluded->setText(Statement.join(QStringLiteral(" ")));
  // The hover text of the interval under the mouse follows the edit made there.
  Chart1->setToolTip(IntervalHint(IntervalAt(FXM)));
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
  FIsChanged = false;
  ++FAnalysisRuns;
  SetModified();
  ShowSuspects();
  emit AnalysisDone();
}

void TfmSignalsview::FillSpectrumGrid() {
  const TChartSeries& S = Chart4->Chart().Series(0);
  SpectrumGrid->setRowCount(S.Count());
  for (int i = 0; i < S.Count(); ++i) {
    SpectrumGrid->setItem(i, 0, new QTableWidgetItem(QString::number(S.X(i), 'g', 6)));
    SpectrumGrid->setItem(i, 1, new QTableWidgetItem(QString::number(S.Y(i), 'f', 4)));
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
  sbSave->setEnabled(FEditor.Modified());
  sbUndo->setEnabled(FEditor.CanUndo());
  sbRedo->setEnabled(FEditor.CanRedo());
  sbRevert->setEnabled(FEditor.DiffersFromRecorded());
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

// ------------------------------------------------------------------------- ECG window

double TfmSignalsview::TimeIntervalSeconds() const {
  return FTimeInterval * 86400.0;
}

double TfmSignalsview::ECGWindowStart() const {
  return Chart1->Chart().BottomAxis.Minimum;
}

void TfmSignalsview::SetECGWindowStart(double Start) {
  SetECGWindow(Chart1->Chart(), Start, FTimeInterval);
}

void TfmSignalsview::ScrollBar1Change() {
  const int Max = ScrollBar1->maximum();
  if (Max <= 0) {
    pnTime->clear();
    return;
  }
  const float PerPosition = float(FLastSampleTime) / float(Max);
  const float Start = PerPosition * float(ScrollBar1->value());
  SetECGWindowStart(Start);
  pnTime->setText(MinSecMs(ECGWindowStart()) + QStringLiteral(" / ") + MinSecMs(FLastSampleTime));
}

void TfmSignalsview::ScrollBar1Scroll(int Action) {
  if (FLastSampleTime == 0)
    return;
  const double Max = ScrollBar1->maximum();
  const double S = Max * FTimeInterval / FLastSampleTime; // positions per window
  const double Pos = ScrollBar1->value();
  double New = 0;
  switch (Action) {
  case QAbstractSlider::SliderSingleStepSub:
    New = std::max(0.0, Pos - S / 10);
    break;
  case QAbstractSlider::SliderSingleStepAdd:
    New = Pos + S / 10;
    break;
  case QAbstractSlider::SliderPageStepSub:
    New = std::max(0.0, Pos - S);
    break;
  case QAbstractSlider::SliderPageStepAdd:
    New = std::min(Max, Pos + S);
    break;
  default:
    return;
  }
  ScrollBar1->setSliderPosition(int(std::min<double>(std::llround(New), INT_MAX)));
}

void TfmSignalsview::ZoomIn() {
  FTimeInterval = std::max(FTimeInterval / 2, kMinTimeInterval);
  SetECGWindowStart(ECGWindowStart());
}

void TfmSignalsview::ZoomOut() {
  FTimeInterval *= 2;
  SetECGWindowStart(ECGWindowStart());
}

void TfmSignalsview::SetupAxisFromSpins() {
  if (FIsSetup)
    return;
  SetupAxis(Chart1->Chart().LeftAxis, float(seMin->value()), float(seMax->value()));
  Chart1->Chart().Changed();
}

void TfmSignalsview::RepaintECG() {
  if (Chart1->isVisible())
    Chart1->repaint();
  else
    Chart1->update();
}

// --------------------------------------------------------------------- marker editing

int TfmSignalsview::MarkerAt(int X) const {
  const TRRList& M = FEditor.Markers();
  for (int i = 0; i < int(M.size()); ++i)
    if (std::abs(M[std::size_t(i)].XPos - X) <= 3)
      return i;
  return -1;
}

int TfmSignalsview::IntervalAt(int X) const {
  const TRRList& M = FEditor.Markers();
  for (int i = 0; i + 1 < int(M.size()); ++i)
    if (M[std::size_t(i)].XPos <= X && X <= M[std::size_t(i) + 1].XPos)
      return i;
  return -1;
}

void TfmSignalsview::Chart1MouseMove(QMouseEvent* E) {
  FXM = int(E->position().x());
  FYM = int(E->position().y());
  TRRList& M = FEditor.MutableMarkers();
  if (FIsDown && FMovedRR >= 0 && FMovedRR < int(M.size())) {
    const TChartAxis& Axis = Chart1->Chart().BottomAxis;
    const auto i = std::size_t(FMovedRR);
    const int Left = i > 0 ? M[i - 1].XPos + 1 : 1;
    int Right = 0;
    if (i + 1 < M.size())
      Right = M[i + 1].XPos - 1;
    else if (FLastSampleTime > 0)
      Right = PixelOf(Axis, FLastSampleTime) - 1;
    else
      Right = Chart1->Chart().PlotRect().right(); // no ECG: the plot's edge
    int X = FXM;
    if (X < Left)
      X = Left;
    if (X > Right)
      X = Right;
    const float Rtime = float(Axis.CalcPosPoint(X) * kDayMs);
    if (!FDragging) {
      FEditor.BeginChange(); // the whole drag is one undo step
      FDragging = true;
    }
    FIsChanged = true;
    M[i].Rtime = Rtime;
    SetModified();
    RepaintECG();
  } else {
    FMovedRR = MarkerAt(FXM);
    Chart1->setCursor(FMovedRR != -1 ? Qt::SplitHCursor : Qt::ArrowCursor);
    Chart1->setToolTip(FMovedRR == -1 ? IntervalHint(IntervalAt(FXM)) : QString());
  }
}

void TfmSignalsview::Chart1MouseDown(QMouseEvent* E) {
  FXM = int(E->position().x());
  FYM = int(E->position().y());
  if (E->button() == Qt::LeftButton) {
    // A click that closes the menu (replayed to the chart) starts no drag.
    if (!FPMVisible && !PopupMenu1->isVisible()) {
      FIsDown = true;
      FDragging = false;
      FMovedRR = MarkerAt(FXM);
    }
  } else if (E->button() == Qt::RightButton) {
    FIsDown = false;
    PopupMenu1Popup();
    PopupMenu1->popup(Chart1->mapToGlobal(E->position().toPoint()));
  }
}

void TfmSignalsview::Chart1MouseUp(QMouseEvent* E) {
  FIsDown = false;
  FDragging = false;
  if (FPMVisible) {
    FMovedRR = -1;
    FPMVisible = false;
  } else if (E->button() == Qt::LeftButton && FIsChanged) {
    FEditor.Reclassify(); // the moved beat may change what its intervals are
    RunAnalysis();        // a drag is analysed once, on release
  }
}

void TfmSignalsview::PopupMenu1Popup() {
  FPMVisible = true;
  const TRRList& M = FEditor.Markers();
  FMenuRR = IntervalAt(FXM);
  if (FMenuRR != -1) {
    N1->setEnabled(!M[std::size_t(FMenuRR)].IsBad);
    N2->setEnabled(M[std::size_t(FMenuRR)].IsBad);
  }
  FMenuRR1 = MarkerAt(FXM);
  N1->setVisible(FMenuRR != -1);
  N2->setVisible(FMenuRR != -1);
  N3->setVisible(true);
  N4->setVisible(FMenuRR1 != -1);
  N5->setVisible(FMenuRR != -1 && OfferedCorrectionFor(FEditor.Markers(), FMenuRR));
}

void TfmSignalsview::N5Click() {
  if (FMenuRR != -1 && FEditor.AcceptCorrection(FMenuRR))
    AfterEdit();
}

QString TfmSignalsview::IntervalHint(int Interval) const {
  return ToQString(IntervalExplanation(FEditor.Markers(), Interval));
}

void TfmSignalsview::Chart3MouseMove(QMouseEvent* E) {
  const TChart& C = Chart3->Chart();
  const QPoint At = E->position().toPoint();
  QString Hint;
  if (C.PlotRect().contains(At))
    Hint = IntervalHint(int(std::lround(C.BottomAxis.CalcPosPoint(At.x()))) - 1);
  Chart3->setToolTip(Hint);
}

// The ECG is repainted once the analysis has run (ShowSuspects), so that its marks show the
// markers as they are now.
void TfmSignalsview::AfterEdit() {
  FIsChanged = true;
  SetModified();
  RunAnalysis();
}

void TfmSignalsview::N1Click() {
  if (FMenuRR != -1 && FEditor.SetExcluded(FMenuRR, true))
    AfterEdit();
}

void TfmSignalsview::N2Click() {
  if (FMenuRR != -1 && FEditor.SetExcluded(FMenuRR, false))
    AfterEdit();
}

void TfmSignalsview::N3Click() {
  const float Rtime = float(Chart1->Chart().BottomAxis.CalcPosPoint(FXM) * kDayMs);
  const int At = FEditor.Insert(Rtime);
  if (At < 0)
    return;
  FEditor.MutableMarkers()[std::size_t(At)].XPos = FXM;
  AfterEdit();
}

void TfmSignalsview::N4Click() {
  if (FMenuRR1 != -1 && FEditor.Delete(FMenuRR1)) {
    FMenuRR1 = -1;
    AfterEdit();
  }
}

void TfmSignalsview::Undo() {
  if (FEditor.Undo())
    AfterEdit();
}

void TfmSignalsview::Redo() {
  if (FEditor.Redo())
    AfterEdit();
}

void TfmSignalsview::RevertMarkers() {
  if (FEditor.Revert())
    AfterEdit();
}

// Run when an analysis has finished, so that the suspects, their marks on the RR and ECG
// charts and the current one always show the markers just analysed.
void TfmSignalsview::ShowSuspects() {
  FindSuspects();
  std::vector<int> SuspectIntervals;
  for (const TSuspectBeat& S : FSuspects)
    SuspectIntervals.push_back(S.Marker - 1);
  FillRRChart(Chart3->Chart(), *FRRDoc, FEditor.Markers(), SuspectIntervals);
  ShowCurrentSuspect();
  RepaintECG();
}

void TfmSignalsview::FindSuspects() {
  const TRRList& M = FEditor.Markers();
  // The ECG's height at each marker, when the ECG is loaded.
  std::vector<float> Heights;
  const auto* Series = Chart1 ? Chart1->Chart().SeriesAs<TLineSeries>(0) : nullptr;
  if (Series && Series->Count() > 0) {
    Heights.reserve(M.size());
    for (const TRRData& D : M) {
      int I = Series->LowerIndex(D.Rtime / kDayMs, 0, Series->Count());
      I = std::clamp(I, 0, Series->Count() - 1);
      Heights.push_back(float(Series->Y(I)));
    }
  }
  std::vector<int> Accepted;
  for (std::size_t I = 0; I < M.size(); ++I)
    if (std::find(FAcceptedSuspects.begin(), FAcceptedSuspects.end(), M[I].Rtime) !=
        FAcceptedSuspects.end())
      Accepted.push_back(int(I));
  FSuspects = FindSuspectBeats(M, Heights, Accepted);
  // The current one is the beat F3 showed, wherever the edits moved it in the list; once it
  // is repaired (no longer a suspect) there is none until the next F3.
  FCurrentSuspect = -1;
  if (FSuspectPosition)
    for (int K = 0; K < int(FSuspects.size()); ++K)
      if (double(M[std::size_t(FSuspects[std::size_t(K)].Marker)].Rtime) == *FSuspectPosition)
        FCurrentSuspect = K;
}

void TfmSignalsview::ShowCurrentSuspect() {
  const int Count = int(FSuspects.size());
  lbSuspects->setText(QString::fromStdString(SuspectCountText(Count)));
  lbCurrentSuspect->setVisible(FCurrentSuspect >= 0);
  if (FCurrentSuspect >= 0)
    lbCurrentSuspect->setText(QString::fromStdString(CurrentSuspectText(FCurrentSuspect, Count)));
  sbNextSuspect->setEnabled(Count > 0);
  // The repairs act on the beat F3 brought into view, never on one not shown yet.
  for (QToolButton* B : {sbSuspectDelete, sbSuspectExclude, sbSuspectAccept})
    B->setEnabled(FCurrentSuspect >= 0);
  Chart3->update();
}

namespace {

const QColor kCurrentSuspectColor(190, 70, 0);

// The current suspect among the orange marks: a shaded band, a heavier darker line and a
// pointer at the foot of the plot.
void DrawCurrentSuspectMark(QPainter& P, const QRect& Plot, int X) {
  P.save();
  P.setClipRect(Plot.adjusted(0, 0, 1, 1));
  QColor Band = kSuspectColor;
  Band.setAlpha(70);
  P.fillRect(QRect(X - 6, Plot.top(), 13, Plot.height()), Band);
  P.setPen(QPen(kCurrentSuspectColor, 3));
  P.drawLine(X, Plot.top(), X, Plot.bottom());
  P.setPen(Qt::NoPen);
  P.setBrush(kCurrentSuspectColor);
  const int B = Plot.bottom();
  P.drawPolygon(QPolygon({QPoint(X - 7, B), QPoint(X + 7, B), QPoint(X, B - 10)}));
  P.restore();
}

} // namespace

void TfmSignalsview::DrawSuspects(QPainter& P, const TChart& C) const {
  const TRRList& M = FEditor.Markers();
  const QRect Plot = C.PlotRect();
  P.save();
  P.setClipRect(Plot.adjusted(0, 0, 1, 1));
  P.setPen(QPen(kSuspectColor, 2));
  for (std::size_t K = 0; K < FSuspects.size(); ++K) {
    const int Marker = FSuspects[K].Marker;
    if (Marker < 0 || Marker >= int(M.size()))
      continue;
    const int X = M[std::size_t(Marker)].XPos;
    if (X < Plot.left() - 7 || X > Plot.right() + 7)
      continue;
    if (int(K) == FCurrentSuspect)
      DrawCurrentSuspectMark(P, Plot, X);
    else
      P.drawLine(X, Plot.top(), X, Plot.bottom());
  }
  P.restore();
}

// On the RR chart an interval's point is its number, which is the index of its end marker.
void TfmSignalsview::DrawCurrentSuspectRR(QPainter& P, const TChart& C) const {
  if (FCurrentSuspect < 0 || FCurrentSuspect >= int(FSuspects.size()))
    return;
  DrawCurrentSuspectMark(P, C.PlotRect(),
                         PixelOf(C.BottomAxis, FSuspects[std::size_t(FCurrentSuspect)].Marker));
}

int TfmSignalsview::NextSuspect() {
  if (FSuspects.empty())
    return -1;
  const TRRList& M = FEditor.Markers();
  auto TimeOf = [&](int K) {
    return double(M[std::size_t(FSuspects[std::size_t(K)].Marker)].Rtime);
  };
  // On from the time of the one shown last: a repair or an edit shifts the list but not the
  // beats' times. Before the first, from the window's first tenth.
  const double From =
      FSuspectPosition ? *FSuspectPosition : (ECGWindowStart() + FTimeInterval / 10) * kDayMs;
  int Next = 0;
  for (int K = 0; K < int(FSuspects.size()); ++K)
    if (TimeOf(K) > From) {
      Next = K;
      break;
    }
  FCurrentSuspect = Next;
  FSuspectPosition = TimeOf(Next);
  // The suspect beat a fifth into the window, with its neighbours in view.
  const double Start = std::max(0.0, TimeOf(Next) / kDayMs - FTimeInterval / 5);
  if (ScrollBar1->maximum() > 0 && FLastSampleTime > 0)
    ScrollBar1->setValue(int(Start * ScrollBar1->maximum() / FLastSampleTime));
  SetECGWindowStart(Start);
  ShowCurrentSuspect();
  RepaintECG();
  return Next;
}

bool TfmSignalsview::RepairSuspect(TSuspectAction Action) {
  if (FCurrentSuspect < 0 || FCurrentSuspect >= int(FSuspects.size()))
    return false;
  const TSuspectBeat S = FSuspects[std::size_t(FCurrentSuspect)];
  bool Changed = false;
  switch (Action) {
  case TSuspectAction::DeleteMarker:
    Changed = FEditor.Delete(S.Marker);
    break;
  case TSuspectAction::ExcludeInterval:
    Changed = FEditor.SetExcluded(S.Interval, true);
    break;
  case TSuspectAction::Accept:
    // The markers are as they were: only the review changes.
    FAcceptedSuspects.push_back(FEditor.Markers()[std::size_t(S.Marker)].Rtime);
    ShowSuspects();
    return true;
  }
  if (!Changed)
    return false;
  AfterEdit();
  return true;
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
  FCurrentSuspect = -1;
  FSuspectPosition.reset();
  AfterEdit();
  SaveChanges(false);
  return true;
}

void TfmSignalsview::RedetectDialog() {
  QDialog D(this);
  D.setObjectName(QStringLiteral("fmRedetect"));
  D.setWindowTitle(QStringLiteral("Найти R-зубцы заново"));
  auto* Form = new QFormLayout(&D);
  // The participant's detector to begin with.
  const TDetectorSettings Initial = ParticipantDetectorSettings(FResult.ExamID);
  auto* cbDetector = new QComboBox;
  cbDetector->setObjectName(QStringLiteral("cbDetector"));
  cbDetector->addItem(QStringLiteral("QRS (адаптивный)"), int(TDetectorKind::Qrs));
  cbDetector->addItem(QStringLiteral("Порог"), int(TDetectorKind::Threshold));
  cbDetector->setCurrentIndex(cbDetector->findData(int(Initial.Kind)));
  auto* cbAuto = new QCheckBox(QStringLiteral("Авто"));
  cbAuto->setObjectName(QStringLiteral("cbAuto"));
  cbAuto->setChecked(true);
  auto* edThreshold = new QDoubleSpinBox;
  edThreshold->setObjectName(QStringLiteral("edtThreshold"));
  edThreshold->setRange(1, 100000);
  edThreshold->setDecimals(0);
  edThreshold->setValue(100);
  auto* edSkip = new QDoubleSpinBox;
  edSkip->setObjectName(QStringLiteral("edtSkipTime"));
  edSkip->setRange(0, 5000);
  edSkip->setDecimals(0);
  edSkip->setValue(400);
  auto* lbCount = new QLabel;
  lbCount->setObjectName(QStringLiteral("lbCount"));
  Form->addRow(QStringLiteral("Детектор"), cbDetector);
  Form->addRow(cbAuto);
  Form->addRow(QStringLiteral("Пороговое значение, мкВ"), edThreshold);
  Form->addRow(QStringLiteral("Время пропуска, мс"), edSkip);
  Form->addRow(QStringLiteral("Найдено R-зубцов:"), lbCount);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  Form->addRow(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, &D, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, &D, &QDialog::reject);
  auto Settings = [&] {
    TDetectorSettings S;
    S.Kind = TDetectorKind(cbDetector->currentData().toInt());
    S.Auto = cbAuto->isChecked();
    S.Threshold = float(edThreshold->value());
    S.SkipTime = float(edSkip->value());
    return S;
  };
  auto Preview = [&] {
    // Automatic: both values come from the signal; the QRS detector has none of them.
    const bool Threshold = cbDetector->currentData().toInt() == int(TDetectorKind::Threshold);
    cbAuto->setEnabled(Threshold);
    edThreshold->setEnabled(Threshold && !cbAuto->isChecked());
    edSkip->setEnabled(Threshold && !cbAuto->isChecked());
    TRRList Markers;
    std::string Error;
    lbCount->setText(FindBeatsAgain(FResult.ExamID, Settings(), Markers, Error)
                         ? QString::number(Markers.size())
                         : QStringLiteral("—"));
  };
  connect(cbAuto, &QCheckBox::toggled, &D, Preview);
  connect(cbDetector, &QComboBox::currentIndexChanged, &D, Preview);
  connect(edThreshold, &QDoubleSpinBox::valueChanged, &D, Preview);
  connect(edSkip, &QDoubleSpinBox::valueChanged, &D, Preview);
  Preview();
  if (D.exec() == QDialog::Accepted)
    RedetectBeats(Settings());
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

void TfmSignalsview::Chart3MouseDown(QMouseEvent* E) {
  const TChart& C = Chart3->Chart();
  if (!C.PlotRect().contains(E->position().toPoint()))
    return;
  const double Value = C.BottomAxis.CalcPosPoint(E->position().x());
  if (!std::isfinite(Value))
    return;
  const int Index = int(Value) - 1;
  const TRRList& M = FEditor.Markers();
  if (Index >= 0 && Index < int(M.size()) && FLastSampleTime > 0)
    ScrollBar1->setValue(
        int(M[std::size_t(Index)].Rtime / kDayMs * ScrollBar1->maximum() / FLastSampleTime));
}

// ---------------------------------------------------------------------------- exports

QString TfmSignalsview::DefaultExportName(bool ECG) const {
  std::string Date;
  if (!FResult.ExamID.empty()) {
    TDB Db;
    Db.Seance->SetParentID(FResult.PatientID);
    if (Db.Seance->Find(FResult.ExamID))
      Date = Db.Seance->GetValue(SeanceKey::Date);
  }
  const std::string Base = (ECG ? "ECG_" : "") + Participant().Name + "_" + Date;
  return ToQString(MakeSafeFileName(Base) + ".txt");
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

// --------------------------------------------------------------- the other pages' tools

QString TfmSignalsview::ChooseSaveFile(const QString& Title, const QString& DefaultName,
                                       const QString& Filter) {
  if (AskSaveFileName)
    return AskSaveFileName(Title, DefaultName, Filter);
  return QFileDialog::getSaveFileName(this, Title, DefaultName, Filter);
}

void TfmSignalsview::CopyTable(QTextEdit* Editor) {
  Editor->selectAll();
  Editor->copy();
  QTextCursor C = Editor->textCursor();
  C.clearSelection();
  Editor->setTextCursor(C);
}

void TfmSignalsview::SaveConclusionRtf() {
  const QString Chosen = ChooseSaveFile(QStringLiteral("Сохранить заключение"), QString(),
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
  QString Name = ChooseSaveFile(QStringLiteral("Сохранить заключение"), QString(),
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
  Printer.setDocName(QStringLiteral("Фитотерапия  - заключение"));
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

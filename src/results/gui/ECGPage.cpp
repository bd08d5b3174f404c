/*
 * Builds the ECG tab of the results (ECG with scroll bar and zoom, RR chart, scattergram, two tool
 * bars) and turns mouse, menu and button input into marker edits. The markers live in FEditor,
 * held by reference; an edit it accepts leads to MarkersChanged, through AfterEdit or, for a drag,
 * on mouse release, and the finished analysis comes back through Analysed. A new recording needs
 * Reset before ShowECG, which can raise the known length but not lower it, and SetupScroll after
 * it, as the scroll range comes from that length. Window times are in days and marker times in
 * milliseconds, with kDayMs between them.
 */
#include "results/gui/ECGPage.h"

#include "acquisition/ECGSignal.h"
#include "acquisition/SignalFiles.h"
#include "analysis/IntervalClassification.h"
#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "platform/charts/ChartRender.h"
#include "platform/charts/ChartWidget.h"
#include "results/gui/FlowLayout.h"
#include "results/gui/PageTools.h"
#include "results/gui/ResultCharts.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// "nn:ss.zzz" of a time in days, "hh:nn:ss.zzz" with Hours (a recording over an hour).
QString MinSecMs(double Days, bool Hours) {
  // Rounding to whole milliseconds comes before the split into fields, so a carry reaches the
  // minutes: 59.9996 s becomes 60000 ms and reads "01:00.000", not "00:60.000". Negative times
  // read as zero. The minutes wrap at 60, so without Hours a time of 3675250 ms would read
  // "01:15.250"; with Hours it is "01:01:15.250".
  const long long Ms = std::llround(std::max(0.0, Days) * kDayMs);
  const QString MinSec = QStringLiteral("%1:%2.%3")
                             .arg((Ms / 60000) % 60, 2, 10, QLatin1Char('0'))
                             .arg((Ms / 1000) % 60, 2, 10, QLatin1Char('0'))
                             .arg(Ms % 1000, 3, 10, QLatin1Char('0'));
  return Hours ? QStringLiteral("%1:").arg(Ms / 3600000, 2, 10, QLatin1Char('0')) + MinSec : MinSec;
}

// The bar of the scroll bar and the time panel paints all of its pixels itself: a scroll step
// then repaints the bar's own widgets, not the page, the tabs and the frame under them. (A
// style sheet turns a widget's automatic background fill off, so the fill is done here.)
class TOpaqueBar : public QWidget {
public:
  // The attribute tells Qt that paintEvent covers the whole exposed area, so Qt does not paint the
  // parents underneath first. paintEvent must therefore keep filling the full exposed rectangle,
  // or stale pixels would stay on the screen.
  TOpaqueBar() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
  void paintEvent(QPaintEvent* E) override {
    QPainter P(this);
    // The plain fill comes first because the style's background may be partly transparent or
    // absent; the style primitive is then drawn over it.
    P.fillRect(E->rect(), palette().window());
    QStyleOption Option;
    Option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &Option, &P, this); // the skin's background
  }
};

} // namespace

// --------------------------------------------------------------------------- creation

TECGPage::TECGPage(TMarkerEditor& Editor, const TExaminationResult& Result, TChart& RRDoc,
                   QWidget* Parent)
    : QWidget(Parent), FEditor(Editor), FResult(Result), FRRDoc(RRDoc) {
  setObjectName(QStringLiteral("tsECG"));
  auto* V = new QVBoxLayout(this);
  V->setContentsMargins(0, 0, 0, 0);
  V->setSpacing(0);
  V->addWidget(BuildTopBar());
  V->addWidget(BuildReviewBar());
  // What the automatic exclusion did, with the colours of the marks explained on hover.
  lbAutoExcluded = new QLabel;
  lbAutoExcluded->setObjectName(QStringLiteral("lbAutoExcluded"));
  lbAutoExcluded->setContentsMargins(4, 0, 4, 2);
  lbAutoExcluded->setToolTip(
      QStringLiteral("Подписи интервалов: сиреневые — исключены автоматически (экстрасистолы, "
                     "пропущенные и лишние R-зубцы, артефакты), розовые — исключены вручную, "
                     "зелёные — приняты как есть. Наведите на интервал, чтобы узнать причину."));
  // Its line is kept while it is hidden: the charts under it do not move (nor draw their
  // pictures again) when an edit makes it appear or go.
  QSizePolicy Keep = lbAutoExcluded->sizePolicy();
  Keep.setRetainSizeWhenHidden(true);
  lbAutoExcluded->setSizePolicy(Keep);
  V->addWidget(lbAutoExcluded);

  // The ECG chart with its scroll bar under it; under them the RR chart and the scattergram.
  QWidget* Upper = BuildECGChart();
  auto* Split = new QSplitter(Qt::Vertical);
  Split->setObjectName(QStringLiteral("Splitter1"));
  Split->addWidget(Upper);
  Split->addWidget(BuildBottomCharts());
  // Extra height goes to the ECG, while the lower charts keep theirs when the page is resized.
  Split->setStretchFactor(0, 1);
  Split->setStretchFactor(1, 0);
  Split->setSizes({400, 239});
  KeepSplitterSizes(Split, QStringLiteral("ECG"));
  V->addWidget(Split, 1);

  FIsSetup = true;
  SetECGWindow(Chart1->Chart(), 0, TimeInterval());
  FIsSetup = false;
}

QWidget* TECGPage::BuildTopBar() {
  // Top bar: amplitude range at the left, corrections at the right; on a narrow screen the
  // corrections go to a row of their own.
  auto* Top = new QWidget;
  auto* FlowL = new TFlowLayout(Top);
  FlowL->setContentsMargins(4, 2, 4, 2);
  auto* Range = new QWidget;
  auto* RangeL = new QHBoxLayout(Range);
  RangeL->setContentsMargins(0, 0, 0, 0);
  auto* Corrections = new QWidget;
  auto* TopL = new QHBoxLayout(Corrections);
  TopL->setContentsMargins(0, 0, 0, 0);
  FlowL->addWidget(Range);
  FlowL->addWidget(Corrections);
  auto Spin = [&](const char* Name, const QString& Caption, double Value) {
    auto* Label = new QLabel(Caption);
    auto* S = new QDoubleSpinBox;
    S->setObjectName(QLatin1String(Name));
    S->setDecimals(1);
    S->setSingleStep(1);
    S->setRange(-100000, 100000);
    // The value is set before the signal is connected. The top bar is built before Chart1 exists,
    // so a valueChanged handled here would make SetupAxisFromSpins reach for a chart, and for
    // seMin also a second spin box, that are not there yet.
    S->setValue(Value);
    RangeL->addWidget(Label);
    RangeL->addWidget(S);
    connect(S, &QDoubleSpinBox::valueChanged, this, [this] { SetupAxisFromSpins(); });
    return S;
  };
  seMin = Spin("seMin", QStringLiteral("ЭКГ, минимум"), -800.0);
  seMax = Spin("seMax", QStringLiteral("ЭКГ, максимум"), 800.0);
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
  // The page does not write anything itself: saving, exporting and finding the beats again are
  // signals for its owner to handle.
  connect(sbSave, &QToolButton::clicked, this, [this] { emit SaveRequested(); });
  return Top;
}

QWidget* TECGPage::BuildReviewBar() {
  // Suspect beats and re-detection: a second bar, so the first keeps its layout. It wraps
  // on a narrow screen.
  auto* Review = new QWidget;
  Review->setObjectName(QStringLiteral("pSuspects"));
  auto* ReviewL = new TFlowLayout(Review);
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
  sbRedetect = ReviewButton("sbRedetect", QStringLiteral("Найти R-зубцы заново…"),
                            QStringLiteral("Найти удары в записанной ЭКГ с другими настройками"));
  connect(sbNextSuspect, &QToolButton::clicked, this, [this] { NextSuspect(); });
  // RepairSuspect checks for itself that there is a current suspect, so these three handlers need
  // no check of the button state and may ignore its result.
  connect(sbSuspectDelete, &QToolButton::clicked, this,
          [this] { RepairSuspect(TSuspectAction::DeleteMarker); });
  connect(sbSuspectExclude, &QToolButton::clicked, this,
          [this] { RepairSuspect(TSuspectAction::ExcludeInterval); });
  connect(sbSuspectAccept, &QToolButton::clicked, this,
          [this] { RepairSuspect(TSuspectAction::Accept); });
  connect(sbRedetect, &QToolButton::clicked, this, [this] { emit RedetectRequested(); });
  return Review;
}

QWidget* TECGPage::BuildECGChart() {
  Chart1 = new TChartWidget;
  Chart1->setObjectName(QStringLiteral("Chart1"));
  // Moves must arrive without a pressed button too: they set the cursor over a marker, the hover
  // text of an interval and the position in FXM.
  Chart1->setMouseTracking(true);
  // With this policy Qt delivers the right button as ordinary mouse events, and Chart1MouseDown
  // opens the menu itself after choosing its items for the place clicked.
  Chart1->setContextMenuPolicy(Qt::PreventContextMenu);
  // A click on the chart takes the keyboard, so Ctrl+Z and Ctrl+Y reach the frame.
  Chart1->setFocusPolicy(Qt::ClickFocus);
  SetupECGChart(Chart1->Chart());
  // The markers are drawn first, from the mutable list; DrawSuspects then reads their XPos and
  // puts its marks on top. Keep this order.
  Chart1->Chart().OnAfterDraw = [this](QPainter& P, const TChart& C) {
    DrawECGMarkers(P, C, FEditor.MutableMarkers());
    DrawSuspects(P, C);
  };
  auto* Copy7 = ChartButton("sSpeedButton7", kCopyHint, QString());
  auto* Export13 = ChartButton("sSpeedButton13", kExportHint, QStringLiteral("txt"));
  auto* ExportEDF =
      ChartButton("sbExportEDF", QStringLiteral("Экспорт в EDF+…"), QStringLiteral("EDF"));
  connect(Copy7, &QToolButton::clicked, this, [this] { Chart1->CopyToClipboard(false); });
  connect(Export13, &QToolButton::clicked, this, [this] { emit ExportRequested(true); });
  connect(ExportEDF, &QToolButton::clicked, this, [this] { emit EDFExportRequested(); });
  connect(Chart1, &TChartWidget::MouseDown, this, &TECGPage::Chart1MouseDown);
  connect(Chart1, &TChartWidget::MouseMove, this, &TECGPage::Chart1MouseMove);
  connect(Chart1, &TChartWidget::MouseUp, this, &TECGPage::Chart1MouseUp);

  BuildMenu();
  auto* Bar = new TOpaqueBar;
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
  // Two signals share the work: actionTriggered lets ScrollBar1Scroll replace the size of a step
  // before it takes effect, and valueChanged then moves the window to the resulting position.
  connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { ScrollBar1Change(); });
  connect(ScrollBar1, &QScrollBar::actionTriggered, this, &TECGPage::ScrollBar1Scroll);
  BarL->addWidget(ScrollBar1, 1);
  pnTime = new QLabel;
  pnTime->setObjectName(QStringLiteral("pnTime"));
  // Fixed in both directions: a new text then asks no layout of the frame to be redone (which
  // repainted the whole page every few scroll steps). Wide enough for the hours of a long
  // recording.
  const int TimeWidth =
      pnTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000 / 00:00:00.000")) + 16;
  pnTime->setFixedSize(std::max(160, TimeWidth), 22);
  pnTime->setAlignment(Qt::AlignCenter);
  pnTime->setFrameShape(QFrame::StyledPanel);
  BarL->addWidget(pnTime);

  auto* Upper = new QWidget;
  auto* UpperL = new QVBoxLayout(Upper);
  UpperL->setContentsMargins(0, 0, 0, 0);
  UpperL->setSpacing(0);
  UpperL->addWidget(WithButtons(Chart1, {Copy7, Export13, ExportEDF}), 1);
  UpperL->addWidget(Bar);
  FECGBar = Bar;
  UpperL->addWidget(BuildNoECGLabel(), 1);

  return Upper;
}

void TECGPage::BuildMenu() {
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
  connect(N5, &QAction::triggered, this, &TECGPage::N5Click);
  connect(N1, &QAction::triggered, this, &TECGPage::N1Click);
  connect(N2, &QAction::triggered, this, &TECGPage::N2Click);
  connect(N3, &QAction::triggered, this, &TECGPage::N3Click);
  connect(N4, &QAction::triggered, this, &TECGPage::N4Click);
  // The menu's own clicks never reach the chart: whatever it closed with, no drag follows.
  connect(PopupMenu1, &QMenu::aboutToHide, this, [this] {
    // The reset waits for the next turn of the event loop, so that a click which closes the menu
    // and is replayed to the chart still finds FPMVisible set and starts no drag. FMenuRR and
    // FMenuRR1 are left alone, because the chosen menu action still reads them.
    QTimer::singleShot(0, this, [this] {
      FPMVisible = false;
      FMovedRR = -1;
      FIsDown = false;
    });
  });
}

QWidget* TECGPage::BuildBottomCharts() {
  // Bottom: the RR chart and, right of a splitter, the scattergram.
  Chart3 = new TChartWidget;
  Chart3->setObjectName(QStringLiteral("Chart3"));
  Chart3->setMouseTracking(true);
  SetupRRChartWidget(*Chart3);
  // A day's intervals: drawn once per analysis, not on every repaint of the window.
  Chart3->SetPictureKept(true);
  // The mark of the current suspect is drawn here and is not part of the chart's data, so moving
  // on with F3 needs a repaint of Chart3 but no new filling of its series.
  Chart3->Chart().OnAfterDraw = [this](QPainter& P, const TChart& C) {
    DrawCurrentSuspectRR(P, C);
  };
  connect(Chart3, &TChartWidget::MouseDown, this, &TECGPage::Chart3MouseDown);
  connect(Chart3, &TChartWidget::MouseMove, this, &TECGPage::Chart3MouseMove);
  auto* Copy6 = ChartButton("sSpeedButton6", kCopyHint, QString());
  auto* Export12 = ChartButton("sSpeedButton12", kExportHint, QStringLiteral("txt"));
  // This copies FRRDoc, the document's own RR chart, at the document's size, not the chart as it
  // appears on the page.
  connect(Copy6, &QToolButton::clicked, this,
          [this] { CopyChartToClipboard(FRRDoc, kDocChartSize); });
  connect(Export12, &QToolButton::clicked, this, [this] { emit ExportRequested(false); });
  Chart5 = new TChartWidget;
  Chart5->setObjectName(QStringLiteral("Chart5"));
  SetupScatterChart(Chart5->Chart());
  Chart5->SetPictureKept(true);
  auto* Copy4 = ChartButton("sSpeedButton4", kCopyHint, QString());
  connect(Copy4, &QToolButton::clicked, this, [this] { Chart5->CopyToClipboard(true); });
  auto* Bottom = new QSplitter(Qt::Horizontal);
  Bottom->setObjectName(QStringLiteral("Splitter2"));
  Bottom->addWidget(WithButtons(Chart3, {Copy6, Export12}));
  Bottom->addWidget(WithButtons(Chart5, {Copy4}));
  Bottom->setStretchFactor(0, 1);
  Bottom->setStretchFactor(1, 0);
  Bottom->setSizes({760, 240});
  KeepSplitterSizes(Bottom, QStringLiteral("ECGBottom"));

  return Bottom;
}

// ---------------------------------------------------------------------------- loading

void TECGPage::Reset() {
  FIsChanged = false;
  FIsDown = false;
  FPMVisible = false;
  FMovedRR = FMenuRR = FMenuRR1 = -1;
  FAcceptedSuspects.clear();
  FCurrentSuspect = -1;
  FSuspectPosition.reset();
  FLastSampleTime = 0;
  FSampleCount = 0;
}

// Empties the three charts and lets go of the signal, both the page's share and, through the null
// fill, the chart's. The series stay in place without points. Lengths, drag state and accepted
// suspects are not touched; they belong to Reset.
void TECGPage::Clear() {
  FSignal.reset();
  FillECGChart(Chart1->Chart(), nullptr);
  for (TChartWidget* W : {Chart3, Chart5})
    for (int i = 0; i < W->Chart().SeriesCount(); ++i)
      W->Chart().Series(i).Clear();
}

// The signal is read on any thread (the frame's worker); the chart shares it and turns only
// what is in view into points as it paints.
std::shared_ptr<TECGSignal> TECGPage::ReadECG(const std::string& ExamID) {
  auto Signal = std::make_shared<TECGSignal>();
  if (!LoadECGSignal(ExamID + "ECG.bfd", *Signal))
    return nullptr;
  return Signal;
}

void TECGPage::ShowECG(std::shared_ptr<const TECGSignal> Signal) {
  // The signal shown before goes first, so two long recordings are never held at once.
  FSignal.reset();
  FillECGChart(Chart1->Chart(), nullptr);
  if (!Signal)
    return;
  // Both lengths can only grow here, so a signal shorter than the length already known does not
  // cut it down. The signal's times are seconds and FLastSampleTime is days. They are read before
  // the move below, which leaves Signal null.
  FSampleCount = std::max(FSampleCount, Signal->Count());
  if (!Signal->Empty())
    FLastSampleTime = std::max(FLastSampleTime, Signal->Time(Signal->Count() - 1) / SecondsPerDay);
  FSignal = std::move(Signal);
  FillECGChart(Chart1->Chart(), FSignal);
}

void TECGPage::SetupScroll() {
  ScrollBar1->setPageStep(1);
  // Changing the maximum or the value would emit valueChanged halfway through the setup. Signals
  // are held back, and ScrollBar1Change is called once at the end, when range and value agree.
  const QSignalBlocker Block(ScrollBar1);
  if (FSampleCount <= 0) {
    ScrollBar1->setValue(0);
    ScrollBar1->setMaximum(0);
    ScrollBar1->setEnabled(false);
  } else {
    // The sample count only sets how finely the bar is divided. A position is a fraction of
    // ScrollSpan, not a sample number: halfway along means half the span.
    ScrollBar1->setMaximum(FSampleCount);
    ScrollBar1->setValue(0);
    ScrollBar1->setEnabled(true);
  }
  ScrollBar1Change();
}

// FZoom is a power of two on the default length: with 10 s, -1 gives 5 s, 0 gives 10 s and 2 gives
// 40 s, but never less than the floor. Working from the exponent instead of scaling the last
// length keeps rounding errors from piling up.
double TECGPage::TimeInterval() const {
  return std::max(std::ldexp(kDefaultTimeInterval, FZoom), kMinTimeInterval);
}

bool TECGPage::LongRecording() const {
  return FLastSampleTime > SecondsToDays(3600);
}

// --------------------------------------------------------------------------- analysis

void TECGPage::Analysed(const QStringList& Statement, std::optional<std::vector<QPointF>> Scatter) {
  // Points worked out beforehand are used when they are passed in; otherwise they are derived here
  // from the present markers.
  if (Scatter)
    FillScatterChart(Chart5->Chart(), *Scatter);
  else
    FillScatterChart(Chart5->Chart(), FEditor.Markers());
  lbAutoExcluded->setVisible(!Statement.isEmpty());
  lbAutoExcluded->setText(Statement.join(QStringLiteral(" ")));
  // The hover text of the interval under the mouse follows the edit made there.
  Chart1->setToolTip(IntervalHint(IntervalAt(FXM)));
  // The edits made so far are now analysed. Without this, the next plain click on the chart would
  // emit MarkersChanged again on release.
  FIsChanged = false;
}

void TECGPage::SetModified() {
  sbSave->setEnabled(FEditor.Modified());
  sbUndo->setEnabled(FEditor.CanUndo());
  sbRedo->setEnabled(FEditor.CanRedo());
  sbRevert->setEnabled(FEditor.DiffersFromRecorded());
}

// ------------------------------------------------------------------------- ECG window

double TECGPage::TimeIntervalSeconds() const {
  return TimeInterval() * SecondsPerDay;
}

double TECGPage::ECGWindowStart() const {
  return Chart1->Chart().BottomAxis.Minimum;
}

// The scroll bar runs over the window starts from 0 to the one whose window ends at the last
// sample, so its end shows the end of the recording, never an empty window.
double TECGPage::ScrollSpan() const {
  return std::max(0.0, FLastSampleTime - TimeInterval());
}

// The one way to move the window once a recording is loaded: it keeps the start within the span
// and updates the axis and the time panel together. It leaves the scroll bar alone, so
// ScrollBar1Change can call it without a loop.
void TECGPage::SetECGWindowStart(double Start) {
  Start = std::clamp(Start, 0.0, ScrollSpan());
  SetECGWindow(Chart1->Chart(), Start, TimeInterval(), LongRecording());
  const int Max = ScrollBar1->maximum();
  if (Max > 0) {
    const bool Hours = LongRecording();
    pnTime->setText(MinSecMs(Start, Hours) + QStringLiteral(" / ") +
                    MinSecMs(FLastSampleTime, Hours));
  }
}

void TECGPage::ScrollBar1Change() {
  const int Max = ScrollBar1->maximum();
  if (Max <= 0) {
    pnTime->clear();
    return;
  }
  // The span is a double and stands first, so the product is not computed in int, where a long
  // recording's position could overflow or the division lose its fraction.
  SetECGWindowStart(ScrollSpan() * ScrollBar1->value() / Max);
}

void TECGPage::ShowWindowAt(double Start) {
  const int Max = ScrollBar1->maximum();
  const double Span = ScrollSpan();
  {
    // The bar can only hold a whole position, so its value is a rounded Start. If its signal went
    // through, ScrollBar1Change would move the window to that rounded place; blocked, the window
    // gets the exact Start below.
    const QSignalBlocker Block(ScrollBar1);
    ScrollBar1->setValue(Span > 0 ? int(std::lround(std::clamp(Start / Span, 0.0, 1.0) * Max)) : 0);
  }
  SetECGWindowStart(Start);
}

// Makes an arrow step a tenth of the window and a page step a whole window, whatever the zoom.
// With 900000 positions over a 3590 s span and a 10 s window, S is about 2507, so an arrow moves
// about 251 positions. Qt emits actionTriggered before the value changes, so value() is still the
// old position and setSliderPosition replaces the step Qt had chosen. Dragging the slider and
// other actions are left as they are.
void TECGPage::ScrollBar1Scroll(int Action) {
  if (ScrollSpan() <= 0)
    return;
  const double Max = ScrollBar1->maximum();
  const double S = Max * TimeInterval() / ScrollSpan(); // positions per window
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
  // The cap at INT_MAX keeps the conversion to int defined; the slider itself then limits the
  // position to its range, which is why the single step forward needs no limit of its own.
  ScrollBar1->setSliderPosition(int(std::min<double>(std::llround(New), INT_MAX)));
}

// The window halves and doubles from 10 s, so zooming out again always comes back to it;
// it never gets shorter than the floor, nor much longer than the recording.
void TECGPage::ZoomIn() {
  // Stopping at the floor keeps FZoom from falling further unseen, which would leave later clicks
  // on zoom out without effect until it had climbed back.
  if (TimeInterval() <= kMinTimeInterval)
    return;
  --FZoom;
  ShowWindowAt(ECGWindowStart());
}

void TECGPage::ZoomOut() {
  // The test is on the length before doubling, so the last step may pass the end: a 60 s recording
  // goes 10, 20, 40, 80 s and stops. For a recording under 10 s the limit is the default length,
  // so zooming in can still be undone.
  if (TimeInterval() >= std::max(FLastSampleTime, kDefaultTimeInterval))
    return;
  ++FZoom;
  ShowWindowAt(ECGWindowStart());
}

void TECGPage::SetupAxisFromSpins() {
  if (FIsSetup)
    return;
  SetupAxis(Chart1->Chart().LeftAxis, float(seMin->value()), float(seMax->value()));
  Chart1->Chart().Changed();
}

void TECGPage::RepaintECG() {
  // repaint() draws at once, so during a drag the marker keeps up with the mouse instead of
  // waiting for a queued paint event. A hidden chart just gets the usual request.
  if (Chart1->isVisible())
    Chart1->repaint();
  else
    Chart1->update();
}

// --------------------------------------------------------------------- marker editing

int TECGPage::MarkerAt(int X) const {
  const TRRList& M = FEditor.Markers();
  for (int i = 0; i < int(M.size()); ++i)
    if (std::abs(M[std::size_t(i)].XPos - X) <= 3)
      return i;
  return -1;
}

// Interval i runs from marker i to marker i + 1, both columns included, so a click exactly on a
// shared marker gives the earlier interval. With fewer than two markers there is none and the
// result is -1.
int TECGPage::IntervalAt(int X) const {
  const TRRList& M = FEditor.Markers();
  for (int i = 0; i + 1 < int(M.size()); ++i)
    if (M[std::size_t(i)].XPos <= X && X <= M[std::size_t(i) + 1].XPos)
      return i;
  return -1;
}

void TECGPage::Chart1MouseMove(QMouseEvent* E) {
  FXM = int(E->position().x());
  FYM = int(E->position().y());
  if (FIsDown && FMovedRR >= 0 && FMovedRR < FEditor.Count()) {
    const TChartAxis& Axis = Chart1->Chart().BottomAxis;
    const int LastColumn = FLastSampleTime > 0
                               ? PixelOf(Axis, FLastSampleTime) - 1
                               : Chart1->Chart().PlotRect().right(); // no ECG: the plot's edge
    const int X = FEditor.DragColumn(FMovedRR, FXM, LastColumn);
    // The time comes from the column DragColumn returned, not from the mouse position, and is
    // converted from the axis's days to milliseconds. A move the editor refuses changes nothing on
    // the page. An accepted one is drawn and flagged in FIsChanged; the analysis waits for the
    // release.
    if (FEditor.DragTo(FMovedRR, float(Axis.CalcPosPoint(X) * kDayMs))) {
      FIsChanged = true;
      SetModified();
      RepaintECG();
    }
  } else {
    FMovedRR = MarkerAt(FXM);
    Chart1->setCursor(FMovedRR != -1 ? Qt::SplitHCursor : Qt::ArrowCursor);
    Chart1->setToolTip(FMovedRR == -1 ? IntervalHint(IntervalAt(FXM)) : QString());
  }
}

void TECGPage::Chart1MouseDown(QMouseEvent* E) {
  FXM = int(E->position().x());
  FYM = int(E->position().y());
  if (E->button() == Qt::LeftButton) {
    // A click that closes the menu (replayed to the chart) starts no drag.
    if (!FPMVisible && !PopupMenu1->isVisible()) {
      FIsDown = true;
      FMovedRR = MarkerAt(FXM);
    }
  } else if (E->button() == Qt::RightButton) {
    FIsDown = false;
    PopupMenu1Popup();
    PopupMenu1->popup(Chart1->mapToGlobal(E->position().toPoint()));
  }
}

void TECGPage::Chart1MouseUp(QMouseEvent* E) {
  FIsDown = false;
  // This runs before MarkersChanged is emitted, so the analysis sees the classification of the
  // moved marker's final place.
  FEditor.EndDrag(); // classifies what the drag moved
  if (FPMVisible) {
    FMovedRR = -1;
    FPMVisible = false;
  } else if (E->button() == Qt::LeftButton && FIsChanged) {
    emit MarkersChanged(); // a drag is analysed once, on release
  }
}

// Remembers what lies under the click when the menu opens. The actions use FMenuRR and FMenuRR1
// and not FMovedRR, which hovering overwrites and the closing menu resets. An interval's exclusion
// is stored with its first marker, so exactly one of N1 and N2 is enabled.
void TECGPage::PopupMenu1Popup() {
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

void TECGPage::N5Click() {
  // Like the other edit actions, this goes on to AfterEdit only if the editor reports a change, so
  // a refused or empty edit costs no new analysis.
  if (FMenuRR != -1 && FEditor.AcceptCorrection(FMenuRR))
    AfterEdit();
}

QString TECGPage::IntervalHint(int Interval) const {
  return ToQString(IntervalExplanation(FEditor.Markers(), Interval));
}

void TECGPage::Chart3MouseMove(QMouseEvent* E) {
  const TChart& C = Chart3->Chart();
  const QPoint At = E->position().toPoint();
  QString Hint;
  if (C.PlotRect().contains(At))
    Hint = IntervalHint(int(std::lround(C.BottomAxis.CalcPosPoint(At.x()))) - 1);
  Chart3->setToolTip(Hint);
}

// The ECG is repainted once the analysis has run (ShowSuspects), so that its marks show the
// markers as they are now.
void TECGPage::AfterEdit() {
  FIsChanged = true;
  SetModified();
  emit MarkersChanged();
}

void TECGPage::N1Click() {
  if (FMenuRR != -1 && FEditor.SetExcluded(FMenuRR, true))
    AfterEdit();
}

void TECGPage::N2Click() {
  if (FMenuRR != -1 && FEditor.SetExcluded(FMenuRR, false))
    AfterEdit();
}

void TECGPage::N3Click() {
  const float Rtime = float(Chart1->Chart().BottomAxis.CalcPosPoint(FXM) * kDayMs);
  const int At = FEditor.Insert(Rtime);
  if (At < 0)
    return;
  // The new marker gets its column now, so that MarkerAt and IntervalAt, which compare XPos, can
  // find it before the chart is next painted.
  FEditor.MutableMarkers()[std::size_t(At)].XPos = FXM;
  AfterEdit();
}

void TECGPage::N4Click() {
  if (FMenuRR1 != -1 && FEditor.Delete(FMenuRR1)) {
    // After the deletion this index would stand for the following marker, so it must not be used
    // again. It is cleared before AfterEdit starts the analysis.
    FMenuRR1 = -1;
    AfterEdit();
  }
}

void TECGPage::Undo() {
  if (FEditor.Undo())
    AfterEdit();
}

void TECGPage::Redo() {
  if (FEditor.Redo())
    AfterEdit();
}

void TECGPage::RevertMarkers() {
  if (FEditor.Revert())
    AfterEdit();
}

// A click on an RR interval brings the ECG to the marker where that interval starts; the right
// button opens the RR chart's own menu instead. Clicks outside the plot are ignored.
void TECGPage::Chart3MouseDown(QMouseEvent* E) {
  const TChart& C = Chart3->Chart();
  if (!C.PlotRect().contains(E->position().toPoint()))
    return;
  if (E->button() == Qt::RightButton) {
    RRMenuPopup(E);
    return;
  }
  const double Value = C.BottomAxis.CalcPosPoint(E->position().x());
  // Converting an infinite or NaN value to int is undefined, so it is stopped before the cast.
  if (!std::isfinite(Value))
    return;
  const int Index = int(Value) - 1;
  const TRRList& M = FEditor.Markers();
  // The position is the marker's time as a fraction of the span: 25 s of a 50 s span puts the bar
  // at its middle. Beats in the last window would exceed 1 and are held at the end. The check on
  // the span prevents a division by zero when the whole recording is in view. setValue then moves
  // the window through ScrollBar1Change.
  if (Index >= 0 && Index < int(M.size()) && ScrollSpan() > 0)
    ScrollBar1->setValue(int(std::min(1.0, M[std::size_t(Index)].Rtime / kDayMs / ScrollSpan()) *
                             ScrollBar1->maximum()));
}

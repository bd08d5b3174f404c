/*
 * Builds the charts of an examination's results, fills them with data and paints them into images.
 * Each Setup function gives a chart its look, its axes and one series; the matching Fill function
 * fetches that series, setting the chart up first if need be, and replaces its data. The
 * intervalogram and the spectrum exist twice, for the screen and for the conclusion document, and
 * both twins are filled in one call from the same values. Beat markers are not a series: a hook
 * paints them over the finished ECG chart from a list that the chart set keeps, and stores their
 * pixel columns in that list.
 */
#include "results/gui/ResultCharts.h"

#include "analysis/Algorithm_VKM.h"
#include "base/NumberFormat.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/charts/ChartRender.h"
#include "platform/charts/ChartWidget.h"
#include "results/ExaminationAnalysis.h"
#include "results/Verdicts.h"
#include "store/RecordText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace {

const QColor kAxisTitleGrey(128, 128, 128);

// The look of the conclusion's pictures: white, framed, bold black title.
void DocLook(TChart& C, const QString& Title) {
  BaseLook(C, Title);
  C.Title.Font = ChartFont(10, true);
  C.BackColor = Qt::white;
  C.Border = true;
  C.BorderColor = Qt::black;
}

// Setup must add a T as the chart's first series, since the result is dereferenced without a
// check. Setup also resets axes, so a Fill function has to call this before it sets ranges that
// depend on the data.
template <class T> T& SeriesOf(TChart& C, void (*Setup)(TChart&)) {
  if (!C.SeriesAs<T>(0))
    Setup(C);
  return *C.SeriesAs<T>(0);
}

// Markers' pixel columns stay in int range however far the window is zoomed.
int PixelColumn(double Pos) {
  // NaN compares false with 0 and so goes to the left end together with minus infinity. The ends
  // are half the int range, which leaves room for sums such as X1 + 7 in the drawing code.
  if (!std::isfinite(Pos))
    return Pos > 0 ? INT_MAX / 2 : INT_MIN / 2;
  // Rounds halves upwards, 2.5 to 3 and -2.5 to -2. The clamp comes before the cast because
  // converting a double outside the int range is undefined.
  return int(std::clamp(std::floor(Pos + 0.5), double(INT_MIN / 2), double(INT_MAX / 2)));
}

// An infinite or NaN length has no whole number to round to, so it shows as 0.
long long RoundMs(float Length) {
  return std::isfinite(Length) ? RoundHalfEven(Length) : 0;
}

// Interval i (ms), from the markers' exact times where the recording keeps them.
float IntervalMs(const TRRList& Markers, std::size_t i) {
  // Needs i + 1 to be a valid index: a list of n markers has n - 1 intervals. The narrowing to
  // float comes after the subtraction.
  return float(MarkerTime(Markers[i + 1]) - MarkerTime(Markers[i]));
}

// A number of the index record read in double precision, so that "0.040" compares as
// 0.04 with the band limits.
bool TryDouble(const TIndexRecord& Index, const std::string& Key, double& Value) {
  const std::string Text = Index.Text(Key);
  // The single-precision reader decides whether the text is a number at all. Its value alone would
  // not do: 0.04 as a float is about 0.039999999, which falls below the 0.04 band limit.
  float Single = 0;
  if (!TryStrToFloatDot(Text, Single))
    return false;
  // std::from_chars takes neither leading blanks nor a plus sign, and trailing blanks would fail
  // the whole-text check below, so all of these are cut off first.
  std::string_view S(Text);
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t' || S.front() == '+'))
    S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
    S.remove_suffix(1);
  double D = 0;
  const auto R = std::from_chars(S.data(), S.data() + S.size(), D);
  // The double is used only when the entire text was consumed. A form that only the first reader
  // understands keeps its single-precision value.
  Value = R.ec == std::errc() && R.ptr == S.data() + S.size() ? D : double(Single);
  return true;
}

} // namespace

// ------------------------------------------------------------------------------ ECG chart

void SetupECGChart(TChart& C) {
  BaseLook(C, QStringLiteral("ЭКГ"));
  C.BottomAxis.Title = QStringLiteral("Время, мин:сек");
  C.BottomAxis.LabelKind = TAxisLabels::DateTime;
  C.BottomAxis.DateTimeFormat = QStringLiteral("nn:ss");
  C.LeftAxis.Title = QStringLiteral("Амплитуда, мкВ");
  C.LeftAxis.ValueFormat = QStringLiteral("#,##0.#");
  for (TChartAxis* A : {&C.LeftAxis, &C.BottomAxis}) {
    A->GridVisible = true;
    A->GridPen = QPen(QColor(192, 192, 192), 1, Qt::DotLine);
  }
  SetupAxis(C.LeftAxis, -800, 800);
  SetECGWindow(C, 0, kDefaultTimeInterval);
  auto& S = C.AddSeries<TLineSeries>();
  S.Title = QStringLiteral("ЭКГ");
  S.Color = QColor(0, 0, 160);
}

namespace {

// The ECG chart's points read from the signal as it is painted: x in days, y in µV.
class TECGSource final : public TSampleSource {
public:
  // Shares ownership of the signal, so the samples stay alive as long as this source does and none
  // are copied.
  explicit TECGSource(std::shared_ptr<const TECGSignal> Signal) : FSignal(std::move(Signal)) {}
  int Count() const override { return FSignal->Count(); }
  double X(int i) const override { return FSignal->Time(i) / SecondsPerDay; }
  double Y(int i) const override { return FSignal->Amplitude(i); }
  bool XAscending() const override { return FSignal->Ascending(); }
  // Gives the first index from From whose time in days is not below X, or To when there is none.
  // Needs times that ascend.
  int LowerIndex(double X, int From, int To) const override {
    int i = FSignal->LowerIndex(X * SecondsPerDay, From, To);
    // The product and the quotient may round apart: the answer is the one in days.
    while (i > From && this->X(i - 1) >= X)
      --i;
    while (i < To && this->X(i) < X)
      ++i;
    return i;
  }
  int UpperIndex(double X, int From, int To) const override {
    // Steps past the samples equal to X one at a time, so the cost grows with the number of
    // samples that share that time.
    int i = LowerIndex(X, From, To);
    while (i < To && this->X(i) <= X)
      ++i;
    return i;
  }
  bool YMinMax(int First, int Last, double& Min, double& Max) const override {
    float Lo = 0, Hi = 0;
    // A range without extremes leaves Min and Max untouched, so the caller must look at the result
    // first.
    if (!FSignal->MinMax(First, Last, Lo, Hi))
      return false;
    Min = Lo;
    Max = Hi;
    return true;
  }

private:
  std::shared_ptr<const TECGSignal> FSignal;
};

} // namespace

// The series reads the samples through the source when it needs them. A null signal detaches the
// source of an earlier fill. The time window is left as it was.
void FillECGChart(TChart& C, std::shared_ptr<const TECGSignal> Signal) {
  auto& S = SeriesOf<TLineSeries>(C, SetupECGChart);
  S.SetSource(Signal ? std::make_shared<TECGSource>(std::move(Signal)) : nullptr);
}

void FillECGChart(TChart& C, const TECGChartData& Data) {
  auto& S = SeriesOf<TLineSeries>(C, SetupECGChart);
  // Drops the source of an earlier fill before the copied points go in, so both kinds of fill can
  // follow each other on one chart.
  S.SetSource(nullptr);
  std::vector<double> X, Y;
  X.reserve(Data.Points.size());
  Y.reserve(Data.Points.size());
  for (const TChartPoint& Pt : Data.Points) {
    X.push_back(Pt.X);
    Y.push_back(Pt.Y);
  }
  S.SetData(std::move(X), std::move(Y));
}

// Increment is the tick step in days. A step of 0.5 s gives 5 when multiplied by 10, so one
// decimal is enough; 0.25 s gives 2.5 and then 25, so two; 0.125 s gives 1.25 and then 12.5, so
// three.
QString ECGTimeFormat(double Increment, bool Hours) {
  QString Format = Hours ? QStringLiteral("hh:nn:ss") : QStringLiteral("nn:ss");
  // Ticks closer than a second would all read the same whole second: as many decimals as
  // the step needs (5 s window: tenths, 2.5 s: hundredths, shorter: milliseconds).
  const double Seconds = Increment * SecondsPerDay;
  // The step has been through a division and a multiplication and may come out a hair under one
  // second. The slack keeps a 10 s window, with its 1 s ticks, on whole seconds.
  if (Seconds < 1 - 1e-9) {
    auto Whole = [](double V) { return std::fabs(V - std::round(V)) < 1e-6; };
    Format += Whole(Seconds * 10)    ? QStringLiteral(".z")
              : Whole(Seconds * 100) ? QStringLiteral(".zz")
                                     : QStringLiteral(".zzz");
  }
  return Format;
}

void SetECGWindow(TChart& C, double Start, double Interval, bool Hours) {
  // Start and Interval are in days. Raising a too short interval to the minimum also bounds the
  // tick step, which is a tenth of it.
  Interval = std::max(Interval, kMinTimeInterval);
  C.BottomAxis.SetMinMax(Start, Start + Interval);
  C.BottomAxis.Increment = Interval / 10;
  // The format is chosen from the step, so the step has to be set first.
  C.BottomAxis.DateTimeFormat = ECGTimeFormat(C.BottomAxis.Increment, Hours);
  C.BottomAxis.Title =
      Hours ? QStringLiteral("Время, ч:мин:сек") : QStringLiteral("Время, мин:сек");
  C.Changed();
}

void SetupAxis(TChartAxis& Axis, float Minimum, float Maximum) {
  // Equal limits would make an empty range, so 5 and 5 become 5 and 5.1.
  if (Minimum == Maximum)
    Maximum = Minimum + 0.1f;
  // Limits given in falling order ask for an upside-down axis: 800 and -800 give the range -800 to
  // 800, inverted. Both branches set the flag, so a later call undoes an earlier inversion.
  if (Minimum > Maximum) {
    Axis.Inverted = true;
    Axis.SetMinMax(Maximum, Minimum);
  } else {
    Axis.Inverted = false;
    Axis.SetMinMax(Minimum, Maximum);
  }
}

// Index counts from 0 and the label from 1, so index 0 with 812.4 ms reads as number 1 with 812
// ms.
QString ECGIntervalLabel(int Index, float LengthMs) {
  return QStringLiteral("%1 (%2 мс)").arg(Index + 1).arg(RoundMs(LengthMs));
}

// Takes the first row whose last label ends at least 2 pixels before Left, and records the new end
// there. Labels must come from left to right. With 0-60, 30-90, 50-110 and 62-120 the rows are 0,
// 1, none (-1) and 0 again.
int ECGLabelRow(double (&RowRight)[2], double Left, double Right) {
  constexpr double kGap = 2;
  for (int Row = 0; Row < 2; ++Row)
    if (Left >= RowRight[Row] + kGap) {
      RowRight[Row] = Right;
      return Row;
    }
  return -1;
}

// Changes the list as well as painting it: each marker gets an XPos, whether it is in view or not.
void DrawECGMarkers(QPainter& P, const TChart& C, TRRList& Markers) {
  const QRect Plot = C.PlotRect();
  // Columns are worked out for the markers within a window's width of the view; those
  // further off lie far beyond either edge, where no click or drag reaches them. A day holds
  // 100,000 markers, a window a few dozen.
  const bool InTimeOrder =
      std::is_sorted(Markers.begin(), Markers.end(),
                     [](const TRRData& A, const TRRData& B) { return A.Rtime < B.Rtime; });
  // Markers out of time order cannot be bisected, so the full list then gets exact columns.
  std::size_t From = 0, To = Markers.size();
  if (InTimeOrder) {
    const double Lo = std::min(C.BottomAxis.Min(), C.BottomAxis.Max());
    const double Hi = std::max(C.BottomAxis.Min(), C.BottomAxis.Max());
    // One window's width on either side: a view from 20 s to 30 s has exact columns for markers
    // from 10 s to 40 s.
    const double Margin = Hi - Lo;
    auto Before = [&Markers](double Days) {
      return std::size_t(
          std::partition_point(Markers.begin(), Markers.end(),
                               [Days](const TRRData& M) { return M.Rtime / kDayMs < Days; }) -
          Markers.begin());
    };
    From = Before(Lo - Margin);
    To = std::max(From, Before(Hi + Margin));
  }
  // The columns given to far markers are the same limits that PixelColumn clamps to. On an axis
  // running left to right, a list in time order therefore stays sorted by column, which the
  // bisection further down relies on.
  for (std::size_t i = 0; i < From; ++i)
    Markers[i].XPos = INT_MIN / 2;
  for (std::size_t i = From; i < To; ++i)
    Markers[i].XPos = PixelColumn(C.BottomAxis.CalcPosValue(Markers[i].Rtime / kDayMs));
  for (std::size_t i = To; i < Markers.size(); ++i)
    Markers[i].XPos = INT_MAX / 2;
  P.save();
  P.setClipRect(Plot.adjusted(0, 0, 1, 1));
  P.setRenderHint(QPainter::Antialiasing, false);
  P.setPen(QPen(Qt::black, 1));
  // Markers in time order have their columns in order too: the ones in view are found by
  // bisection, so a day of 100,000 beats costs what a screenful does. (Out of order only
  // while damaged: then every marker is looked at.)
  const bool Ordered =
      std::is_sorted(Markers.begin(), Markers.end(),
                     [](const TRRData& A, const TRRData& B) { return A.XPos < B.XPos; });
  // Gives the first marker at or right of Column. For an unsorted list it gives 0, and the loops
  // then filter each marker with their own checks.
  auto FirstFrom = [&](int Column) -> std::size_t {
    if (!Ordered)
      return 0;
    return std::size_t(
        std::partition_point(Markers.begin(), Markers.end(),
                             [Column](const TRRData& M) { return M.XPos < Column; }) -
        Markers.begin());
  };
  // Markers that share a pixel column draw one line between them. INT_MIN can never be a column,
  // because columns stop at half of it, so the first line is always drawn.
  int LastLine = INT_MIN;
  for (std::size_t i = FirstFrom(Plot.left()); i < Markers.size(); ++i) {
    const TRRData& M = Markers[i];
    // Stopping early is right only in a sorted list; otherwise a marker in view may still follow.
    if (Ordered && M.XPos > Plot.right())
      break;
    if (M.XPos >= Plot.left() && M.XPos <= Plot.right() && M.XPos != LastLine) {
      P.drawLine(M.XPos, Plot.top(), M.XPos, Plot.bottom());
      LastLine = M.XPos;
    }
  }

  QFont Font = ChartFont(7);
  P.setFont(Font);
  const QFontMetricsF Fm(Font);
  // Vector output keeps no clip: there, labels that stick out of the plot are left out and
  // arrows are cut at its edges.
  const bool Clips = PainterClips(P);
  // The height of the arrows. The upper label row begins 18 pixels above it, 2 below the plot's
  // top, and the lower row 5 pixels below it.
  const int Y0 = Plot.top() + 20;
  // The widest label expected, with five digits for the number and five for the length. It bounds
  // how far a label can reach to the right of its marker, so that text need not be measured for
  // that.
  const double MaxLabelW = Fm.horizontalAdvance(QStringLiteral("00000 (00000 мс)"));
  // An interval matters if it starts no later than the plot's right edge and either its next
  // marker or the end of its label reaches the left edge. A label can be wider than its interval,
  // hence the larger of the two.
  auto Reachable = [&](std::size_t i) {
    const int X1 = Markers[i].XPos, X2 = Markers[i + 1].XPos;
    return X1 <= Plot.right() && std::max(double(X2), X1 + 7 + MaxLabelW) >= Plot.left();
  };
  // Digits of a label: its width, as the figures of the chart font are all equally wide.
  auto Count = [](long long V) {
    // A minus sign counts as one place: 0 gives 1, 45 gives 2 and -45 gives 3.
    int N = V < 0 ? 2 : 1;
    for (V = V < 0 ? -V : V; V >= 10; V /= 10)
      ++N;
    return N;
  };
  // The blanks, brackets and unit are the same in every label, so comparing digit counts compares
  // widths without building the texts.
  auto Digits = [&](std::size_t i) {
    return Count((long long)(i) + 1) + Count(RoundMs(IntervalMs(Markers, i)));
  };
  // No arrow end can equal INT_MIN, so the first arrow is never taken for a repeat.
  int LastA = INT_MIN, LastB = INT_MIN;
  double RowRight[2] = {-1e9, -1e9};
  // An interval is reachable from the one whose label could reach the plot's left edge; the
  // one before it may still span into the plot.
  const std::size_t FirstInterval =
      FirstFrom(int(std::max<double>(INT_MIN / 2, Plot.left() - 8 - MaxLabelW)));
  for (std::size_t i = FirstInterval > 0 ? FirstInterval - 1 : 0; i + 1 < Markers.size(); ++i) {
    if (Ordered && Markers[i].XPos > Plot.right())
      break;
    if (!Reachable(i))
      continue;
    const int X1 = Markers[i].XPos, X2 = Markers[i + 1].XPos;
    // When the next label starts at the same column and is no narrower, its box hides this
    // one entirely: zoomed far out, thousands of labels share a few hundred columns.
    const bool Hidden = i + 2 < Markers.size() && X2 == X1 && Digits(i + 1) >= Digits(i);
    // For a hidden label the text is neither built nor measured, which is the costly part when
    // thousands of intervals crowd together.
    const QString Text = Hidden ? QString() : ECGIntervalLabel(int(i), IntervalMs(Markers, i));
    const double TextW = Hidden ? 0 : Fm.horizontalAdvance(Text);
    QRectF Box(X1 + 7, Y0 - 18, TextW, Fm.height());
    // InView means that some of the box touches the plot, InPlot that all of it lies inside. A
    // label that sticks out is drawn only where the painter clips.
    const bool InView = Box.right() >= Plot.left() && Box.left() <= Plot.right();
    const bool InPlot = Box.left() >= Plot.left() && Box.right() <= Plot.right();
    // ECGLabelRow reserves space in the row it returns, so it is asked only about labels that can
    // really be drawn. Otherwise an invisible label would push out a visible one.
    const int Row = Hidden || !InView || !(Clips || InPlot)
                        ? -1
                        : ECGLabelRow(RowRight, Box.left(), Box.right());
    if (Row == 1)
      Box.moveTop(Y0 + 5); // under the arrow
    if (Row >= 0) {
      // An interval takes its colour from the marker at its left end: one colour for a normal
      // interval, one for an accepted interval of another class, and two for excluded ones,
      // depending on AutoBad.
      const TRRData& M = Markers[i];
      P.fillRect(Box, !M.IsBad    ? (M.Class != TIntervalClass::Normal ? kECGAcceptedLabel
                                                                       : QColor(255, 255, 191))
                      : M.AutoBad ? kECGAutoExcludedLabel
                                  : QColor(255, 191, 191));
      P.setPen(Qt::black);
      // drawText places the baseline at the given point, so the font's ascent is added to the top
      // of the box.
      P.drawText(QPointF(Box.left(), Box.top() + Fm.ascent()), Text);
    }
    // The arrow stays one pixel clear of both marker lines: columns 100 and 140 give an arrow from
    // 101 to 139.
    const int A = X1 + 1, B = X2 - 1;
    // This check comes after the label, so an interval whose arrow is a repeat can still show its
    // text.
    if (A == LastA && B == LastB)
      continue; // the same arrow again
    LastA = A;
    LastB = B;
    P.setPen(Qt::black);
    // The ends are cut by hand so that painters without a clip stay inside the plot. For two
    // markers in one column A exceeds B, and no line is drawn.
    const int LineA = std::max(A, Plot.left()), LineB = std::min(B, Plot.right());
    if (LineA <= LineB)
      P.drawLine(LineA, Y0, LineB, Y0);
    // A head is drawn only when its full 3-pixel width fits in the plot. The head of an end that
    // was cut off is therefore left out, and the line runs to the edge.
    if (A >= Plot.left() && A + 3 <= Plot.right()) {
      P.drawLine(A, Y0, A + 3, Y0 - 3);
      P.drawLine(A, Y0, A + 3, Y0 + 3);
    }
    if (B - 3 >= Plot.left() && B <= Plot.right()) {
      P.drawLine(B, Y0, B - 3, Y0 - 3);
      P.drawLine(B, Y0, B - 3, Y0 + 3);
    }
  }
  P.restore();
}

// --------------------------------------------------------------------------- RR charts

QString RRPointLabel(int Number, float LengthMs) {
  // Number counts from 1 already and is shown as given, unlike the index that ECGIntervalLabel
  // takes.
  return QStringLiteral("№ %1\rRR=%2 мс").arg(Number).arg(RoundMs(LengthMs));
}

void SetupRRChart(TChart& C) {
  BaseLook(C, QStringLiteral("Кардиоинтервалограмма"));
  C.BottomAxis.Title = QStringLiteral("Порядковый номер кардиоинтервала");
  C.BottomAxis.ValueFormat = QStringLiteral("0");
  C.LeftAxis.Title = QStringLiteral("Длительность кардиоинтервала, мс");
  C.BottomAxis.TitleColor = C.LeftAxis.TitleColor = kAxisTitleGrey;
  C.LeftAxis.SetMinMax(300, 1400);
  // The range of a chart without data. FillRRChart replaces it, while the vertical range set above
  // stays fixed whatever the lengths are.
  C.BottomAxis.SetMinMax(0, 1);
  auto& S = C.AddSeries<TAreaSeries>();
  S.Title = QStringLiteral("RR");
  S.Color = kRRIncludedColor;
  S.AreaLinePen = QPen(QColor(64, 64, 128), 1);
}

// The tip and the cursor line belong to the widget, so a chart set up without one has neither.
void SetupRRChartWidget(TChartWidget& W) {
  SetupRRChart(W.Chart());
  W.SetMarksTip(true, 5000);
  W.SetCursorLine(true);
}

void SetupRRDocChart(TChart& C) {
  DocLook(C, QStringLiteral("Кардиоинтервалограмма"));
  C.BottomAxis.Title = QStringLiteral("Порядковый номер кардиоинтервала");
  C.BottomAxis.ValueFormat = QStringLiteral("0");
  C.LeftAxis.Title = QStringLiteral("R-R, мс");
  C.LeftAxis.SetMinMax(300, 1410);
  C.BottomAxis.SetMinMax(0, 1);
  auto& S = C.AddSeries<TLineSeries>();
  S.Title = QStringLiteral("RR");
  S.Color = Qt::black;
  S.LineWidth = 2;
  S.Transparency = 30;
}

// A point colour as the series stores it (0 is kept for "the series colour").
QRgb PointRgb(const QColor& C) {
  // Fully transparent black has the value 0 and would be read as the series colour. The value 1 is
  // just as transparent but stays a colour of its own.
  return C.rgba() == 0 ? 1u : C.rgba();
}

// SuspectIntervals holds interval indexes counted from 0 and must be sorted ascending, because it
// is searched by bisection. Markers at 0, 800 and 1650 ms give the points (1, 800) and (2, 850).
TRRChartData RRChartData(const TRRList& Markers, const std::vector<int>& SuspectIntervals) {
  TRRChartData D;
  const int N = int(Markers.size());
  // An empty list makes N - 1 negative, which as an unsigned size would be a huge reservation. The
  // maximum turns it into 0.
  const std::size_t Points = std::size_t(std::max(0, N - 1));
  D.X.reserve(Points);
  D.Y.reserve(Points);
  D.Colors.reserve(Points);
  const QRgb Suspect = PointRgb(kSuspectColor), Included = PointRgb(kRRIncludedColor),
             AutoExcluded = PointRgb(kRRAutoExcludedColor), Excluded = PointRgb(kRRExcludedColor);
  for (int i = 0; i + 1 < N; ++i) {
    const TRRData& M = Markers[std::size_t(i)];
    const float L = IntervalMs(Markers, std::size_t(i));
    const bool IsSuspect = std::binary_search(SuspectIntervals.begin(), SuspectIntervals.end(), i);
    D.X.push_back(i + 1);
    D.Y.push_back(L);
    // Suspicion is tested first, so a suspect interval shows the suspect colour even if it is
    // excluded as well.
    D.Colors.push_back(IsSuspect   ? Suspect
                       : !M.IsBad  ? Included
                       : M.AutoBad ? AutoExcluded
                                   : Excluded);
  }
  return D;
}

void FillRRChart(TChart& Visible, TChart& Doc, TRRChartData Data) {
  // Both series are fetched before any range is set, since fetching may run a setup that resets
  // the axes.
  auto& Area = SeriesOf<TAreaSeries>(Visible, SetupRRChart);
  auto& Line = SeriesOf<TLineSeries>(Doc, SetupRRDocChart);
  Visible.BeginUpdate();
  Doc.BeginUpdate();
  // Counted now because the vectors are moved away below, after which their size says nothing.
  const int N = int(Data.X.size());
  // The length went in as a float and comes back exactly, so the label is the one it had.
  const auto Label = [](int i, double Y) { return RRPointLabel(i + 1, float(Y)); };
  // The twin is drawn black (its series colour): only the labels are shared.
  Line.SetData(Data.X, Data.Y);
  Line.SetLabelFunction(Label);
  // The screen chart takes the vectors over by moving them, so this must come after the twin has
  // had its copy.
  Area.SetData(std::move(Data.X), std::move(Data.Y), std::move(Data.Colors));
  Area.SetLabelFunction(Label);
  // Five points sit at 1 to 5 and the axis runs from 1 to 6, so even a single point has a range
  // that is not empty.
  if (N > 0)
    Visible.BottomAxis.SetMinMax(1, N + 1);
  else
    Visible.BottomAxis.SetMinMax(0, 1);
  // The twin takes the range just set, so both pictures cover the same intervals.
  Doc.BottomAxis.SetMinMax(Visible.BottomAxis.Minimum, Visible.BottomAxis.Maximum);
  Doc.EndUpdate();
  Visible.EndUpdate();
}

void FillRRChart(TChart& Visible, TChart& Doc, const TRRList& Markers,
                 const std::vector<int>& SuspectIntervals) {
  FillRRChart(Visible, Doc, RRChartData(Markers, SuspectIntervals));
}

// No list of suspect intervals is passed here, only the markers of the result.
void FillRRChart(TChart& Visible, TChart& Doc, const TExaminationResult& R) {
  FillRRChart(Visible, Doc, R.Markers);
}

// ------------------------------------------------------------------------- scattergram

std::vector<QPointF> ScatterPoints(const TRRList& Markers) {
  // The included lengths are turned from milliseconds into seconds, since the limits given to
  // RejectArtefacts and the chart's axes are in seconds.
  std::vector<float> Seconds = IncludedIntervals(Markers);
  for (float& L : Seconds)
    L = float(L * 0.001);
  const std::vector<float> Kept = RejectArtefacts(Seconds, 0.3f, 1.7f);
  std::vector<QPointF> Out;
  // Each kept length is paired with the next one in the kept list: 0.80, 0.85, 0.82 give (0.80,
  // 0.85) and (0.85, 0.82). Writing i + 1 on the left keeps an empty list from wrapping round to a
  // huge count.
  for (std::size_t i = 0; i + 1 < Kept.size(); ++i)
    Out.emplace_back(Kept[i], Kept[i + 1]);
  return Out;
}

void SetupScatterChart(TChart& C) {
  BaseLook(C, QStringLiteral("Скаттерограмма"));
  C.Title.Color = QColor(0, 0, 160);
  // Both axes share one range, so two equal neighbours fall on the plot's diagonal.
  C.LeftAxis.SetMinMax(0.3, 1.3);
  C.BottomAxis.SetMinMax(0.3, 1.3);
  C.LeftAxis.ValueFormat = C.BottomAxis.ValueFormat = QStringLiteral("0.0#");
  auto& S = C.AddSeries<TPointSeries>();
  S.Title = QStringLiteral("RR(n+1) / RR(n)");
  S.Color = QColor(0, 0, 160);
  S.Style = TPointSeries::Square;
  S.Width = S.Height = 2;
  // Without a pen the 2-pixel squares are pure fill and do not grow by an outline.
  S.Outline = QPen(Qt::NoPen);
}

void FillScatterChart(TChart& C, const std::vector<QPointF>& Points) {
  auto& S = SeriesOf<TPointSeries>(C, SetupScatterChart);
  std::vector<double> X, Y;
  X.reserve(Points.size());
  Y.reserve(Points.size());
  for (const QPointF& Pt : Points) {
    X.push_back(Pt.x());
    Y.push_back(Pt.y());
  }
  S.SetData(std::move(X), std::move(Y));
}

void FillScatterChart(TChart& C, const TRRList& Markers) {
  FillScatterChart(C, ScatterPoints(Markers));
}

void FillScatterChart(TChart& C, const TExaminationResult& R) {
  FillScatterChart(C, R.Markers);
}

// ---------------------------------------------------------------------------- spectrum

QColor SpectrumColor(double F) {
  // Each band includes its lower limit and excludes its upper one, so 0.04 is already red and 0.15
  // already green. Whatever lies outside the three bands is grey, 0.4 itself included.
  if (F >= 0.003 && F < 0.04)
    return QColor(0, 191, 255);
  if (F >= 0.04 && F < 0.15)
    return QColor(255, 0, 0);
  if (F >= 0.15 && F < 0.4)
    return QColor(0, 255, 0);
  return QColor(128, 128, 128);
}

// A is the highest power from 0.04 up to 0.4 Hz, B the highest elsewhere. A taller peak elsewhere
// may raise the top to no more than twice A, so it cannot flatten the rest. For A = 500, B = 300
// gives 500, B = 700 gives 700 and B = 3000 gives 1000. The top is never below 10, which also
// covers an empty spectrum.
double SpectrumPowerTop(double A, double B) {
  if (A >= B)
    return std::max(A, 10.0);
  return std::max(std::min(B, 2 * A), 10.0);
}

void SetupSpectrumChart(TChart& C) {
  BaseLook(C, QStringLiteral("Спектр"));
  C.BottomAxis.Title = QStringLiteral("Частота, Гц");
  C.BottomAxis.SetMinMax(0.003, 0.403);
  C.BottomAxis.ValueFormat = QStringLiteral("0.####");
  C.LeftAxis.Title = QStringLiteral("Мощность, мс2");
  C.LeftAxis.ValueFormat = QStringLiteral("#,##0.####");
  C.LeftAxis.SetMinMax(0, 10);
  auto& S = C.AddSeries<TAreaSeries>();
  S.Title = QStringLiteral("Спектр");
  S.Color = QColor(128, 128, 128);
  S.AreaLinePen = QPen(QColor(64, 64, 64), 1);
}

void SetupSpectrumDocChart(TChart& C) {
  DocLook(C, QStringLiteral("Спектр"));
  C.Title.Color = Qt::black;
  C.BottomAxis.Title = QStringLiteral("Частота, Гц");
  C.BottomAxis.SetMinMax(0, 0.41);
  C.BottomAxis.Increment = 0.05;
  C.BottomAxis.ValueFormat = QStringLiteral("0.##");
  C.LeftAxis.Title = QStringLiteral("Мощность, мс2");
  C.LeftAxis.ValueFormat = QStringLiteral("#,##0.####");
  C.LeftAxis.SetMinMax(0, 10);
  auto& S = C.AddSeries<TLineSeries>();
  S.Title = QStringLiteral("Спектр");
  S.Color = QColor(128, 128, 128);
  S.LineWidth = 2;
}

TSpectrumChartData SpectrumChartData(const TIndexRecord& Index) {
  TSpectrumChartData D;
  double A = 0, B = 0; // highest LF/HF power, highest other power
  // Reads the pairs FF0 and FA0, FF1 and FA1 and so on, up to the first index where either is
  // missing or not a number. A gap therefore ends the spectrum, even if later pairs exist.
  for (int i = 0;; ++i) {
    double F = 0, Power = 0;
    if (!TryDouble(Index, "FF" + std::to_string(i), F) ||
        !TryDouble(Index, "FA" + std::to_string(i), Power))
      break;
    // The same limits as in SpectrumColor: the red and green points set A, all others set B.
    if (F >= 0.04 && F < 0.4)
      A = std::max(A, Power);
    else
      B = std::max(B, Power);
    D.X.push_back(F);
    D.Y.push_back(Power);
    D.Colors.push_back(PointRgb(SpectrumColor(F)));
  }
  D.Top = SpectrumPowerTop(A, B);
  return D;
}

void FillSpectrumChart(TChart& Visible, TChart& Doc, TSpectrumChartData Data) {
  auto& Area = SeriesOf<TAreaSeries>(Visible, SetupSpectrumChart);
  auto& Line = SeriesOf<TLineSeries>(Doc, SetupSpectrumDocChart);
  Visible.BeginUpdate();
  Doc.BeginUpdate();
  // Copied before the vectors are moved into the screen chart. Unlike the intervalogram's twin,
  // this one takes the point colours too.
  Line.SetData(Data.X, Data.Y, Data.Colors);
  Area.SetData(std::move(Data.X), std::move(Data.Y), std::move(Data.Colors));
  // Top is a plain number that the moves above leave intact. Both charts get it, so their heights
  // can be compared.
  Visible.LeftAxis.SetMinMax(0, Data.Top);
  Doc.LeftAxis.SetMinMax(0, Data.Top);
  Doc.EndUpdate();
  Visible.EndUpdate();
}

void FillSpectrumChart(TChart& Visible, TChart& Doc, const TIndexRecord& Index) {
  FillSpectrumChart(Visible, Doc, SpectrumChartData(Index));
}

void FillSpectrumChart(TChart& Visible, TChart& Doc, const TExaminationResult& R) {
  FillSpectrumChart(Visible, Doc, R.Index);
}

// --------------------------------------------------------------------------- histogram

void SetupHistogramChart(TChart& C) {
  BaseLook(C, QStringLiteral("Гистограмма распределения длительностей кардиоинтервалов"));
  // The wide bottom margin makes room for the legend, which starts 36 pixels above the bottom
  // edge.
  C.Margins = QMargins(10, 10, 10, 40);
  C.BottomAxis.Title = QStringLiteral("Время, мс");
  C.BottomAxis.SetMinMax(350, 1350);
  // The tick step equals the width of a bin, so the ticks fall on bin edges.
  C.BottomAxis.Increment = 50;
  C.BottomAxis.ValueFormat = QStringLiteral("0");
  C.LeftAxis.SetMinMax(0, 1);
  C.LeftAxis.ValueFormat = QStringLiteral("0.0#");
  // Zones of the interval length: risk, strain, relative norm, strain, risk.
  C.Bands = {
      {true, 0, 667, QColor(255, 0, 0), 80, true},
      {true, 667, 750, QColor(255, 255, 0), 60, true},
      {true, 750, 850, QColor(0, 255, 0), 60, true},
      {true, 850, 1000, QColor(255, 255, 0), 60, false},
      {true, 1000, 2000, QColor(255, 0, 0), 80, true},
  };
  TExtraLegend L;
  L.Left = 10;
  // 30-pixel squares make the legend 34 pixels high; its top stays that far (and two pixels
  // more) above the bottom edge at every size, so the whole frame is inside the chart.
  L.Top = 36;
  L.FromBottom = true;
  L.SymbolWidth = 30;
  L.SymbolHeight = 30;
  L.Entries = {{QStringLiteral("Относительная норма "), QColor(0, 255, 0)},
               {QStringLiteral("Напряжение "), QColor(255, 255, 0)},
               {QStringLiteral("Зона риска "), QColor(255, 0, 0)}};
  C.ExtraLegends = {L};
  auto& S = C.AddSeries<TBarSeries>();
  S.Title = QStringLiteral("Гистограмма");
  S.Color = kTitleBlue;
  S.BarWidthPercent = 100;
  S.OffsetPercent = 50; // each bar covers its bin [x, x + 50)
  S.Gradient = true;
  S.GradientStart = QColor(239, 240, 245);
}

void FillHistogram(TChart& C, const TIndexRecord& Index) {
  auto& S = SeriesOf<TBarSeries>(C, SetupHistogramChart);
  C.BeginUpdate();
  S.Clear();
  std::vector<float> H;
  // Reads H1, H2 and so on up to the first key that is missing or not a number.
  for (int k = 1;; ++k) {
    float V = 0;
    std::string Key = "H";
    Key += std::to_string(k);
    if (!Index.TryFloat(Key, V))
      break;
    H.push_back(V);
  }
  double Sum = 0;
  for (float V : H)
    Sum += V;
  // The bars are shares of the total, and bar k starts at 50k + 250 ms. Values of 2 and 6 give
  // 0.25 at 300 ms and 0.75 at 350 ms. With no values, or only zeros, there is nothing to divide
  // by and the chart stays without bars.
  if (Sum > 0)
    for (std::size_t k = 1; k <= H.size(); ++k)
      S.Add(50.0 * double(k) + 250, H[k - 1] / Sum);
  C.EndUpdate();
}

void FillHistogram(TChart& C, const TExaminationResult& R) {
  FillHistogram(C, R.Index);
}

// ----------------------------------------------------------------- factor pies and bars

void SetupBandPieChart(TChart& C) {
  BaseLook(C, QString::fromUtf8(kBandPieTitle));
  C.AxesVisible = false;
  auto& S = C.AddSeries<TPieSeries>();
  // The slices carry their labels themselves here, while the balance pie names its slices in a
  // legend.
  S.Marks.Visible = true;
  S.Marks.Style = TMarksStyle::Label;
}

void SetupBalancePieChart(TChart& C) {
  BaseLook(C, QString::fromUtf8(kBalancePieTitle));
  C.AxesVisible = false;
  C.Legend.Visible = true;
  C.Legend.Position = TChartLegend::Bottom;
  C.AddSeries<TPieSeries>();
}

void SetupFactorBarsChart(TChart& C) {
  BaseLook(C, QString());
  // The title has two lines, so BaseLook gets an empty one and the lines are set afterwards.
  C.Title.Lines =
      QStringList{QString::fromUtf8(kFactorBarsTitle1), QString::fromUtf8(kFactorBarsTitle2)};
  C.LeftAxis.SetMinMax(0, 10);
  C.LeftAxis.ValueFormat = QStringLiteral("0");
  // The axis shows the text given with each bar instead of its number.
  C.BottomAxis.LabelKind = TAxisLabels::Text;
  C.BottomAxis.GridVisible = false;
  auto& S = C.AddSeries<TBarSeries>();
  S.BarWidthPercent = 70;
  S.Marks.Visible = true;
  S.Marks.Style = TMarksStyle::Value;
  S.Marks.ValueFormat = QStringLiteral("#,##0.#");
}

void FillFactorCharts(TChart& BandPie, TChart& BalancePie, TChart& Bars,
                      const TConstitutionFactors& F) {
  auto& Band = SeriesOf<TPieSeries>(BandPie, SetupBandPieChart);
  auto& Balance = SeriesOf<TPieSeries>(BalancePie, SetupBalancePieChart);
  auto& B = SeriesOf<TBarSeries>(Bars, SetupFactorBarsChart);
  auto Qc = [](const TColor& C) { return QColor(C.R, C.G, C.B, C.A); };
  BandPie.BeginUpdate();
  BalancePie.BeginUpdate();
  Bars.BeginUpdate();
  // Slices and bars are appended one by one, so without clearing, a second fill would add to the
  // first.
  Band.Clear();
  Balance.Clear();
  B.Clear();
  for (const TPieSlice& S : F.BandPie)
    Band.AddSlice(S.Size, ToQString(S.Label), Qc(S.Color));
  for (const TPieSlice& S : F.BalancePie)
    Balance.AddSlice(S.Size, ToQString(S.Label), Qc(S.Color));
  // Bars come K, P, V (x = 2, 1, 0); the axis shows them by x.
  for (const TBarPoint& P : F.FactorBars)
    B.Add(P.X, P.Value, ToQString(P.Text), Qc(P.Color));
  Bars.EndUpdate();
  BalancePie.EndUpdate();
  BandPie.EndUpdate();
}

void FillFactorCharts(TChart& BandPie, TChart& BalancePie, TChart& Bars,
                      const TExaminationResult& R) {
  FillFactorCharts(BandPie, BalancePie, Bars, R.Factors);
}

// -------------------------------------------------------------------- constitution chart

namespace {
// The position is the point's x: 0, 1, 2. The names, body types, colours and the values in
// FillConstitutionChart share this order and must be changed together.
const char* const kFactorNames[3] = {"Вата", "Питта", "Капха"};
const char* const kBodyTypes[3] = {"(астения)", "(нормостения)", "(гиперстения)"};
const QColor kFactorColors[3] = {QColor(255, 255, 0), QColor(128, 0, 0), QColor(0, 0, 128)};
} // namespace

QString ConstitutionPointText(int Index, float Value) {
  // An index outside the three factors gives an empty text instead of reading past the arrays.
  if (Index < 0 || Index > 2)
    return QString();
  return ToQString(FloatToFixed2(Value)) + '\r' + QString::fromUtf8(kFactorNames[Index]) + '\r' +
         QString::fromUtf8(kBodyTypes[Index]);
}

void SetupConstitutionChart(TChart& C) {
  BaseLook(C, QString());
  C.Title.Lines = QStringList{QString(), QStringLiteral("Приобретенный тип конституции")};
  C.BackColor = Qt::white;
  C.Margins = QMargins(10, 0, 10, 40);
  // The points stand at 0, 1 and 2, so one free step on each side keeps the large squares and
  // their texts off the edges.
  C.BottomAxis.SetMinMax(-1, 3);
  C.BottomAxis.Increment = 1;
  // The points' texts stand under their points.
  C.BottomAxis.LabelKind = TAxisLabels::Text;
  C.LeftAxis.SetMinMax(0, 10);
  C.LeftAxis.ValueFormat = QStringLiteral("0");
  auto& S = C.AddSeries<TPointSeries>();
  S.Style = TPointSeries::Square;
  S.Width = S.Height = 14;
  S.Outline = QPen(Qt::black, 1);
}

void FillConstitutionChart(TChart& C, const TVPK& Profile) {
  auto& S = SeriesOf<TPointSeries>(C, SetupConstitutionChart);
  C.BeginUpdate();
  S.Clear();
  // The order V, P, K matches the tables of names, body types and colours.
  const float Values[3] = {Profile.V, Profile.P, Profile.K};
  for (int i = 0; i < 3; ++i)
    S.Add(i, Values[i], ConstitutionPointText(i, Values[i]), kFactorColors[i]);
  C.EndUpdate();
}

void FillConstitutionChart(TChart& C, const TExaminationResult& R) {
  FillConstitutionChart(C, R.Profile);
}

// ------------------------------------------------------------------------- all charts

TResultCharts::TResultCharts() {
  SetupECGChart(ECG);
  SetupRRChart(RR);
  SetupRRDocChart(RRDoc);
  SetupScatterChart(Scatter);
  SetupSpectrumChart(Spectrum);
  SetupSpectrumDocChart(SpectrumDoc);
  SetupHistogramChart(Histogram);
  SetupBandPieChart(BandPie);
  SetupBalancePieChart(BalancePie);
  SetupFactorBarsChart(FactorBars);
  SetupConstitutionChart(Constitution);
  // The hook keeps a pointer to this object, so the object must stay at its address as long as the
  // ECG chart may be drawn. It reads NoECG and Markers at each drawing, so a later fill shows
  // without setting the hook again.
  ECG.OnAfterDraw = [this](QPainter& P, const TChart& C) {
    if (NoECG) { // the picture says why it is empty
      P.save();
      QFont F = P.font();
      F.setPointSize(14);
      P.setFont(F);
      P.setPen(Qt::black);
      P.drawText(C.PlotRect(), Qt::AlignCenter, QString::fromUtf8(kNoECGText));
      P.restore();
      return;
    }
    DrawECGMarkers(P, C, Markers);
  };
}

void FillResultCharts(TResultCharts& C, const TExaminationResult& R, const TECGChartData* ECG) {
  // A copy, because drawing writes pixel columns into the markers and the result is const.
  C.Markers = R.Markers;
  C.NoECG = IsRROnly(R);
  // Without ECG data an empty set of points is passed, which also removes the curve of an
  // examination shown before.
  FillECGChart(C.ECG, ECG ? *ECG : TECGChartData{});
  // Filling the curve leaves the window alone, so it is put back to the start of the recording
  // here.
  SetECGWindow(C.ECG, 0, kDefaultTimeInterval);
  FillRRChart(C.RR, C.RRDoc, R);
  FillScatterChart(C.Scatter, R);
  FillSpectrumChart(C.Spectrum, C.SpectrumDoc, R);
  FillFactorCharts(C.BandPie, C.BalancePie, C.FactorBars, R);
  FillHistogram(C.Histogram, R);
  FillConstitutionChart(C.Constitution, R);
}

std::vector<TChartPicture> ResultChartPictures(TResultCharts& C) {
  // The entries point into C, so the list may be used only while C exists.
  return {
      {"ecg", &C.ECG, QSize(1000, 360)},
      {"rr", &C.RR, QSize(760, 239)},
      {"rr-document", &C.RRDoc, kDocChartSize},
      {"scattergram", &C.Scatter, QSize(240, 239)},
      {"spectrum", &C.Spectrum, QSize(760, 420)},
      {"spectrum-document", &C.SpectrumDoc, kDocChartSize},
      {"histogram", &C.Histogram, QSize(760, 420)},
      {"band-pie", &C.BandPie, QSize(420, 360)},
      {"hf-lf-pie", &C.BalancePie, QSize(222, 265)},
      {"factor-bars", &C.FactorBars, QSize(420, 360)},
      {"constitution", &C.Constitution, kConstitutionChartSize},
  };
}

QImage DocumentChartImage(TChart& Chart, QSize Size) {
  // A size of zero would give a null image, on which nothing can be painted.
  Size = Size.expandedTo(QSize(1, 1));
  QImage Image(Size * kDocPictureDensity, QImage::Format_RGB32);
  Image.setDevicePixelRatio(kDocPictureDensity);
  // A new QImage holds undefined pixels, so it is filled before the chart is drawn.
  Image.fill(Chart.BackColor);
  QPainter P(&Image); // draws in screen pixels; the image's ratio scales them
  DrawChartScaled(Chart, P, QRectF(QPointF(0, 0), QSizeF(Size)), Size);
  return Image;
}

// Paints the document twin, not the screen chart, so the charts must have been filled before.
QImage ConclusionRRPicture(TResultCharts& Charts) {
  return DocumentChartImage(Charts.RRDoc, kDocChartSize);
}

QImage ConclusionSpectrumPicture(TResultCharts& Charts) {
  return DocumentChartImage(Charts.SpectrumDoc, kDocChartSize);
}

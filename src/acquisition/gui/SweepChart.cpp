#include "acquisition/gui/SweepChart.h"

#include "acquisition/gui/ChartLook.h"
#include "platform/charts/ChartFormat.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <vector>

namespace {

// Pixels around a new stretch of line that its antialiased edges and joins may touch.
constexpr int kLineMargin = 3;

// The series' points drawn for the bottom axis' range: those in view and one on each side.
int VisiblePoints(const TChartSeries& S, const TChart& C) {
  if (!S.XAscending())
    return S.Count();
  const double Lo = std::min(C.BottomAxis.Min(), C.BottomAxis.Max());
  const double Hi = std::max(C.BottomAxis.Min(), C.BottomAxis.Max());
  const int Begin = S.LowerIndex(Lo, 0, S.Count());
  const int End = S.UpperIndex(Hi, Begin, S.Count());
  const int First = std::max(0, Begin - 1), Last = std::min(S.Count() - 1, End);
  return Last - First + 1;
}

} // namespace

TSweepChartWidget::TSweepChartWidget(QWidget* Parent) : TChartWidget(Parent) {
  Chart().OnChange = [this] { Refresh(); };
}

TSweepChartWidget::TKey TSweepChartWidget::CurrentKey() const {
  const TChart& C = Chart();
  TKey K;
  K.Size = size();
  K.Ratio = devicePixelRatioF();
  K.LeftMin = C.LeftAxis.Min();
  K.LeftMax = C.LeftAxis.Max();
  K.BottomMin = C.BottomAxis.Min();
  K.BottomMax = C.BottomAxis.Max();
  // Fixed ranges are what the sweep uses; automatic ones follow the series, so for them the
  // requested range stands in until the next drawing resolves it.
  if (!C.LeftAxis.Automatic) {
    K.LeftMin = C.LeftAxis.Minimum;
    K.LeftMax = C.LeftAxis.Maximum;
  }
  if (!C.BottomAxis.Automatic) {
    K.BottomMin = C.BottomAxis.Minimum;
    K.BottomMax = C.BottomAxis.Maximum;
  }
  if (C.Title.Visible)
    K.Title = C.Title.Lines;
  return K;
}

bool TSweepChartWidget::Thinned(int Points) const {
  // The line component draws dense series as the extremes of each pixel column.
  return Points > 4 * std::max(1, Chart().PlotRect().width());
}

void TSweepChartWidget::DrawBackground(const TKey& Key) {
  TChart& C = Chart();
  const qreal Ratio = devicePixelRatioF();
  const QSize Pixels(qCeil(width() * Ratio), qCeil(height() * Ratio));
  if (FBackground.size() != Pixels)
    FBackground = QImage(Pixels, QImage::Format_ARGB32_Premultiplied);
  FBackground.setDevicePixelRatio(Ratio);
  // The chart as it is, without its series: lays the chart out for this size as well.
  std::vector<bool> Shown;
  for (int i = 0; i < C.SeriesCount(); ++i) {
    Shown.push_back(C.Series(i).Visible);
    C.Series(i).Visible = false;
  }
  {
    QPainter P(&FBackground);
    C.Draw(P, rect());
  }
  for (int i = 0; i < C.SeriesCount(); ++i)
    C.Series(i).Visible = Shown[std::size_t(i)];
  FBackgroundKey = Key;
  FBackgroundValid = true;
  ++FBackgroundDraws;
}

void TSweepChartWidget::paintEvent(QPaintEvent* Event) {
  TChart& C = Chart();
  // What the cached picture cannot hold is painted the ordinary way.
  if (C.Legend.Visible || C.Cursor.Visible || C.OnAfterDraw || !C.AxesVisible) {
    TChartWidget::paintEvent(Event);
    return;
  }
  const TKey Key = CurrentKey();
  if (!FBackgroundValid || !(Key == FBackgroundKey))
    DrawBackground(Key);
  QPainter P(this);
  P.setClipRegion(Event->region());
  P.drawImage(QPoint(0, 0), FBackground);
  // The series over it, exactly as the chart draws them: clipped to the plot, frame
  // included, marks over everything.
  const QRect Plot = C.PlotRect().adjusted(0, 0, 1, 1);
  const QRegion InPlot = Event->region().intersected(Plot);
  P.setRenderHint(QPainter::TextAntialiasing, true);
  P.setRenderHint(QPainter::Antialiasing, C.Antialiased);
  if (!InPlot.isEmpty()) {
    P.save();
    P.setClipRegion(InPlot);
    for (int i = 0; i < C.SeriesCount(); ++i)
      if (C.Series(i).Visible)
        C.Series(i).Draw(P);
    P.restore();
  }
  P.setClipRegion(Event->region());
  for (int i = 0; i < C.SeriesCount(); ++i)
    if (C.Series(i).Visible)
      C.Series(i).DrawMarks(P);
}

void TSweepChartWidget::resizeEvent(QResizeEvent* Event) {
  TChartWidget::resizeEvent(Event);
  FRequestedValid = false; // the whole chart is repainted for the new size
}

void TSweepChartWidget::Refresh() {
  TChart& C = Chart();
  if (C.Updating())
    return; // the batch's end asks again
  const TKey Key = CurrentKey();
  const QRect Plot = C.PlotRect().adjusted(0, 0, 1, 1);
  const bool Everything = !FRequestedValid || !Key.SameLayout(FRequestedKey) ||
                          C.SeriesCount() != 2 || !FBackgroundValid ||
                          !FBackgroundKey.SameLayout(Key) || C.Legend.Visible || C.Cursor.Visible ||
                          C.OnAfterDraw;
  QRegion Dirty;
  if (Everything) {
    Dirty = rect();
  } else {
    if (Key.Title != FRequestedKey.Title)
      Dirty += QRect(0, 0, width(), Plot.top()); // the title lies above the plot
    const TChartAxis& XA = C.BottomAxis;
    const TChartAxis& YA = C.LeftAxis;
    for (int i = 0; i < 2; ++i) {
      const TChartSeries& S = C.Series(i);
      const int Old = i == 0 ? FRequestedSignal : FRequestedBeats;
      const int N = S.Count();
      const bool Cleared = N < Old || (i == 0 && Old > 0 && S.X(0) != FRequestedFirstX);
      if (Cleared || !S.XAscending()) {
        Dirty += Plot;
        continue;
      }
      if (N == Old)
        continue;
      if (const auto* Points = dynamic_cast<const TPointSeries*>(&S)) {
        const int W = Points->Style == TPointSeries::Picture && !Points->Image.isNull()
                          ? Points->Image.width()
                          : Points->Width;
        const int H = Points->Style == TPointSeries::Picture && !Points->Image.isNull()
                          ? Points->Image.height()
                          : Points->Height;
        for (int k = Old; k < N; ++k) {
          const double X = XA.CalcPosValue(S.X(k)), Y = YA.CalcPosValue(S.Y(k));
          if (!std::isfinite(X) || !std::isfinite(Y)) {
            Dirty += Plot;
            break;
          }
          Dirty += QRect(qFloor(X - W / 2.0) - 2, qFloor(Y - H / 2.0) - 2, W + 5, H + 5);
        }
      } else {
        // A line: the stretch from the last point already shown to the newest. Once the
        // series is dense enough to be drawn column by column the whole line looks
        // slightly different, so that moment repaints the plot.
        if (Thinned(VisiblePoints(S, C)) != FThinned) {
          Dirty += Plot;
          continue;
        }
        const double X0 = XA.CalcPosValue(S.X(std::max(0, Old - 1)));
        const double X1 = XA.CalcPosValue(S.X(N - 1));
        if (!std::isfinite(X0) || !std::isfinite(X1)) {
          Dirty += Plot;
          continue;
        }
        const int Left = qFloor(std::min(X0, X1)) - kLineMargin;
        const int Right = qCeil(std::max(X0, X1)) + kLineMargin;
        Dirty += QRect(Left, Plot.top(), Right - Left + 1, Plot.height()).intersected(Plot);
      }
    }
  }
  FRequestedKey = Key;
  FRequestedValid = true;
  FRequestedSignal = C.SeriesCount() > 0 ? C.Series(0).Count() : 0;
  FRequestedBeats = C.SeriesCount() > 1 ? C.Series(1).Count() : 0;
  FRequestedFirstX = FRequestedSignal > 0 ? C.Series(0).X(0) : 0;
  FThinned = C.SeriesCount() > 0 && Thinned(VisiblePoints(C.Series(0), C));
  if (!Dirty.isEmpty())
    update(Dirty);
}

// --------------------------------------------------------------- recording sweep chart

QImage BeatPicture() {
  QImage Img(13, 12, QImage::Format_ARGB32_Premultiplied);
  Img.fill(Qt::transparent);
  QPainter P(&Img);
  P.setRenderHint(QPainter::Antialiasing);
  QPainterPath Heart;
  Heart.moveTo(6.5, 11);
  Heart.cubicTo(0, 6, 0, 1.5, 3.5, 1);
  Heart.cubicTo(5.2, 0.8, 6.2, 2, 6.5, 3);
  Heart.cubicTo(6.8, 2, 7.8, 0.8, 9.5, 1);
  Heart.cubicTo(13, 1.5, 13, 6, 6.5, 11);
  P.setPen(QPen(QColor(128, 0, 0), 1));
  P.setBrush(QColor(230, 30, 40));
  P.drawPath(Heart);
  return Img;
}

void SetupSweepChart(TChart& C) {
  BaseLook(C, QString());
  C.Title.Lines = QStringList{QStringLiteral("ЭКГ "), QStringLiteral(" ")};
  C.BottomAxis.Title = QStringLiteral("Время, мин:сек.мс");
  C.BottomAxis.LabelKind = TAxisLabels::DateTime;
  C.BottomAxis.DateTimeFormat = QStringLiteral("nn:ss.zzz");
  C.LeftAxis.Title = QStringLiteral("Амплитуда, мкВ");
  C.LeftAxis.ValueFormat = QStringLiteral("#,##0.#");
  auto& Signal = C.AddSeries<TLineSeries>();
  Signal.Title = QStringLiteral("ЭКГ");
  Signal.Color = QColor(0, 0, 160);
  auto& Beats = C.AddSeries<TPointSeries>();
  Beats.Title = QStringLiteral("R");
  Beats.Style = TPointSeries::Picture;
  Beats.Image = BeatPicture();
  SetSweepScale(C, -800, 800, 0, SecondsToDays(5));
}

void SetSweepScale(TChart& C, double MinUV, double MaxUV, double Start, double Sweep) {
  C.LeftAxis.SetMinMax(std::min(MinUV, MaxUV), std::max(MinUV, MaxUV));
  C.BottomAxis.SetMinMax(Start, Start + Sweep);
  C.Changed();
}

void SetSweepBeatText(TChart& C, const QString& Text) {
  if (C.Title.Lines.size() < 2)
    C.Title.Lines = QStringList{QStringLiteral("ЭКГ "), Text};
  else
    C.Title.Lines[1] = Text;
  C.Changed();
}

TLineSeries& SweepSignal(TChart& C) {
  if (!C.SeriesAs<TLineSeries>(0))
    SetupSweepChart(C);
  return *C.SeriesAs<TLineSeries>(0);
}

TPointSeries& SweepBeats(TChart& C) {
  if (!C.SeriesAs<TPointSeries>(1))
    SetupSweepChart(C);
  return *C.SeriesAs<TPointSeries>(1);
}

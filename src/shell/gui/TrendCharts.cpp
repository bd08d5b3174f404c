/*
 * Turns a participant's trend into charts and draws them stacked on a painter, an image or an SVG.
 * MakeTrendCharts chooses between one chart per index and one shared chart in per cent; both are
 * filled through AddIndexSeries, which puts examination i at x = i + 1. TrendPointAt turns a
 * position back into an examination from the layout the last drawing left in the charts, so
 * drawing has to come first, and pictures for other devices must put that layout back.
 */
#include "shell/gui/TrendCharts.h"

#include "analysis/DecimalSeparator.h"
#include "base/NumberFormat.h"
#include "platform/QtText.h"
#include "platform/charts/ChartRender.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Indexed by the numeric value of TTrendIndex, so the order must follow the enumeration. Too few
// entries would still compile and leave the last indices with an invalid colour.
const QColor kColors[kTrendIndexCount] = {
    QColor(200, 30, 30),  QColor(0, 90, 180),  QColor(0, 150, 150),   QColor(190, 100, 0),
    QColor(120, 60, 170), QColor(0, 64, 128),  QColor(170, 0, 120),   QColor(0, 160, 220),
    QColor(230, 60, 60),  QColor(40, 170, 40), QColor(100, 100, 100), QColor(210, 140, 0),
    QColor(60, 120, 60)};

QString PointLabel(const TTrendPoint& P) {
  return ToQString(ShortExaminationDate(P.Date));
}

void BaseTrendLook(TChart& C, const QString& Title, int Points) {
  C.Title.Lines = QStringList{Title};
  C.Title.Font = ChartFont(9, true);
  C.Title.Color = QColor(0, 64, 128);
  C.BackColor = Qt::white;
  C.Margins = QMargins(6, 4, 14, 4);
  // Half a step of room at both ends: three points stand at 1, 2 and 3 on an axis from 0.5 to 3.5.
  C.BottomAxis.SetMinMax(0.5, Points + 0.5);
  C.BottomAxis.LabelKind = TAxisLabels::Text;
  C.BottomAxis.GridVisible = false;
  C.LeftAxis.GridPen = QPen(QColor(210, 210, 210), 1, Qt::DotLine);
}

// The points of an index as a line with clickable markers; the selected one larger.
void AddIndexSeries(TChart& C, const TParticipantTrend& T, TTrendIndex I, int Selected,
                    const std::function<std::optional<double>(int)>& Y) {
  const TTrendIndexInfo& Info = TrendIndexInfo(I);
  auto& Line = C.AddSeries<TLineSeries>();
  Line.Title = QString::fromUtf8(Info.Caption); // the legend's entry
  Line.Color = TrendIndexColor(I);
  Line.LineWidth = 2;
  auto& Dots = C.AddSeries<TPointSeries>();
  Dots.Color = Line.Color;
  Dots.Style = TPointSeries::Circle;
  Dots.Outline = QPen(Qt::white, 1);
  auto& Mark = C.AddSeries<TPointSeries>();
  Mark.Title = QString(); // not in the legend
  Mark.Color = Line.Color;
  Mark.Style = TPointSeries::Circle;
  Mark.Width = Mark.Height = 14;
  Mark.Outline = QPen(Qt::black, 2);
  for (int i = 0; i < int(T.Points.size()); ++i) {
    const QString Label = PointLabel(T.Points[std::size_t(i)]);
    const auto V = Y(i);
    // A point without a value is left out but still counted in x: with values at points 0 and 2
    // the series gets x 1 and 3.
    if (!V)
      continue;
    Line.Add(i + 1, *V, Label);
    Dots.Add(i + 1, *V, Label);
    if (i == Selected)
      Mark.Add(i + 1, *V, Label);
  }
}

// Every examination's date under the axis, also those without a value.
void AddDateLabels(TChart& C, const TParticipantTrend& T) {
  // A series of invisible points: the axis takes its texts from the first series with labels.
  auto& Labels = C.AddSeries<TPointSeries>();
  Labels.Width = Labels.Height = 0;
  Labels.Outline = Qt::NoPen;
  Labels.Color = Qt::transparent;
  for (int i = 0; i < int(T.Points.size()); ++i)
    Labels.Add(i + 1, 0, PointLabel(T.Points[std::size_t(i)]));
}

std::unique_ptr<TChart> OwnAxisChart(const TParticipantTrend& T, TTrendIndex I, int Selected) {
  auto C = std::make_unique<TChart>();
  const TTrendIndexInfo& Info = TrendIndexInfo(I);
  BaseTrendLook(*C, QString::fromUtf8(Info.Caption), int(T.Points.size()));
  // Has to come before AddIndexSeries: the index's own series are labelled too, but lack the
  // examinations without a value.
  AddDateLabels(*C, T);
  AddIndexSeries(*C, T, I, Selected, [&](int i) { return T.Points[std::size_t(i)].Value(I); });
  // The range holds the values and the normal range, so the norm is always in sight.
  double Lo = 0, Hi = 0;
  // False while Lo and Hi are still placeholders; the first value replaces their zeros, which
  // would otherwise stretch the axis down or up to 0.
  bool Any = false;
  for (const TTrendPoint& P : T.Points)
    if (const auto V = P.Value(I)) {
      Lo = Any ? std::min(Lo, *V) : *V;
      Hi = Any ? std::max(Hi, *V) : *V;
      Any = true;
    }
  if (Info.HasNorm()) {
    Lo = Any ? std::min(Lo, Info.NormLow) : Info.NormLow;
    // An infinite limit cannot bound an axis, so Hi stays as the values set it. With no values,
    // twice the lower limit stands in: a norm from 50 upwards gives 50 to 100.
    if (std::isfinite(Info.NormHigh))
      Hi = Any ? std::max(Hi, Info.NormHigh) : Info.NormHigh;
    else if (!Any)
      Hi = Info.NormLow * 2;
    Any = true;
  }
  if (Any) {
    // Values from 60 to 80 get 1.6 of room on each side. A flat range would have no height, so a
    // lone 70 gets 7 (63 to 77) and a lone 0 gets 1.
    const double Pad = Hi > Lo ? (Hi - Lo) * 0.08 : std::max(1.0, std::fabs(Hi) * 0.1);
    C->LeftAxis.SetMinMax(Lo - Pad, Hi + Pad);
  }
  if (Info.HasNorm()) {
    TColorBand B;
    B.OnBottomAxis = false;
    B.Start = Info.NormLow;
    // Reads the axis maximum, so the range must be set before the band is made.
    B.End = std::isfinite(Info.NormHigh) ? Info.NormHigh : C->LeftAxis.Maximum;
    B.Color = kTrendNormColor;
    B.Transparency = 82;
    C->Bands.push_back(B);
  }
  return C;
}

std::unique_ptr<TChart> NormalisedChart(const TParticipantTrend& T,
                                        const std::vector<TTrendIndex>& Chosen, int Selected) {
  auto C = std::make_unique<TChart>();
  BaseTrendLook(*C, QStringLiteral("Показатели в долях их размаха по обследованиям"),
                int(T.Points.size()));
  C->LeftAxis.SetMinMax(-5, 105);
  C->LeftAxis.Title = QStringLiteral("% размаха");
  C->LeftAxis.ValueFormat = QStringLiteral("0");
  C->Legend.Visible = true;
  C->Legend.Position = TChartLegend::Right;
  AddDateLabels(*C, T);
  for (TTrendIndex I : Chosen)
    AddIndexSeries(*C, T, I, Selected, [&](int i) { return NormalisedTrendValue(T, I, i); });
  return C;
}

} // namespace

QColor TrendIndexColor(TTrendIndex Index) {
  return kColors[std::size_t(Index)];
}

// Point must be a valid index into T.Points. The span is searched anew over all points on each
// call: with values 60, 75 and 80 the 75 gives (75 - 60) / 20 * 100 = 75.
std::optional<double> NormalisedTrendValue(const TParticipantTrend& T, TTrendIndex I, int Point) {
  const auto V = T.Points[std::size_t(Point)].Value(I);
  if (!V)
    return std::nullopt;
  double Lo = *V, Hi = *V;
  for (const TTrendPoint& P : T.Points)
    if (const auto W = P.Value(I)) {
      Lo = std::min(Lo, *W);
      Hi = std::max(Hi, *W);
    }
  // A value that never changed stands in the middle.
  return Hi > Lo ? (*V - Lo) / (Hi - Lo) * 100 : 50.0;
}

TChartList MakeTrendCharts(const TParticipantTrend& T, const std::vector<TTrendIndex>& Chosen,
                           bool Normalised, int Selected) {
  TChartList Out;
  if (Chosen.empty())
    return Out;
  // A single index gets its own axis and its norm band even when Normalised is asked for.
  if (Normalised && Chosen.size() > 1) {
    Out.push_back(NormalisedChart(T, Chosen, Selected));
    return Out;
  }
  for (TTrendIndex I : Chosen)
    Out.push_back(OwnAxisChart(T, I, Selected));
  return Out;
}

void DrawTrendCharts(QPainter& P, const QRect& Rect, const TChartList& Charts) {
  if (Charts.empty())
    return;
  const int N = int(Charts.size());
  for (int i = 0; i < N; ++i) {
    // Both edges are computed from the full height, so one chart's bottom is the next one's top
    // and rounding leaves no gap: 100 px for three charts gives 33, 33 and 34.
    const int Top = Rect.top() + Rect.height() * i / N;
    const int Bottom = Rect.top() + Rect.height() * (i + 1) / N;
    const QRect R(Rect.left(), Top, Rect.width(), Bottom - Top);
    P.fillRect(R, Charts[std::size_t(i)]->BackColor);
    Charts[std::size_t(i)]->Draw(P, R);
  }
}

int TrendPointAt(const TChartList& Charts, QPointF Pos) {
  for (const auto& C : Charts) {
    if (!QRectF(C->ChartRect()).contains(Pos))
      continue;
    const TChartHit Hit = C->HitTest(Pos);
    // Hit.Index counts the points within the series, not the examinations, so the answer is taken
    // from x. In a series with values at points 0 and 2, hit index 1 has x 3 and returns 2.
    if (Hit.Series && Hit.Index >= 0 && Hit.Series->Visible)
      return int(std::lround(Hit.Series->X(Hit.Index))) - 1;
  }
  return -1;
}

namespace {
// Draws for another device and puts the screen's layouts back.
void DrawKeepingLayouts(QPainter& P, const QRect& Rect, const TChartList& Charts) {
  // Without this, a click on the page after an export would be looked up at the picture's
  // coordinates.
  std::vector<TChart::TLayoutState> Saved;
  for (const auto& C : Charts)
    Saved.push_back(C->SaveLayout());
  DrawTrendCharts(P, Rect, Charts);
  for (std::size_t i = 0; i < Charts.size(); ++i)
    Charts[i]->RestoreLayout(Saved[i]);
}
} // namespace

QImage TrendChartsImage(const TChartList& Charts, QSize Size) {
  QImage Image(Size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  Image.fill(Qt::white);
  QPainter P(&Image);
  DrawKeepingLayouts(P, Image.rect(), Charts);
  return Image;
}

QByteArray TrendChartsSvg(const TChartList& Charts, QSize Size) {
  Size = Size.expandedTo(QSize(1, 1));
  return PaintToSvg(Size, QStringLiteral("Динамика"),
                    [&](QPainter& P) { DrawKeepingLayouts(P, QRect(QPoint(0, 0), Size), Charts); });
}

QSize TrendPictureSize(const TChartList& Charts) {
  // An empty list counts as one chart, so the size is never without height.
  const int N = std::max<int>(1, int(Charts.size()));
  return QSize(900, N == 1 ? 360 : 220 * N);
}

QString TrendValueText(TTrendIndex I, std::optional<double> V) {
  if (!V)
    return QStringLiteral("—");
  return ToQString(WithDecimalSeparator(FormatFixed(*V, TrendIndexInfo(I).Decimals)));
}

QString TrendChangeText(TTrendIndex I, std::optional<double> Change) {
  return SignedNumberText(Change, TrendIndexInfo(I).Decimals);
}

QString SignedNumberText(std::optional<double> Value, int Decimals) {
  if (!Value)
    return QString();
  std::string S = FormatFixed(*Value, Decimals);
  // Judged on the rounded text, not the value: -0.04 with one decimal becomes "-0.0" and shows as
  // "0" without a sign. The decimal separator is put in last because this test knows only the dot.
  if (S.find_first_not_of("-0.") == std::string::npos)
    return QStringLiteral("0");
  if (*Value > 0)
    S = "+" + S;
  else if (!S.empty() && S[0] == '-')
    S = "−" + S.substr(1);
  return ToQString(WithDecimalSeparator(S));
}

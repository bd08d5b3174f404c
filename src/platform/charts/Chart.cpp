#include "platform/charts/Chart.h"

#include "platform/charts/ChartFormat.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Fonts given in points become pixel sizes at 96 dpi, as on the desktop the charts were
// drawn for; the painter's transform then scales them with everything else.
QFont Px(const QFont& Font) {
  if (Font.pixelSize() > 0)
    return Font;
  QFont F = Font;
  F.setPixelSize(std::max(1, qRound(Font.pointSizeF() * 96.0 / 72.0)));
  return F;
}

// Texts of the charts break lines at CR (the constitution chart's point texts use it) as well
// as at LF.
QString Lines(const QString& Text) {
  QString S = Text;
  S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  S.replace('\r', '\n');
  return S;
}

QSizeF TextSize(const QFont& Font, const QString& Text) {
  const QFontMetricsF Fm(Px(Font));
  return Fm.size(0, Lines(Text));
}

bool Finite(double V) {
  return std::isfinite(V);
}

// Steps for time axes, in days.
constexpr double kMs = 1.0 / (SecondsPerDay * 1000); // one millisecond in days
constexpr double kTimeSteps[] = {
    1 * kMs,        2 * kMs,       5 * kMs,       10 * kMs,      20 * kMs,      50 * kMs,
    100 * kMs,      200 * kMs,     500 * kMs,     1000 * kMs,    2000 * kMs,    5000 * kMs,
    10000 * kMs,    15000 * kMs,   30000 * kMs,   60000 * kMs,   120000 * kMs,  300000 * kMs,
    600000 * kMs,   900000 * kMs,  1800000 * kMs, 3600000 * kMs, 7200000 * kMs, 21600000 * kMs,
    43200000 * kMs, 86400000 * kMs};

// A mark box: the text framed, its bottom centre (or its side, for pies) at Anchor.
void DrawMarkBox(QPainter& P, const TSeriesMarks& M, const QString& Text, QPointF Anchor,
                 Qt::Alignment Side) {
  const QFont Font = Px(M.Font);
  const QSizeF Size = TextSize(Font, Text) + QSizeF(6, 2);
  QRectF Box(QPointF(0, 0), Size);
  if (Side & Qt::AlignLeft) // the box lies right of the anchor
    Box.moveTopLeft(QPointF(Anchor.x(), Anchor.y() - Size.height() / 2));
  else if (Side & Qt::AlignRight)
    Box.moveTopRight(QPointF(Anchor.x(), Anchor.y() - Size.height() / 2));
  else if (Side & Qt::AlignTop) // below the anchor
    Box.moveTop(Anchor.y()), Box.moveLeft(Anchor.x() - Size.width() / 2);
  else
    Box.moveBottom(Anchor.y()), Box.moveLeft(Anchor.x() - Size.width() / 2);
  P.setPen(M.FrameColor.isValid() ? QPen(M.FrameColor, 1) : QPen(Qt::NoPen));
  P.setBrush(M.BackColor.isValid() ? QBrush(M.BackColor) : QBrush(Qt::NoBrush));
  P.drawRect(Box);
  P.setFont(Font);
  P.setPen(M.TextColor);
  P.drawText(Box, Qt::AlignCenter, Lines(Text));
}

} // namespace

QFont ChartFont(double Points, bool Bold) {
  QFont F(QStringLiteral("Arial"));
  F.setStyleHint(QFont::SansSerif);
  F.setPixelSize(std::max(1, qRound(Points * 96.0 / 72.0)));
  F.setBold(Bold);
  return F;
}

bool PainterClips(const QPainter& P) {
  const QPaintEngine* E = P.paintEngine();
  return E && E->type() != QPaintEngine::SVG;
}

QColor WithTransparency(QColor Color, int TransparencyPercent) {
  const int T = std::clamp(TransparencyPercent, 0, 100);
  Color.setAlpha(qRound(Color.alpha() * (100 - T) / 100.0));
  return Color;
}

// ---------------------------------------------------------------------------------- axis

void TChartAxis::SetMinMax(double Min, double Max) {
  Automatic = false;
  Minimum = Min;
  Maximum = Max;
  FMin = Min;
  FMax = Max;
}

double TChartAxis::CalcPosValue(double Value) const {
  const double Span = FMax - FMin;
  if (Span == 0 || !Finite(Span))
    return FStartPos;
  double T = (Value - FMin) / Span;
  if (Inverted)
    T = 1 - T;
  return FStartPos + T * (FEndPos - FStartPos);
}

double TChartAxis::CalcPosPoint(double Pos) const {
  const double Len = FEndPos - FStartPos;
  if (Len == 0)
    return FMin;
  double T = (Pos - FStartPos) / Len;
  if (Inverted)
    T = 1 - T;
  return FMin + T * (FMax - FMin);
}

namespace {
// The finest difference the number pattern shows ("0" → 1, "0.0" → 0.1): ticks closer than
// that would repeat a label.
double PatternResolution(const QString& Pattern) {
  const qsizetype Dot = Pattern.indexOf(QLatin1Char('.'));
  if (Dot < 0)
    return 1;
  int Places = 0;
  for (qsizetype i = Dot + 1;
       i < Pattern.size() && (Pattern[i] == QLatin1Char('0') || Pattern[i] == QLatin1Char('#'));
       ++i)
    ++Places;
  return std::pow(10.0, -Places);
}
} // namespace

QString TChartAxis::LabelText(double Value) const {
  if (LabelKind == TAxisLabels::DateTime)
    return FormatTimePattern(Value, DateTimeFormat);
  return FormatNumberPattern(Value, ValueFormat);
}

double TChartAxis::TickStep(double PixelLength, double LabelSpace) const {
  const double Span = std::fabs(FMax - FMin);
  if (Span <= 0 || PixelLength <= 1 || !Finite(Span))
    return Increment > 0 ? Increment : 1;
  const double PxPerUnit = PixelLength / Span;
  double MinStep = LabelSpace / PxPerUnit; // the smallest step whose labels fit
  if (LabelKind == TAxisLabels::Value)
    MinStep = std::max(MinStep, PatternResolution(ValueFormat));
  if (Increment > 0) {
    // A given step is kept when its labels fit, else widened by round factors.
    for (double Factor : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0})
      if (Increment * Factor >= MinStep)
        return Increment * Factor;
    return Span;
  }
  if (LabelKind == TAxisLabels::DateTime) {
    for (double S : kTimeSteps)
      if (S >= MinStep)
        return S;
  }
  const double Decade = std::pow(10.0, std::floor(std::log10(MinStep)));
  for (double F : {1.0, 2.0, 5.0, 10.0})
    if (F * Decade >= MinStep * (1 - 1e-9))
      return F * Decade;
  return 10 * Decade;
}

std::vector<double> TChartAxis::TickValues(double Step) const {
  std::vector<double> Out;
  if (!(Step > 0) || !Finite(FMin) || !Finite(FMax))
    return Out;
  const double Lo = std::min(FMin, FMax), Hi = std::max(FMin, FMax);
  const double Eps = Step * 1e-6;
  const double First = std::ceil((Lo - Eps) / Step);
  const double Last = std::floor((Hi + Eps) / Step);
  if (!(Last - First <= 2000)) // also NaN, when the quotients overflow
    return Out;
  // Counted with an integer: beyond 2^53 adding 1 to a double no longer changes it.
  const long long Count = static_cast<long long>(Last - First) + 1;
  Out.reserve(static_cast<std::size_t>(std::max(Count, 0LL)));
  for (long long i = 0; i < Count; ++i) {
    double V = (First + static_cast<double>(i)) * Step;
    if (std::fabs(V) < Eps)
      V = 0;
    Out.push_back(V);
  }
  return Out;
}

// -------------------------------------------------------------------------------- series

QColor TChartSeries::ColorAt(int i) const {
  if (!FColors.empty() && FColors[std::size_t(i)] != 0)
    return QColor::fromRgba(FColors[std::size_t(i)]);
  return Color;
}

QString TChartSeries::Label(int i) const {
  return std::size_t(i) < FLabels.size() ? FLabels[std::size_t(i)] : QString();
}

void TChartSeries::Clear() {
  FX.clear();
  FY.clear();
  FColors.clear();
  FLabels.clear();
  FAscending = true;
  Changed();
}

void TChartSeries::Reserve(int N) {
  FX.reserve(std::size_t(N));
  FY.reserve(std::size_t(N));
}

int TChartSeries::Add(double X, double Y, const QString& Label, QColor PointColor) {
  if (!FX.empty() && X < FX.back())
    FAscending = false;
  FX.push_back(X);
  FY.push_back(Y);
  if (PointColor.isValid()) {
    if (FColors.empty())
      FColors.assign(FX.size() - 1, 0);
    // 0 means "the series colour"; a transparent black point keeps a distinct value.
    FColors.push_back(PointColor.rgba() == 0 ? 1u : PointColor.rgba());
  } else if (!FColors.empty()) {
    FColors.push_back(0);
  }
  if (!Label.isEmpty()) {
    FLabels.resize(FX.size() - 1);
    FLabels.push_back(Label);
  }
  Changed();
  return int(FX.size()) - 1;
}

void TChartSeries::SetData(std::vector<double> X, std::vector<double> Y) {
  const std::size_t N = std::min(X.size(), Y.size());
  X.resize(N);
  Y.resize(N);
  FX = std::move(X);
  FY = std::move(Y);
  FColors.clear();
  FLabels.clear();
  FAscending = std::is_sorted(FX.begin(), FX.end());
  Changed();
}

void TChartSeries::SetY(int i, double Y) {
  FY[std::size_t(i)] = Y;
  Changed();
}

void TChartSeries::SetLabel(int i, const QString& Text) {
  if (FLabels.size() < FX.size())
    FLabels.resize(FX.size());
  FLabels[std::size_t(i)] = Text;
  Changed();
}

void TChartSeries::Changed() {
  FBlocksValid = false;
  FSpacingValid = false;
  FOwner->Changed();
}

int TChartSeries::LowerIndex(double X, int From, int To) const {
  return int(std::lower_bound(FX.begin() + From, FX.begin() + To, X) - FX.begin());
}

int TChartSeries::UpperIndex(double X, int From, int To) const {
  return int(std::upper_bound(FX.begin() + From, FX.begin() + To, X) - FX.begin());
}

bool TChartSeries::YMinMax(int First, int Last, double& Min, double& Max) const {
  Min = std::numeric_limits<double>::infinity();
  Max = -Min;
  auto Scan = [&](int From, int To) { // [From, To)
    for (int k = From; k < To; ++k) {
      const double Y = FY[std::size_t(k)];
      if (Y < Min)
        Min = Y;
      if (Y > Max)
        Max = Y;
    }
  };
  if (Last - First + 1 < 2 * kBlock) {
    Scan(First, Last + 1);
    return Min <= Max;
  }
  if (!FBlocksValid) {
    const std::size_t Blocks = FY.size() / kBlock;
    FBlockMin.assign(Blocks, std::numeric_limits<double>::infinity());
    FBlockMax.assign(Blocks, -std::numeric_limits<double>::infinity());
    for (std::size_t b = 0; b < Blocks; ++b)
      for (std::size_t k = b * kBlock; k < (b + 1) * kBlock; ++k) {
        const double Y = FY[k];
        if (Y < FBlockMin[b])
          FBlockMin[b] = Y;
        if (Y > FBlockMax[b])
          FBlockMax[b] = Y;
      }
    FBlocksValid = true;
  }
  // Whole blocks from their summaries, the ragged ends point by point.
  const int B0 = (First + kBlock - 1) / kBlock, B1 = (Last + 1) / kBlock;
  Scan(First, B0 * kBlock);
  for (int b = B0; b < B1; ++b) {
    Min = std::min(Min, FBlockMin[std::size_t(b)]);
    Max = std::max(Max, FBlockMax[std::size_t(b)]);
  }
  Scan(B1 * kBlock, Last + 1);
  return Min <= Max;
}

bool TChartSeries::XRange(double& Min, double& Max) const {
  bool Any = false;
  for (double V : FX)
    if (Finite(V)) {
      Min = Any ? std::min(Min, V) : V;
      Max = Any ? std::max(Max, V) : V;
      Any = true;
    }
  return Any;
}

bool TChartSeries::YRange(double& Min, double& Max) const {
  bool Any = false;
  for (double V : FY)
    if (Finite(V)) {
      Min = Any ? std::min(Min, V) : V;
      Max = Any ? std::max(Max, V) : V;
      Any = true;
    }
  return Any;
}

void TChartSeries::VisibleRange(int& First, int& Last) const {
  First = 0;
  Last = Count() - 1;
  if (!FAscending || Count() == 0)
    return;
  const TChartAxis& A = Chart().BottomAxis;
  const double Lo = std::min(A.Min(), A.Max()), Hi = std::max(A.Min(), A.Max());
  // One point beyond each edge, so the lines into and out of the view are drawn.
  const auto Begin = std::lower_bound(FX.begin(), FX.end(), Lo);
  const auto End = std::upper_bound(Begin, FX.end(), Hi);
  First = std::max(0, int(Begin - FX.begin()) - 1);
  Last = std::min(Count() - 1, int(End - FX.begin()));
}

QPointF TChartSeries::Pixel(int i) const {
  return {Chart().BottomAxis.CalcPosValue(X(i)), Chart().LeftAxis.CalcPosValue(Y(i))};
}

int TChartSeries::Clicked(QPointF) const {
  return -1;
}

QString TChartSeries::MarkText(int i) const {
  switch (Marks.Style) {
  case TMarksStyle::Label:
    return Label(i);
  case TMarksStyle::Value:
    return FormatNumberPattern(Y(i), Marks.ValueFormat);
  case TMarksStyle::LabelOrValue:
    break;
  }
  const QString L = Label(i);
  return L.isEmpty() ? FormatNumberPattern(Y(i), Marks.ValueFormat) : L;
}

void TChartSeries::DrawMarks(QPainter& P) const {
  if (!Marks.Visible)
    return;
  int First = 0, Last = 0;
  VisibleRange(First, Last);
  const QRect Plot = Chart().PlotRect();
  for (int i = First; i <= Last; ++i) {
    const QPointF At = Pixel(i);
    if (!Plot.contains(At.toPoint()))
      continue;
    const QString Text = MarkText(i);
    if (Text.isEmpty())
      continue;
    const QPointF Tip(At.x(), At.y() - Marks.ArrowLength);
    P.setPen(QPen(Marks.FrameColor, 1));
    P.drawLine(At, Tip);
    DrawMarkBox(P, Marks, Text, Tip, Qt::AlignBottom);
  }
}

void TChartSeries::LegendEntries(std::vector<TExtraLegend::TEntry>& Out) const {
  if (!Title.isEmpty())
    Out.push_back({Title, Color});
}

// ---------------------------------------------------------------------- lines and areas

namespace {

// The points of [First, Last] in pixels. With more points than a few per pixel column, each
// column keeps its first point, its lowest and highest value and its last point: the drawn
// line covers the same pixels as the full line.
void PolylinePoints(const TChartSeries& S, const TChart& C, int First, int Last,
                    std::vector<QPointF>& Out) {
  Out.clear();
  if (Last < First)
    return;
  const TChartAxis& XA = C.BottomAxis;
  const TChartAxis& YA = C.LeftAxis;
  // Both mappings are linear: pixel = A * value + B.
  const double XB = XA.CalcPosValue(0), XA1 = XA.CalcPosValue(1) - XB;
  const double YB = YA.CalcPosValue(0), YA1 = YA.CalcPosValue(1) - YB;
  const int N = Last - First + 1;
  const int Columns = std::max(1, C.PlotRect().width());
  if (!S.XAscending() || N <= 4 * Columns || XA1 == 0 || !std::isfinite(XA1)) {
    Out.reserve(std::size_t(N));
    for (int i = First; i <= Last; ++i)
      Out.emplace_back(XA1 * S.X(i) + XB, YA1 * S.Y(i) + YB);
    return;
  }
  Out.reserve(std::size_t(Columns) * 4 + 8);
  auto Add = [&Out](QPointF P) {
    if (Out.empty() || Out.back() != P)
      Out.push_back(P);
  };
  int i = First;
  while (i <= Last) {
    const double Px = XA1 * S.X(i) + XB;
    const double Col = std::floor(Px);
    // The column ends where the pixel reaches the next one (to the left when the axis is
    // inverted); the points up to there are found by bisection, not one by one.
    const int j = XA1 > 0 ? S.LowerIndex((Col + 1 - XB) / XA1, i + 1, Last + 1)
                          : S.UpperIndex((Col - XB) / XA1, i + 1, Last + 1);
    const double FirstY = S.Y(i), LastY = S.Y(j - 1);
    Add(QPointF(Px, YA1 * FirstY + YB));
    double Lo = 0, Hi = 0;
    if (j - 1 > i && S.YMinMax(i, j - 1, Lo, Hi)) {
      // Towards the nearer extreme first, so the column is one stroke down and up.
      const bool LowFirst = std::fabs(FirstY - Lo) < std::fabs(FirstY - Hi);
      Add(QPointF(Px, YA1 * (LowFirst ? Lo : Hi) + YB));
      Add(QPointF(Px, YA1 * (LowFirst ? Hi : Lo) + YB));
    }
    Add(QPointF(XA1 * S.X(j - 1) + XB, YA1 * LastY + YB));
    i = j;
  }
}

// The plot as the series see it: the frame's pixels included.
QRectF SeriesClip(const TChart& C) {
  const QRect R = C.PlotRect();
  return QRectF(R.left(), R.top(), R.width(), R.height());
}

// Liang-Barsky: the part of segment A-B inside R; false when none.
bool ClipSegment(QPointF& A, QPointF& B, const QRectF& R) {
  const double Dx = B.x() - A.x(), Dy = B.y() - A.y();
  double T0 = 0, T1 = 1;
  const double Pq[4][2] = {{-Dx, A.x() - R.left()},
                           {Dx, R.right() - A.x()},
                           {-Dy, A.y() - R.top()},
                           {Dy, R.bottom() - A.y()}};
  for (const auto& E : Pq) {
    const double Pv = E[0], Qv = E[1];
    if (Pv == 0) {
      if (Qv < 0)
        return false;
      continue;
    }
    const double T = Qv / Pv;
    if (Pv < 0)
      T0 = std::max(T0, T);
    else
      T1 = std::min(T1, T);
    if (T0 > T1)
      return false;
  }
  const QPointF A0 = A;
  if (T1 < 1)
    B = QPointF(A0.x() + T1 * Dx, A0.y() + T1 * Dy);
  if (T0 > 0)
    A = QPointF(A0.x() + T0 * Dx, A0.y() + T0 * Dy);
  return true;
}

// Draws a polyline cut to R. The painter's clip does the same on screen, but vector
// output (SVG) keeps no clip, so what lies outside the plot is never handed to it.
void DrawClippedPolyline(QPainter& P, const QPointF* Pts, int N, const QRectF& R) {
  if (N == 1) {
    if (R.contains(Pts[0]))
      P.drawPoint(Pts[0]);
    return;
  }
  std::vector<QPointF> Run;
  Run.reserve(std::size_t(N));
  for (int i = 1; i < N; ++i) {
    QPointF A = Pts[i - 1], B = Pts[i];
    if (!ClipSegment(A, B, R)) {
      if (Run.size() >= 2)
        P.drawPolyline(Run.data(), int(Run.size()));
      Run.clear();
      continue;
    }
    if (Run.empty() || Run.back() != A) {
      if (Run.size() >= 2)
        P.drawPolyline(Run.data(), int(Run.size()));
      Run.clear();
      Run.push_back(A);
    }
    Run.push_back(B);
  }
  if (Run.size() >= 2)
    P.drawPolyline(Run.data(), int(Run.size()));
}

// Sutherland-Hodgman: the polygon cut to R.
void ClipPolygon(std::vector<QPointF>& Poly, const QRectF& R) {
  std::vector<QPointF> In;
  for (int Edge = 0; Edge < 4 && !Poly.empty(); ++Edge) {
    auto Inside = [&](const QPointF& Q) {
      switch (Edge) {
      case 0:
        return Q.x() >= R.left();
      case 1:
        return Q.x() <= R.right();
      case 2:
        return Q.y() >= R.top();
      default:
        return Q.y() <= R.bottom();
      }
    };
    auto Cross = [&](const QPointF& A, const QPointF& B) {
      double T = 0;
      switch (Edge) {
      case 0:
        T = (R.left() - A.x()) / (B.x() - A.x());
        break;
      case 1:
        T = (R.right() - A.x()) / (B.x() - A.x());
        break;
      case 2:
        T = (R.top() - A.y()) / (B.y() - A.y());
        break;
      default:
        T = (R.bottom() - A.y()) / (B.y() - A.y());
      }
      return A + (B - A) * T;
    };
    In.swap(Poly);
    Poly.clear();
    for (std::size_t i = 0; i < In.size(); ++i) {
      const QPointF& Cur = In[i];
      const QPointF& Prev = In[(i + In.size() - 1) % In.size()];
      const bool CurIn = Inside(Cur), PrevIn = Inside(Prev);
      if (CurIn) {
        if (!PrevIn)
          Poly.push_back(Cross(Prev, Cur));
        Poly.push_back(Cur);
      } else if (PrevIn) {
        Poly.push_back(Cross(Prev, Cur));
      }
    }
  }
}

void DrawClippedPolygon(QPainter& P, std::vector<QPointF>& Poly, const QRectF& R) {
  ClipPolygon(Poly, R);
  if (Poly.size() >= 3)
    P.drawPolygon(Poly.data(), int(Poly.size()));
}

int NearestByX(const TChartSeries& S, const TChart& C, QPointF Pos, double Tolerance) {
  if (S.Count() == 0)
    return -1;
  const double X = C.BottomAxis.CalcPosPoint(Pos.x());
  int Best = -1;
  double BestDist = Tolerance + 1e-9;
  auto Try = [&](int i) {
    const double D = std::fabs(C.BottomAxis.CalcPosValue(S.X(i)) - Pos.x());
    if (D <= BestDist)
      BestDist = D, Best = i;
  };
  if (S.XAscending()) {
    // The points around X: the nearest lies next to the insertion point.
    int Lo = 0, Hi = S.Count();
    while (Lo < Hi) {
      const int Mid = (Lo + Hi) / 2;
      if (S.X(Mid) < X)
        Lo = Mid + 1;
      else
        Hi = Mid;
    }
    for (int i = std::max(0, Lo - 2); i <= std::min(S.Count() - 1, Lo + 1); ++i)
      Try(i);
  } else {
    for (int i = 0; i < S.Count(); ++i)
      Try(i);
  }
  return Best;
}

} // namespace

void TLineSeries::Draw(QPainter& P) const {
  if (Count() == 0)
    return;
  int First = 0, Last = 0;
  VisibleRange(First, Last);
  QPen Pen(WithTransparency(Color, Transparency), LineWidth);
  Pen.setJoinStyle(Qt::RoundJoin);
  Pen.setCapStyle(Qt::FlatCap);
  P.setBrush(Qt::NoBrush);
  if (FColors.empty()) {
    std::vector<QPointF> Pts;
    PolylinePoints(*this, Chart(), First, Last, Pts);
    P.setPen(Pen);
    DrawClippedPolyline(P, Pts.data(), int(Pts.size()), SeriesClip(Chart()));
    return;
  }
  // Runs of one colour: each segment takes the colour of the point it ends at.
  std::vector<QPointF> Run;
  int i = First + 1;
  while (i <= Last) {
    const QRgb Rgb = FColors[std::size_t(i)];
    Run.clear();
    Run.push_back(Pixel(i - 1));
    while (i <= Last && FColors[std::size_t(i)] == Rgb)
      Run.push_back(Pixel(i++));
    Pen.setColor(WithTransparency(ColorAt(i - 1), Transparency));
    P.setPen(Pen);
    DrawClippedPolyline(P, Run.data(), int(Run.size()), SeriesClip(Chart()));
  }
}

int TLineSeries::Clicked(QPointF Pos) const {
  const int i = NearestByX(*this, Chart(), Pos, 3);
  if (i < 0)
    return -1;
  return std::fabs(Pixel(i).y() - Pos.y()) <= 4 ? i : -1;
}

void TAreaSeries::Draw(QPainter& P) const {
  if (Count() == 0)
    return;
  int First = 0, Last = 0;
  VisibleRange(First, Last);
  const TChartAxis& YA = Chart().LeftAxis;
  const double Base = YA.CalcPosValue(YA.Inverted ? YA.Max() : YA.Min());
  const double BaseY = YA.Inverted ? YA.CalcPosValue(YA.Min()) : Base;
  P.setPen(Qt::NoPen);
  std::vector<QPointF> Pts;
  if (FColors.empty()) {
    PolylinePoints(*this, Chart(), First, Last, Pts);
    if (Pts.size() >= 2) {
      std::vector<QPointF> Poly = Pts;
      Poly.emplace_back(Pts.back().x(), BaseY);
      Poly.emplace_back(Pts.front().x(), BaseY);
      P.setBrush(WithTransparency(Color, Transparency));
      DrawClippedPolygon(P, Poly, SeriesClip(Chart()));
    }
  } else {
    // One polygon per run of equal colours; seams appear only where the colour changes.
    std::vector<QPointF> Poly;
    int i = First + 1;
    while (i <= Last) {
      const QRgb Rgb = FColors[std::size_t(i)];
      Poly.clear();
      const int RunStart = i - 1;
      Poly.push_back(Pixel(RunStart));
      while (i <= Last && FColors[std::size_t(i)] == Rgb)
        Poly.push_back(Pixel(i++));
      Poly.emplace_back(Poly.back().x(), BaseY);
      Poly.emplace_back(Poly.front().x(), BaseY);
      P.setBrush(WithTransparency(ColorAt(i - 1), Transparency));
      DrawClippedPolygon(P, Poly, SeriesClip(Chart()));
    }
    PolylinePoints(*this, Chart(), First, Last, Pts);
  }
  if (AreaLinePen.style() != Qt::NoPen && Pts.size() >= 2) {
    P.setBrush(Qt::NoBrush);
    P.setPen(AreaLinePen);
    DrawClippedPolyline(P, Pts.data(), int(Pts.size()), SeriesClip(Chart()));
  }
}

int TAreaSeries::Clicked(QPointF Pos) const {
  const int i = NearestByX(*this, Chart(), Pos, 3);
  if (i < 0)
    return -1;
  const TChartAxis& YA = Chart().LeftAxis;
  const double Y = Pixel(i).y();
  const double Base = YA.CalcPosValue(YA.Min());
  return Pos.y() >= std::min(Y, Base) - 3 && Pos.y() <= std::max(Y, Base) + 3 ? i : -1;
}

// -------------------------------------------------------------------------------- points

void TPointSeries::Draw(QPainter& P) const {
  // Points are kept inside the plot by hand, for vector output without clipping.
  int First = 0, Last = 0;
  VisibleRange(First, Last);
  const QRectF Plot = SeriesClip(Chart());
  const bool Plain = Style == Square && Outline.style() == Qt::NoPen;
  P.setPen(Outline);
  for (int i = First; i <= Last; ++i) {
    const QPointF At = Pixel(i);
    if (!Plot.contains(At))
      continue;
    QRectF R(At.x() - Width / 2.0, At.y() - Height / 2.0, Width, Height);
    if (Style != Circle)
      R = R.intersected(Plot);
    if (Style == Picture && !Image.isNull()) {
      P.drawImage(QPointF(At.x() - Image.width() / 2.0, At.y() - Image.height() / 2.0), Image);
    } else if (Plain) {
      P.fillRect(R, ColorAt(i));
    } else {
      P.setBrush(ColorAt(i));
      if (Style == Circle)
        P.drawEllipse(R);
      else
        P.drawRect(R);
    }
  }
}

int TPointSeries::Clicked(QPointF Pos) const {
  for (int i = Count() - 1; i >= 0; --i) {
    const QPointF At = Pixel(i);
    if (std::fabs(At.x() - Pos.x()) <= std::max(2.0, Width / 2.0) &&
        std::fabs(At.y() - Pos.y()) <= std::max(2.0, Height / 2.0))
      return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------- bars

double TBarSeries::BarWidth() const {
  // Painting asks for the width once per bar, so the spacing is kept until the points change.
  if (!FSpacingValid) {
    std::vector<double> Sorted;
    const std::vector<double>* Xs = &FX;
    if (!FAscending) {
      Sorted = FX;
      std::sort(Sorted.begin(), Sorted.end());
      Xs = &Sorted;
    }
    double Spacing = 0;
    for (std::size_t i = 1; i < Xs->size(); ++i) {
      const double D = (*Xs)[i] - (*Xs)[i - 1];
      if (D > 0 && (Spacing == 0 || D < Spacing))
        Spacing = D;
    }
    FSpacing = Spacing == 0 ? 1 : Spacing;
    FSpacingValid = true;
  }
  return FSpacing * BarWidthPercent / 100.0;
}

void TBarSeries::BarSpan(int i, double& Left, double& Right) const {
  const double W = BarWidth();
  Left = X(i) - W / 2 + W * OffsetPercent / 100.0;
  Right = Left + W;
}

bool TBarSeries::XRange(double& Min, double& Max) const {
  if (Count() == 0)
    return false;
  const double W = BarWidth();
  TChartSeries::XRange(Min, Max);
  // A bar-wide gap around the outer bars.
  Min += -W / 2 + W * OffsetPercent / 100.0 - W / 2;
  Max += W / 2 + W * OffsetPercent / 100.0 + W / 2;
  return true;
}

bool TBarSeries::YRange(double& Min, double& Max) const {
  if (!TChartSeries::YRange(Min, Max))
    return false;
  Min = std::min(Min, Origin);
  Max = std::max(Max, Origin);
  return true;
}

void TBarSeries::Draw(QPainter& P) const {
  const TChartAxis& XA = Chart().BottomAxis;
  const TChartAxis& YA = Chart().LeftAxis;
  P.setPen(Outline);
  for (int i = 0; i < Count(); ++i) {
    // A bar of no height is no bar (an empty histogram bin leaves no line on the axis).
    if (!Finite(Y(i)) || Y(i) == Origin)
      continue;
    double L = 0, R = 0;
    BarSpan(i, L, R);
    const QRectF Bar = QRectF(QPointF(XA.CalcPosValue(L), YA.CalcPosValue(Y(i))),
                              QPointF(XA.CalcPosValue(R), YA.CalcPosValue(Origin)))
                           .normalized();
    if (Gradient) {
      QLinearGradient G(Bar.topLeft(), Bar.bottomLeft());
      G.setColorAt(0, GradientStart);
      G.setColorAt(1, ColorAt(i));
      P.setBrush(G);
    } else {
      P.setBrush(ColorAt(i));
    }
    const QRectF Shown = Bar.intersected(SeriesClip(Chart()));
    if (!Shown.isEmpty())
      P.drawRect(Shown);
  }
}

void TBarSeries::DrawMarks(QPainter& P) const {
  if (!Marks.Visible)
    return;
  const TChartAxis& XA = Chart().BottomAxis;
  const TChartAxis& YA = Chart().LeftAxis;
  for (int i = 0; i < Count(); ++i) {
    if (!Finite(Y(i)))
      continue;
    double L = 0, R = 0;
    BarSpan(i, L, R);
    const double Cx = XA.CalcPosValue((L + R) / 2);
    const double Top = YA.CalcPosValue(Y(i));
    const bool Up = YA.CalcPosValue(Y(i)) <= YA.CalcPosValue(Origin);
    const QPointF At(Cx, Top);
    const QPointF Tip(Cx, Top + (Up ? -Marks.ArrowLength : Marks.ArrowLength));
    P.setPen(QPen(Marks.FrameColor, 1));
    P.drawLine(At, Tip);
    DrawMarkBox(P, Marks, MarkText(i), Tip, Up ? Qt::AlignBottom : Qt::AlignTop);
  }
}

int TBarSeries::Clicked(QPointF Pos) const {
  const TChartAxis& XA = Chart().BottomAxis;
  const TChartAxis& YA = Chart().LeftAxis;
  for (int i = Count() - 1; i >= 0; --i) {
    double L = 0, R = 0;
    BarSpan(i, L, R);
    const QRectF Bar = QRectF(QPointF(XA.CalcPosValue(L), YA.CalcPosValue(Y(i))),
                              QPointF(XA.CalcPosValue(R), YA.CalcPosValue(Origin)))
                           .normalized();
    if (Bar.adjusted(0, -1, 0, 1).contains(Pos))
      return i;
  }
  return -1;
}

// ----------------------------------------------------------------------------------- pie

double TPieSeries::Total() const {
  double T = 0;
  for (double V : FY)
    if (Finite(V) && V > 0)
      T += V;
  return T;
}

QRectF TPieSeries::PieRect() const {
  QRectF R = Chart().PlotRect();
  double Dx = 4, Dy = 4;
  if (Marks.Visible && Count() > 0) {
    QSizeF Max(0, 0);
    for (int i = 0; i < Count(); ++i)
      Max = Max.expandedTo(TextSize(Marks.Font, MarkText(i)) + QSizeF(6, 2));
    Dx += Max.width() + Marks.ArrowLength;
    Dy += Max.height() / 2 + Marks.ArrowLength;
  }
  R.adjust(Dx, Dy, -Dx, -Dy);
  const double D = std::max(10.0, std::min(R.width(), R.height()));
  return QRectF(R.center().x() - D / 2, R.center().y() - D / 2, D, D);
}

void TPieSeries::Draw(QPainter& P) const {
  const double T = Total();
  if (T <= 0)
    return;
  const QRectF R = PieRect();
  double Angle = StartAngle;
  P.setPen(Outline);
  for (int i = 0; i < Count(); ++i) {
    if (!(Y(i) > 0))
      continue;
    const double Span = Y(i) / T * 360.0;
    P.setBrush(ColorAt(i));
    if (Span >= 360.0 - 1e-9)
      P.drawEllipse(R);
    else
      P.drawPie(R, qRound(Angle * 16), std::max(1, qRound(Span * 16)));
    Angle += Span;
  }
}

void TPieSeries::DrawMarks(QPainter& P) const {
  const double T = Total();
  if (!Marks.Visible || T <= 0)
    return;
  const QRectF R = PieRect();
  const QPointF C = R.center();
  const double Radius = R.width() / 2;
  double Angle = StartAngle;
  for (int i = 0; i < Count(); ++i) {
    if (!(Y(i) > 0))
      continue;
    const double Span = Y(i) / T * 360.0;
    const double Mid = (Angle + Span / 2) * std::numbers::pi / 180.0;
    Angle += Span;
    const QString Text = MarkText(i);
    if (Text.isEmpty())
      continue;
    const QPointF Dir(std::cos(Mid), -std::sin(Mid));
    const QPointF On = C + Dir * Radius;
    const QPointF Tip = C + Dir * (Radius + Marks.ArrowLength);
    P.setPen(QPen(Marks.FrameColor, 1));
    P.drawLine(On, Tip);
    const Qt::Alignment Side = std::fabs(Dir.x()) < 0.2
                                   ? (Dir.y() < 0 ? Qt::AlignBottom : Qt::AlignTop)
                                   : (Dir.x() > 0 ? Qt::AlignLeft : Qt::AlignRight);
    DrawMarkBox(P, Marks, Text, Tip, Side);
  }
}

int TPieSeries::Clicked(QPointF Pos) const {
  const double T = Total();
  if (T <= 0)
    return -1;
  const QRectF R = PieRect();
  const QPointF D = Pos - R.center();
  if (std::hypot(D.x(), D.y()) > R.width() / 2)
    return -1;
  double A = std::atan2(-D.y(), D.x()) * 180.0 / std::numbers::pi - StartAngle;
  A = std::fmod(A + 720.0, 360.0);
  double Start = 0;
  for (int i = 0; i < Count(); ++i) {
    if (!(Y(i) > 0))
      continue;
    const double Span = Y(i) / T * 360.0;
    if (A >= Start && A < Start + Span)
      return i;
    Start += Span;
  }
  return -1;
}

void TPieSeries::LegendEntries(std::vector<TExtraLegend::TEntry>& Out) const {
  for (int i = 0; i < Count(); ++i)
    Out.push_back({Label(i), ColorAt(i)});
}

// --------------------------------------------------------------------------------- chart

TChart::TChart() {
  LeftAxis.FHorizontal = false;
  BottomAxis.FHorizontal = true;
}

TChart::~TChart() = default;

void TChart::RemoveAllSeries() {
  FSeries.clear();
  Changed();
}

void TChart::EndUpdate() {
  if (FUpdating > 0 && --FUpdating == 0 && FPendingChange) {
    FPendingChange = false;
    Changed();
  }
}

void TChart::Changed() {
  if (FUpdating > 0) {
    FPendingChange = true;
    return;
  }
  if (OnChange)
    OnChange();
}

const TChartSeries* TChart::TextSeries() const {
  for (const auto& S : FSeries)
    if (S->Visible && S->UsesAxes() && S->HasLabels())
      return S.get();
  return nullptr;
}

void TChart::ResolveRanges() {
  for (TChartAxis* A : {&LeftAxis, &BottomAxis}) {
    if (!A->Automatic) {
      A->FMin = A->Minimum;
      A->FMax = A->Maximum;
      continue;
    }
    bool Any = false;
    double Min = 0, Max = 1;
    for (const auto& S : FSeries) {
      if (!S->Visible || !S->UsesAxes())
        continue;
      double Lo = 0, Hi = 0;
      if (A == &BottomAxis ? S->XRange(Lo, Hi) : S->YRange(Lo, Hi)) {
        Min = Any ? std::min(Min, Lo) : Lo;
        Max = Any ? std::max(Max, Hi) : Hi;
        Any = true;
      }
    }
    if (!Any)
      Min = 0, Max = 1;
    else if (Min == Max)
      Min -= 1, Max += 1;
    A->FMin = Min;
    A->FMax = Max;
  }
}

double TChart::AxisLabelsExtent(const TChartAxis& Axis, double Step) const {
  // The widest (horizontal: widest; vertical: widest too, as labels lie side by side with
  // the axis) label among the ticks.
  const QFontMetricsF Fm(Px(Axis.LabelsFont));
  double W = 0;
  if (Axis.LabelKind == TAxisLabels::Text) {
    if (const TChartSeries* S = TextSeries())
      for (int i = 0; i < S->Count(); ++i)
        W = std::max(W, Fm.size(0, Lines(S->Label(i))).width());
    return W;
  }
  for (double V : Axis.TickValues(Step))
    W = std::max(W, Fm.horizontalAdvance(Axis.LabelText(V)));
  return W;
}

void TChart::Layout(const QRect& Rect) {
  FChartRect = Rect;
  QRect R = Rect;
  if (Border)
    R.adjust(1, 1, -1, -1);
  R = R.marginsRemoved(Margins);

  FTitleRect = QRect();
  if (Title.Visible && !Title.Lines.isEmpty()) {
    const QFontMetricsF Fm(Px(Title.Font));
    const int H = qCeil(Fm.height() * Title.Lines.size());
    FTitleRect = QRect(R.left(), R.top(), R.width(), H);
    R.setTop(R.top() + H + 4);
  }

  FLegendRect = QRect();
  if (Legend.Visible) {
    const auto Items = LegendItems();
    if (!Items.empty()) {
      const QFontMetricsF Fm(Px(Legend.Font));
      const double RowH = Fm.height() + 4;
      if (Legend.Position == TChartLegend::Bottom) {
        double X = 0, Rows = 1;
        for (const auto& E : Items) {
          const double W = Legend.SymbolWidth + 4 + Fm.horizontalAdvance(Lines(E.Text)) + 12;
          if (X > 0 && X + W > R.width())
            ++Rows, X = 0;
          X += W;
        }
        const int H = qCeil(Rows * RowH + 6);
        FLegendRect = QRect(R.left(), R.bottom() - H + 1, R.width(), H);
        R.setBottom(R.bottom() - H - 4);
      } else {
        double W = 0;
        for (const auto& E : Items)
          W = std::max(W, Legend.SymbolWidth + 4 + Fm.horizontalAdvance(Lines(E.Text)));
        const int Wi = qCeil(W + 12);
        const int H = qCeil(Items.size() * RowH + 6);
        FLegendRect = QRect(R.right() - Wi + 1, R.center().y() - H / 2, Wi, H);
        R.setRight(R.right() - Wi - 4);
      }
    }
  }

  ResolveRanges();
  if (!AxesVisible) {
    FPlotRect = R;
  } else {
    const QFontMetricsF LFm(Px(LeftAxis.LabelsFont)), BFm(Px(BottomAxis.LabelsFont));
    const QFontMetricsF LTFm(Px(LeftAxis.TitleFont)), BTFm(Px(BottomAxis.TitleFont));
    // Bottom: ticks, labels (as many lines as the tallest text label), title.
    double BottomReserve = 0;
    if (BottomAxis.Visible) {
      BottomReserve = BottomAxis.TickLength + 2;
      if (BottomAxis.LabelsVisible) {
        int LinesN = 1;
        if (BottomAxis.LabelKind == TAxisLabels::Text)
          if (const TChartSeries* S = TextSeries())
            for (int i = 0; i < S->Count(); ++i)
              LinesN = std::max(LinesN, int(Lines(S->Label(i)).count('\n')) + 1);
        BottomReserve += BFm.height() * LinesN;
      }
      if (!BottomAxis.Title.isEmpty())
        BottomReserve += BTFm.height() + 2;
    }
    const double TopPad = LeftAxis.Visible && LeftAxis.LabelsVisible ? LFm.height() / 2 : 2;
    const int Top = R.top() + qCeil(TopPad);
    const int Bottom = std::max(Top + 1, R.bottom() - qCeil(BottomReserve));
    // Left: its labels depend on the step, which depends on the height.
    LeftAxis.FStartPos = Bottom;
    LeftAxis.FEndPos = Top;
    FLeftStep = LeftAxis.TickStep(Bottom - Top, LFm.height() * 1.5);
    double LeftReserve = 0;
    if (LeftAxis.Visible) {
      LeftReserve = LeftAxis.TickLength + 3;
      if (LeftAxis.LabelsVisible)
        LeftReserve += AxisLabelsExtent(LeftAxis, FLeftStep) + 2;
      if (!LeftAxis.Title.isEmpty())
        LeftReserve += LTFm.height() + 4;
    }
    // Right: room for half of the last bottom label.
    double RightPad = 0;
    if (BottomAxis.Visible && BottomAxis.LabelsVisible && BottomAxis.LabelKind != TAxisLabels::Text)
      RightPad = std::max(BFm.horizontalAdvance(BottomAxis.LabelText(BottomAxis.FMax)),
                          BFm.horizontalAdvance(BottomAxis.LabelText(BottomAxis.FMin))) /
                 2;
    const int Left = R.left() + qCeil(LeftReserve);
    const int Right = std::max(Left + 1, R.right() - qCeil(RightPad));
    FPlotRect = QRect(QPoint(Left, Top), QPoint(Right, Bottom));
    BottomAxis.FStartPos = Left;
    BottomAxis.FEndPos = Right;
    // The widest label decides the bottom step (measured at the finest plausible step).
    double LabelW = 0;
    if (BottomAxis.LabelKind != TAxisLabels::Text) {
      const double Probe = BottomAxis.TickStep(Right - Left, 30);
      LabelW = AxisLabelsExtent(BottomAxis, Probe);
      for (double V : {BottomAxis.FMin, BottomAxis.FMax})
        LabelW = std::max(LabelW, BFm.horizontalAdvance(BottomAxis.LabelText(V)));
    }
    FBottomStep = BottomAxis.TickStep(Right - Left, LabelW + 8);
  }
  if (!AxesVisible) {
    LeftAxis.FStartPos = FPlotRect.bottom();
    LeftAxis.FEndPos = FPlotRect.top();
    BottomAxis.FStartPos = FPlotRect.left();
    BottomAxis.FEndPos = FPlotRect.right();
  }
}

void TChart::UpdateLayout(const QSize& Size) {
  Layout(QRect(QPoint(0, 0), Size));
}

TChart::TLayoutState TChart::SaveLayout() const {
  return {FChartRect,           FPlotRect,         LeftAxis.FMin,   LeftAxis.FMax,
          LeftAxis.FStartPos,   LeftAxis.FEndPos,  BottomAxis.FMin, BottomAxis.FMax,
          BottomAxis.FStartPos, BottomAxis.FEndPos};
}

void TChart::RestoreLayout(const TLayoutState& S) {
  FChartRect = S.ChartRect;
  FPlotRect = S.PlotRect;
  LeftAxis.FMin = S.LeftMin;
  LeftAxis.FMax = S.LeftMax;
  LeftAxis.FStartPos = S.LeftStart;
  LeftAxis.FEndPos = S.LeftEnd;
  BottomAxis.FMin = S.BottomMin;
  BottomAxis.FMax = S.BottomMax;
  BottomAxis.FStartPos = S.BottomStart;
  BottomAxis.FEndPos = S.BottomEnd;
}

std::vector<TExtraLegend::TEntry> TChart::LegendItems() const {
  std::vector<TExtraLegend::TEntry> Items;
  for (const auto& S : FSeries)
    if (S->Visible)
      S->LegendEntries(Items);
  return Items;
}

void TChart::DrawBands(QPainter& P, bool BehindAxes) const {
  for (const TColorBand& B : Bands) {
    if (B.BehindAxes != BehindAxes)
      continue;
    const TChartAxis& A = B.OnBottomAxis ? BottomAxis : LeftAxis;
    const double P1 = A.CalcPosValue(B.Start), P2 = A.CalcPosValue(B.End);
    QRectF R = B.OnBottomAxis ? QRectF(QPointF(std::min(P1, P2), FPlotRect.top()),
                                       QPointF(std::max(P1, P2), FPlotRect.bottom() + 1))
                              : QRectF(QPointF(FPlotRect.left(), std::min(P1, P2)),
                                       QPointF(FPlotRect.right() + 1, std::max(P1, P2)));
    R = R.intersected(
        QRectF(FPlotRect.left(), FPlotRect.top(), FPlotRect.width(), FPlotRect.height()));
    if (R.isEmpty())
      continue;
    P.fillRect(R, WithTransparency(B.Color, B.Transparency));
  }
}

void TChart::DrawGrid(QPainter& P, const TChartAxis& A) const {
  if (!A.Visible || !A.GridVisible)
    return;
  P.setPen(A.GridPen);
  const double Step = A.Horizontal() ? FBottomStep : FLeftStep;
  std::vector<double> Ticks;
  if (A.LabelKind == TAxisLabels::Text) {
    if (const TChartSeries* S = TextSeries())
      for (int i = 0; i < S->Count(); ++i)
        Ticks.push_back(S->X(i));
  } else {
    Ticks = A.TickValues(Step);
  }
  for (double V : Ticks) {
    const int Pos = qRound(A.CalcPosValue(V));
    if (A.Horizontal()) {
      if (Pos > FPlotRect.left() && Pos < FPlotRect.right())
        P.drawLine(Pos, FPlotRect.top(), Pos, FPlotRect.bottom());
    } else if (Pos > FPlotRect.top() && Pos < FPlotRect.bottom()) {
      P.drawLine(FPlotRect.left(), Pos, FPlotRect.right(), Pos);
    }
  }
}

void TChart::DrawAxis(QPainter& P, const TChartAxis& A) const {
  if (!A.Visible)
    return;
  const QFont LabelFont = Px(A.LabelsFont);
  const QFontMetricsF Fm(LabelFont);
  const double Step = A.Horizontal() ? FBottomStep : FLeftStep;
  struct TTick {
    double Value;
    QString Text;
  };
  std::vector<TTick> Ticks;
  if (A.LabelKind == TAxisLabels::Text) {
    if (const TChartSeries* S = TextSeries())
      for (int i = 0; i < S->Count(); ++i)
        if (S->X(i) >= std::min(A.Min(), A.Max()) && S->X(i) <= std::max(A.Min(), A.Max()))
          Ticks.push_back({S->X(i), Lines(S->Label(i))});
  } else {
    for (double V : A.TickValues(Step))
      Ticks.push_back({V, A.LabelText(V)});
  }
  // Left to right (or bottom to top), so that a label that would overwrite its neighbour
  // is the one left out.
  std::sort(Ticks.begin(), Ticks.end(), [&A](const TTick& L, const TTick& R) {
    return A.CalcPosValue(L.Value) * (A.Horizontal() ? 1 : -1) <
           A.CalcPosValue(R.Value) * (A.Horizontal() ? 1 : -1);
  });
  P.setFont(LabelFont);
  double LabelsExtent = 0;
  double LastEdge = -1e9; // the right edge of the last bottom label drawn
  for (const TTick& T : Ticks) {
    const int Pos = qRound(A.CalcPosValue(T.Value));
    P.setPen(A.AxisPen);
    if (A.Horizontal()) {
      P.drawLine(Pos, FPlotRect.bottom(), Pos, FPlotRect.bottom() + A.TickLength);
      if (!A.LabelsVisible)
        continue;
      const QSizeF S = Fm.size(0, T.Text);
      const QRectF Box(Pos - S.width() / 2, FPlotRect.bottom() + A.TickLength + 2, S.width(),
                       S.height());
      if (Box.left() < LastEdge + 2)
        continue; // a label never overwrites its neighbour
      LastEdge = Box.right();
      P.setPen(A.LabelsColor);
      P.drawText(Box, Qt::AlignHCenter | Qt::AlignTop, T.Text);
      LabelsExtent = std::max(LabelsExtent, S.height());
    } else {
      P.drawLine(FPlotRect.left() - A.TickLength, Pos, FPlotRect.left(), Pos);
      if (!A.LabelsVisible)
        continue;
      const QSizeF S = Fm.size(0, T.Text);
      const QRectF Box(FPlotRect.left() - A.TickLength - 3 - S.width(), Pos - S.height() / 2,
                       S.width(), S.height());
      P.setPen(A.LabelsColor);
      P.drawText(Box, Qt::AlignRight | Qt::AlignVCenter, T.Text);
      LabelsExtent = std::max(LabelsExtent, S.width());
    }
  }
  if (A.Title.isEmpty())
    return;
  const QFont TitleFont = Px(A.TitleFont);
  const QFontMetricsF TFm(TitleFont);
  P.setFont(TitleFont);
  P.setPen(A.TitleColor);
  if (A.Horizontal()) {
    double Top = FPlotRect.bottom() + A.TickLength + 2;
    if (A.LabelsVisible)
      Top += std::max(LabelsExtent, Fm.height());
    const QRectF Box(FPlotRect.left(), Top, FPlotRect.width(), TFm.height());
    P.drawText(Box, Qt::AlignHCenter | Qt::AlignTop, A.Title);
  } else {
    const double Width = AxisLabelsExtent(A, Step);
    const double X = FPlotRect.left() - A.TickLength - 3 - (A.LabelsVisible ? Width + 2 : 0) - 2;
    P.save();
    P.translate(X, FPlotRect.center().y());
    P.rotate(-90);
    const QRectF Box(-FPlotRect.height() / 2.0 - 200, -TFm.height(), FPlotRect.height() + 400,
                     TFm.height());
    P.drawText(Box, Qt::AlignHCenter | Qt::AlignBottom, A.Title);
    P.restore();
  }
}

void TChart::DrawTitle(QPainter& P) const {
  if (FTitleRect.isNull())
    return;
  const QFont Font = Px(Title.Font);
  const QFontMetricsF Fm(Font);
  P.setFont(Font);
  P.setPen(Title.Color);
  double Y = FTitleRect.top();
  for (const QString& Line : Title.Lines) {
    P.drawText(QRectF(FTitleRect.left(), Y, FTitleRect.width(), Fm.height()), Qt::AlignCenter,
               Line);
    Y += Fm.height();
  }
}

void TChart::DrawLegend(QPainter& P) const {
  if (FLegendRect.isNull())
    return;
  const auto Items = LegendItems();
  const QFont Font = Px(Legend.Font);
  const QFontMetricsF Fm(Font);
  const double RowH = Fm.height() + 4;
  // Rows of entries, each row centred.
  std::vector<std::vector<std::size_t>> Rows(1);
  std::vector<double> RowW(1, 0);
  auto EntryW = [&](std::size_t i) {
    return Legend.SymbolWidth + 4 + Fm.horizontalAdvance(Lines(Items[i].Text)) + 12;
  };
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Legend.Position == TChartLegend::Right ||
        (RowW.back() > 0 && RowW.back() + EntryW(i) > FLegendRect.width())) {
      if (!Rows.back().empty()) {
        Rows.emplace_back();
        RowW.push_back(0);
      }
    }
    Rows.back().push_back(i);
    RowW.back() += EntryW(i);
  }
  P.setPen(QPen(QColor(128, 128, 128), 1));
  P.setBrush(Qt::white);
  P.drawRect(FLegendRect);
  P.setFont(Font);
  double Y = FLegendRect.top() + 3;
  for (std::size_t r = 0; r < Rows.size(); ++r) {
    double X = Legend.Position == TChartLegend::Right
                   ? FLegendRect.left() + 6
                   : FLegendRect.center().x() - (RowW[r] - 12) / 2;
    for (std::size_t i : Rows[r]) {
      const QRectF Sym(X, Y + 3, Legend.SymbolWidth, RowH - 6);
      P.setPen(QPen(Qt::black, 1));
      P.setBrush(Items[i].Color);
      P.drawRect(Sym);
      P.setPen(Legend.TextColor);
      P.drawText(QRectF(X + Legend.SymbolWidth + 4, Y, 1000, RowH),
                 Qt::AlignLeft | Qt::AlignVCenter, Lines(Items[i].Text));
      X += EntryW(i);
    }
    Y += RowH;
  }
}

void TChart::DrawExtraLegend(QPainter& P, const TExtraLegend& L) const {
  if (L.Entries.empty())
    return;
  const QFont Font = Px(L.Font);
  const QFontMetricsF Fm(Font);
  const double SymH = L.SymbolHeight > 0 ? L.SymbolHeight : Fm.height() - 2;
  const double RowH = std::max(SymH, Fm.height()) + 4;
  double W = 6;
  for (const auto& E : L.Entries)
    W += L.SymbolWidth + 4 + Fm.horizontalAdvance(E.Text) + 8;
  const double Left = FChartRect.left() + L.Left;
  const double Top =
      L.FromBottom ? FChartRect.top() + FChartRect.height() - L.Top : FChartRect.top() + L.Top;
  const QRectF Box(Left, Top, W, RowH);
  P.setPen(L.FrameColor.isValid() ? QPen(L.FrameColor, 1) : QPen(Qt::NoPen));
  P.setBrush(L.BackColor.isValid() ? QBrush(L.BackColor) : QBrush(Qt::NoBrush));
  P.drawRect(Box);
  P.setFont(Font);
  double X = Left + 4;
  for (const auto& E : L.Entries) {
    P.setPen(QPen(Qt::black, 1));
    P.setBrush(E.Color);
    P.drawRect(QRectF(X, Top + (RowH - SymH) / 2, L.SymbolWidth, SymH));
    X += L.SymbolWidth + 4;
    P.setPen(L.TextColor);
    const double TW = Fm.horizontalAdvance(E.Text);
    P.drawText(QRectF(X, Top, TW + 2, RowH), Qt::AlignLeft | Qt::AlignVCenter, E.Text);
    X += TW + 8;
  }
}

void TChart::Draw(QPainter& P, const QRect& Rect) {
  Layout(Rect);
  P.save();
  P.setRenderHint(QPainter::Antialiasing, false);
  P.setRenderHint(QPainter::TextAntialiasing, true);
  P.fillRect(Rect, BackColor);
  if (Border) {
    P.setPen(QPen(BorderColor, 1));
    P.setBrush(Qt::NoBrush);
    P.drawRect(Rect.adjusted(0, 0, -1, -1));
  }
  if (AxesVisible) {
    if (PlotColor.isValid())
      P.fillRect(FPlotRect, PlotColor);
    DrawBands(P, true);
    DrawGrid(P, LeftAxis);
    DrawGrid(P, BottomAxis);
    DrawBands(P, false);
    P.setPen(PlotFrame);
    P.setBrush(Qt::NoBrush);
    P.drawRect(FPlotRect);
    DrawAxis(P, LeftAxis);
    DrawAxis(P, BottomAxis);
  }
  P.setRenderHint(QPainter::Antialiasing, Antialiased);
  P.save();
  if (AxesVisible)
    P.setClipRect(FPlotRect.adjusted(0, 0, 1, 1));
  for (const auto& S : FSeries)
    if (S->Visible)
      S->Draw(P);
  P.restore();
  P.save();
  P.setClipRect(Rect);
  for (const auto& S : FSeries)
    if (S->Visible)
      S->DrawMarks(P);
  P.restore();
  if (Cursor.Visible && AxesVisible) {
    const double X = BottomAxis.CalcPosValue(Cursor.X);
    if (X >= FPlotRect.left() && X <= FPlotRect.right()) {
      P.setRenderHint(QPainter::Antialiasing, false);
      P.setPen(Cursor.Pen);
      P.drawLine(QPointF(qRound(X), FPlotRect.top()), QPointF(qRound(X), FPlotRect.bottom()));
      P.setRenderHint(QPainter::Antialiasing, Antialiased);
    }
  }
  P.setRenderHint(QPainter::Antialiasing, false);
  DrawTitle(P);
  DrawLegend(P);
  for (const TExtraLegend& L : ExtraLegends)
    DrawExtraLegend(P, L);
  P.restore();
  if (OnAfterDraw) {
    P.save();
    OnAfterDraw(P, *this);
    P.restore();
  }
}

TChartHit TChart::HitTest(QPointF Pos) const {
  for (auto It = FSeries.rbegin(); It != FSeries.rend(); ++It) {
    const TChartSeries& S = **It;
    if (!S.Visible)
      continue;
    if (S.UsesAxes() && AxesVisible && !QRectF(FPlotRect).adjusted(-1, -1, 1, 1).contains(Pos))
      continue;
    const int i = S.Clicked(Pos);
    if (i >= 0)
      return {&S, i};
  }
  return {};
}

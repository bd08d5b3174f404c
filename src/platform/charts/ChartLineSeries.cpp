#include "platform/charts/ChartLineSeries.h"

#include "platform/charts/Chart.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace ChartPaint;

namespace {

// Runs of points First..Last whose segments share a colour (each segment takes the colour
// of the point it ends at): Fn(RunStart, RunEnd) for each, RunStart being the point before
// the run's first segment.
template <class TFn>
void ForEachColourRun(const std::vector<QRgb>& Colors, int First, int Last, TFn Fn) {
  int i = First + 1;
  while (i <= Last) {
    const QRgb Rgb = Colors[std::size_t(i)];
    const int RunStart = i - 1;
    while (i <= Last && Colors[std::size_t(i)] == Rgb)
      ++i;
    Fn(RunStart, i - 1);
  }
}

// The points of [First, Last] in pixels. With more points than a few per pixel column, each
// column keeps its first point, its lowest and highest value and its last point: the drawn
// line covers the same pixels as the full line.
// S is a series or a sample source: both answer X, Y, XAscending, LowerIndex, UpperIndex and
// YMinMax alike.
template <class TPoints>
void PolylinePoints(const TPoints& S, const TChart& C, int First, int Last,
                    std::vector<QPointF>& Out, bool Reduce = true) {
  Out.clear();
  if (Last < First)
    return;
  const TChartAxis& XA = C.BottomAxis;
  const TChartAxis& YA = C.LeftAxis;
  // Both mappings are linear: pixel = A * value + B.
  const double XB = XA.CalcPosValue(0), XA1 = XA.CalcPosValue(1) - XB;
  const double YB = YA.CalcPosValue(0), YA1 = YA.CalcPosValue(1) - YB;
  const int N = Last - First + 1;
  // The columns the points span (a run of one colour may cover a few of the plot's).
  const double Span = std::fabs(XA1 * (S.X(Last) - S.X(First)));
  const double Columns = std::min(Span, double(C.PlotRect().width())) + 2;
  if (!Reduce || !S.XAscending() || N <= 4 * Columns || XA1 == 0 || !std::isfinite(XA1)) {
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

void TLineSeries::SetSource(std::shared_ptr<const TSampleSource> Source) {
  FSource = std::move(Source);
  FX = {}; // the memory too: a signal replaces points of the same length
  FY = {};
  Clear(); // also reports the change
}

bool TLineSeries::XRange(double& Min, double& Max) const {
  if (!FSource)
    return TChartSeries::XRange(Min, Max);
  const int N = FSource->Count();
  if (N == 0)
    return false;
  Min = FSource->X(0);
  Max = FSource->X(N - 1);
  if (!FSource->XAscending())
    for (int i = 0; i < N; ++i)
      Min = std::min(Min, FSource->X(i)), Max = std::max(Max, FSource->X(i));
  return true;
}

bool TLineSeries::YRange(double& Min, double& Max) const {
  if (!FSource)
    return TChartSeries::YRange(Min, Max);
  return FSource->YMinMax(0, FSource->Count() - 1, Min, Max);
}

void TLineSeries::Draw(QPainter& P) const {
  QPen Pen(WithTransparency(Color, Transparency), LineWidth);
  Pen.setJoinStyle(Qt::RoundJoin);
  Pen.setCapStyle(Qt::FlatCap);
  P.setBrush(Qt::NoBrush);
  if (FSource) {
    const TSampleSource& S = *FSource;
    const int N = S.Count();
    if (N == 0)
      return;
    int First = 0, Last = N - 1;
    if (S.XAscending()) {
      // One point beyond each edge, so the lines into and out of the view are drawn.
      const TChartAxis& A = Chart().BottomAxis;
      const double Lo = std::min(A.Min(), A.Max()), Hi = std::max(A.Min(), A.Max());
      const int Begin = S.LowerIndex(Lo, 0, N);
      First = std::max(0, Begin - 1);
      Last = std::min(N - 1, S.UpperIndex(Hi, Begin, N));
    }
    std::vector<QPointF> Pts;
    PolylinePoints(S, Chart(), First, Last, Pts);
    P.setPen(Pen);
    DrawClippedPolyline(P, Pts.data(), int(Pts.size()), SeriesClip(Chart()));
    return;
  }
  if (Count() == 0)
    return;
  int First = 0, Last = 0;
  VisibleRange(First, Last);
  if (FColors.empty()) {
    std::vector<QPointF> Pts;
    PolylinePoints(*this, Chart(), First, Last, Pts, !EveryPoint);
    P.setPen(Pen);
    DrawClippedPolyline(P, Pts.data(), int(Pts.size()), SeriesClip(Chart()));
    return;
  }
  // Runs of one colour: each segment takes the colour of the point it ends at. A long run is
  // thinned like a line of one colour.
  std::vector<QPointF> Run;
  ForEachColourRun(FColors, First, Last, [&](int RunStart, int RunEnd) {
    PolylinePoints(*this, Chart(), RunStart, RunEnd, Run, !EveryPoint);
    Pen.setColor(WithTransparency(ColorAt(RunEnd), Transparency));
    P.setPen(Pen);
    DrawClippedPolyline(P, Run.data(), int(Run.size()), SeriesClip(Chart()));
  });
}

int TLineSeries::Clicked(QPointF Pos) const {
  if (FSource)
    return -1; // a signal's samples are not picked one by one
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
    PolylinePoints(*this, Chart(), First, Last, Pts, !EveryPoint);
    if (Pts.size() >= 2) {
      std::vector<QPointF> Poly = Pts;
      Poly.emplace_back(Pts.back().x(), BaseY);
      Poly.emplace_back(Pts.front().x(), BaseY);
      P.setBrush(WithTransparency(Color, Transparency));
      DrawClippedPolygon(P, Poly, SeriesClip(Chart()));
    }
  } else {
    // One polygon per run of equal colours, a long one thinned as the line is; seams appear
    // only where the colour changes.
    std::vector<QPointF> Poly;
    ForEachColourRun(FColors, First, Last, [&](int RunStart, int RunEnd) {
      PolylinePoints(*this, Chart(), RunStart, RunEnd, Poly, !EveryPoint);
      Poly.emplace_back(Poly.back().x(), BaseY);
      Poly.emplace_back(Poly.front().x(), BaseY);
      P.setBrush(WithTransparency(ColorAt(RunEnd), Transparency));
      DrawClippedPolygon(P, Poly, SeriesClip(Chart()));
    });
    PolylinePoints(*this, Chart(), First, Last, Pts, !EveryPoint);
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

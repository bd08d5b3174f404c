/*
 * Places bars around the x of their points, then paints, labels and picks them. One width, derived
 * from the smallest x spacing, serves the axis range and the bar edges alike, so painting, marks
 * and picking agree on where a bar lies. Edges stay in axis units until the chart's axes map them
 * to pixels, so drawing and picking need a layout in force, while the ranges do not.
 */
#include "platform/charts/ChartBarSeries.h"

#include "platform/charts/Chart.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace ChartPaint;

double TBarSeries::BarWidth() const {
  // Painting asks for the width once per bar, so the spacing is kept until the points change.
  if (!FSpacingValid) {
    std::vector<double> Sorted;
    const std::vector<double>* Xs = &FX;
    // The smallest gap is sure to lie between neighbours only in sorted order; a copy is sorted
    // because the index ties each x to its y.
    if (!FAscending) {
      Sorted = FX;
      std::sort(Sorted.begin(), Sorted.end());
      Xs = &Sorted;
    }
    double Spacing = 0;
    for (std::size_t i = 1; i < Xs->size(); ++i) {
      const double D = (*Xs)[i] - (*Xs)[i - 1];
      // Equal x are skipped, as a gap of 0 would give bars no width: x of 0, 2, 2, 3 give a
      // spacing of 1, and 70 percent of it a width of 0.7.
      if (D > 0 && (Spacing == 0 || D < Spacing))
        Spacing = D;
    }
    FSpacing = Spacing == 0 ? 1 : Spacing;
    FSpacingValid = true;
  }
  // Only the spacing is cached, so a changed BarWidthPercent takes effect at once.
  return FSpacing * BarWidthPercent / 100.0;
}

void TBarSeries::BarSpan(int i, double& Left, double& Right) const {
  const double W = BarWidth();
  // With x = 10, a width of 0.8 and an offset of 50 percent, the bar runs from 10 to 10.8.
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
  // Half a width reaches the bar's edge, the other half is free space: x from 0 to 4 with width
  // 0.7 and no offset gives -0.7 to 4.7.
  Max += W / 2 + W * OffsetPercent / 100.0 + W / 2;
  return true;
}

bool TBarSeries::YRange(double& Min, double& Max) const {
  if (!TChartSeries::YRange(Min, Max))
    return false;
  // The range takes in Origin so that the foot of the bars shows: values 5 to 9 over origin 0 give
  // 0 to 9.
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
    // Values below Origin or an inverted axis swap the corners; normalizing makes topLeft the
    // upper corner on screen, which the gradient relies on.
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
    // Cut only after the gradient is set from the full bar, so a partly visible bar keeps its
    // colours in place.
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
    // Compared in pixels, where y grows downwards, so the mark points away from the bar on an
    // inverted axis too.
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
  // Backwards, because later bars are painted over earlier ones: where bars overlap, the one on
  // top is found.
  for (int i = Count() - 1; i >= 0; --i) {
    double L = 0, R = 0;
    BarSpan(i, L, R);
    const QRectF Bar = QRectF(QPointF(XA.CalcPosValue(L), YA.CalcPosValue(Y(i))),
                              QPointF(XA.CalcPosValue(R), YA.CalcPosValue(Origin)))
                           .normalized();
    // One pixel more above and below lets a very flat bar be hit.
    if (Bar.adjusted(0, -1, 0, 1).contains(Pos))
      return i;
  }
  return -1;
}

/*
 * Shares a circle among the positive y values and draws, marks and hit-tests the slices. No angles
 * are stored: Draw, DrawMarks and Clicked each take the circle from PieRect and walk the points in
 * the same order, skipping and advancing alike. A change to one walk must be made in the others,
 * or marks and clicks drift off their slices.
 */
#include "platform/charts/ChartPieSeries.h"

#include "platform/charts/Chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace ChartPaint;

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
  // The pie keeps a diameter of at least 10 px even when the marks use up the whole plot.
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
    // The negated test also skips NaN, for which a plain comparison with 0 is false.
    if (!(Y(i) > 0))
      continue;
    const double Span = Y(i) / T * 360.0;
    P.setBrush(ColorAt(i));
    // QPainter takes sixteenths of a degree. Values 1 and 3 span 90 and 270 degrees, so from a
    // StartAngle of 90 the calls get (1440, 1440) and (2880, 4320). A full circle is drawn as an
    // ellipse, since a pie would show a radius line.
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
    // Advanced before the empty-text check, so a slice without a mark still takes up its angle.
    Angle += Span;
    const QString Text = MarkText(i);
    if (Text.isEmpty())
      continue;
    // Screen y grows downwards, hence the negated sine for counter-clockwise angles.
    const QPointF Dir(std::cos(Mid), -std::sin(Mid));
    const QPointF On = C + Dir * Radius;
    const QPointF Tip = C + Dir * (Radius + Marks.ArrowLength);
    P.setPen(QPen(Marks.FrameColor, 1));
    P.drawLine(On, Tip);
    // Within about 11.5 degrees of the vertical the box sits above or below the tip, elsewhere
    // beside it.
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
  // Brings the angle into 0 to 360, measured from the first slice: a click straight to the right
  // with StartAngle 90 gives -90, then 630, then 270.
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

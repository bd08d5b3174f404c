#include "platform/charts/ChartPointSeries.h"

#include "platform/charts/Chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace ChartPaint;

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

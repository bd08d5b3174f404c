#include "platform/charts/ChartPointSeries.h"

#include "platform/charts/Chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

using namespace ChartPaint;

const std::vector<int>& TPointSeries::Distinct() const {
  if (FDistinctVersion == FVersion)
    return FDistinct;
  FDistinct.clear();
  struct THash {
    std::size_t operator()(const std::pair<double, double>& V) const {
      const std::hash<double> H;
      return H(V.first) * 31 + H(V.second);
    }
  };
  std::unordered_set<std::pair<double, double>, THash> Seen;
  Seen.reserve(std::size_t(Count()));
  for (int i = 0; i < Count(); ++i)
    if (Seen.emplace(X(i), Y(i)).second)
      FDistinct.push_back(i);
  FDistinctVersion = FVersion;
  return FDistinct;
}

void TPointSeries::Draw(QPainter& P) const {
  // Points are kept inside the plot by hand, for vector output without clipping.
  int First = 0, Last = 0;
  VisibleRange(First, Last);
  const QRectF Plot = SeriesClip(Chart());
  const bool Plain = Style == Square && Outline.style() == Qt::NoPen;
  P.setPen(Outline);
  // Points of one colour on the same place draw one square: only the first of them is drawn.
  const bool OneColour = FColors.empty() && Style != Picture && !EveryPoint;
  const std::vector<int>* Only = OneColour && Count() > 4096 ? &Distinct() : nullptr;
  const int Steps = Only ? int(Only->size()) : Last - First + 1;
  for (int k = 0; k < Steps; ++k) {
    const int i = Only ? (*Only)[std::size_t(k)] : First + k;
    if (i < First || i > Last)
      continue;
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

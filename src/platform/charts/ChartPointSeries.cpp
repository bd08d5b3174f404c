#include "platform/charts/ChartPointSeries.h"

#include "platform/charts/Chart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

using namespace ChartPaint;

const std::vector<int>& TPointSeries::Distinct() const {
  if (FDistinctVersion == FVersion)
    return FDistinct;
  FDistinct.clear();
  // An open-addressing set of point indices keyed by their coordinates' bits: a day's
  // scattergram has a hundred thousand points, and a node a point would cost more than the
  // drawing it saves.
  const auto Bits = [](double V) {
    V = V == 0 ? 0.0 : V; // -0 and +0 are one place
    std::uint64_t B;
    std::memcpy(&B, &V, sizeof B);
    return B;
  };
  const auto Hash = [&](int i) {
    std::uint64_t H = Bits(X(i)) * 0x9E3779B97F4A7C15ull ^ Bits(Y(i));
    H ^= H >> 29;
    H *= 0xBF58476D1CE4E5B9ull;
    return H ^ (H >> 32);
  };
  std::size_t Size = 16;
  while (Size < 2 * std::size_t(Count()))
    Size *= 2;
  std::vector<int> Slots(Size, -1);
  for (int i = 0; i < Count(); ++i) {
    for (std::size_t k = Hash(i) & (Size - 1);; k = (k + 1) & (Size - 1)) {
      const int j = Slots[k];
      if (j < 0) {
        Slots[k] = i;
        FDistinct.push_back(i);
        break;
      }
      if (X(j) == X(i) && Y(j) == Y(i))
        break;
    }
  }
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

#pragma once
// Point series: squares, circles or a picture at every point.
#include "platform/charts/ChartSeries.h"

#include <QImage>
#include <QPen>

#include <vector>

class TPointSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  enum TStyle { Square, Circle, Picture } Style = Square;
  int Width = 8, Height = 8;         // px
  QPen Outline = QPen(Qt::black, 1); // Qt::NoPen for none
  QImage Image;                      // drawn centred on the point with Picture
  void Draw(QPainter& P) const override;
  int Clicked(QPointF Pos) const override;

private:
  // The first of the points with the same x and y, in order: a point drawn again on itself
  // covers no other pixel, it only darkens the smoothed edge of its square a shade (a day's
  // scattergram has 100,000 points on far fewer places).
  const std::vector<int>& Distinct() const;
  mutable std::vector<int> FDistinct;
  mutable unsigned FDistinctVersion = ~0u;
};

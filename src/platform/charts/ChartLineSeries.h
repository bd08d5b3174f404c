#pragma once
// Line and area series.
#include "platform/charts/ChartSeries.h"

#include <QPen>

// A polyline through the points; long series are thinned to the minimum and maximum of each
// pixel column, so an hour of ECG draws as fast as a screenful.
class TLineSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  int LineWidth = 1;
  int Transparency = 0; // percent
  // Each segment takes the colour of the point it ends at (when points have colours).
  void Draw(QPainter& P) const override;
  int Clicked(QPointF Pos) const override;
};

// The area between the line and the bottom of the plot; with per-point colours each segment
// is filled in the colour of the point it ends at.
class TAreaSeries : public TLineSeries {
public:
  using TLineSeries::TLineSeries;
  QPen AreaLinePen = QPen(QColor(0, 0, 0), 1);
  void Draw(QPainter& P) const override;
  int Clicked(QPointF Pos) const override;
};

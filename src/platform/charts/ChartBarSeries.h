#pragma once
// Bar series, plain or with a gradient.
#include "platform/charts/ChartSeries.h"

#include <QColor>
#include <QPen>

class TBarSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  // Width in percent of the smallest x spacing of the points (1 with a single point).
  double BarWidthPercent = 70;
  // Shift to the right in percent of the bar width.
  double OffsetPercent = 0;
  double Origin = 0; // bars grow from this value
  bool Gradient = false;
  QColor GradientStart = Qt::white; // at the top; the bar's colour at the bottom
  QPen Outline = QPen(Qt::black, 1);
  // Bar edges in axis units.
  void BarSpan(int i, double& Left, double& Right) const;
  bool XRange(double& Min, double& Max) const override;
  bool YRange(double& Min, double& Max) const override;
  void Draw(QPainter& P) const override;
  void DrawMarks(QPainter& P) const override;
  int Clicked(QPointF Pos) const override;

private:
  double BarWidth() const;
};

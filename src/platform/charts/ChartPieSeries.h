#pragma once
// Pie series.
#include "platform/charts/ChartSeries.h"

#include <QPen>
#include <QRectF>

// Slices of the y values, in order, counter-clockwise from the right.
class TPieSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  QPen Outline = QPen(Qt::black, 1);
  double StartAngle = 90; // degrees, counter-clockwise from 3 o'clock
  bool UsesAxes() const override { return false; }
  int AddSlice(double Size, const QString& Label, QColor Color) {
    return Add(Count(), Size, Label, Color);
  }
  // Pie circle inside the plot (room left for the marks when they are shown).
  QRectF PieRect() const;
  void Draw(QPainter& P) const override;
  void DrawMarks(QPainter& P) const override;
  int Clicked(QPointF Pos) const override;
  void LegendEntries(std::vector<TExtraLegend::TEntry>& Out) const override;

private:
  double Total() const;
};

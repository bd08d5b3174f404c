#pragma once
// An axis of a chart: its range, its look and the mapping between values and pixels.
#include "platform/charts/ChartPaint.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

#include <vector>

enum class TAxisLabels {
  Value,    // numbers after ValueFormat
  DateTime, // values in days after DateTimeFormat
  Text,     // the point texts of the first series that has them, at their x
};

class TChartAxis {
public:
  bool Visible = true;
  // Range: automatic from the series, or fixed by SetMinMax.
  bool Automatic = true;
  double Minimum = 0, Maximum = 1;
  bool Inverted = false; // left axis: minimum at the top; bottom axis: minimum at the right
  double Increment = 0;  // tick step in axis units; 0 picks a round step
  TAxisLabels LabelKind = TAxisLabels::Value;
  QString ValueFormat = QStringLiteral("#,##0.###");
  QString DateTimeFormat = QStringLiteral("nn:ss");
  bool LabelsVisible = true;
  QFont LabelsFont = ChartFont(8);
  QColor LabelsColor = Qt::black;
  QString Title;
  QFont TitleFont = ChartFont(8);
  QColor TitleColor = Qt::black;
  QPen AxisPen = QPen(Qt::black, 1);
  bool GridVisible = true;
  QPen GridPen = QPen(QColor(192, 192, 192), 1, Qt::DotLine);
  int TickLength = 4; // px, outside the plot

  // Fixes the range (and leaves automatic mode).
  void SetMinMax(double Min, double Max);
  // The range in use: fixed, or computed from the series at the last layout.
  double Min() const { return FMin; }
  double Max() const { return FMax; }
  bool Horizontal() const { return FHorizontal; }

  // Pixel of a value and value of a pixel (x for the bottom axis, y for the left axis), on
  // the layout of the last drawing.
  double CalcPosValue(double Value) const;
  double CalcPosPoint(double Pos) const;
  // Pixel span of the axis: the plot's left and right (or bottom and top) edge.
  double IStartPos() const { return FStartPos; }
  double IEndPos() const { return FEndPos; }

  // The label text of a value.
  QString LabelText(double Value) const;
  // Tick values of the current range, with the step widened until the labels fit.
  std::vector<double> TickValues(double Step) const;
  double TickStep(double PixelLength, double LabelSpace) const;

private:
  friend class TChart;
  bool FHorizontal = false;
  double FMin = 0, FMax = 1;
  double FStartPos = 0, FEndPos = 1; // pixels of FMin and FMax before inversion
};

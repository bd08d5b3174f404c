#pragma once
// Line and area series.
#include "platform/charts/ChartSeries.h"

#include <QPen>

#include <memory>

// Points that a line series reads when it draws, instead of holding them: a long signal (a
// day of ECG is 44 million samples) is turned into pixels only where it is in view.
class TSampleSource {
public:
  virtual ~TSampleSource() = default;
  virtual int Count() const = 0;
  virtual double X(int i) const = 0;
  virtual double Y(int i) const = 0;
  virtual bool XAscending() const = 0;
  // First index in [From, To) whose x is not below X (Lower) or above X (Upper); ascending x.
  virtual int LowerIndex(double X, int From, int To) const = 0;
  virtual int UpperIndex(double X, int From, int To) const = 0;
  // Lowest and highest y of the points First..Last; false when none.
  virtual bool YMinMax(int First, int Last, double& Min, double& Max) const = 0;
};

// A polyline through the points; long series are thinned to the minimum and maximum of each
// pixel column, so an hour of ECG draws as fast as a screenful.
class TLineSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  int LineWidth = 1;
  int Transparency = 0; // percent
  // Draws Source's points (one colour) instead of the series' own, which are cleared; null
  // goes back to the series' own (then empty).
  void SetSource(std::shared_ptr<const TSampleSource> Source);
  const TSampleSource* Source() const { return FSource.get(); }
  // Each segment takes the colour of the point it ends at (when points have colours).
  void Draw(QPainter& P) const override;
  int Clicked(QPointF Pos) const override;
  bool XRange(double& Min, double& Max) const override;
  bool YRange(double& Min, double& Max) const override;

private:
  std::shared_ptr<const TSampleSource> FSource;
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

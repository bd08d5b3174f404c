#pragma once
// The chart component of the program: a title, a left and a bottom axis, series (line,
// area, points, bars, pie), colour bands, legends, marks and a cursor line, painted by one
// routine on any QPainter: the screen (TChartWidget), images, SVG and printers
// (ChartRender.h).
//
// A chart is laid out for the rectangle it is drawn into; the axes then map values to
// pixels and back (for mouse work) until the next drawing. All sizes are pixels at 96 dpi;
// fonts given in points are converted the way the desktop does (8 pt = 11 px), so a chart
// drawn on a printer is the screen picture scaled.
#include "platform/charts/ChartAxis.h"
#include "platform/charts/ChartBarSeries.h"
#include "platform/charts/ChartLineSeries.h"
#include "platform/charts/ChartPaint.h"
#include "platform/charts/ChartPieSeries.h"
#include "platform/charts/ChartPointSeries.h"
#include "platform/charts/ChartSeries.h"

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPen>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

struct TChartTitle {
  bool Visible = true;
  QStringList Lines;
  QFont Font = ChartFont(10);
  QColor Color = Qt::black;
};

// Where a legend lies and what its entries say.
struct TChartLegend {
  bool Visible = false;
  enum TPosition { Bottom, Right } Position = Bottom;
  QFont Font = ChartFont(8);
  QColor TextColor = Qt::black;
  int SymbolWidth = 14; // px
};

// A coloured stretch of an axis across the plot.
struct TColorBand {
  bool OnBottomAxis = true; // a vertical band of the bottom axis; else a horizontal one
  double Start = 0, End = 0;
  QColor Color;
  int Transparency = 0;   // percent
  bool BehindAxes = true; // under the grid lines; false: over them, still under the series
};

struct TChartCursor {
  bool Visible = false; // a vertical line at X across the plot
  double X = 0;         // bottom-axis value
  QPen Pen = QPen(QColor(0, 0, 128), 1, Qt::DashLine);
};

// What lies under a pixel.
struct TChartHit {
  const TChartSeries* Series = nullptr;
  int Index = -1;
};

class TChart {
public:
  TChart();
  ~TChart();
  TChart(const TChart&) = delete;
  TChart& operator=(const TChart&) = delete;

  TChartTitle Title;
  QColor BackColor = QColor(255, 255, 244); // the whole chart
  QColor PlotColor;                         // the plot; invalid: the back colour
  bool Border = false;
  QColor BorderColor = QColor(128, 128, 128);
  QMargins Margins = QMargins(4, 4, 8, 4); // px inside the border
  QPen PlotFrame = QPen(Qt::black, 1);
  bool AxesVisible = true;
  bool Antialiased = true;
  TChartAxis LeftAxis;
  TChartAxis BottomAxis;
  TChartLegend Legend;
  std::vector<TColorBand> Bands;
  std::vector<TExtraLegend> ExtraLegends;
  TChartCursor Cursor;
  // Runs after every drawing, with the chart's layout of that drawing in force (for
  // pictures over the plot). The painter is not clipped.
  std::function<void(QPainter&, const TChart&)> OnAfterDraw;
  // Called when the chart changes and should be repainted (not while updates are suspended).
  std::function<void()> OnChange;

  template <class T> T& AddSeries() {
    FSeries.push_back(std::make_unique<T>(*this));
    Changed();
    return static_cast<T&>(*FSeries.back());
  }
  int SeriesCount() const { return int(FSeries.size()); }
  TChartSeries& Series(int i) const { return *FSeries[std::size_t(i)]; }
  template <class T> T* SeriesAs(int i) const {
    return i >= 0 && i < SeriesCount() ? dynamic_cast<T*>(FSeries[std::size_t(i)].get()) : nullptr;
  }
  void RemoveAllSeries();

  // Repaint suspension for bulk filling; the last EndUpdate reports one change.
  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();
  bool Updating() const { return FUpdating > 0; }
  // Series report their own changes; after setting the look or an axis directly, call this
  // to have the chart repainted.
  void Changed();

  // Lays out and paints the chart into Rect of the painter's coordinates.
  void Draw(QPainter& P, const QRect& Rect);
  // The two halves of Draw: what changes only with the chart (a window keeps it as a
  // picture), then what follows the mouse or the window's own state over it (the cursor
  // line and OnAfterDraw), with the layout of the last DrawStill.
  void DrawStill(QPainter& P, const QRect& Rect);
  void DrawOverlay(QPainter& P) const;
  // Lays out for a chart of Size without painting (mapping before the first drawing).
  void UpdateLayout(const QSize& Size);
  // The plot rectangle (the axes' span) of the last layout.
  QRect PlotRect() const { return FPlotRect; }
  QRect ChartRect() const { return FChartRect; }

  TChartHit HitTest(QPointF Pos) const;

  // Layout of one drawing: saved and restored around drawings for other devices, so the
  // screen's mapping survives a copy or an export.
  struct TLayoutState {
    QRect ChartRect, PlotRect;
    double LeftMin, LeftMax, LeftStart, LeftEnd;
    double BottomMin, BottomMax, BottomStart, BottomEnd;
  };
  TLayoutState SaveLayout() const;
  void RestoreLayout(const TLayoutState& S);

private:
  // The layout's measuring steps: title and legend take their room off R, then the axes'
  // labels and titles decide the plot and the tick steps.
  void Layout(const QRect& Rect);
  void LayoutTitle(QRect& R);
  void LayoutLegend(QRect& R);
  void LayoutAxes(const QRect& R);
  double BottomAxisReserve() const; // px under the plot
  double LeftAxisReserve() const;   // px left of the plot, for the left step in force
  double RightPad() const;          // px right of the plot
  double BottomLabelsWidth(int Length) const;
  void ResolveRanges();
  void DrawAxis(QPainter& P, const TChartAxis& Axis) const;
  void DrawGrid(QPainter& P, const TChartAxis& Axis) const;
  void DrawBands(QPainter& P, bool BehindAxes) const;
  void DrawTitle(QPainter& P) const;
  void DrawLegend(QPainter& P) const;
  void DrawExtraLegend(QPainter& P, const TExtraLegend& L) const;
  std::vector<TExtraLegend::TEntry> LegendItems() const;
  const TChartSeries* TextSeries() const;
  double AxisLabelsExtent(const TChartAxis& Axis, double Step) const;

  std::vector<std::unique_ptr<TChartSeries>> FSeries;
  int FUpdating = 0;
  bool FPendingChange = false;
  QRect FChartRect, FPlotRect, FTitleRect, FLegendRect;
  double FLeftStep = 1, FBottomStep = 1;
};

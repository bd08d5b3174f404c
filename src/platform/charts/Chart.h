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
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPen>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TChart;

// Font of the charts: the documents' Arial (Liberation Sans here) at Points.
QFont ChartFont(double Points, bool Bold = false);

// Whether the painter honours clip regions: SVG output does not, so whatever is drawn
// there must be cut to its area by hand.
bool PainterClips(const QPainter& P);

// Colour with a transparency in percent (0 opaque, 100 invisible).
QColor WithTransparency(QColor Color, int TransparencyPercent);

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

// A legend of fixed entries drawn at a fixed place, for instance to explain colour bands.
struct TExtraLegend {
  struct TEntry {
    QString Text;
    QColor Color;
  };
  std::vector<TEntry> Entries; // laid out left to right
  // Top-left corner: Left from the chart's left edge; Top from the top edge, or, when
  // FromBottom, Top pixels above the bottom edge (so the legend follows every resize).
  int Left = 10, Top = 30;
  bool FromBottom = false;
  int SymbolWidth = 30; // px
  int SymbolHeight = 0; // px; 0 follows the text height
  QFont Font = ChartFont(8);
  QColor TextColor = Qt::black;
  QColor BackColor = Qt::white; // invalid: transparent
  QColor FrameColor = Qt::black;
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

enum class TMarksStyle { Label, Value, LabelOrValue };

struct TSeriesMarks {
  bool Visible = false;
  TMarksStyle Style = TMarksStyle::LabelOrValue;
  QString ValueFormat = QStringLiteral("#,##0.###");
  QFont Font = ChartFont(8);
  QColor TextColor = Qt::black;
  QColor BackColor = QColor(255, 255, 225); // invalid: transparent
  QColor FrameColor = QColor(128, 128, 128);
  int ArrowLength = 8; // px between the point and its mark
};

// A series: points of x, y, optional colour and optional label. Lines and areas expect
// ascending x for their fast path (any order still draws, point by point).
class TChartSeries {
public:
  explicit TChartSeries(TChart& Owner) : FOwner(&Owner) {}
  virtual ~TChartSeries() = default;
  TChartSeries(const TChartSeries&) = delete;
  TChartSeries& operator=(const TChartSeries&) = delete;

  QString Title;
  QColor Color = QColor(255, 0, 0);
  bool Visible = true;
  TSeriesMarks Marks;

  int Count() const { return int(FX.size()); }
  double X(int i) const { return FX[std::size_t(i)]; }
  double Y(int i) const { return FY[std::size_t(i)]; }
  // The point's own colour, or the series colour.
  QColor ColorAt(int i) const;
  QString Label(int i) const;
  bool HasLabels() const { return !FLabels.empty(); }
  bool XAscending() const { return FAscending; }

  void Clear();
  void Reserve(int N);
  // Adds a point; an invalid Color gives the series colour. Returns its index.
  int Add(double X, double Y, const QString& Label = QString(), QColor Color = QColor());
  // Replaces all points at once (the fast way to fill a long series).
  void SetData(std::vector<double> X, std::vector<double> Y);
  void SetY(int i, double Y);
  void SetLabel(int i, const QString& Label);

  // First index in [From, To) whose x is not below X (Lower) or above X (Upper), for
  // ascending x.
  int LowerIndex(double X, int From, int To) const;
  int UpperIndex(double X, int From, int To) const;
  // Lowest and highest finite-comparing y of the points First..Last; false when none.
  bool YMinMax(int First, int Last, double& Min, double& Max) const;

  // Ranges for automatic axes; false when there is nothing to show.
  virtual bool XRange(double& Min, double& Max) const;
  virtual bool YRange(double& Min, double& Max) const;
  // Index of the point under a pixel, or -1.
  virtual int Clicked(QPointF Pos) const;
  // Marks text of a point.
  QString MarkText(int i) const;
  // Pie and bar series use their point texts on the axis or in the legend.
  virtual bool UsesAxes() const { return true; }

  // Painting (the chart calls these; the painter is clipped to the plot).
  virtual void Draw(QPainter& P) const = 0;
  virtual void DrawMarks(QPainter& P) const;
  // Legend entries of the series: its title, or one per point for a pie.
  virtual void LegendEntries(std::vector<TExtraLegend::TEntry>& Out) const;

protected:
  void Changed();
  // First and last index (inclusive) to draw for the bottom axis' visible range; with
  // ascending x only the points in view and one on each side.
  void VisibleRange(int& First, int& Last) const;
  QPointF Pixel(int i) const;
  const TChart& Chart() const { return *FOwner; }

  TChart* FOwner;
  std::vector<double> FX, FY;
  std::vector<QRgb> FColors; // empty: the series colour for all (0 entries mean the same)
  std::vector<QString> FLabels;
  bool FAscending = true;
  // Lowest and highest y of each run of kBlock points, so a zoomed-out view of a long
  // series needs a handful of comparisons per pixel column. Built when first needed.
  static constexpr int kBlock = 64;
  mutable std::vector<double> FBlockMin, FBlockMax;
  mutable bool FBlocksValid = false;
  // Smallest positive x spacing of the points (1 when there is none), kept while they stay.
  mutable double FSpacing = 1;
  mutable bool FSpacingValid = false;
};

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

class TPointSeries : public TChartSeries {
public:
  using TChartSeries::TChartSeries;
  enum TStyle { Square, Circle, Picture } Style = Square;
  int Width = 8, Height = 8;         // px
  QPen Outline = QPen(Qt::black, 1); // Qt::NoPen for none
  QImage Image;                      // drawn centred on the point with Picture
  void Draw(QPainter& P) const override;
  int Clicked(QPointF Pos) const override;
};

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
  void Layout(const QRect& Rect);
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

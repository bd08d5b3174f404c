#pragma once
// The base of every series of a chart: its points, marks and legend entries.
#include "platform/charts/ChartPaint.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

class TChart;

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
  // Draws every point, never the reduced set a long series is drawn from (the reduced set
  // draws the same picture faster; this is the picture to compare it with).
  bool EveryPoint = false;

  int Count() const { return int(FX.size()); }
  double X(int i) const { return FX[std::size_t(i)]; }
  double Y(int i) const { return FY[std::size_t(i)]; }
  // The point's own colour, or the series colour.
  QColor ColorAt(int i) const;
  QString Label(int i) const;
  bool HasLabels() const { return !FLabels.empty() || FLabelOf; }
  bool XAscending() const { return FAscending; }

  void Clear();
  void Reserve(int N);
  // Adds a point; an invalid Color gives the series colour. Returns its index.
  int Add(double X, double Y, const QString& Label = QString(), QColor Color = QColor());
  // Replaces all points at once (the fast way to fill a long series).
  void SetData(std::vector<double> X, std::vector<double> Y);
  // The same with a colour per point (0: the series colour), as Add would store them.
  void SetData(std::vector<double> X, std::vector<double> Y, std::vector<QRgb> Colors);
  // Labels made when asked for (a tip, a mark) from the point's index and y, instead of one
  // string held per point; until the next Clear or SetData.
  void SetLabelFunction(std::function<QString(int, double)> LabelOf);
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
  std::function<QString(int, double)> FLabelOf;
  bool FAscending = true;
  // Lowest and highest y of each run of kBlock points, so a zoomed-out view of a long
  // series needs a handful of comparisons per pixel column. Built when first needed.
  static constexpr int kBlock = 64;
  mutable std::vector<double> FBlockMin, FBlockMax;
  mutable bool FBlocksValid = false;
  // Smallest positive x spacing of the points (1 when there is none), kept while they stay.
  mutable double FSpacing = 1;
  mutable bool FSpacingValid = false;
  // Counts the changes of the points, for what a series keeps of them between paints.
  unsigned FVersion = 0;
};

/*
 * Holds a series' points in parallel arrays and answers what drawing, axes, marks and legend ask
 * about them. Methods that alter points or labels call Changed, which raises the version,
 * invalidates the cached summaries and tells the owner. FAscending is maintained as x values
 * arrive and decides whether VisibleRange may use a binary search. Colours and labels are
 * optional: their arrays stay empty until a point needs one, and readers fall back to the series
 * colour or an empty text.
 */
#include "platform/charts/ChartSeries.h"

#include "platform/charts/Chart.h"
#include "platform/charts/ChartFormat.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ChartPaint;

QColor TChartSeries::ColorAt(int i) const {
  // FColors is either empty or as long as FX, so testing for empty is enough for a valid i.
  if (!FColors.empty() && FColors[std::size_t(i)] != 0)
    return QColor::fromRgba(FColors[std::size_t(i)]);
  return Color;
}

QString TChartSeries::Label(int i) const {
  if (FLabelOf)
    return i >= 0 && i < Count() ? FLabelOf(i, Y(i)) : QString();
  // FLabels may be shorter than FX, because Add extends it only for a point with a label. A
  // negative i becomes a huge unsigned value and also yields an empty text.
  return std::size_t(i) < FLabels.size() ? FLabels[std::size_t(i)] : QString();
}

void TChartSeries::Clear() {
  FX.clear();
  FY.clear();
  FColors.clear();
  FLabels.clear();
  FLabelOf = nullptr;
  FAscending = true;
  Changed();
}

void TChartSeries::Reserve(int N) {
  FX.reserve(std::size_t(N));
  FY.reserve(std::size_t(N));
}

int TChartSeries::Add(double X, double Y, const QString& Label, QColor PointColor) {
  // Equal x values still count as ascending. Once false, the flag stays so until Clear or SetData.
  if (!FX.empty() && X < FX.back())
    FAscending = false;
  FX.push_back(X);
  FY.push_back(Y);
  if (PointColor.isValid()) {
    // The first coloured point fills in zeros for those before it: if it is the third point,
    // FX.size() - 1 = 2 zeros precede its colour.
    if (FColors.empty())
      FColors.assign(FX.size() - 1, 0);
    // 0 means "the series colour"; a transparent black point keeps a distinct value.
    FColors.push_back(PointColor.rgba() == 0 ? 1u : PointColor.rgba());
  } else if (!FColors.empty()) {
    FColors.push_back(0);
  }
  if (!Label.isEmpty()) {
    FLabels.resize(FX.size() - 1);
    FLabels.push_back(Label);
  }
  Changed();
  return int(FX.size()) - 1;
}

void TChartSeries::SetData(std::vector<double> X, std::vector<double> Y) {
  // Surplus values of the longer array are dropped, so that FX and FY share one length.
  const std::size_t N = std::min(X.size(), Y.size());
  X.resize(N);
  Y.resize(N);
  FX = std::move(X);
  FY = std::move(Y);
  FColors.clear();
  FLabels.clear();
  FLabelOf = nullptr;
  FAscending = std::is_sorted(FX.begin(), FX.end());
  Changed();
}

void TChartSeries::SetData(std::vector<double> X, std::vector<double> Y, std::vector<QRgb> Colors) {
  const std::size_t N = std::min(X.size(), Y.size());
  Colors.resize(N, 0);
  // If no point has its own colour, FColors stays empty, which lets TPointSeries::Draw skip
  // repeated points. The colours are moved in after the other SetData, since that one clears them.
  const bool Own = std::any_of(Colors.begin(), Colors.end(), [](QRgb C) { return C != 0; });
  SetData(std::move(X), std::move(Y));
  if (Own)
    FColors = std::move(Colors); // drawn at the next paint, which the change above asked for
}

void TChartSeries::SetLabelFunction(std::function<QString(int, double)> LabelOf) {
  FLabels.clear();
  FLabelOf = std::move(LabelOf);
  Changed();
}

void TChartSeries::SetY(int i, double Y) {
  // The index is not checked. FAscending needs no update, as x is untouched.
  FY[std::size_t(i)] = Y;
  Changed();
}

void TChartSeries::SetLabel(int i, const QString& Text) {
  if (FLabelOf) { // the made labels become held ones, so that one of them can change
    FLabels.resize(FX.size());
    for (int k = 0; k < Count(); ++k)
      FLabels[std::size_t(k)] = FLabelOf(k, Y(k));
    // Must be dropped, or Label would go on asking the function and ignore the held texts.
    FLabelOf = nullptr;
  }
  if (FLabels.size() < FX.size())
    FLabels.resize(FX.size());
  FLabels[std::size_t(i)] = Text;
  Changed();
}

void TChartSeries::Changed() {
  // TPointSeries::Distinct compares this number with the one it stored to see that its list is
  // stale.
  ++FVersion;
  FBlocksValid = false;
  FSpacingValid = false;
  FOwner->Changed();
}

int TChartSeries::LowerIndex(double X, int From, int To) const {
  // Needs ascending x and 0 <= From <= To <= Count(). The result counts from the start of the
  // series, not from From, and is To when no point qualifies.
  return int(std::lower_bound(FX.begin() + From, FX.begin() + To, X) - FX.begin());
}

int TChartSeries::UpperIndex(double X, int From, int To) const {
  return int(std::upper_bound(FX.begin() + From, FX.begin() + To, X) - FX.begin());
}

bool TChartSeries::YMinMax(int First, int Last, double& Min, double& Max) const {
  // The inverted start makes an empty range, or one of NaN only, end with Min > Max and so return
  // false; NaN fails both comparisons in Scan.
  Min = std::numeric_limits<double>::infinity();
  Max = -Min;
  auto Scan = [&](int From, int To) { // [From, To)
    for (int k = From; k < To; ++k) {
      const double Y = FY[std::size_t(k)];
      if (Y < Min)
        Min = Y;
      if (Y > Max)
        Max = Y;
    }
  };
  // A short range may lie inside one block, where B0 would exceed B1 and the end scans would read
  // points outside First..Last.
  if (Last - First + 1 < 2 * kBlock) {
    Scan(First, Last + 1);
    return Min <= Max;
  }
  if (!FBlocksValid) {
    // Points after the last full block get no summary; the final scan covers them.
    const std::size_t Blocks = FY.size() / kBlock;
    FBlockMin.assign(Blocks, std::numeric_limits<double>::infinity());
    FBlockMax.assign(Blocks, -std::numeric_limits<double>::infinity());
    for (std::size_t b = 0; b < Blocks; ++b)
      for (std::size_t k = b * kBlock; k < (b + 1) * kBlock; ++k) {
        const double Y = FY[k];
        if (Y < FBlockMin[b])
          FBlockMin[b] = Y;
        if (Y > FBlockMax[b])
          FBlockMax[b] = Y;
      }
    FBlocksValid = true;
  }
  // Whole blocks from their summaries, the ragged ends point by point.
  const int B0 = (First + kBlock - 1) / kBlock, B1 = (Last + 1) / kBlock;
  // If kBlock were 100, First 250 and Last 949 would give B0 = 3 and B1 = 9: points 250 to 299 are
  // scanned, blocks 3 to 8 come from their summaries, and 900 to 949 are scanned.
  Scan(First, B0 * kBlock);
  for (int b = B0; b < B1; ++b) {
    Min = std::min(Min, FBlockMin[std::size_t(b)]);
    Max = std::max(Max, FBlockMax[std::size_t(b)]);
  }
  Scan(B1 * kBlock, Last + 1);
  return Min <= Max;
}

bool TChartSeries::XRange(double& Min, double& Max) const {
  bool Any = false;
  for (double V : FX)
    if (Finite(V)) {
      // Min and Max are written only once a finite value turns up, so they keep the caller's
      // values when the result is false.
      Min = Any ? std::min(Min, V) : V;
      Max = Any ? std::max(Max, V) : V;
      Any = true;
    }
  return Any;
}

bool TChartSeries::YRange(double& Min, double& Max) const {
  bool Any = false;
  for (double V : FY)
    if (Finite(V)) {
      Min = Any ? std::min(Min, V) : V;
      Max = Any ? std::max(Max, V) : V;
      Any = true;
    }
  return Any;
}

void TChartSeries::VisibleRange(int& First, int& Last) const {
  First = 0;
  Last = Count() - 1;
  // Unordered x cannot be searched, so the whole series counts as visible. An empty series gives
  // Last = -1, and loops from First to Last do not run.
  if (!FAscending || Count() == 0)
    return;
  const TChartAxis& A = Chart().BottomAxis;
  const double Lo = std::min(A.Min(), A.Max()), Hi = std::max(A.Min(), A.Max());
  // One point beyond each edge, so the lines into and out of the view are drawn.
  const auto Begin = std::lower_bound(FX.begin(), FX.end(), Lo);
  const auto End = std::upper_bound(Begin, FX.end(), Hi);
  // For x of 0, 10, 20, 30, 40 and a view of 12 to 28, Begin is at 2 and End at 3, giving First =
  // 1 and Last = 3.
  First = std::max(0, int(Begin - FX.begin()) - 1);
  Last = std::min(Count() - 1, int(End - FX.begin()));
}

QPointF TChartSeries::Pixel(int i) const {
  return {Chart().BottomAxis.CalcPosValue(X(i)), Chart().LeftAxis.CalcPosValue(Y(i))};
}

int TChartSeries::Clicked(QPointF) const {
  return -1;
}

QString TChartSeries::MarkText(int i) const {
  switch (Marks.Style) {
  case TMarksStyle::Label:
    return Label(i);
  case TMarksStyle::Value:
    return FormatNumberPattern(Y(i), Marks.ValueFormat);
  case TMarksStyle::LabelOrValue:
    break;
  }
  // Fetched once, since Label may run the label function.
  const QString L = Label(i);
  return L.isEmpty() ? FormatNumberPattern(Y(i), Marks.ValueFormat) : L;
}

void TChartSeries::DrawMarks(QPainter& P) const {
  if (!Marks.Visible)
    return;
  int First = 0, Last = 0;
  VisibleRange(First, Last);
  const QRect Plot = Chart().PlotRect();
  for (int i = First; i <= Last; ++i) {
    const QPointF At = Pixel(i);
    // Drops the extra points VisibleRange adds beyond the edges. Only the point itself is tested,
    // so its box may reach past the plot.
    if (!Plot.contains(At.toPoint()))
      continue;
    const QString Text = MarkText(i);
    if (Text.isEmpty())
      continue;
    const QPointF Tip(At.x(), At.y() - Marks.ArrowLength);
    P.setPen(QPen(Marks.FrameColor, 1));
    P.drawLine(At, Tip);
    DrawMarkBox(P, Marks, Text, Tip, Qt::AlignBottom);
  }
}

void TChartSeries::LegendEntries(std::vector<TExtraLegend::TEntry>& Out) const {
  // A series without a title gets no legend entry.
  if (!Title.isEmpty())
    Out.push_back({Title, Color});
}

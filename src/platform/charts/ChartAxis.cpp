/*
 * Maps axis values to pixels and back by linear interpolation, and chooses where the ticks go.
 * Both directions rest on the same range and pixel span, which start as 0 to 1 and which the
 * owning chart can set as a friend, so results hold only for the layout in force. TickStep turns
 * the room a label needs into a step in axis units, TickValues lists the multiples of that step
 * within the range, and LabelText writes a value as its label.
 */
#include "platform/charts/ChartAxis.h"

#include "platform/charts/ChartFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ChartPaint;

namespace {

// Steps for time axes, in days.
constexpr double kMs = 1.0 / (SecondsPerDay * 1000); // one millisecond in days
// Must stay in ascending order: TickStep takes the first entry that is large enough.
constexpr double kTimeSteps[] = {
    1 * kMs,        2 * kMs,       5 * kMs,       10 * kMs,      20 * kMs,      50 * kMs,
    100 * kMs,      200 * kMs,     500 * kMs,     1000 * kMs,    2000 * kMs,    5000 * kMs,
    10000 * kMs,    15000 * kMs,   30000 * kMs,   60000 * kMs,   120000 * kMs,  300000 * kMs,
    600000 * kMs,   900000 * kMs,  1800000 * kMs, 3600000 * kMs, 7200000 * kMs, 21600000 * kMs,
    43200000 * kMs, 86400000 * kMs};

} // namespace

// Sets the range in use as well as the configured one, so the mappings follow at once, without a
// new layout.
void TChartAxis::SetMinMax(double Min, double Max) {
  Automatic = false;
  Minimum = Min;
  Maximum = Max;
  FMin = Min;
  FMax = Max;
}

double TChartAxis::CalcPosValue(double Value) const {
  const double Span = FMax - FMin;
  if (Span == 0 || !Finite(Span))
    return FStartPos;
  // Range 0 to 10 on pixels 100 to 300: value 2.5 gives T = 0.25 and pixel 150, or 250 when
  // inverted. Values outside the range are not clamped and land beyond the span.
  double T = (Value - FMin) / Span;
  if (Inverted)
    T = 1 - T;
  return FStartPos + T * (FEndPos - FStartPos);
}

double TChartAxis::CalcPosPoint(double Pos) const {
  const double Len = FEndPos - FStartPos;
  if (Len == 0)
    return FMin;
  double T = (Pos - FStartPos) / Len;
  // The same flip as in CalcPosValue, so the two stay inverse to each other.
  if (Inverted)
    T = 1 - T;
  return FMin + T * (FMax - FMin);
}

namespace {
// The finest difference the number pattern shows ("0" → 1, "0.0" → 0.1): ticks closer than
// that would repeat a label.
double PatternResolution(const QString& Pattern) {
  const qsizetype Dot = Pattern.indexOf(QLatin1Char('.'));
  if (Dot < 0)
    return 1;
  int Places = 0;
  for (qsizetype i = Dot + 1;
       i < Pattern.size() && (Pattern[i] == QLatin1Char('0') || Pattern[i] == QLatin1Char('#'));
       ++i)
    ++Places;
  return std::pow(10.0, -Places);
}
} // namespace

QString TChartAxis::LabelText(double Value) const {
  if (LabelKind == TAxisLabels::DateTime)
    return FormatTimePattern(Value, DateTimeFormat);
  return FormatNumberPattern(Value, ValueFormat);
}

double TChartAxis::TickStep(double PixelLength, double LabelSpace) const {
  const double Span = std::fabs(FMax - FMin);
  if (Span <= 0 || PixelLength <= 1 || !Finite(Span))
    return Increment > 0 ? Increment : 1;
  const double PxPerUnit = PixelLength / Span;
  // 400 px for a span of 100 is 4 px per unit; labels needing 50 px ask for 12.5, which the decade
  // search below raises to 20.
  double MinStep = LabelSpace / PxPerUnit; // the smallest step whose labels fit
  if (LabelKind == TAxisLabels::Value)
    MinStep = std::max(MinStep, PatternResolution(ValueFormat));
  if (Increment > 0) {
    // A given step is kept when its labels fit, else widened by round factors.
    for (double Factor : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0})
      if (Increment * Factor >= MinStep)
        return Increment * Factor;
    // Even the widest factor is too narrow, so the step is the whole span, which leaves one or two
    // ticks.
    return Span;
  }
  // Steps above one day are not in the table and fall through to round numbers of days.
  if (LabelKind == TAxisLabels::DateTime) {
    for (double S : kTimeSteps)
      if (S >= MinStep)
        return S;
  }
  const double Decade = std::pow(10.0, std::floor(std::log10(MinStep)));
  // The tolerance keeps a rounding error from skipping a step that fits exactly.
  for (double F : {1.0, 2.0, 5.0, 10.0})
    if (F * Decade >= MinStep * (1 - 1e-9))
      return F * Decade;
  return 10 * Decade;
}

std::vector<double> TChartAxis::TickValues(double Step) const {
  std::vector<double> Out;
  if (!(Step > 0) || !Finite(FMin) || !Finite(FMax))
    return Out;
  const double Lo = std::min(FMin, FMax), Hi = std::max(FMin, FMax);
  const double Eps = Step * 1e-6;
  // Eps keeps ticks on the range's ends: 0.3 / 0.1 comes out just under 3, and a bare floor would
  // lose the last tick.
  const double First = std::ceil((Lo - Eps) / Step);
  const double Last = std::floor((Hi + Eps) / Step);
  if (!(Last - First <= 2000)) // also NaN, when the quotients overflow
    return Out;
  // Counted with an integer: beyond 2^53 adding 1 to a double no longer changes it.
  const long long Count = static_cast<long long>(Last - First) + 1;
  Out.reserve(static_cast<std::size_t>(std::max(Count, 0LL)));
  for (long long i = 0; i < Count; ++i) {
    // Multiplied from the index rather than summed, so rounding errors do not add up along the
    // axis.
    double V = (First + static_cast<double>(i)) * Step;
    if (std::fabs(V) < Eps)
      V = 0;
    Out.push_back(V);
  }
  return Out;
}

#pragma once
// The charts of a participant's trend, set up and filled the same way for the page "Динамика",
// its pictures and the trend report: one chart per chosen index, each on its own axis with
// the verdicts' normal range shaded, or all of them on one chart normalised to their span
// over the examinations. The examinations stand at equal steps, labelled with their dates.
#include "platform/charts/Chart.h"
#include "shell/ParticipantTrend.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

class QPainter;

using TChartList = std::vector<std::unique_ptr<TChart>>;

// The colour of an index's line.
QColor TrendIndexColor(TTrendIndex Index);
// The normal range's shade.
inline const QColor kTrendNormColor(0, 200, 0);

// Charts for Chosen over the points of Trend; Selected (a point index or -1) is drawn larger.
// Normalised: one chart, each index from 0 % (its lowest value) to 100 % (its highest).
TChartList MakeTrendCharts(const TParticipantTrend& Trend, const std::vector<TTrendIndex>& Chosen,
                           bool Normalised, int Selected);
// The y of an index's point on the normalised chart; none where the index has no value.
std::optional<double> NormalisedTrendValue(const TParticipantTrend& Trend, TTrendIndex Index,
                                           int Point);

// The charts stacked top to bottom in Rect, each as high as the others.
void DrawTrendCharts(QPainter& P, const QRect& Rect, const TChartList& Charts);
// The point (examination) under Pos for charts drawn by the last DrawTrendCharts; -1 for none.
int TrendPointAt(const TChartList& Charts, QPointF Pos);
// A picture of the stacked charts at Size (PNG and SVG bytes for files and the clipboard).
QImage TrendChartsImage(const TChartList& Charts, QSize Size);
QByteArray TrendChartsSvg(const TChartList& Charts, QSize Size);
// A good picture size: 900 px wide, 220 px per chart (360 for one).
QSize TrendPictureSize(const TChartList& Charts);

// Numbers as the trend's tables show them: the index's decimals with the program's separator;
// a change with its sign.
QString TrendValueText(TTrendIndex Index, std::optional<double> Value);
QString TrendChangeText(TTrendIndex Index, std::optional<double> Change);
// A signed number ("+3.5", "−1.2", "0") with Decimals digits and the program's separator;
// empty for none.
QString SignedNumberText(std::optional<double> Value, int Decimals);

#pragma once
// Drawing helpers of the chart component: the public ones every chart user may call, and in
// ChartPaint those the chart's own classes share.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cmath>

class QPainter;
class TChart;
struct TSeriesMarks;

// Font of the charts: the documents' Arial (Liberation Sans here) at Points.
QFont ChartFont(double Points, bool Bold = false);

// Whether the painter honours clip regions: SVG output does not, so whatever is drawn
// there must be cut to its area by hand.
bool PainterClips(const QPainter& P);

// Colour with a transparency in percent (0 opaque, 100 invisible).
QColor WithTransparency(QColor Color, int TransparencyPercent);

namespace ChartPaint {

// Fonts given in points become pixel sizes at 96 dpi, as on the desktop the charts were
// drawn for; the painter's transform then scales them with everything else.
QFont Px(const QFont& Font);
// Texts of the charts break lines at CR (the constitution chart's point texts use it) as well
// as at LF.
QString Lines(const QString& Text);
QSizeF TextSize(const QFont& Font, const QString& Text);
inline bool Finite(double V) {
  return std::isfinite(V);
}
// A mark box: the text framed, its bottom centre (or its side, for pies) at Anchor.
void DrawMarkBox(QPainter& P, const TSeriesMarks& M, const QString& Text, QPointF Anchor,
                 Qt::Alignment Side);
// The plot as the series see it: the frame's pixels included.
QRectF SeriesClip(const TChart& C);

} // namespace ChartPaint

/*
 * Prepares fonts, texts, colours and mark boxes in the pixel form the series draw with. TextSize
 * and DrawMarkBox both pass the font through Px and the text through Lines, so a measured box fits
 * the text drawn in it. Nothing is kept between calls, but DrawMarkBox leaves its own pen, brush
 * and font set on the painter.
 */
#include "platform/charts/ChartPaint.h"

#include "platform/charts/Chart.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace ChartPaint {

QFont Px(const QFont& Font) {
  if (Font.pixelSize() > 0)
    return Font;
  QFont F = Font;
  // 9 pt gives 9 * 96 / 72 = 12 px; the floor of 1 is there because Qt refuses a pixel size of
  // zero.
  F.setPixelSize(std::max(1, qRound(Font.pointSizeF() * 96.0 / 72.0)));
  return F;
}

QString Lines(const QString& Text) {
  QString S = Text;
  // CRLF goes first; replacing single CRs before it would turn one line break into two.
  S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  S.replace('\r', '\n');
  return S;
}

QSizeF TextSize(const QFont& Font, const QString& Text) {
  const QFontMetricsF Fm(Px(Font));
  return Fm.size(0, Lines(Text));
}

void DrawMarkBox(QPainter& P, const TSeriesMarks& M, const QString& Text, QPointF Anchor,
                 Qt::Alignment Side) {
  const QFont Font = Px(M.Font);
  // TPieSeries::PieRect adds the same 6 by 2 px of padding when it reserves room, so change both
  // together.
  const QSizeF Size = TextSize(Font, Text) + QSizeF(6, 2);
  QRectF Box(QPointF(0, 0), Size);
  if (Side & Qt::AlignLeft) // the box lies right of the anchor
    Box.moveTopLeft(QPointF(Anchor.x(), Anchor.y() - Size.height() / 2));
  else if (Side & Qt::AlignRight)
    Box.moveTopRight(QPointF(Anchor.x(), Anchor.y() - Size.height() / 2));
  else if (Side & Qt::AlignTop) // below the anchor
    Box.moveTop(Anchor.y()), Box.moveLeft(Anchor.x() - Size.width() / 2);
  else
    Box.moveBottom(Anchor.y()), Box.moveLeft(Anchor.x() - Size.width() / 2);
  P.setPen(M.FrameColor.isValid() ? QPen(M.FrameColor, 1) : QPen(Qt::NoPen));
  P.setBrush(M.BackColor.isValid() ? QBrush(M.BackColor) : QBrush(Qt::NoBrush));
  P.drawRect(Box);
  P.setFont(Font);
  P.setPen(M.TextColor);
  P.drawText(Box, Qt::AlignCenter, Lines(Text));
}

QRectF SeriesClip(const TChart& C) {
  const QRect R = C.PlotRect();
  return QRectF(R.left(), R.top(), R.width(), R.height());
}

} // namespace ChartPaint

QFont ChartFont(double Points, bool Bold) {
  QFont F(QStringLiteral("Arial"));
  F.setStyleHint(QFont::SansSerif);
  F.setPixelSize(std::max(1, qRound(Points * 96.0 / 72.0)));
  F.setBold(Bold);
  return F;
}

bool PainterClips(const QPainter& P) {
  const QPaintEngine* E = P.paintEngine();
  // A painter with no engine counts as not clipping.
  return E && E->type() != QPaintEngine::SVG;
}

QColor WithTransparency(QColor Color, int TransparencyPercent) {
  const int T = std::clamp(TransparencyPercent, 0, 100);
  // Scales the alpha the colour already has: 128 at 50 percent becomes 64.
  Color.setAlpha(qRound(Color.alpha() * (100 - T) / 100.0));
  return Color;
}

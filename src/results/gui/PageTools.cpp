/*
 * Helpers shared by pages with charts: tool buttons laid over a chart's top right corner, axis
 * values turned into whole pixels, and a text document flattened to tab-separated lines.
 * ChartButton makes a button without a parent, and WithButtons hands it to the chart and keeps it
 * in place.
 */
#include "results/gui/PageTools.h"

#include "platform/charts/ChartWidget.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Two sheets, one over the other: the copy buttons' picture (no font has to hold a glyph).
QIcon CopyIcon() {
  QPixmap Pic(20, 20);
  Pic.fill(Qt::transparent);
  QPainter P(&Pic);
  P.setPen(QPen(QColor(40, 40, 90), 1.2));
  P.setBrush(QColor(255, 255, 255));
  P.drawRect(QRectF(2.5, 2.5, 10, 12));
  P.setBrush(QColor(220, 230, 250));
  P.drawRect(QRectF(7.5, 6.5, 10, 12));
  return QIcon(Pic);
}

} // namespace

QToolButton* ChartButton(const char* Name, const QString& Hint, const QString& Text) {
  auto* B = new QToolButton;
  B->setObjectName(QLatin1String(Name));
  B->setToolTip(Hint);
  if (Text.isEmpty())
    B->setIcon(CopyIcon());
  else
    B->setText(Text);
  B->setFixedSize(36, 36);
  B->setAutoRaise(true);
  return B;
}

QWidget* WithButtons(TChartWidget* Chart, std::initializer_list<QToolButton*> Buttons) {
  // The handler below outlives this call, while the initializer list's array does not, so the
  // pointers are copied.
  std::vector<QToolButton*> List(Buttons);
  for (QToolButton* B : List)
    B->setParent(Chart);
  auto Place = [Chart, List] {
    // The first button is the rightmost: on a chart 400 wide, 36-pixel buttons land at 360, 324
    // and so on.
    int X = Chart->width() - 4;
    for (QToolButton* B : List) {
      X -= B->width();
      B->move(X, 4);
      B->raise();
    }
  };
  QObject::connect(Chart, &TChartWidget::Resized, Chart, Place);
  // Places the buttons for the present size, without waiting for a resize.
  Place();
  return Chart;
}

int PixelOf(const TChartAxis& Axis, double Value) {
  const double Pos = Axis.CalcPosValue(Value);
  // NaN goes to the low end, as it is not above 0. Half the int range leaves callers room to add
  // offsets without overflow.
  if (!std::isfinite(Pos))
    return Pos > 0 ? INT_MAX / 2 : INT_MIN / 2;
  return int(std::clamp(std::floor(Pos + 0.5), double(INT_MIN / 2), double(INT_MAX / 2)));
}

QString DocumentTabText(const QTextDocument& Doc) {
  QStringList Lines;
  for (QTextFrame::iterator It = Doc.rootFrame()->begin(); !It.atEnd(); ++It) {
    if (auto* Table = qobject_cast<QTextTable*>(It.currentFrame())) {
      for (int R = 0; R < Table->rows(); ++R) {
        QStringList Cells;
        for (int C = 0; C < Table->columns(); ++C) {
          const QTextTableCell Cell = Table->cellAt(R, C);
          QTextCursor From = Cell.firstCursorPosition();
          // Selected text marks paragraph breaks with U+2029; turning them into spaces keeps a
          // table row on one line.
          From.setPosition(Cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
          Cells << From.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char(' '));
        }
        Lines << Cells.join(QLatin1Char('\t'));
      }
    } else if (It.currentBlock().isValid() && !It.currentBlock().text().isEmpty()) {
      Lines << It.currentBlock().text(); // not the empty paragraphs round a table
    }
  }
  return Lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

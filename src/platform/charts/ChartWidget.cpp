#include "platform/charts/ChartWidget.h"

#include "platform/charts/ChartRender.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TChartWidget::TChartWidget(QWidget* Parent) : QWidget(Parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  FChart.OnChange = [this] {
    FPictureValid = false;
    update();
    // A chart hidden behind another page is drawn now, in the step that changed it: the page
    // is then shown from its picture at once, not drawn with every other chart on it.
    if (FPictureKept && !isVisible() && window()->isVisible() && !size().isEmpty())
      DrawPicture();
  };
}

TChartWidget::~TChartWidget() {
  FChart.OnChange = nullptr;
}

void TChartWidget::SetMarksTip(bool Enabled, int HideMs) {
  FMarksTip = Enabled;
  FTipHideMs = HideMs;
}

void TChartWidget::SetCursorLine(bool Enabled) {
  FCursorLine = Enabled;
  if (!Enabled && FChart.Cursor.Visible) {
    FChart.Cursor.Visible = false;
    update();
  }
}

void TChartWidget::CopyToClipboard(bool Vector) {
  CopyChartToClipboard(FChart, size(), Vector);
}

void TChartWidget::SetPictureKept(bool Kept) {
  if (Kept == FPictureKept)
    return;
  FPictureKept = Kept;
  FPictureValid = false;
  FPicture = QImage();
  update();
}

void TChartWidget::DrawPicture() {
  const qreal Ratio = devicePixelRatioF();
  // An opaque chart goes into an opaque picture: the screen is one too, and text on it is
  // smoothed the same way only then.
  const QImage::Format Format =
      FChart.BackColor.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  const QSize Pixels = size() * Ratio;
  if (FPicture.size() != Pixels || FPicture.format() != Format)
    FPicture = QImage(Pixels, Format);
  FPicture.setDevicePixelRatio(Ratio);
  // Point sizes become the same pixels as on the window.
  FPicture.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
  FPicture.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
  if (FPicture.hasAlphaChannel())
    FPicture.fill(Qt::transparent);
  QPainter P(&FPicture);
  // What a painter on the window starts with.
  P.setPen(palette().color(foregroundRole()));
  P.setBackground(palette().brush(backgroundRole()));
  P.setFont(font());
  FChart.DrawStill(P, rect());
  FPictureValid = true;
  ++FPictureDraws;
}

void TChartWidget::paintEvent(QPaintEvent*) {
  if (!FPictureKept) {
    QPainter P(this);
    FChart.Draw(P, rect());
    return;
  }
  const qreal Ratio = devicePixelRatioF();
  if (!FPictureValid || FPicture.size() != size() * Ratio || FPicture.devicePixelRatio() != Ratio)
    DrawPicture();
  QPainter P(this);
  P.drawImage(QPoint(0, 0), FPicture);
  FChart.DrawOverlay(P);
}

void TChartWidget::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FPictureValid = false;
  FChart.UpdateLayout(size());
  emit Resized();
}

void TChartWidget::mousePressEvent(QMouseEvent* Event) {
  emit MouseDown(Event);
}

void TChartWidget::mouseMoveEvent(QMouseEvent* Event) {
  const QPointF Pos = Event->position();
  if (FCursorLine) {
    const bool Inside = QRectF(FChart.PlotRect()).contains(Pos);
    if (Inside || FChart.Cursor.Visible) {
      FChart.Cursor.Visible = Inside;
      FChart.Cursor.X = FChart.BottomAxis.CalcPosPoint(Pos.x());
      update();
    }
  }
  if (FMarksTip && Event->buttons() == Qt::NoButton) {
    const TChartHit Hit = FChart.HitTest(Pos);
    QString Text = Hit.Series ? Hit.Series->Label(Hit.Index) : QString();
    Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text.replace('\r', '\n');
    if (!Text.isEmpty())
      QToolTip::showText(Event->globalPosition().toPoint(), Text, this, QRect(), FTipHideMs);
    else
      QToolTip::hideText();
  }
  emit MouseMove(Event);
}

void TChartWidget::mouseReleaseEvent(QMouseEvent* Event) {
  emit MouseUp(Event);
}

void TChartWidget::leaveEvent(QEvent* Event) {
  if (FCursorLine && FChart.Cursor.Visible) {
    FChart.Cursor.Visible = false;
    update();
  }
  QWidget::leaveEvent(Event);
}

void TChartWidget::changeEvent(QEvent* Event) {
  switch (Event->type()) {
  case QEvent::PaletteChange:
  case QEvent::FontChange:
  case QEvent::StyleChange:
    FPictureValid = false;
    update();
    break;
  default:
    break;
  }
  QWidget::changeEvent(Event);
}

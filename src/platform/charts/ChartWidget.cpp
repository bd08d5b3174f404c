#include "platform/charts/ChartWidget.h"

#include "platform/charts/ChartRender.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TChartWidget::TChartWidget(QWidget* Parent) : QWidget(Parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  FChart.OnChange = [this] { update(); };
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

void TChartWidget::paintEvent(QPaintEvent*) {
  QPainter P(this);
  FChart.Draw(P, rect());
}

void TChartWidget::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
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

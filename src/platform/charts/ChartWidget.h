#pragma once
// A chart as a window control: paints its TChart, repaints on every change, reports the
// mouse, and optionally shows a point's label as a tip and a cursor line under the mouse.
#include "platform/charts/Chart.h"

#include <QWidget>

class TChartWidget : public QWidget {
  Q_OBJECT
public:
  explicit TChartWidget(QWidget* Parent = nullptr);
  ~TChartWidget() override;

  TChart& Chart() { return FChart; }
  const TChart& Chart() const { return FChart; }

  // A tip with the label of the point under the mouse, hidden again after HideMs.
  void SetMarksTip(bool Enabled, int HideMs = 5000);
  // A vertical line that follows the mouse across the plot.
  void SetCursorLine(bool Enabled);

  // The chart as the window shows it: a bitmap only, or a bitmap and SVG.
  void CopyToClipboard(bool Vector = true);

  QSize sizeHint() const override { return {400, 250}; }

signals:
  void MouseDown(QMouseEvent* Event);
  void MouseMove(QMouseEvent* Event);
  void MouseUp(QMouseEvent* Event);
  void Resized();

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  TChart FChart;
  bool FMarksTip = false;
  int FTipHideMs = 5000;
  bool FCursorLine = false;
};

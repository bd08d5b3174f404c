#pragma once
// A chart as a window control: paints its TChart, repaints on every change, reports the
// mouse, and optionally shows a point's label as a tip and a cursor line under the mouse.
// A chart of many points may keep its drawing as a picture (SetPictureKept): drawn once per
// change and copied by every other repaint, with the cursor line and the window's own
// drawing over it.
#include "platform/charts/Chart.h"

#include <QImage>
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

  // Off by default. On, the chart is drawn anew only after a change it reports itself (its
  // series' data, BeginUpdate/EndUpdate, Changed) or a change of the size, the pixel ratio,
  // the palette or the font: for a chart whose every other change goes through Changed (an
  // axis's SetMinMax alone does not). The cursor line and OnAfterDraw are drawn on every
  // repaint. A chart changed while hidden (its window shown) is drawn at once.
  void SetPictureKept(bool Kept);
  // Times the kept picture was drawn (for tests: repaints without a change draw none).
  int PictureDraws() const { return FPictureDraws; }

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
  void changeEvent(QEvent* Event) override;

private:
  void DrawPicture();

  TChart FChart;
  QImage FPicture;
  bool FPictureKept = false;
  bool FPictureValid = false;
  int FPictureDraws = 0;
  bool FMarksTip = false;
  int FTipHideMs = 5000;
  bool FCursorLine = false;
};

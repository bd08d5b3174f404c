#pragma once
// The sweeping ECG chart of the recording window: its look and series, and its widget. The
// widget shows the same picture as a chart control repainted in full, but at a fraction of
// the cost: the axes, grid and titles are
// drawn once into a cached picture (again only when the size, an axis or a title changes),
// and each batch of new samples repaints only the strip of the plot that they cover.
#include "platform/charts/ChartWidget.h"

#include <QImage>
#include <QStringList>

class TSweepChartWidget : public TChartWidget {
  Q_OBJECT
public:
  explicit TSweepChartWidget(QWidget* Parent = nullptr);

  // Asks for a repaint of what changed since the last call: nothing, the strip of the new
  // points, the title, or everything. The chart calls it after every change outside a
  // batch (TChart::BeginUpdate / EndUpdate).
  void Refresh();

  // Times the cached background was drawn (for tests: it must not follow every batch).
  int BackgroundDraws() const { return FBackgroundDraws; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  // Everything the background depends on.
  struct TKey {
    QSize Size;
    qreal Ratio = 1;
    double LeftMin = 0, LeftMax = 0, BottomMin = 0, BottomMax = 0;
    QStringList Title;
    bool SameLayout(const TKey& O) const {
      return Size == O.Size && Ratio == O.Ratio && LeftMin == O.LeftMin && LeftMax == O.LeftMax &&
             BottomMin == O.BottomMin && BottomMax == O.BottomMax && Title.size() == O.Title.size();
    }
    bool operator==(const TKey& O) const { return SameLayout(O) && Title == O.Title; }
  };
  TKey CurrentKey() const;
  void DrawBackground(const TKey& Key);
  bool Thinned(int Points) const;

  QImage FBackground;
  TKey FBackgroundKey; // what FBackground shows
  bool FBackgroundValid = false;
  int FBackgroundDraws = 0;

  // What the last Refresh asked to be painted.
  TKey FRequestedKey;
  bool FRequestedValid = false;
  int FRequestedSignal = 0, FRequestedBeats = 0; // points of the two series
  double FRequestedFirstX = 0;                   // first signal point (a clear changes it)
  bool FThinned = false;                         // the line was drawn column by column
};

// --------------------------------------------------------------- recording sweep chart

void SetupSweepChart(TChart& Chart);
// Amplitude axis from the smaller to the larger bound, time axis [Start, Start + Sweep]
// (days).
void SetSweepScale(TChart& Chart, double MinUV, double MaxUV, double Start, double Sweep);
// Second title line: the last beat's text.
void SetSweepBeatText(TChart& Chart, const QString& Text);
TLineSeries& SweepSignal(TChart& Chart);
TPointSeries& SweepBeats(TChart& Chart);
// The little picture drawn at each detected beat.
QImage BeatPicture();

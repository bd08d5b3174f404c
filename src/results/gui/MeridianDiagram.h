#pragma once
// The meridian diagram: a rose of twelve sectors, one per meridian, whose radius grows with
// the meridian's value (0 on a circle of 0.2 R, 100 on the rim) and whose colour is the
// value's zone, with numbered badges round the rim, a value scale up the twelve o'clock line
// and a legend that lists the meridians under their zones.
#include "results/MeridianProfile.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>
#include <vector>

class QPainter;

// "Times New Roman" (Liberation Serif here) with its size in pixels.
QFont MeridianFont(double PixelSize, bool Bold);

// Geometry of a diagram of CW x CH pixels (the same for any values).
struct TMeridianLayout {
  int CW = 0, CH = 0;
  double LegendFontSize = 12;            // px, both legend fonts
  double Spacing = 8;                    // px below each legend line
  double M = 0;                          // number badge side: the larger extent of "12"
  double T = 0;                          // title height
  double Y = 0;                          // legend top (1.5 T)
  double W = 0, H = 0;                   // legend size
  std::array<double, 12> MeridianLine{}; // legend line heights, spacing included
  std::array<double, 5> ZoneLine{};
  double R = 0;          // rose radius
  double Cx = 0, Cy = 0; // rose centre
  double U = 0;          // legend left
};
TMeridianLayout MeridianLayout(int CW, int CH);

// The value behind a meridian's legend name, Format(": %3.1f", V): "." whatever the locale,
// halves away from zero like every number text of the program (12.25 -> ": 12.3").
QString MeridianValueText(float V);

// Radius of value V: round(0.2 R) for 0, R for 100 (V limited to 0..100).
double MeridianRadius(double R, float V);

// One legend row: a zone heading (Meridian = -1) or a meridian listed under Zone.
struct TMeridianLegendRow {
  int Zone = 0;
  int Meridian = -1;
  double Top = 0;    // px
  double Height = 0; // text height, spacing not included
};
// Zone rows in order, each followed by the meridians whose value lies in that zone.
std::vector<TMeridianLegendRow> MeridianLegendRows(const TMeridianLayout& L,
                                                   const TMeridians& Meridians);

// Draws the whole diagram into (0, 0, CW, CH).
void DrawMeridians(QPainter& P, int CW, int CH, const TMeridians& Meridians);

// The diagram as the copy button puts it on the clipboard: 650 x 600 pixels.
QImage MeridianDiagramImage(const TMeridians& Meridians);

// The page "Меридианы": the diagram filling the page and, at its top right, the button
// "Скопировать график в буфер обмена".
class TMeridianPage : public QWidget {
public:
  explicit TMeridianPage(QWidget* Parent = nullptr);
  void SetMeridians(const TMeridians& Meridians);
  const TMeridians& Meridians() const { return FMeridians; }
  // sSpeedButton11Click: the 650 x 600 copy on the clipboard.
  void CopyToClipboard() const;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  TMeridians FMeridians{};
  QWidget* FCopyButton = nullptr;
};

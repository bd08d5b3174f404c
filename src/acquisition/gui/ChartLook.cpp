/*
 * Clears a chart's series, bands and extra legends, then applies the shared title, colours and
 * visibility settings.
 */
#include "acquisition/gui/ChartLook.h"

void BaseLook(TChart& C, const QString& Title) {
  C.RemoveAllSeries();
  C.Title.Lines = QStringList{Title};
  C.Title.Font = ChartFont(10);
  C.Title.Color = kTitleBlue;
  C.BackColor = kPanelColor;
  C.Legend.Visible = false;
  C.Bands.clear();
  C.ExtraLegends.clear();
  C.AxesVisible = true;
  C.Border = false;
}

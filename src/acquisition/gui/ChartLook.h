#pragma once
// The common look of the program's charts: the recording window's sweep chart and every
// chart of the results share it, so it lives with the lowest of them.
#include "platform/charts/Chart.h"

#include <QColor>
#include <QString>

// Background of the charts.
inline const QColor kPanelColor(255, 255, 244);
// Colour of the chart titles.
inline const QColor kTitleBlue(0, 64, 128);

// Empties Chart and gives it the common look with Title as its one title line.
void BaseLook(TChart& Chart, const QString& Title);

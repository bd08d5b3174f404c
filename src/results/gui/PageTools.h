#pragma once
// Small pieces the results frame's pages share: the buttons over a chart's top right corner
// and the pixel column of an axis value.
#include <QString>

#include <initializer_list>

class QToolButton;
class QWidget;
class TChartAxis;
class TChartWidget;

inline const QString kCopyHint = QStringLiteral("Скопировать график в буфер обмена");
inline const QString kExportHint = QStringLiteral("Экспорт данных в текстовый формат");

// A chart's button named Name; an empty Text gives the copy picture.
QToolButton* ChartButton(const char* Name, const QString& Hint, const QString& Text);
// The chart's buttons sit at its top right and follow every resize. Returns Chart.
QWidget* WithButtons(TChartWidget* Chart, std::initializer_list<QToolButton*> Buttons);
// The pixel column of Value on Axis, kept in a range that drawing can take.
int PixelOf(const TChartAxis& Axis, double Value);

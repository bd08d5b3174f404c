#pragma once
// Small pieces the results frame's pages share: the buttons over a chart's top right corner
// the pixel column of an axis value, and a table document as tab-separated text.
#include <QString>

class QTextDocument;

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

// A document as text: a table one row a line with its cells between tabs, every other
// paragraph that has text a line of its own.
QString DocumentTabText(const QTextDocument& Doc);

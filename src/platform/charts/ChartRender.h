#pragma once
// A chart on other devices than the screen: bitmaps, SVG (the program's vector picture, in
// place of a Windows metafile), printers and PDF, and the clipboard. Each drawing lays the
// chart out for its own size and then restores the screen's layout, so mouse mapping on
// the window stays right after a copy.
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <filesystem>
#include <functional>

class QMimeData;
class QPainter;
class TChart;

// The chart painted into an opaque image of Size pixels.
QImage ChartToImage(TChart& Chart, QSize Size);
// The chart as an SVG document of Size pixels (96 dpi).
QByteArray ChartToSvg(TChart& Chart, QSize Size, const QString& Title = QString());
// Whatever Paint draws, as an SVG document of Size pixels (96 dpi).
QByteArray PaintToSvg(QSize Size, const QString& Title,
                      const std::function<void(QPainter&)>& Paint);
// The chart laid out at Logical pixels and scaled into Target of the painter (for printers
// and PDF, whose pixels are far smaller than the screen's).
void DrawChartScaled(TChart& Chart, QPainter& Painter, const QRectF& Target, QSize Logical);

// Files, written whole through a temporary file; false when they cannot be written.
bool SaveChartPng(TChart& Chart, QSize Size, const std::filesystem::path& File);
bool SaveChartSvg(TChart& Chart, QSize Size, const std::filesystem::path& File);
// Bytes written whole through a temporary file; false on failure.
bool SaveBytes(const QByteArray& Bytes, const std::filesystem::path& File);
QByteArray ImageToPng(const QImage& Image);

// Clipboard contents of a chart: always a bitmap; with Vector also SVG (image/svg+xml).
QMimeData* ChartMimeData(TChart& Chart, QSize Size, bool Vector = true);
void CopyChartToClipboard(TChart& Chart, QSize Size, bool Vector = true);

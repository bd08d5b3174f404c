#pragma once
// Printing rich-text documents: pages of A4 (or the device's paper) with 20 mm margins on
// every side, pictures included; the same pages as a PDF file or as images.
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QPageLayout;
class QPagedPaintDevice;
class QPdfWriter;
class QTextDocument;

// Margin of printed documents on every side, mm.
constexpr double DocumentMarginMm = 20.0;

// Sets Device's margins to 20 mm and paints Doc on its pages. Returns the number of pages
// (a document always has at least one).
int PrintDocument(const QTextDocument& Doc, QPagedPaintDevice& Device);

// Writes a PDF of the program (300 dpi, titled Title, pages laid out by Layout) painted by
// Paint to FileName atomically: the file is there whole or not at all. Paint returns false
// when the pages could not be made; Error is then FailText, or why the file could not be
// written.
bool WritePdfFile(const QString& FileName, const QString& Title, const QPageLayout& Layout,
                  const std::function<bool(QPdfWriter&)>& Paint, const QString& FailText,
                  QString* Error);

// Writes Doc as an A4 PDF to FileName atomically. Returns false with Error set when the
// file cannot be written.
bool WriteDocumentPdf(const QTextDocument& Doc, const QString& FileName, QString* Error = nullptr);

// The A4 pages of Doc as images at Dpi dots per inch (white paper, margins included).
QList<QImage> RenderDocumentPages(const QTextDocument& Doc, int Dpi);

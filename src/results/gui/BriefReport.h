#pragma once
// "Краткий отчёт": one A4 page of an examination — the participant, the recording, the main
// indices with their verdicts, the RR chart, the spectrum pie, the constitution profile and
// the meridians outside the norm. The page is painted, not flowed, so it is one page
// whatever the texts: a text block too long for its place is set in a smaller type down to
// a floor, and only then cut (Fits() tells).
#include "results/ExaminationAnalysis.h"
#include "results/ExaminationSummary.h"
#include "results/gui/ResultCharts.h"

#include <QImage>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// Margin of the page on every side, mm.
constexpr double BriefReportMarginMm = 15.0;

class TBriefReport {
public:
  // Result: the analysed examination with its blended profile (Profile).
  TBriefReport(const TExaminationResult& Result, TExaminationSummary Summary);

  // Paints the page's content into Area (layout pixels, 96 per inch) at P's origin.
  void Paint(QPainter& P, const QSizeF& Area);
  // On a printer or PDF writer: its margins set to the report's, one page. False when the
  // device cannot be painted on.
  bool Print(QPagedPaintDevice& Device);
  // The page as an A4 PDF file, written atomically. False with Error set on failure.
  bool WritePdf(const QString& FileName, QString* Error = nullptr);
  // The whole A4 sheet, margins included, at Dpi dots per inch.
  QImage Render(int Dpi);

  // Whether the last painting showed every text whole.
  bool Fits() const { return FFits; }
  const TExaminationSummary& Summary() const { return FSummary; }

private:
  TExaminationSummary FSummary;
  TResultCharts FCharts;
  bool FFits = true;
};

// The file name the save dialog proposes: "Отчёт_" + identifier + "_" + date, made safe.
QString BriefReportFileName(const TExaminationSummary& Summary);

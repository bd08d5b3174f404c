#pragma once
// The trend report of a participant: an A4 PDF with the participant, the charts of the main
// indices over the complete examinations (normal ranges shaded) and the table of every
// examination's indices with their change from the one before; the table goes on over
// further pages when it does not fit. Needs a QGuiApplication (fonts) but no window.
#include "shell/ParticipantTrend.h"

#include <QImage>
#include <QList>

#include <string>

class QPainter;

// Analyses the complete examinations of the participant folder PatientDir and writes the
// report to PdfPath (through a temporary file, so a failed write leaves no half file).
// False with Error in words when the folder holds no complete examination or the file cannot
// be written.
bool WriteTrendReport(const std::string& PatientDir, const std::string& PdfPath,
                      std::string& Error);
// The same for a trend already computed.
bool WriteTrendReport(const TParticipantTrend& Trend, const std::string& PdfPath,
                      std::string& Error);

// The pages of the report: their number, one page painted in 96-dpi pixels of A4
// (794 × 1123), and every page as an image at Dpi (to look at, and for the tests).
int TrendReportPageCount(const TParticipantTrend& Trend);
void PaintTrendReportPage(QPainter& P, const TParticipantTrend& Trend, int Page);
QList<QImage> RenderTrendReportPages(const TParticipantTrend& Trend, int Dpi);

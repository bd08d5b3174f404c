#pragma once
// The charts of an examination's results, set up and filled the same way for the results
// window, the conclusion's pictures and the command line: the ECG chart with its beat
// markers, the RR interval chart and its document twin, the scattergram, the spectrum and
// its twin, the histogram, the two band pies, the factor bars and the constitution chart
// (the recording window's sweep chart shares their look, see ChartLook.h). Also the rows of
// the two index tables.
//
// Each chart has a Setup function (its look, called once) and a Fill function (its data,
// called on every analysis run; it sets the chart up first when that was never done).
#include "acquisition/ECGSignal.h"
#include "acquisition/SignalFiles.h"
#include "acquisition/gui/ChartLook.h"
#include "analysis/RRData.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartFormat.h"
#include "results/ConstitutionFactors.h"
#include "results/IndexRecord.h"
#include "results/IndexTables.h"

#include <QImage>
#include <QPointF>
#include <QSize>

#include <memory>
#include <string>
#include <vector>

class QPainter;
class TChartWidget;
struct TExaminationResult;

// The document twins of the RR and spectrum charts (pictures of the conclusion).
inline constexpr QSize kDocChartSize(545, 225);
// The constitution picture of the conclusion document.
inline constexpr QSize kConstitutionChartSize(470, 400);
// Pixels per screen pixel of the documents' chart pictures: three times the screen's
// density (288 dpi), so that printed conclusions stay sharp.
inline constexpr int kDocPictureDensity = 3;

// A chart as a picture of a document: laid out at Size screen pixels and painted at
// kDocPictureDensity times their density. The picture's device-independent size stays Size,
// which is the size a document shows it at.
QImage DocumentChartImage(TChart& Chart, QSize Size = kDocChartSize);

// ------------------------------------------------------------------------------ ECG chart

inline constexpr double kDayMs = SecondsPerDay * 1000;
inline constexpr double kDefaultTimeInterval = SecondsToDays(10); // days: the 10 s window
inline constexpr double kMinTimeInterval = SecondsToDays(0.125);  // days

void SetupECGChart(TChart& Chart);
// One point per sample (x in days, y in µV); the window stays where it is.
void FillECGChart(TChart& Chart, const TECGChartData& Data);
// The same chart drawn straight from Signal, which it shares: only the samples in view are
// turned into points when it is painted. Null empties the chart.
void FillECGChart(TChart& Chart, std::shared_ptr<const TECGSignal> Signal);
// The visible window [Start, Start + Interval] (days), a tick every tenth of it, labelled
// minutes:seconds (hours:minutes:seconds with Hours, for recordings over an hour) with the
// decimals a step under a second needs.
void SetECGWindow(TChart& Chart, double Start, double Interval, bool Hours = false);
// The labels' pattern for ticks Increment days apart.
QString ECGTimeFormat(double Increment, bool Hours);
// The amplitude range of the spin edits: equal bounds are parted by 0.1; a minimum above
// the maximum shows the axis inverted over [Maximum, Minimum].
void SetupAxis(TChartAxis& Axis, float Minimum, float Maximum);
// The beat markers over the ECG (the chart's after-draw step): sets every marker's XPos to
// its pixel column (markers more than a window's width off the view, in time order, to
// INT_MIN / 2 or INT_MAX / 2 instead), draws a line per marker, and over each interval its number
// and length and a double arrow. Only what lies in the plot is painted.
void DrawECGMarkers(QPainter& P, const TChart& Chart, TRRList& Markers);
// "12 (836 мс)": the label of interval Index (0-based) over the ECG.
QString ECGIntervalLabel(int Index, float LengthMs);
// The interval labels stand in two rows, above and under the arrows. A label from Left to
// Right goes to the first row whose last label ends before it (RowRight: where each row's
// last label ends, updated); -1 when neither row has room, so close beats never have their
// labels drawn over each other.
int ECGLabelRow(double (&RowRight)[2], double Left, double Right);

// --------------------------------------------------------------------------- RR charts

void SetupRRChart(TChart& Chart); // the visible area chart
// The visible chart in its window: a point's label as a tip (hidden after 5 s) and a
// cursor line under the mouse.
void SetupRRChartWidget(TChartWidget& Widget);
void SetupRRDocChart(TChart& Chart); // the document twin (line)
// The RR charts' points, made wherever the analysis runs (no chart is touched), so that the
// window only swaps them in: interval n at x = n + 1, its length in ms, its colour.
struct TRRChartData {
  std::vector<double> X, Y;
  std::vector<QRgb> Colors;
};
// SuspectIntervals: intervals drawn in kRRSuspectColor (sorted indices).
TRRChartData RRChartData(const TRRList& Markers, const std::vector<int>& SuspectIntervals = {});
void FillRRChart(TChart& Visible, TChart& Doc, TRRChartData Data);
void FillRRChart(TChart& Visible, TChart& Doc, const TRRList& Markers,
                 const std::vector<int>& SuspectIntervals = {});
void FillRRChart(TChart& Visible, TChart& Doc, const TExaminationResult& Result);
// "№ 3\rRR=812 мс"
QString RRPointLabel(int Number, float LengthMs);
inline const QColor kRRIncludedColor(160, 160, 255);
inline const QColor kRRExcludedColor(255, 160, 160);
// Intervals the classification excluded, and those of another class than normal that the
// practitioner accepted, on the RR chart and behind the ECG interval labels.
inline const QColor kRRAutoExcludedColor(185, 140, 235);
inline const QColor kECGAutoExcludedLabel(220, 200, 255);
inline const QColor kECGAcceptedLabel(205, 240, 205);
inline const QColor kSuspectColor(255, 140, 0); // suspect beats on the ECG and RR charts

// ------------------------------------------------------------------------- scattergram

void SetupScatterChart(TChart& Chart);
void FillScatterChart(TChart& Chart, const TRRList& Markers);
void FillScatterChart(TChart& Chart, const std::vector<QPointF>& Points);
void FillScatterChart(TChart& Chart, const TExaminationResult& Result);
// The pairs (RR n, RR n+1) in seconds of the included intervals after the artefact filter.
std::vector<QPointF> ScatterPoints(const TRRList& Markers);

// ---------------------------------------------------------------------------- spectrum

void SetupSpectrumChart(TChart& Chart);    // the visible area chart
void SetupSpectrumDocChart(TChart& Chart); // the document twin (line)
// The spectrum charts' points read from the record ahead (its lines are looked up by name),
// and the power axis' top.
struct TSpectrumChartData {
  std::vector<double> X, Y;
  std::vector<QRgb> Colors;
  double Top = 10;
};
TSpectrumChartData SpectrumChartData(const TIndexRecord& Index);
void FillSpectrumChart(TChart& Visible, TChart& Doc, TSpectrumChartData Data);
void FillSpectrumChart(TChart& Visible, TChart& Doc, const TIndexRecord& Index);
void FillSpectrumChart(TChart& Visible, TChart& Doc, const TExaminationResult& Result);
// Colour of a spectral line by its frequency (Hz): VLF, LF, HF or grey outside.
QColor SpectrumColor(double Frequency);
// Top of the power axis: A is the highest LF/HF power, B the highest of the others.
double SpectrumPowerTop(double A, double B);

// --------------------------------------------------------------------------- histogram

void SetupHistogramChart(TChart& Chart);
void FillHistogram(TChart& Chart, const TIndexRecord& Index);
void FillHistogram(TChart& Chart, const TExaminationResult& Result);

// ----------------------------------------------------------------- factor pies and bars

void SetupBandPieChart(TChart& Chart); // "Спектральная мощность диапазонов"
void SetupBalancePieChart(TChart& Chart); // "HF/LF"
void SetupFactorBarsChart(TChart& Chart); // the V, P, K bars
void FillFactorCharts(TChart& BandPie, TChart& BalancePie, TChart& Bars,
                      const TConstitutionFactors& Factors);
void FillFactorCharts(TChart& BandPie, TChart& BalancePie, TChart& Bars,
                      const TExaminationResult& Result);

// -------------------------------------------------------------------- constitution chart

void SetupConstitutionChart(TChart& Chart);
void FillConstitutionChart(TChart& Chart, const TVPK& Profile);
void FillConstitutionChart(TChart& Chart, const TExaminationResult& Result);
// "5.50\rВата\r(астения)" for the factor Index (0 V, 1 P, 2 K).
QString ConstitutionPointText(int Index, float Value);

// ------------------------------------------------------------------------- all charts

// Every result chart of one examination, set up. Not movable: the ECG chart's after-draw
// step refers to Markers.
struct TResultCharts {
  TResultCharts();
  TResultCharts(const TResultCharts&) = delete;
  TResultCharts& operator=(const TResultCharts&) = delete;

  TChart ECG, RR, RRDoc, Scatter, Spectrum, SpectrumDoc, Histogram, BandPie, BalancePie, FactorBars,
      Constitution;
  TRRList Markers;    // what the ECG chart's markers show
  bool NoECG = false; // RR intervals only: the ECG chart says so
};

// Fills every chart from an analysis; ECG may be null (no ECG chart data). The ECG window
// is set to the first 10 seconds.
void FillResultCharts(TResultCharts& Charts, const TExaminationResult& Result,
                      const TECGChartData* ECG);

// A chart with the file name and picture size the command line and the benchmarks use.
struct TChartPicture {
  const char* Name;
  TChart* Chart;
  QSize Size;
};
std::vector<TChartPicture> ResultChartPictures(TResultCharts& Charts);
// The two pictures of the conclusion, the RR and the spectrum document twins, at the
// documents' density.
QImage ConclusionRRPicture(TResultCharts& Charts);
QImage ConclusionSpectrumPicture(TResultCharts& Charts);

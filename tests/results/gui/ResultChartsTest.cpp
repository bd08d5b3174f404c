// The result charts: what each chart holds after an analysis, the rules behind their axes
// and colours, and what they look like where it matters (probed by pixel).
#include "results/gui/ResultCharts.h"

#include "platform/charts/ChartFormat.h"
#include "platform/charts/ChartRender.h"
#include "platform/charts/ChartWidget.h"
#include "results/ExaminationAnalysis.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Turns literal "Key=Value" lines into a record; a key that is left out is what the tests use as a
// missing value.
TIndexRecord Record(std::initializer_list<std::string> Lines) {
  return TIndexRecord(std::vector<std::string>(Lines));
}

// Markers every Step ms from 1000 ms on; Bad lists the excluded intervals.
TRRList Markers(int Count, float Step, std::initializer_list<int> Bad = {}) {
  // Count markers enclose Count - 1 intervals, and interval i starts at marker i. Markers(5,
  // 800.5f, {2}) gives four intervals, of which the third is excluded. The indexes in Bad must be
  // below Count.
  TRRList L(static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i)
    L[std::size_t(i)].Rtime = 1000 + i * Step;
  for (int b : Bad)
    L[std::size_t(b)].IsBad = true;
  return L;
}

// The layout is set first because ChartToImage puts the chart's previous layout back when it is
// done. Without this step PixelOf would compute positions for another size than the picture's.
QImage Render(TChart& C, QSize Size) {
  C.UpdateLayout(Size);
  return ChartToImage(C, Size);
}

// Valid only after the chart has been laid out at the size of the probed picture, as Render does.
QPointF PixelOf(const TChart& C, double X, double Y) {
  return {C.BottomAxis.CalcPosValue(X), C.LeftAxis.CalcPosValue(Y)};
}

QColor At(const QImage& Img, QPointF P) {
  return Img.pixelColor(qRound(P.x()), qRound(P.y()));
}

::testing::AssertionResult SameColor(QColor Got, QColor Want, int Tol = 3) {
  if (std::abs(Got.red() - Want.red()) <= Tol && std::abs(Got.green() - Want.green()) <= Tol &&
      std::abs(Got.blue() - Want.blue()) <= Tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << Got.name().toStdString() << ", want " << Want.name().toStdString();
}

} // namespace

TEST(SpectrumChart, PowerAxisTopFollowsTheBandMaxima) {
  // A is the highest LF/HF power and B the highest VLF power. In these cases the top is the larger
  // of the two, limited to 2 * A and raised to at least 10: 20 and 30 give 30, since 30 is below
  // 40, while 50 and 400 give 100.
  struct TCase {
    double A, B, Top;
  } Cases[] = {
      {50, 400, 100}, // others far higher: twice the LF/HF peak
      {3, 4, 10},     // never below 10
      {0, 0, 10},     // an empty spectrum
      {150, 100, 150}, {20, 30, 30}, {7, 5, 10},
  };
  for (const TCase& C : Cases)
    EXPECT_DOUBLE_EQ(SpectrumPowerTop(C.A, C.B), C.Top) << C.A << " " << C.B;
}

TEST(SpectrumChart, ColoursByBand) {
  const QColor Vlf(0, 191, 255), Lf(255, 0, 0), Hf(0, 255, 0), Grey(128, 128, 128);
  // Each band includes its lower bound and excludes its upper one, so 0.04 is already LF and 0.4
  // is outside the bands again.
  struct TCase {
    double F;
    QColor Want;
  } Cases[] = {{0, Grey},    {0.0029, Grey}, {0.003, Vlf}, {0.0399, Vlf}, {0.04, Lf},
               {0.1499, Lf}, {0.15, Hf},     {0.3999, Hf}, {0.4, Grey}};
  for (const TCase& C : Cases)
    EXPECT_EQ(SpectrumColor(C.F), C.Want) << C.F;
}

TEST(SpectrumChart, FillsBothChartsAndCutsTheAxisAtTheRule) {
  TChart Visible, Doc;
  SetupSpectrumChart(Visible);
  SetupSpectrumDocChart(Doc);
  // VLF peak 400, LF/HF peak 50; "0.040" is an LF line; FF4 has no power: the walk stops.
  FillSpectrumChart(Visible, Doc,
                    Record({"FF0=0.000", "FA0=1.0", "FF1=0.020", "FA1=400", "FF2=0.040", "FA2=50",
                            "FF3=0.200", "FA3=20.5", "FF4=0.300", "FF5=0.35", "FA5=3"}));
  auto* Area = Visible.SeriesAs<TAreaSeries>(0);
  auto* Line = Doc.SeriesAs<TLineSeries>(0);
  ASSERT_TRUE(Area && Line);
  // FF5 has a power of its own but comes after the gap at FF4, so four points remain of the six
  // frequencies.
  ASSERT_EQ(Area->Count(), 4);
  ASSERT_EQ(Line->Count(), 4);
  EXPECT_EQ(Area->ColorAt(0), QColor(128, 128, 128));
  EXPECT_EQ(Area->ColorAt(1), QColor(0, 191, 255));
  // The line right on the band limit. If it were read slightly too low, it would turn blue and its
  // 50 would no longer count for the LF/HF peak.
  EXPECT_EQ(Area->ColorAt(2), QColor(255, 0, 0));
  EXPECT_EQ(Line->ColorAt(3), QColor(0, 255, 0));
  // The VLF peak of 400 is above twice the LF/HF peak of 50, so the axis ends at 100 and the VLF
  // peak is cut off.
  EXPECT_DOUBLE_EQ(Visible.LeftAxis.Maximum, 100);
  EXPECT_DOUBLE_EQ(Doc.LeftAxis.Maximum, 100);
  EXPECT_DOUBLE_EQ(Visible.LeftAxis.Minimum, 0);

  // Without spectral lines: empty charts, power axis 0..10.
  FillSpectrumChart(Visible, Doc, Record({"Error=Маленькая выборка"}));
  EXPECT_EQ(Area->Count(), 0);
  EXPECT_EQ(Line->Count(), 0);
  EXPECT_DOUBLE_EQ(Visible.LeftAxis.Maximum, 10);
  EXPECT_DOUBLE_EQ(Doc.LeftAxis.Maximum, 10);
}

TEST(SpectrumChart, LooksAsSetUp) {
  TChart Visible, Doc;
  SetupSpectrumChart(Visible);
  SetupSpectrumDocChart(Doc);
  EXPECT_EQ(Visible.Title.Lines, QStringList{"Спектр"});
  EXPECT_EQ(Visible.Title.Color, QColor(0, 64, 128));
  EXPECT_EQ(Visible.BottomAxis.Title, "Частота, Гц");
  EXPECT_EQ(Visible.LeftAxis.Title, "Мощность, мс2");
  // The window's axis starts at the lower VLF limit, while the document chart below starts at 0,
  // so the two charts are checked separately.
  EXPECT_DOUBLE_EQ(Visible.BottomAxis.Minimum, 0.003);
  EXPECT_DOUBLE_EQ(Visible.BottomAxis.Maximum, 0.403);
  EXPECT_EQ(Visible.BottomAxis.LabelText(0.0535), "0.0535");
  // Thousands are separated by a no-break space, which looks like an ordinary one but compares as
  // different.
  EXPECT_EQ(Visible.LeftAxis.LabelText(1234.5), QString("1") + QChar(0xA0) + "234.5");
  EXPECT_EQ(Visible.BackColor, QColor(255, 255, 244));
  EXPECT_TRUE(Doc.Title.Font.bold());
  EXPECT_EQ(Doc.Title.Color, QColor(Qt::black));
  EXPECT_TRUE(Doc.Border);
  EXPECT_DOUBLE_EQ(Doc.BottomAxis.Minimum, 0);
  EXPECT_DOUBLE_EQ(Doc.BottomAxis.Maximum, 0.41);
  EXPECT_DOUBLE_EQ(Doc.BottomAxis.Increment, 0.05);
}

TEST(SpectrumChart, AreaIsPaintedInBandColours) {
  TChart Visible, Doc;
  SetupSpectrumChart(Visible);
  std::vector<std::string> Lines;
  // A flat spectrum of power 8 every 0.01 Hz up to 0.4 Hz.
  for (int i = 0; i <= 40; ++i) {
    // The longest text, "FF40=0.400", fits easily into the buffer.
    char F[32];
    std::snprintf(F, sizeof F, "FF%d=%.3f", i, i * 0.01);
    Lines.push_back(F);
    Lines.push_back("FA" + std::to_string(i) + "=8");
  }
  FillSpectrumChart(Visible, Doc, TIndexRecord(Lines));
  const QImage Img = Render(Visible, QSize(800, 400));
  // Each probe lies midway between two spectral lines of one band and at half the power of 8, so
  // the colour doesn't depend on which of the two lines paints the segment.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(Visible, 0.025, 4)), QColor(0, 191, 255)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(Visible, 0.095, 4)), QColor(255, 0, 0)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(Visible, 0.305, 4)), QColor(0, 255, 0)));
  // A peak of 8 leaves the axis top at its minimum of 10, so 9.5 is above the area and shows the
  // background.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(Visible, 0.305, 9.5)), QColor(255, 255, 244)));
}

TEST(Histogram, BarsCoverTheirBinsInsideTheBands) {
  TChart C;
  SetupHistogramChart(C);
  std::vector<std::string> Lines;
  // Bins 10 and 11 (750..800 and 800..850 ms) hold 1 and 3 intervals; H29 is not a number.
  for (int k = 1; k <= 28; ++k)
    Lines.push_back("H" + std::to_string(k) + "=" + (k == 10 ? "1.000" : k == 11 ? "3" : "0"));
  // The walk over the bins ends here, so the 100 of H30 is neither drawn nor counted in the total.
  Lines.push_back("H29=x");
  Lines.push_back("H30=100");
  FillHistogram(C, TIndexRecord(Lines));
  auto* Bars = C.SeriesAs<TBarSeries>(0);
  ASSERT_TRUE(Bars);
  ASSERT_EQ(Bars->Count(), 28);
  // Bin k starts at 300 + 50 * (k - 1) ms, so H1 starts at 300 and H10, which has index 9, at 750.
  EXPECT_DOUBLE_EQ(Bars->X(0), 300);
  EXPECT_DOUBLE_EQ(Bars->X(9), 750);
  // Heights are shares of all counted intervals: 1 of 4 is 0.25 and 3 of 4 is 0.75.
  EXPECT_DOUBLE_EQ(Bars->Y(9), 0.25);
  EXPECT_DOUBLE_EQ(Bars->Y(10), 0.75);
  double L = 0, R = 0;
  // X is the left edge of a bar and not its middle: the bar at index 10 runs from 800 to 850.
  Bars->BarSpan(10, L, R);
  EXPECT_DOUBLE_EQ(L, 800);
  EXPECT_DOUBLE_EQ(R, 850);

  const QImage Img = Render(C, QSize(760, 420));
  // The bar of 800..850 at its foot is the bar colour (the gradient ends there).
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 825, 0.02)), QColor(0, 64, 128), 12));
  // Its top is the gradient's light start.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 825, 0.74)), QColor(239, 240, 245), 12));
  // Bands where no bar stands: red 80 % and lime / yellow 60 % transparent on the panel.
  const QColor Panel(255, 255, 244);
  // The colour of a band painted over the panel with the given opacity. Red at 0.2 gives 255, 204,
  // 195, because the panel's 255, 255, 244 still counts for 0.8.
  auto Blend = [&](QColor Band, double Alpha) {
    return QColor(qRound(Band.red() * Alpha + Panel.red() * (1 - Alpha)),
                  qRound(Band.green() * Alpha + Panel.green() * (1 - Alpha)),
                  qRound(Band.blue() * Alpha + Panel.blue() * (1 - Alpha)));
  };
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 520, 0.52)), Blend(Qt::red, 0.2)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 710, 0.52)), Blend(Qt::yellow, 0.4)));
  // Qt::green is the pure 0, 255, 0 that the chart uses for its lime band.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 780, 0.52)), Blend(Qt::green, 0.4)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 920, 0.52)), Blend(Qt::yellow, 0.4)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 1220, 0.52)), Blend(Qt::red, 0.2)));
  // The band of 850..1000 lies over the (silver, dotted) grid, the others under it: only
  // there do the grid's dots keep their own colour.
  auto GridDots = [&](double X) {
    const int Col = qRound(C.BottomAxis.CalcPosValue(X));
    int Dots = 0;
    // Starts at the larger value because pixel rows grow downwards while the axis grows upwards.
    for (int Row = qRound(C.LeftAxis.CalcPosValue(0.9)); Row < C.LeftAxis.CalcPosValue(0.5); ++Row)
      Dots += SameColor(Img.pixelColor(Col, Row), QColor(192, 192, 192), 2) ? 1 : 0;
    return Dots;
  };
  // Here the band is painted over the dots and tints them, so none keeps the plain silver.
  EXPECT_EQ(GridDots(900), 0);
  EXPECT_GT(GridDots(1200), 10);
  EXPECT_GT(GridDots(500), 10);
}

TEST(Histogram, ZeroCountsGiveNoBarsAndTheLegendStays) {
  // No setup call comes first: FillHistogram has to give a fresh chart its titles, axes and legend
  // by itself.
  TChart C;
  std::vector<std::string> Lines;
  for (int k = 1; k <= 28; ++k)
    Lines.push_back("H" + std::to_string(k) + "=0.000");
  FillHistogram(C, TIndexRecord(Lines));
  ASSERT_TRUE(C.SeriesAs<TBarSeries>(0));
  // With a total of 0 there is no share to compute, so the series stays empty and no division by
  // zero takes place.
  EXPECT_EQ(C.SeriesAs<TBarSeries>(0)->Count(), 0);
  EXPECT_EQ(C.Title.Lines, QStringList{"Гистограмма распределения длительностей кардиоинтервалов"});
  EXPECT_EQ(C.BottomAxis.Title, "Время, мс");
  EXPECT_DOUBLE_EQ(C.BottomAxis.Increment, 50);
  EXPECT_EQ(C.Margins, QMargins(10, 10, 10, 40));
  ASSERT_EQ(C.ExtraLegends.size(), 1u);
  const TExtraLegend& L = C.ExtraLegends[0];
  ASSERT_EQ(L.Entries.size(), 3u);
  EXPECT_EQ(L.Entries[0].Text, "Относительная норма ");
  EXPECT_EQ(L.Entries[1].Text, "Напряжение ");
  EXPECT_EQ(L.Entries[2].Text, "Зона риска ");
  EXPECT_EQ(L.Entries[2].Color, QColor(Qt::red));
  EXPECT_TRUE(L.FromBottom);
  EXPECT_EQ(L.Left, 10);

  // On the picture, at two sizes: each symbol a 30-pixel square, the frame inside the chart.
  for (const QSize Size : {QSize(700, 400), QSize(500, 330)}) {
    const QImage Img = Render(C, Size);
    // The box starts inside out, so the first matching pixel sets all four sides; Right stays at
    // -1 when none matches.
    int Left = Size.width(), Right = -1, Top = Size.height(), Bottom = -1;
    // The search is confined to the lower left corner, where the legend stands. It asks for the
    // exact lime, which the green band in the plot doesn't have, as it is blended with the panel.
    for (int y = Size.height() - 45; y < Size.height(); ++y)
      for (int x = 0; x < 200; ++x)
        if (Img.pixelColor(x, y) == QColor(0, 255, 0)) {
          Left = std::min(Left, x);
          Right = std::max(Right, x);
          Top = std::min(Top, y);
          Bottom = std::max(Bottom, y);
        }
    // Stops here when no pixel was found, because the box would then have no meaning.
    ASSERT_GE(Right, 0) << "no lime symbol at the bottom left";
    // The black outline takes the edge pixels: 29 to 31 pixels of fill either way.
    EXPECT_NEAR(Right - Left + 1, 30, 1);
    EXPECT_NEAR(Bottom - Top + 1, 30, 1);
    EXPECT_LT(Bottom + 2, Size.height()); // the frame under it is still drawn
  }
}

TEST(RRChart, PointsCarryLabelsAndExclusionColours) {
  TChart Visible, Doc;
  FillRRChart(Visible, Doc, Markers(5, 800.5f, {2}));
  auto* Area = Visible.SeriesAs<TAreaSeries>(0);
  auto* Line = Doc.SeriesAs<TLineSeries>(0);
  ASSERT_TRUE(Area && Line);
  // Five markers give four intervals, and the points are numbered from 1 as their labels are.
  ASSERT_EQ(Area->Count(), 4);
  EXPECT_DOUBLE_EQ(Area->X(0), 1);
  EXPECT_DOUBLE_EQ(Area->Y(0), 800.5);
  EXPECT_EQ(Area->Label(0), "№ 1\rRR=800 мс"); // halves to even
  EXPECT_EQ(Area->Label(3), "№ 4\rRR=800 мс");
  EXPECT_EQ(Area->ColorAt(1), QColor(160, 160, 255));
  // Index 2 is the excluded interval, which the window's chart shows in red. The document's line
  // stays black there, as checked below.
  EXPECT_EQ(Area->ColorAt(2), QColor(255, 160, 160));
  EXPECT_EQ(Line->Label(2), Area->Label(2));
  EXPECT_EQ(Line->ColorAt(2), QColor(Qt::black));
  EXPECT_EQ(Line->LineWidth, 2);
  EXPECT_EQ(Line->Transparency, 30);
  EXPECT_DOUBLE_EQ(Visible.BottomAxis.Minimum, 1);
  // The axis runs to the number of markers, 5, which is one more than the last point.
  EXPECT_DOUBLE_EQ(Visible.BottomAxis.Maximum, 5);
  EXPECT_DOUBLE_EQ(Doc.BottomAxis.Maximum, 5);
  EXPECT_DOUBLE_EQ(Visible.LeftAxis.Minimum, 300);
  EXPECT_DOUBLE_EQ(Visible.LeftAxis.Maximum, 1400);
  EXPECT_DOUBLE_EQ(Doc.LeftAxis.Maximum, 1410);
  EXPECT_EQ(Doc.LeftAxis.Title, "R-R, мс");
  EXPECT_EQ(Visible.LeftAxis.TitleColor, QColor(128, 128, 128));

  // The excluded interval's point colours the area up to it.
  const QImage Img = Render(Visible, QSize(600, 240));
  // Halfway between points 2 and 3, below the line at about 800. The segment takes the colour of
  // its right end, and point 3 is the excluded one.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(Visible, 2.5, 500)), QColor(255, 160, 160)));
  // The next segment ends at an included point and is blue again.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(Visible, 3.5, 500)), QColor(160, 160, 255)));

  // One marker: no interval, the axis spans 0..1.
  FillRRChart(Visible, Doc, Markers(1, 800));
  EXPECT_EQ(Area->Count(), 0);
  EXPECT_DOUBLE_EQ(Visible.BottomAxis.Minimum, 0);
  EXPECT_DOUBLE_EQ(Visible.BottomAxis.Maximum, 1);
  EXPECT_DOUBLE_EQ(Doc.BottomAxis.Maximum, 1);
}

TEST(RRChart, TheWindowShowsAPointsLabelUnderTheMouse) {
  TChartWidget W;
  SetupRRChartWidget(W);
  TChart Doc;
  FillRRChart(W.Chart(), Doc, Markers(5, 812));
  W.resize(600, 240);
  W.show();
  // Done by hand because the position below is needed now, and no paint event may have laid the
  // chart out yet.
  W.Chart().UpdateLayout(W.size());
  // Aimed at the x of point 3 but at 700, below its value of 812: the label must appear without
  // the mouse being right on the point.
  const QPointF Over = PixelOf(W.Chart(), 3, 700);
  QMouseEvent Move(QEvent::MouseMove, Over, W.mapToGlobal(Over), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  // sendEvent delivers the event before it returns, so the checks can follow at once.
  QApplication::sendEvent(&W, &Move);
  EXPECT_TRUE(W.Chart().Cursor.Visible);
  EXPECT_NEAR(W.Chart().Cursor.X, 3, 1e-9);
  EXPECT_TRUE(QToolTip::isVisible());
  // The label separates its lines with a carriage return, which the tooltip must show as a line
  // feed.
  EXPECT_EQ(QToolTip::text(), "№ 3\nRR=812 мс");
  // The tooltip is shared by the whole application and would otherwise still be visible in later
  // tests.
  QToolTip::hideText();
}

TEST(Scattergram, PairsSurvivorsOfTheArtefactFilter) {
  // Intervals 800, 810, 250 (artefact), 820, 830, 840; the 250 takes 810 and 820 with it.
  TRRList L(7);
  const float Lengths[] = {800, 810, 250, 820, 830, 840};
  float T = 0;
  for (int i = 0; i < 7; ++i) {
    L[std::size_t(i)].Rtime = T;
    // Seven markers have six lengths between them, so the last marker must not read a seventh.
    if (i < 6)
      T += Lengths[i];
  }
  const auto Pts = ScatterPoints(L);
  // 800, 830 and 840 remain, in seconds 0.8, 0.83 and 0.84. Each is paired with the next survivor,
  // giving (0.8, 0.83) and (0.83, 0.84), even though 800 and 830 were not neighbours in the
  // recording.
  ASSERT_EQ(Pts.size(), 2u);
  EXPECT_FLOAT_EQ(float(Pts[0].x()), 0.8f);
  EXPECT_FLOAT_EQ(float(Pts[0].y()), 0.83f);
  EXPECT_FLOAT_EQ(float(Pts[1].x()), 0.83f);
  EXPECT_FLOAT_EQ(float(Pts[1].y()), 0.84f);
  TChart C;
  FillScatterChart(C, L);
  auto* S = C.SeriesAs<TPointSeries>(0);
  ASSERT_TRUE(S);
  EXPECT_EQ(S->Count(), 2);
  EXPECT_EQ(S->Width, 2);
  EXPECT_EQ(S->Outline.style(), Qt::NoPen);
  EXPECT_EQ(C.Title.Color, QColor(0, 0, 160));
  EXPECT_DOUBLE_EQ(C.LeftAxis.Minimum, 0.3);
  EXPECT_DOUBLE_EQ(C.BottomAxis.Maximum, 1.3);
}

TEST(ECGChart, AmplitudeAxisFollowsTheSpinEdits) {
  TChartAxis A;
  SetupAxis(A, -800, 800);
  EXPECT_FALSE(A.Inverted);
  EXPECT_DOUBLE_EQ(A.Minimum, -800);
  // With the ends swapped the axis still stores the smaller value as its minimum and marks the
  // direction as inverted.
  SetupAxis(A, 100, -100);
  EXPECT_TRUE(A.Inverted);
  EXPECT_DOUBLE_EQ(A.Minimum, -100);
  EXPECT_DOUBLE_EQ(A.Maximum, 100);
  // Equal ends would give an axis of no length, so the maximum moves up by 0.1.
  SetupAxis(A, 5, 5);
  EXPECT_FALSE(A.Inverted);
  // Compared in single precision, because 5.1 has no exact binary value.
  EXPECT_FLOAT_EQ(float(A.Maximum), 5.1f);

  TChart C;
  SetupECGChart(C);
  // The time axis counts in days, so seconds are divided by 86400: 65 s appears as 01:05.
  EXPECT_EQ(C.BottomAxis.LabelText(65.0 / 86400), "01:05");
  EXPECT_DOUBLE_EQ(C.BottomAxis.Maximum * 86400, 10);
  EXPECT_DOUBLE_EQ(C.BottomAxis.Increment * 86400, 1);
  // A window of 0.01 s is asked for, and the axis widens it to 0.125 s while keeping its start at
  // 30 s.
  SetECGWindow(C, 30.0 / 86400, 0.01 / 86400); // below the smallest window
  EXPECT_DOUBLE_EQ(C.BottomAxis.Minimum * 86400, 30);
  EXPECT_NEAR((C.BottomAxis.Maximum - C.BottomAxis.Minimum) * 86400, 0.125, 1e-9);
}

TEST(ECGChart, MarkersAreDrawnAtTheirColumnsWithIntervalLabels) {
  TChart C;
  SetupECGChart(C);
  TECGChartData Data;
  for (int i = 0; i < 5120; ++i)
    Data.Points.push_back({i / 512.0 / 86400, 0});
  FillECGChart(C, Data);
  TRRList L = Markers(4, 2000, {1}); // 1000, 3000, 5000, 7000 ms
  L.push_back({60000, false, 0});    // far outside the window
  C.OnAfterDraw = [&L](QPainter& P, const TChart& Ch) { DrawECGMarkers(P, Ch, L); };
  const QSize Size(1000, 360);
  const QImage Img = Render(C, Size);
  // ChartToImage drew with its own layout and restored ours: the same size, the same columns.
  const QRect Plot = C.PlotRect();
  for (std::size_t i = 0; i + 1 < L.size(); ++i)
    EXPECT_EQ(L[i].XPos, qRound(C.BottomAxis.CalcPosValue(L[i].Rtime / 86400000.0)));
  EXPECT_GT(L.back().XPos, Plot.right()); // beyond the window's width: just far off
  const int Mid = Plot.center().y() + 40;
  EXPECT_TRUE(SameColor(Img.pixelColor(L[1].XPos, Mid), Qt::black));
  // Label backgrounds: included yellow, the excluded interval pink.
  const int LabelY = Plot.top() + 2;
  EXPECT_TRUE(SameColor(Img.pixelColor(L[0].XPos + 7, LabelY), QColor(255, 255, 191)));
  EXPECT_TRUE(SameColor(Img.pixelColor(L[1].XPos + 7, LabelY), QColor(255, 191, 191)));
  // The arrow line of interval 1 at plot top + 20.
  EXPECT_TRUE(SameColor(Img.pixelColor((L[0].XPos + L[1].XPos) / 2, Plot.top() + 20), Qt::black));
  EXPECT_EQ(ECGIntervalLabel(0, 2000), "1 (2000 мс)");
  EXPECT_EQ(ECGIntervalLabel(11, 836.5f), "12 (836 мс)");
}

TEST(ECGChart, LabelsOfCloseBeatsNeverOverlap) {
  // Labels in time order: the first row while it has room, then the row under the arrows,
  // else none.
  struct TCase {
    double Left, Right;
    int Row;
  };
  double RowRight[2] = {-1e9, -1e9};
  for (const TCase& T : {TCase{10, 70, 0}, TCase{30, 90, 1}, TCase{50, 110, -1}, TCase{72, 130, 0},
                         TCase{91, 150, -1}, TCase{92, 150, 1}}) {
    SCOPED_TRACE(T.Left);
    EXPECT_EQ(ECGLabelRow(RowRight, T.Left, T.Right), T.Row);
  }
  // Drawn: beats 150 ms apart in a 10-s window put the second label under the arrow.
  TChart C;
  SetupECGChart(C);
  TECGChartData Data;
  for (int i = 0; i < 5120; ++i)
    Data.Points.push_back({i / 512.0 / 86400, 0});
  FillECGChart(C, Data);
  TRRList L = Markers(3, 150, {}); // 1000, 1150, 1300 ms
  C.OnAfterDraw = [&L](QPainter& P, const TChart& Ch) { DrawECGMarkers(P, Ch, L); };
  const QImage Img = Render(C, QSize(1000, 360));
  const QRect Plot = C.PlotRect();
  EXPECT_TRUE(SameColor(Img.pixelColor(L[0].XPos + 8, Plot.top() + 2), QColor(255, 255, 191)));
  EXPECT_TRUE(SameColor(Img.pixelColor(L[1].XPos + 8, Plot.top() + 26), QColor(255, 255, 191)));
}

TEST(FactorCharts, PiesAndBarsFromTheFactors) {
  const TIndexRecord Index = Record(
      {"Pulse=72.0", "IN=128.2", "%HF=22.4", "%LF=42.3", "%VLF=35.2", "%HFnu=34.6", "%LFnu=65.4"});
  const TConstitutionFactors F = CalcConstitutionFactors(Index);
  TChart BandPie, BalancePie, Bars;
  FillFactorCharts(BandPie, BalancePie, Bars, F);
  auto* Band = BandPie.SeriesAs<TPieSeries>(0);
  auto* Balance = BalancePie.SeriesAs<TPieSeries>(0);
  auto* B = Bars.SeriesAs<TBarSeries>(0);
  ASSERT_TRUE(Band && Balance && B);
  // The slices come in the order HF, LF, VLF, so index 2 has the VLF blue of the spectrum chart.
  ASSERT_EQ(Band->Count(), 3);
  EXPECT_EQ(Band->Label(0), "HF, 22.40%");
  EXPECT_EQ(Band->ColorAt(2), QColor(0, 191, 255));
  EXPECT_TRUE(Band->Marks.Visible);
  EXPECT_TRUE(BalancePie.Legend.Visible);
  std::vector<TExtraLegend::TEntry> Legend;
  // Adds the entries to the given vector; their texts combine the name with the percentage in two
  // decimals.
  Balance->LegendEntries(Legend);
  ASSERT_EQ(Legend.size(), 2u);
  EXPECT_EQ(Legend[0].Text, "HFnu, 34.60%");
  EXPECT_EQ(Legend[1].Text, "LFnu, 65.40%");
  ASSERT_EQ(B->Count(), 3);
  EXPECT_EQ(B->Label(0), "Фактор \"K\"");
  // The bars are stored as K, P, V but stand at 2, 1, 0, so the first in the series is the
  // rightmost on the picture.
  EXPECT_DOUBLE_EQ(B->X(0), 2);
  EXPECT_EQ(B->ColorAt(2), QColor(255, 255, 0));
  // Compared with the same number pattern applied to the computed factor, so this checks the
  // formatting and not the factor's value.
  EXPECT_EQ(B->MarkText(1), FormatNumberPattern(F.P, "#,##0.#"));
  EXPECT_DOUBLE_EQ(Bars.LeftAxis.Maximum, 10);
  EXPECT_EQ(Bars.Title.Lines,
            (QStringList{"Физиологические тенденции в ", "регуляции функций организма"}));
  EXPECT_EQ(BandPie.Title.Lines, QStringList{"Спектральная мощность диапазонов"});
  EXPECT_EQ(BalancePie.Title.Lines, QStringList{"HF/LF"});

  // The bars stand over their texts, V left of P left of K.
  const QImage Img = Render(Bars, QSize(420, 360));
  // Probed near the foot, at 0.5 on an axis up to 10, so that a low bar is still hit.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(Bars, 0, 0.5)), QColor(255, 255, 0)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(Bars, 2, 0.5)), QColor(0, 0, 255)));
}

TEST(ConstitutionChart, PointsOfTheProfile) {
  TChart C;
  // The values are given in the order of the three points, and the labels below show them with two
  // decimals.
  FillConstitutionChart(C, TVPK{5.5f, 4.5f, 3.5f});
  auto* S = C.SeriesAs<TPointSeries>(0);
  ASSERT_TRUE(S);
  ASSERT_EQ(S->Count(), 3);
  // A carriage return separates the lines of a label, here the value, the type and its
  // description.
  EXPECT_EQ(S->Label(0), "5.50\rВата\r(астения)");
  EXPECT_EQ(S->Label(1), "4.50\rПитта\r(нормостения)");
  EXPECT_EQ(S->Label(2), "3.50\rКапха\r(гиперстения)");
  EXPECT_DOUBLE_EQ(S->Y(2), 3.5);
  EXPECT_EQ(C.Title.Lines, (QStringList{"", "Приобретенный тип конституции"}));
  EXPECT_EQ(C.Margins, QMargins(10, 0, 10, 40));
  // From -1 to 3, the axis leaves room on both sides of the points so that their labels don't run
  // off the plot.
  EXPECT_DOUBLE_EQ(C.BottomAxis.Minimum, -1);
  EXPECT_DOUBLE_EQ(C.BottomAxis.Maximum, 3);
  EXPECT_DOUBLE_EQ(C.LeftAxis.Maximum, 10);
  EXPECT_EQ(C.BackColor, QColor(Qt::white));
  const QImage Img = Render(C, kConstitutionChartSize);
  EXPECT_EQ(Img.size(), QSize(470, 400));
  // The second point has x = 1 and the value 4.5; its centre must show the marker's colour.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 1, 4.5)), QColor(128, 0, 0)));
}

TEST(IndexTables, RowsCaptionsAndValues) {
  const TIndexRecord Index =
      Record({"Mean=832.4", "HF=120.5", "%LFnu=65.4", "Moda=825.0", "IC=2.1", "TP=900"});
  const auto Band = BandTableRows(Index);
  // The count includes the blank rows that separate the groups, such as row 4.
  ASSERT_EQ(Band.size(), 10u);
  EXPECT_EQ(Band[0].Caption, "HF, мс^2");
  EXPECT_EQ(Band[0].Value, "120.5");
  EXPECT_EQ(Band[3].Value, "900");
  EXPECT_TRUE(Band[4].Caption.empty() && Band[4].Value.empty());
  EXPECT_EQ(Band[8].Caption, "LFnu, %");
  EXPECT_EQ(Band[8].Value, "65.4");
  // A missing key leaves an empty value, but the row remains, so the positions of the rows below
  // don't depend on the data.
  EXPECT_EQ(Band[1].Value, ""); // missing key
  const auto Stat = IndexTableRows(Index);
  ASSERT_EQ(Stat.size(), 18u);
  EXPECT_EQ(Stat[0].Caption, "RRNN, мс");
  EXPECT_EQ(Stat[0].Value, "832.4");
  EXPECT_EQ(Stat[6].Caption, "MxRMn, у.е.");
  EXPECT_EQ(Stat[9].Caption, "Мода, сек");
  // The record holds 825.0 ms, and dividing by 1000 gives the seconds that the caption promises.
  EXPECT_EQ(Stat[9].Value, "0.825"); // the mode in seconds, as captioned
  EXPECT_EQ(Stat[17].Value, "2.1");
  // These rows are separators; moving one shifts the fixed indexes used in the checks above.
  for (int Empty : {3, 8, 11})
    EXPECT_TRUE(Stat[std::size_t(Empty)].Caption.empty());
}

TEST(ResultCharts, AnEmptyResultGivesEmptyCharts) {
  TExaminationResult R; // no markers: the small-sample analysis
  // Must run before the charts are filled, as it puts the analysis that they read into R.
  ReanalyseMarkers(R);
  TResultCharts Charts;
  FillResultCharts(Charts, R, nullptr);
  for (const TChartPicture& Pic : ResultChartPictures(Charts)) {
    TChart& C = *Pic.Chart;
    // Charts are recognised by address, because each picture entry points to a member of Charts.
    if (Pic.Chart == &Charts.FactorBars || Pic.Chart == &Charts.Constitution)
      continue; // these always hold their three points
    for (int i = 0; i < C.SeriesCount(); ++i)
      EXPECT_EQ(C.Series(i).Count(), 0) << Pic.Name;
    // A chart without points must still be drawn at its full size, both as an image and as SVG.
    const QImage Img = ChartToImage(C, Pic.Size);
    EXPECT_EQ(Img.size(), Pic.Size) << Pic.Name;
    EXPECT_FALSE(ChartToSvg(C, Pic.Size).isEmpty()) << Pic.Name;
  }
  // The same fallbacks as when the charts are filled one by one: power up to 10, and interval
  // numbers from 0 to 1.
  EXPECT_DOUBLE_EQ(Charts.Spectrum.LeftAxis.Maximum, 10);
  EXPECT_DOUBLE_EQ(Charts.RR.BottomAxis.Maximum, 1);
  auto* Bars = Charts.FactorBars.SeriesAs<TBarSeries>(0);
  // Without data the three bars are still there, each with a height of 0.
  ASSERT_EQ(Bars->Count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_DOUBLE_EQ(Bars->Y(i), 0);
}

namespace {

// A long recording's markers: beat times on the 512 Hz sample grid, a wandering rhythm, an
// early beat now and then whose intervals are excluded (one automatically).
TRRList LongRecording(int Count) {
  TRRList L(static_cast<std::size_t>(Count));
  double T = 0;
  std::uint32_t Seed = 7;
  for (int i = 0; i < Count; ++i) {
    L[std::size_t(i)].Rtime = float(std::round(T * 0.512) / 0.512);
    Seed = Seed * 1103515245u + 12345u;
    double RR = 800 + 60 * std::sin(i * 0.01) + 30 * std::sin(i * 0.37) + double(Seed >> 24) / 8;
    if (i % 997 == 500) {
      RR = 420;
      L[std::size_t(i)].IsBad = true;
      L[std::size_t(i)].AutoBad = i % 2 == 0;
    }
    T += RR;
  }
  return L;
}

// Pixels where two pictures of the same size differ, and by how much at most (0..255).
std::pair<int, int> Difference(const QImage& A, const QImage& B) {
  int Count = 0, Most = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QColor P = A.pixelColor(x, y), Q = B.pixelColor(x, y);
      const int D = std::max({std::abs(P.red() - Q.red()), std::abs(P.green() - Q.green()),
                              std::abs(P.blue() - Q.blue())});
      Count += D > 0;
      Most = std::max(Most, D);
    }
  return {Count, Most};
}

// Pixels painted (unlike the chart without its series) in one picture and not in the other.
int PaintedElsewhere(const QImage& Empty, const QImage& A, const QImage& B) {
  int Count = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      Count += (A.pixel(x, y) != Empty.pixel(x, y)) != (B.pixel(x, y) != Empty.pixel(x, y));
  return Count;
}

// The series drawn from the reduced set and from every point: the pixels that differ, the
// largest difference, and the pixels painted in one picture only.
struct TReduction {
  int Differ = 0, Most = 0, PaintedInOne = 0;
};
template <class TSeries> TReduction ReducedAgainstEvery(TChart& C, QSize Size) {
  TSeries& S = *C.SeriesAs<TSeries>(0);
  const QImage Reduced = Render(C, Size);
  S.EveryPoint = true;
  const QImage Every = Render(C, Size);
  S.EveryPoint = false;
  S.Visible = false;
  const QImage Empty = Render(C, Size);
  S.Visible = true;
  const auto [Differ, Most] = Difference(Reduced, Every);
  return {Differ, Most, PaintedElsewhere(Empty, Reduced, Every)};
}

} // namespace

// A day's charts hold 100,000 points; they are drawn from a reduced set: the scattergram from
// one point a place, the RR chart from each column's extremes, colour by colour.
TEST(LongCharts, TheReducedPointsDrawTheSamePicture) {
  const TRRList M = LongRecording(30000);
  std::vector<int> Suspects;
  for (int i = 250; i < 30000; i += 1500)
    Suspects.push_back(i);
  for (const QSize Size : {QSize(800, 300), QSize(1200, 240)}) {
    SCOPED_TRACE(Size.width());
    TChart Scatter;
    SetupScatterChart(Scatter);
    FillScatterChart(Scatter, M);
    // The same squares on the same pixels; smoothing only shades the edges of a square drawn
    // on itself a little darker.
    EXPECT_EQ(ReducedAgainstEvery<TPointSeries>(Scatter, Size).PaintedInOne, 0);
    Scatter.Antialiased = false;
    const TReduction Sharp = ReducedAgainstEvery<TPointSeries>(Scatter, Size);
    EXPECT_EQ(Sharp.Differ, 0);

    TChart RR, Doc;
    SetupRRChart(RR);
    SetupRRDocChart(Doc);
    FillRRChart(RR, Doc, M, Suspects);
    // The area and its outline reach every column's extremes in every colour; what differs
    // is the smoothing along the line (tens of overlapping strokes against one), so under
    // one in a hundred of the plot's pixels is painted in one picture only.
    RR.UpdateLayout(Size);
    const int Plot = RR.PlotRect().width() * RR.PlotRect().height();
    EXPECT_LT(ReducedAgainstEvery<TAreaSeries>(RR, Size).PaintedInOne, Plot / 100);
    RR.Antialiased = false;
    EXPECT_LT(ReducedAgainstEvery<TAreaSeries>(RR, Size).PaintedInOne, Plot / 500);
  }
}

// The chart component: label formats, axis mapping, series painting (probed by pixel),
// colour bands, thinning of long series, clipping of vector output, hit tests, repaint
// suspension and the clipboard contents.
#include "platform/charts/Chart.h"
#include "platform/charts/ChartFormat.h"
#include "platform/charts/ChartRender.h"
#include "platform/charts/ChartWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A chart without title or margins, fixed axes, and a plain white plot.
void Bare(TChart& C, double XMin, double XMax, double YMin, double YMax) {
  C.Title.Visible = false;
  C.BackColor = Qt::white;
  C.Antialiased = false;
  C.LeftAxis.SetMinMax(YMin, YMax);
  C.BottomAxis.SetMinMax(XMin, XMax);
  C.LeftAxis.GridVisible = C.BottomAxis.GridVisible = false;
}

// The picture, with the chart's mapping left at the picture's layout for probing.
QImage Render(TChart& C, QSize Size) {
  C.UpdateLayout(Size);
  return ChartToImage(C, Size);
}

QColor At(const QImage& Img, QPointF P) {
  return Img.pixelColor(qRound(P.x()), qRound(P.y()));
}

QPointF PixelOf(const TChart& C, double X, double Y) {
  return {C.BottomAxis.CalcPosValue(X), C.LeftAxis.CalcPosValue(Y)};
}

bool Near(QColor A, QColor B, int Tol = 3) {
  return std::abs(A.red() - B.red()) <= Tol && std::abs(A.green() - B.green()) <= Tol &&
         std::abs(A.blue() - B.blue()) <= Tol;
}

::testing::AssertionResult SameColor(QColor Got, QColor Want) {
  if (Near(Got, Want))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << Got.name().toStdString() << ", want " << Want.name().toStdString();
}

} // namespace

TEST(ChartFormat, NumberPatterns) {
  const QString Nb = QString(QChar(0x00A0));
  struct TCase {
    double Value;
    const char* Pattern;
    QString Want;
  } Cases[] = {
      {0.0035, "0.####", "0.0035"},
      {2, "0.####", "2"},
      {0.403, "0.####", "0.403"},
      {0.05, "0.####", "0.05"},
      {12345.6789, "#,##0.####", "12" + Nb + "345.6789"},
      {1400, "#,##0.###", "1" + Nb + "400"},
      {-1234567, "#,##0.#", "-1" + Nb + "234" + Nb + "567"},
      {3.01, "#,##0.#", "3"},
      {4.46, "#,##0.#", "4.5"},
      {-0.00001, "#,##0.####", "0"},
      {0.5, "0.0#", "0.5"},
      {0.25, "0.0#", "0.25"},
      {7, "0.0#", "7.0"},
      {99.6, "0", "100"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(FormatNumberPattern(C.Value, QString::fromLatin1(C.Pattern)), C.Want)
        << C.Value << " " << C.Pattern;
}

TEST(ChartFormat, TimePatterns) {
  struct TCase {
    double Seconds;
    const char* Pattern;
    const char* Want;
  } Cases[] = {
      {65.4, "nn:ss", "01:05"},
      {65.4321, "nn:ss.zzz", "01:05.432"},
      {0, "nn:ss.zzz", "00:00.000"},
      {599.9996, "nn:ss.zzz", "10:00.000"}, // rounded to whole ms first
      {3725, "hh:nn:ss", "01:02:05"},
      {3600, "nn:ss", "00:00"}, // minutes of the hour, as a time of day
      {65.4321, "nn:ss.z", "01:05.4"},
      {65.0071, "nn:ss.zz", "01:05.00"},
      {86376.047, "hh:nn:ss.zzz", "23:59:36.047"},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(FormatTimePattern(C.Seconds / 86400, QString::fromLatin1(C.Pattern)),
              QString::fromLatin1(C.Want))
        << C.Seconds << " " << C.Pattern;
}

TEST(ChartAxis, MapsBothWaysAndInverts) {
  TChart C;
  Bare(C, 0.003, 0.403, -800, 800);
  C.UpdateLayout(QSize(600, 300));
  const QRect Plot = C.PlotRect();
  ASSERT_GT(Plot.width(), 400);
  ASSERT_GT(Plot.height(), 200);
  EXPECT_DOUBLE_EQ(C.BottomAxis.CalcPosValue(0.003), Plot.left());
  EXPECT_DOUBLE_EQ(C.BottomAxis.CalcPosValue(0.403), Plot.right());
  EXPECT_DOUBLE_EQ(C.LeftAxis.CalcPosValue(-800), Plot.bottom());
  EXPECT_DOUBLE_EQ(C.LeftAxis.CalcPosValue(800), Plot.top());
  for (double V : {0.003, 0.1, 0.25, 0.403})
    EXPECT_NEAR(C.BottomAxis.CalcPosPoint(C.BottomAxis.CalcPosValue(V)), V, 1e-12);
  for (double Px : {double(Plot.top()), 120.0, double(Plot.bottom())})
    EXPECT_NEAR(C.LeftAxis.CalcPosValue(C.LeftAxis.CalcPosPoint(Px)), Px, 1e-9);

  // Inverted: the minimum at the top, the maximum at the bottom; still both ways.
  C.LeftAxis.Inverted = true;
  C.UpdateLayout(QSize(600, 300));
  EXPECT_DOUBLE_EQ(C.LeftAxis.CalcPosValue(-800), C.PlotRect().top());
  EXPECT_DOUBLE_EQ(C.LeftAxis.CalcPosValue(800), C.PlotRect().bottom());
  EXPECT_NEAR(C.LeftAxis.CalcPosPoint(C.LeftAxis.CalcPosValue(123)), 123, 1e-9);
  EXPECT_LT(C.LeftAxis.CalcPosValue(-400), C.LeftAxis.CalcPosValue(400));
}

TEST(ChartAxis, TickStepKeepsAGivenIncrementUnlessLabelsCollide) {
  TChartAxis A;
  A.SetMinMax(350, 1350);
  A.Increment = 50;
  // 700 px for 1000 ms: 35 px per 50 ms, enough for 30 px labels.
  EXPECT_DOUBLE_EQ(A.TickStep(700, 30), 50);
  // 300 px: 15 px per 50 ms; the step widens by a round factor.
  EXPECT_DOUBLE_EQ(A.TickStep(300, 30), 100);
  A.Increment = 0;
  EXPECT_DOUBLE_EQ(A.TickStep(700, 30), 50);
  const auto Ticks = A.TickValues(50);
  ASSERT_EQ(Ticks.size(), 21u);
  EXPECT_DOUBLE_EQ(Ticks.front(), 350);
  EXPECT_DOUBLE_EQ(Ticks.back(), 1350);
}

TEST(ChartAxis, AutomaticStepNeverFinerThanTheLabelsShow) {
  // 0..10 on a tall axis would fit labels every 0.5; with whole-number labels that shows
  // "0 1 1 2 2 …", so the step is at least what the pattern can tell apart.
  struct TCase {
    const char* Format;
    double Step;
  };
  for (const TCase& K : {TCase{"0", 1}, TCase{"0.0", 0.5}, TCase{"#,##0.###", 0.5}}) {
    TChartAxis A;
    A.SetMinMax(0, 10);
    A.ValueFormat = QString::fromLatin1(K.Format);
    EXPECT_DOUBLE_EQ(A.TickStep(580, 20), K.Step) << K.Format;
    QStringList Labels;
    for (double V : A.TickValues(A.TickStep(580, 20)))
      Labels << A.LabelText(V);
    EXPECT_EQ(Labels.removeDuplicates(), 0) << K.Format << ": " << Labels.join(' ').toStdString();
  }
}

TEST(ChartSeries, AreaSegmentsTakeTheColourOfThePointTheyEndAt) {
  TChart C;
  Bare(C, 0, 3, 0, 10);
  auto& S = C.AddSeries<TAreaSeries>();
  S.AreaLinePen = QPen(Qt::NoPen);
  S.Add(0, 8, {}, Qt::red);
  S.Add(1, 8, {}, QColor(0, 0, 255));
  S.Add(2, 8, {}, QColor(0, 255, 0));
  S.Add(3, 8); // the series colour
  S.Color = QColor(255, 160, 0);
  const QImage Img = Render(C, QSize(400, 300));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 0.5, 4)), QColor(0, 0, 255)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 1.5, 4)), QColor(0, 255, 0)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 2.5, 4)), QColor(255, 160, 0)));
  // Above the line: the plot's background.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 1.5, 9)), Qt::white));
}

TEST(ChartSeries, ColourBandsAreTransparentAndLieBehindOrOverTheGrid) {
  TChart C;
  Bare(C, 0, 100, 0, 10);
  C.BottomAxis.Increment = 10;
  C.BottomAxis.GridVisible = true;
  C.BottomAxis.GridPen = QPen(QColor(0, 0, 0), 1, Qt::SolidLine);
  C.Bands = {{true, 0, 40, QColor(255, 0, 0), 80, true},
             {true, 60, 100, QColor(255, 255, 0), 60, false}};
  const QImage Img = Render(C, QSize(500, 300));
  // 80 % transparent red over white, 60 % transparent yellow over white.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 25, 5)), QColor(255, 204, 204)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 75, 5)), QColor(255, 255, 153)));
  // A grid line inside each band: over the band behind the axes, under the other.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 20, 5)), Qt::black));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 80, 5)), QColor(102, 102, 0)));
  // Outside both: the plot.
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 45, 5)), Qt::white));
}

TEST(ChartSeries, LongLinesKeepEveryExtremeWhenThinned) {
  // An hour of ECG: 1,843,200 samples at 512/s, flat but for one spike and one dip.
  const int N = 1843200;
  std::vector<double> X(N), Y(N, 0.0);
  for (int i = 0; i < N; ++i)
    X[i] = i / 512.0 / 86400;
  Y[700000] = 700;
  Y[1500000] = -700;
  TChart C;
  Bare(C, 0, X.back(), -800, 800);
  auto& S = C.AddSeries<TLineSeries>();
  S.Color = Qt::black;
  S.SetData(X, Y);
  const QImage Img = Render(C, QSize(800, 300));
  auto Column = [&](int i) { return qRound(C.BottomAxis.CalcPosValue(X[i])); };
  auto Painted = [&](int Col, double Value) {
    const int Row = qRound(C.LeftAxis.CalcPosValue(Value));
    for (int Dx = -1; Dx <= 1; ++Dx)
      if (Img.pixelColor(Col + Dx, Row).lightness() < 128)
        return true;
    return false;
  };
  EXPECT_TRUE(Painted(Column(700000), 690));
  EXPECT_TRUE(Painted(Column(1500000), -690));
  EXPECT_FALSE(Painted(Column(300000), 690));

  // Zoomed into 10 s around the spike: the line reaches its top there too.
  C.BottomAxis.SetMinMax(X[700000 - 2560], X[700000 + 2560]);
  const QImage Zoomed = Render(C, QSize(800, 300));
  const int Col = qRound(C.BottomAxis.CalcPosValue(X[700000]));
  const int Row = qRound(C.LeftAxis.CalcPosValue(690));
  EXPECT_LT(Zoomed.pixelColor(Col, Row).lightness(), 128);
}

TEST(ChartRender, SvgKeepsSeriesInsideThePlot) {
  // A line and an area that run far outside the axes: the SVG (which keeps no clip) must
  // carry only the parts inside the plot. The series have colours of their own, so their
  // groups can be told from the axes'.
  const QColor LineColor(0x12, 0x34, 0x56), AreaA(0xaa, 0x11, 0x22), AreaB(0x22, 0xaa, 0x11);
  TChart C;
  Bare(C, 0, 10, 0, 10);
  auto& Area = C.AddSeries<TAreaSeries>();
  Area.AreaLinePen = QPen(Qt::NoPen);
  auto& Line = C.AddSeries<TLineSeries>();
  Line.Color = LineColor;
  for (int i = -5; i <= 15; ++i) {
    Area.Add(i, i % 2 ? 30 : -5, {}, i % 3 ? AreaA : AreaB);
    Line.Add(i, i % 2 ? -20 : 25);
  }
  const QSize Size(400, 300);
  const QString Svg = QString::fromUtf8(ChartToSvg(C, Size));
  C.UpdateLayout(Size);
  const QRectF Plot = QRectF(C.PlotRect()).adjusted(-0.01, -0.01, 1.01, 1.01);
  const QRegularExpression Group(QStringLiteral("<g ([^>]*)>(.*?)</g>"),
                                 QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression PointsAttr(QStringLiteral("points=\"([^\"]*)\""));
  int Checked = 0;
  for (auto G = Group.globalMatch(Svg); G.hasNext();) {
    const auto M = G.next();
    const QString Attrs = M.captured(1);
    if (!Attrs.contains(LineColor.name()) && !Attrs.contains(AreaA.name()) &&
        !Attrs.contains(AreaB.name()))
      continue;
    for (auto P = PointsAttr.globalMatch(M.captured(2)); P.hasNext();) {
      const QStringList Coords =
          P.next().captured(1).split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts);
      for (int k = 0; k + 1 < Coords.size(); k += 2) {
        const QPointF Pt(Coords[k].toDouble(), Coords[k + 1].toDouble());
        EXPECT_TRUE(Plot.contains(Pt)) << Pt.x() << "," << Pt.y();
        ++Checked;
      }
    }
  }
  EXPECT_GT(Checked, 10);
}

TEST(ChartSeries, BarsCoverTheirSpanAndAreHitWhereDrawn) {
  TChart C;
  Bare(C, 350, 1350, 0, 1);
  auto& B = C.AddSeries<TBarSeries>();
  B.BarWidthPercent = 100;
  B.OffsetPercent = 50;
  B.Color = QColor(0, 64, 128);
  B.Outline = QPen(Qt::NoPen);
  B.Add(800, 0.5);
  B.Add(850, 0.25);
  B.Add(900, 0); // no height: no bar
  double L = 0, R = 0;
  B.BarSpan(0, L, R);
  EXPECT_DOUBLE_EQ(L, 800);
  EXPECT_DOUBLE_EQ(R, 850);
  const QImage Img = Render(C, QSize(600, 300));
  C.UpdateLayout(QSize(600, 300));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 825, 0.25)), QColor(0, 64, 128)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 875, 0.1)), QColor(0, 64, 128)));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 875, 0.4)), Qt::white));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 790, 0.25)), Qt::white)); // left of the bin
  const TChartHit Hit = C.HitTest(PixelOf(C, 830, 0.2));
  EXPECT_EQ(Hit.Series, &B);
  EXPECT_EQ(Hit.Index, 0);
  EXPECT_EQ(C.HitTest(PixelOf(C, 830, 0.9)).Index, -1);
}

TEST(ChartSeries, PieSlicesFollowTheirSharesAndFillTheLegend) {
  TChart C;
  C.Title.Visible = false;
  C.AxesVisible = false;
  C.BackColor = Qt::white;
  C.Legend.Visible = true;
  auto& Pie = C.AddSeries<TPieSeries>();
  Pie.StartAngle = 0;
  Pie.Outline = QPen(Qt::NoPen);
  Pie.AddSlice(25, "A, 25.00%", Qt::red);   // 0..90 degrees: upper right
  Pie.AddSlice(75, "B, 75.00%", Qt::green); // the rest
  const QImage Img = Render(C, QSize(300, 300));
  C.UpdateLayout(QSize(300, 300));
  const QRectF R = Pie.PieRect();
  const QPointF Cen = R.center();
  const double Rad = R.width() / 4;
  EXPECT_TRUE(SameColor(At(Img, Cen + QPointF(Rad, -Rad)), Qt::red));
  EXPECT_TRUE(SameColor(At(Img, Cen + QPointF(-Rad, Rad)), Qt::green));
  EXPECT_TRUE(SameColor(At(Img, Cen + QPointF(Rad, Rad)), Qt::green));
  EXPECT_EQ(C.HitTest(Cen + QPointF(Rad, -Rad)).Index, 0);
  EXPECT_EQ(C.HitTest(Cen + QPointF(-Rad, Rad)).Index, 1);
  std::vector<TExtraLegend::TEntry> Entries;
  Pie.LegendEntries(Entries);
  ASSERT_EQ(Entries.size(), 2u);
  EXPECT_EQ(Entries[0].Text, "A, 25.00%");
  EXPECT_EQ(Entries[1].Color, QColor(Qt::green));
  // The legend lies under the pie.
  EXPECT_LT(R.bottom(), 300 - 10);
}

TEST(ChartSeries, PointsAreHitAndCarryTheirLabels) {
  TChart C;
  Bare(C, 0, 10, 0, 10);
  auto& S = C.AddSeries<TPointSeries>();
  S.Width = S.Height = 6;
  S.Add(2, 3, QStringLiteral("№ 1\rRR=812 мс"), Qt::blue);
  S.Add(7, 8, QStringLiteral("second"));
  const QImage Img = Render(C, QSize(300, 300));
  C.UpdateLayout(QSize(300, 300));
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 2, 3) + QPointF(1, 1)), Qt::blue));
  const TChartHit Hit = C.HitTest(PixelOf(C, 7, 8) + QPointF(2, -2));
  ASSERT_EQ(Hit.Series, &S);
  EXPECT_EQ(S.Label(Hit.Index), "second");
  EXPECT_EQ(S.Label(0), QStringLiteral("№ 1\rRR=812 мс"));
  EXPECT_EQ(C.HitTest(PixelOf(C, 5, 5)).Series, nullptr);
}

// A scattergram of many points draws each of its places once, and the picture is exactly that
// of every point drawn: no place is lost, whatever repeats (±0 are one place; points a hair
// apart are two).
TEST(ChartSeries, RepeatedPointsDrawAsTheirDistinctPlaces) {
  std::vector<std::pair<double, double>> All, Distinct;
  for (int i = 0; i < 9000; ++i) {
    const double X = 0.5 + (i * 37 % 200) / 400.0, Y = 0.5 + (i * 53 % 150) / 300.0;
    All.emplace_back(X, Y);
  }
  All.emplace_back(0.0, 0.7);
  All.emplace_back(-0.0, 0.7);
  All.emplace_back(0.6, 0.6);
  All.emplace_back(std::nextafter(0.6, 1.0), 0.6);
  for (const auto& P : All)
    if (std::find_if(Distinct.begin(), Distinct.end(), [&](const auto& Q) {
          return Q.first == P.first && Q.second == P.second;
        }) == Distinct.end())
      Distinct.push_back(P);
  ASSERT_LT(Distinct.size(), All.size() / 10);
  const auto Draw = [](const std::vector<std::pair<double, double>>& Points, bool Every) {
    TChart C;
    Bare(C, -0.1, 1.1, 0.4, 1.1);
    auto& S = C.AddSeries<TPointSeries>();
    S.Width = S.Height = 2;
    S.Outline = QPen(Qt::NoPen);
    S.EveryPoint = Every;
    std::vector<double> X, Y;
    for (const auto& [Px, Py] : Points)
      X.push_back(Px), Y.push_back(Py);
    S.SetData(std::move(X), std::move(Y));
    return Render(C, QSize(300, 300));
  };
  EXPECT_TRUE(Draw(All, false) == Draw(Distinct, true));
}

TEST(Chart, BulkFillingReportsOneChange) {
  TChart C;
  int Changes = 0;
  C.OnChange = [&] { ++Changes; };
  auto& S = C.AddSeries<TLineSeries>();
  Changes = 0;
  C.BeginUpdate();
  C.BeginUpdate();
  for (int i = 0; i < 1000; ++i)
    S.Add(i, i);
  C.EndUpdate();
  EXPECT_EQ(Changes, 0);
  C.EndUpdate();
  EXPECT_EQ(Changes, 1);
  S.Add(1000, 0);
  EXPECT_EQ(Changes, 2);
  EXPECT_TRUE(S.XAscending());
  S.Add(5, 0); // out of order: drawn point by point from now on
  EXPECT_FALSE(S.XAscending());
}

TEST(ChartRender, OtherDevicesLeaveTheScreenLayoutAlone) {
  TChart C;
  C.BottomAxis.SetMinMax(0, 10);
  C.LeftAxis.SetMinMax(0, 10);
  C.UpdateLayout(QSize(640, 480));
  const QRect Screen = C.PlotRect();
  const double X5 = C.BottomAxis.CalcPosValue(5);
  const QImage Small = ChartToImage(C, QSize(200, 100));
  const QByteArray Svg = ChartToSvg(C, QSize(300, 200));
  EXPECT_EQ(Small.size(), QSize(200, 100));
  EXPECT_TRUE(Svg.startsWith("<?xml"));
  EXPECT_EQ(C.PlotRect(), Screen);
  EXPECT_DOUBLE_EQ(C.BottomAxis.CalcPosValue(5), X5);
}

TEST(ChartRender, PrintersGetTheScreenPictureScaled) {
  TChart C;
  Bare(C, 0, 10, 0, 10);
  C.Title.Visible = true;
  C.Title.Lines = QStringList{"Кардиоинтервалограмма"};
  auto& S = C.AddSeries<TAreaSeries>();
  S.AreaLinePen = QPen(Qt::NoPen);
  S.Add(0, 6, {}, Qt::blue);
  S.Add(10, 6, {}, QColor(200, 0, 100));
  const QSize Logical(300, 200);
  C.UpdateLayout(Logical);
  const QRect Screen = C.PlotRect();
  const QPointF Probe = PixelOf(C, 5, 3);
  // Three times the pixels, as on a 288 dpi device: the same picture, scaled.
  QImage Big(Logical * 3, QImage::Format_RGB32);
  {
    QPainter P(&Big);
    DrawChartScaled(C, P, QRectF(QPointF(0, 0), Big.size()), Logical);
  }
  EXPECT_TRUE(SameColor(At(Big, Probe * 3), QColor(200, 0, 100)));
  EXPECT_TRUE(SameColor(At(Big, PixelOf(C, 5, 8) * 3), Qt::white));
  EXPECT_EQ(C.PlotRect(), Screen); // the screen layout stays
  // And a PDF page.
  QByteArray Pdf;
  QBuffer Buffer(&Pdf);
  Buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter Writer(&Buffer);
    Writer.setResolution(1200);
    QPainter P(&Writer);
    DrawChartScaled(C, P, QRectF(0, 0, 545 * 12.5, 225 * 12.5), QSize(545, 225));
  }
  EXPECT_TRUE(Pdf.startsWith("%PDF"));
}

TEST(ChartRender, ClipboardCarriesVectorAndBitmap) {
  TChart C;
  C.Title.Lines = QStringList{"Спектр"};
  C.AddSeries<TLineSeries>().Add(0, 0);
  std::unique_ptr<QMimeData> Vector(ChartMimeData(C, QSize(545, 225), true));
  EXPECT_TRUE(Vector->hasImage());
  EXPECT_TRUE(Vector->data("image/svg+xml").contains("<svg"));
  EXPECT_TRUE(Vector->data("image/png").startsWith("\x89PNG"));
  EXPECT_EQ(qvariant_cast<QImage>(Vector->imageData()).size(), QSize(545, 225));
  std::unique_ptr<QMimeData> Bitmap(ChartMimeData(C, QSize(100, 100), false));
  EXPECT_TRUE(Bitmap->hasImage());
  EXPECT_FALSE(Bitmap->hasFormat("image/svg+xml"));
}

TEST(Chart, AfterDrawRunsWithTheLayoutOfItsDrawing) {
  TChart C;
  C.BottomAxis.SetMinMax(0, 1);
  C.LeftAxis.SetMinMax(0, 1);
  QRect Seen;
  C.OnAfterDraw = [&](QPainter& P, const TChart& Ch) {
    Seen = Ch.PlotRect();
    P.fillRect(QRectF(Ch.BottomAxis.CalcPosValue(0.5), Ch.LeftAxis.CalcPosValue(0.5), 3, 3),
               Qt::magenta);
  };
  const QImage Img = Render(C, QSize(300, 200));
  C.UpdateLayout(QSize(300, 200));
  EXPECT_EQ(Seen, C.PlotRect());
  EXPECT_TRUE(SameColor(At(Img, PixelOf(C, 0.5, 0.5) + QPointF(1, 1)), Qt::magenta));
}

TEST(ChartWidget, CursorLineFollowsTheMouseAndEventsReachTheWindow) {
  TChartWidget W;
  W.resize(400, 300);
  W.Chart().BottomAxis.SetMinMax(0, 100);
  W.Chart().LeftAxis.SetMinMax(0, 10);
  W.SetCursorLine(true);
  int Downs = 0;
  QObject::connect(&W, &TChartWidget::MouseDown, [&](QMouseEvent*) { ++Downs; });
  W.Chart().UpdateLayout(W.size());
  const QPointF Inside(W.Chart().BottomAxis.CalcPosValue(25), W.Chart().LeftAxis.CalcPosValue(5));
  QMouseEvent Move(QEvent::MouseMove, Inside, W.mapToGlobal(Inside), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&W, &Move);
  EXPECT_TRUE(W.Chart().Cursor.Visible);
  EXPECT_NEAR(W.Chart().Cursor.X, 25, 1e-9);
  const QPointF Outside(2, 2);
  QMouseEvent Leave(QEvent::MouseMove, Outside, W.mapToGlobal(Outside), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&W, &Leave);
  EXPECT_FALSE(W.Chart().Cursor.Visible);
  QMouseEvent Press(QEvent::MouseButtonPress, Inside, W.mapToGlobal(Inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&W, &Press);
  EXPECT_EQ(Downs, 1);
}

// The kept picture must give exactly what a fresh drawing gives, before and after a change,
// with the cursor line and the window's own drawing over it; a repaint without a change draws
// no new picture, a change does.
TEST(ChartWidget, KeptPictureIsTheFreshDrawing) {
  TChartWidget W;
  W.resize(420, 280);
  TChart& C = W.Chart();
  C.Title.Lines = QStringList{QStringLiteral("Скаттерграмма"), QStringLiteral("RR, мс")};
  C.Legend.Visible = true;
  C.BottomAxis.SetMinMax(0, 100);
  C.LeftAxis.SetMinMax(-10, 10);
  auto& Line = C.AddSeries<TLineSeries>();
  Line.Title = QStringLiteral("линия");
  auto& Points = C.AddSeries<TPointSeries>();
  Points.Title = QStringLiteral("точки");
  for (int i = 0; i <= 100; ++i) {
    Line.Add(i, 8 * std::sin(i / 7.0));
    if (i % 9 == 0)
      Points.Add(i, -5 + i % 7, {}, i % 2 ? Qt::red : Qt::darkGreen);
  }
  int AfterDraws = 0;
  C.OnAfterDraw = [&](QPainter& P, const TChart& Ch) {
    ++AfterDraws;
    P.fillRect(QRectF(Ch.BottomAxis.CalcPosValue(50), Ch.LeftAxis.CalcPosValue(0), 5, 5),
               Qt::magenta);
  };
  C.Cursor.Visible = true;
  C.Cursor.X = 37;
  const auto Shot = [&](bool Kept) {
    W.SetPictureKept(Kept);
    QImage Img(W.size(), QImage::Format_RGB32);
    Img.fill(Qt::white);
    W.render(&Img);
    return Img;
  };
  const auto Compare = [&] {
    const QImage Fresh = Shot(false);
    const QImage Kept = Shot(true);
    EXPECT_TRUE(Kept == Fresh);
    const int Draws = W.PictureDraws();
    AfterDraws = 0;
    EXPECT_TRUE(Shot(true) == Kept);
    W.Chart().Cursor.X = 61; // the cursor moves over the kept picture
    const QImage Moved = Shot(true);
    W.Chart().Cursor.X = 37;
    EXPECT_FALSE(Moved == Kept);
    EXPECT_EQ(W.PictureDraws(), Draws);
    EXPECT_EQ(AfterDraws, 2);
  };
  {
    SCOPED_TRACE("first drawing");
    Compare();
  }
  const int Before = W.PictureDraws();
  Points.Add(55, 9, {}, Qt::blue);
  const QImage Changed = Shot(true);
  EXPECT_EQ(W.PictureDraws(), Before + 1);
  EXPECT_TRUE(Changed == Shot(false));
  {
    SCOPED_TRACE("after a change");
    Compare();
  }
}

TEST(ChartAxis, TicksOfHugeEqualBoundsEndAtOnce) {
  // Above 2^53 adding 1 to a double leaves it unchanged: the count must not depend on that.
  for (double Bound : {9.1e15, 1e16, std::ldexp(1.0, 60)}) {
    TChart C;
    C.LeftAxis.SetMinMax(Bound, Bound);
    C.UpdateLayout(QSize(400, 300));
    const std::vector<double> Ticks = C.LeftAxis.TickValues(1);
    ASSERT_EQ(Ticks.size(), 1u) << Bound;
    EXPECT_EQ(Ticks[0], Bound);
  }
  // A whole chart of such a series paints (its range and ticks found automatically).
  TChart C;
  auto& S = C.AddSeries<TPointSeries>();
  S.Add(1, 1e16);
  S.Add(2, 1e16);
  EXPECT_FALSE(Render(C, QSize(300, 200)).isNull());
}

TEST(ChartSeries, BarWidthFollowsTheSpacingAfterEveryChange) {
  TChart C;
  Bare(C, 0, 10, 0, 1);
  auto& B = C.AddSeries<TBarSeries>();
  B.BarWidthPercent = 100;
  double L = 0, R = 0;
  B.Add(4, 1);
  B.BarSpan(0, L, R);
  EXPECT_DOUBLE_EQ(R - L, 1); // one point: spacing 1
  B.Add(6, 1);
  B.BarSpan(0, L, R);
  EXPECT_DOUBLE_EQ(R - L, 2);
  B.Add(5.5, 1); // out of order: the smallest gap is 0.5
  B.BarSpan(0, L, R);
  EXPECT_DOUBLE_EQ(R - L, 0.5);
  B.SetData({1, 3, 9}, {1, 1, 1});
  B.BarSpan(2, L, R);
  EXPECT_DOUBLE_EQ(R - L, 2);
  B.Clear();
  B.Add(7, 1);
  B.BarSpan(0, L, R);
  EXPECT_DOUBLE_EQ(R - L, 1);
}

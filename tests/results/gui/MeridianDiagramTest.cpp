#include "results/gui/MeridianDiagram.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Values a few pixels away from every grid circle, with every zone, and 100 (in no zone).
// Zone by meridian: 0 -> 4, 1 -> 1, 2..4 -> 2, 5..6 -> 3, 7 -> 0, 8 -> none, 9 -> 0,
// 10 -> 1, 11 -> 2.
const TMeridians Values = {86, 16, 27, 35, 44, 56, 64, 6, 100, 13, 23, 47};

QColor OverWhite(const TColor& C) {
  const double A = C.A / 255.0;
  return QColor(int(std::lround(C.R * A + 255 * (1 - A))),
                int(std::lround(C.G * A + 255 * (1 - A))),
                int(std::lround(C.B * A + 255 * (1 - A))));
}

bool Near(const QColor& A, const QColor& B, int Tol) {
  return std::abs(A.red() - B.red()) <= Tol && std::abs(A.green() - B.green()) <= Tol &&
         std::abs(A.blue() - B.blue()) <= Tol;
}

QColor PixelAt(const QImage& I, double X, double Y) {
  return I.pixelColor(int(std::floor(X)), int(std::floor(Y)));
}

// The zone whose colour, thinned with white as antialiasing does, best explains a pixel.
int ZoneOfPixel(const QColor& C) {
  const double D[3] = {255.0 - C.red(), 255.0 - C.green(), 255.0 - C.blue()};
  const double DN = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
  int Best = -1;
  double BestCos = -2;
  for (int z = 0; z < 5; ++z) {
    const TColor& Z = MeridiansZone[z].Color;
    const double E[3] = {255.0 - Z.R, 255.0 - Z.G, 255.0 - Z.B};
    const double EN = std::sqrt(E[0] * E[0] + E[1] * E[1] + E[2] * E[2]);
    const double Cos = (D[0] * E[0] + D[1] * E[1] + D[2] * E[2]) / (DN * EN + 1e-9);
    if (Cos > BestCos) {
      BestCos = Cos;
      Best = z;
    }
  }
  return Best;
}

int Saturation(const QColor& C) {
  return std::max({C.red(), C.green(), C.blue()}) - std::min({C.red(), C.green(), C.blue()});
}

// The most coloured pixel along a straight run, and its zone.
int ZoneAlong(const QImage& I, QPointF From, QPointF To) {
  QColor Best(255, 255, 255);
  for (int s = 0; s <= 40; ++s) {
    const QPointF P = From + (To - From) * (s / 40.0);
    const QColor C = PixelAt(I, P.x(), P.y());
    if (Saturation(C) > Saturation(Best))
      Best = C;
  }
  return Saturation(Best) > 40 ? ZoneOfPixel(Best) : -1;
}

class MeridianDiagramTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image = MeridianDiagramImage(Values);
    L = MeridianLayout(650, 600);
  }
  QPointF Polar(double Degrees, double Radius) const {
    const double A = Degrees * std::numbers::pi / 180;
    return {L.Cx + Radius * std::sin(A), L.Cy - Radius * std::cos(A)};
  }
  QImage Image;
  TMeridianLayout L;
};

} // namespace

TEST(MeridianDiagram, TimesNewRomanIsTheMetricCompatibleSerif) {
  const QFontInfo Info(MeridianFont(12, false));
  EXPECT_EQ(Info.family(), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(Info.pixelSize(), 12);
  EXPECT_TRUE(QFontInfo(MeridianFont(14, true)).bold());
}

TEST(MeridianDiagram, RadiusRunsFromAFifthOfTheRoseToItsRim) {
  EXPECT_EQ(MeridianRadius(180, 0), 36);
  EXPECT_EQ(MeridianRadius(180, 100), 180);
  EXPECT_EQ(MeridianRadius(180, 50), 36 + 72);
  EXPECT_EQ(MeridianRadius(181, 50), 36 + 72); // round(0.2 * 181) = 36, round(145 / 2) = 72
  // Values outside 0..100 (or not numbers) are drawn at the nearest end.
  EXPECT_EQ(MeridianRadius(180, -5), 36);
  EXPECT_EQ(MeridianRadius(180, 250), 180);
  EXPECT_EQ(MeridianRadius(180, std::nanf("")), 36);
}

TEST_F(MeridianDiagramTest, CopyIsSixHundredAndFiftyBySixHundred) {
  EXPECT_EQ(Image.size(), QSize(650, 600));
  // The rose, its badges and the legend all fit.
  EXPECT_GT(L.R, 100);
  EXPECT_GE(L.Cx - L.R - 1.5 * L.M, 0);
  EXPECT_LE(L.U + L.W + 2, 650);
  EXPECT_LE(L.Y + L.H + 2, 600);
  EXPECT_LE(L.Cy + L.R + 1.5 * L.M, 600);
}

TEST_F(MeridianDiagramTest, EachSectorEndsAtItsValuesRadiusInItsZoneColour) {
  for (int i = 0; i < 12; ++i) {
    const double Angle = 30.0 * i + 15;
    const QColor Fill = OverWhite(GetMeridiansParams(Values[i]).gpColor);
    const double Expected = MeridianRadius(L.R, Values[i]);
    // Walk inwards from just outside the expected edge to the first pixel of the sector.
    double Edge = -1;
    for (double r = Expected + 6; r > Expected - 8; r -= 0.25) {
      const QPointF P = Polar(Angle, r);
      if (Near(PixelAt(Image, P.x(), P.y()), Fill, 6)) {
        Edge = r;
        break;
      }
    }
    EXPECT_NEAR(Edge, Expected, 1.5) << "meridian " << i + 1;
    // and is filled inside (2 px in, clear of the grid circles)
    const QPointF Inside = Polar(Angle, Expected - 2);
    EXPECT_TRUE(Near(PixelAt(Image, Inside.x(), Inside.y()), Fill, 6)) << "meridian " << i + 1;
  }
}

TEST_F(MeridianDiagramTest, BadgesGoClockwiseFromTwelveInTheirSectorsColours) {
  for (int i = 0; i < 12; ++i) {
    const double Angle = 30.0 * i + 15;
    // From the rim out to the badge's centre: the badge's outline is the only colour there.
    const int Zone = ZoneAlong(Image, Polar(Angle, L.R + 1), Polar(Angle, L.R + L.M));
    const int Expected = Values[i] >= 100 ? 4 : MeridianZoneOf(Values[i]);
    EXPECT_EQ(Zone, Expected) << "badge " << i + 1;
  }
}

TEST_F(MeridianDiagramTest, LegendListsEachMeridianUnderItsZone) {
  const auto Rows = MeridianLegendRows(L, Values);
  std::vector<std::vector<int>> ByZone(5);
  std::vector<int> ZoneOrder;
  for (const auto& Row : Rows) {
    if (Row.Meridian < 0)
      ZoneOrder.push_back(Row.Zone);
    else
      ByZone[Row.Zone].push_back(Row.Meridian);
  }
  EXPECT_EQ(ZoneOrder, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ByZone[0], (std::vector<int>{7, 9}));
  EXPECT_EQ(ByZone[1], (std::vector<int>{1, 10}));
  EXPECT_EQ(ByZone[2], (std::vector<int>{2, 3, 4, 11}));
  EXPECT_EQ(ByZone[3], (std::vector<int>{5, 6}));
  EXPECT_EQ(ByZone[4], (std::vector<int>{0})); // 100 is in no zone

  // Rows follow one another down the panel.
  for (std::size_t k = 1; k < Rows.size(); ++k)
    EXPECT_GT(Rows[k].Top, Rows[k - 1].Top + Rows[k - 1].Height);

  // On the picture: each zone's square in its colour, each badge outlined in its zone's.
  const double X = L.U + 4;
  for (const auto& Row : Rows) {
    const double Mid = Row.Top + Row.Height / 2;
    if (Row.Meridian < 0) {
      EXPECT_TRUE(Near(PixelAt(Image, X + 4, Mid), OverWhite(MeridiansZone[Row.Zone].Color), 6))
          << "zone " << Row.Zone;
    } else {
      // the inner side of the badge's left edge, over its white fill
      EXPECT_EQ(ZoneAlong(Image, QPointF(X + 0.3, Mid), QPointF(X + 2, Mid)), Row.Zone)
          << "meridian " << Row.Meridian + 1;
    }
  }
  // The panel itself, right of the rows.
  EXPECT_EQ(PixelAt(Image, L.U + L.W - 3, L.Y + 3), QColor(192, 255, 255));
}

TEST(MeridianDiagram, ShortWindowsShrinkTheLegendAndTinyOnesStillDraw) {
  const TMeridianLayout Full = MeridianLayout(650, 600);
  EXPECT_EQ(Full.LegendFontSize, 12);
  const TMeridianLayout Short = MeridianLayout(500, 200);
  EXPECT_LT(Short.LegendFontSize, 12);
  EXPECT_LE(Short.Y + Short.H, 200 + 2);
  EXPECT_LT(Short.M, Full.M);

  for (QSize S : {QSize(500, 200), QSize(40, 30), QSize(1, 1)}) {
    QImage I(S, QImage::Format_ARGB32_Premultiplied);
    QPainter P(&I);
    DrawMeridians(P, S.width(), S.height(), Values);
    P.end();
    EXPECT_GE(MeridianLayout(S.width(), S.height()).R, 1);
  }
}

TEST(MeridianDiagram, LegendValuesRoundLikeTheProgramsOtherNumbers) {
  const std::pair<float, const char*> Cases[] = {
      {12.25f, ": 12.3"}, {0.75f, ": 0.8"}, {5, ": 5.0"}, {100, ": 100.0"}, {99.94f, ": 99.9"}};
  for (const auto& [V, Text] : Cases)
    EXPECT_EQ(MeridianValueText(V).toStdString(), Text) << V;
}

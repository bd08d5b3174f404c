#include "results/gui/Atlas.h"
#include "results/gui/AtlasPage.h"

#include "TempDir.h"
#include "platform/QtText.h"

#include <QCheckBox>
#include <QFrame>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QColor Base(200, 200, 200);
const QColor LookColour[3] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(255, 255, 0)};
constexpr char Looks[] = "NRY";

// Organ n's 10 x 10 picture lies at these coordinates of the 40 x 60 body picture.
QPoint OrganPos(int n) {
  return {2 + (n - 1) % 3 * 12, 2 + (n - 1) / 3 * 14};
}

TMeridians AllAt(float V) {
  TMeridians M;
  M.fill(V);
  return M;
}

void SavePng(const std::filesystem::path& File, int W, int H, const QColor& C) {
  QImage I(W, H, QImage::Format_ARGB32);
  I.fill(C);
  ASSERT_TRUE(I.save(PathToQString(File), "PNG"));
}

// An atlas of plain colour squares: a grey body and, per organ, blue N, red R and yellow Y.
class AtlasFixture : public ::testing::Test {
protected:
  void SetUp() override {
    SavePng(Dir.Path() / "man.png", 40, 60, Base);
    std::string Cfg = "Man=man.png\r\n";
    for (int k = 0; k < 3; ++k)
      SavePng(Dir.Path() / (std::string(1, Looks[k]) + ".png"), 10, 10, LookColour[k]);
    for (int n = 1; n <= 12; ++n)
      for (int k = 0; k < 3; ++k) {
        const std::string Key = "Man" + std::to_string(n) + "." + Looks[k];
        Cfg += Key + "=" + Looks[k] + ".png\r\n";
        Cfg += Key + ".X=" + std::to_string(OrganPos(n).x()) + "\r\n";
        Cfg += Key + ".Y=" + std::to_string(OrganPos(n).y()) + "\r\n";
      }
    WriteBytes(Dir.Path() / "Atlas.cfg", Cfg);
  }
  static QColor At(const QImage& I, QPoint P) { return I.pixelColor(P); }
  TTempDir Dir;
};

} // namespace

TEST_F(AtlasFixture, OverlaysLieAtTheirPositionsInTheLookOfTheirValue) {
  TAtlas A(Dir.Path());
  for (int n : {1, 2, 3, 4, 12})
    A.SetChecked(n, true);
  TMeridians M = AllAt(30);
  M[0] = 24.9f; // organ 1: risk
  M[1] = 25;    // organ 2: normal
  M[2] = 50;    // organ 3: tension
  M[3] = 49.9f; // organ 4: normal
  M[11] = 80;   // organ 12: tension
  EXPECT_TRUE(A.AtlasSetParams("M", "40", M));
  ASSERT_FALSE(A.Empty());
  EXPECT_EQ(A.AtlasSex(), "Man");
  ASSERT_EQ(A.AtlasPic1().size(), QSize(40, 60));
  ASSERT_EQ(A.AtlasPic2().size(), QSize(40, 60));

  const struct {
    int Organ;
    QColor Normal, State;
  } Cases[] = {
      {1, LookColour[0], LookColour[1]},  {2, LookColour[0], LookColour[0]},
      {3, LookColour[0], LookColour[2]},  {4, LookColour[0], LookColour[0]},
      {12, LookColour[0], LookColour[2]}, {5, Base, Base}, // organ 5 unchecked
  };
  for (const auto& C : Cases) {
    const QPoint P = OrganPos(C.Organ);
    EXPECT_EQ(At(A.AtlasPic1(), P), C.Normal) << C.Organ;
    EXPECT_EQ(At(A.AtlasPic1(), P + QPoint(9, 9)), C.Normal) << C.Organ;
    EXPECT_EQ(At(A.AtlasPic2(), P), C.State) << C.Organ;
    EXPECT_EQ(At(A.AtlasPic2(), P + QPoint(9, 9)), C.State) << C.Organ;
    // Nothing spills past the picture's own size.
    EXPECT_EQ(At(A.AtlasPic2(), P + QPoint(10, 10)), Base) << C.Organ;
  }
  // The same set again is no change of set.
  EXPECT_FALSE(A.AtlasSetParams("M", "50", M));
}

TEST_F(AtlasFixture, PanelsTakeTheirOrgansMeridianValue) {
  TAtlas A(Dir.Path());
  TMeridians M = AllAt(30);
  M[4] = 14.9f; // organ 5
  M[5] = 15;    // organ 6
  M[6] = 74.9f; // organ 7
  M[7] = 75;    // organ 8
  A.AtlasSetParams("W", "30", M);
  EXPECT_EQ(A.PanelColor(5), QColor(255, 128, 128));
  EXPECT_EQ(A.PanelColor(6), QColor(128, 255, 128));
  EXPECT_EQ(A.PanelColor(7), QColor(128, 255, 128));
  EXPECT_EQ(A.PanelColor(8), QColor(255, 255, 128));
  // There is no "Woman" in this atlas: the page stays empty, the panels still follow.
  EXPECT_TRUE(A.Empty());
}

TEST_F(AtlasFixture, WithNoOrganCheckedBothPicturesAreTheBodyPicture) {
  TAtlas A(Dir.Path());
  A.AtlasSetParams("M", "40", AllAt(10));
  ASSERT_FALSE(A.Empty());
  EXPECT_EQ(A.AtlasPic1(), A.AtlasPic2());
  EXPECT_EQ(A.AtlasPic1().pixelColor(OrganPos(1)), Base);
}

TEST_F(AtlasFixture, PaintFadesTheStateLayerWithTheBlink) {
  TAtlas A(Dir.Path());
  A.SetChecked(1, true);
  TMeridians M = AllAt(30);
  M[0] = 5; // organ 1 in its R look on the state layer
  A.AtlasSetParams("M", "40", M);
  // Painted at twice the size, organ 1's centre is at twice its picture coordinates.
  const QPoint Centre = OrganPos(1) * 2 + QPoint(10, 10);
  auto PaintedAt = [&] {
    QImage Out(80, 120, QImage::Format_ARGB32);
    Out.fill(Qt::white);
    QPainter P(&Out);
    A.Paint(P, QRectF(0, 0, 80, 120));
    P.end();
    return Out.pixelColor(Centre);
  };
  EXPECT_EQ(PaintedAt(), LookColour[0]); // alpha 0: the normal look only
  for (int i = 0; i < 10; ++i)
    A.Tick();
  ASSERT_EQ(A.Blink().AtlasAlpha, 100);
  EXPECT_EQ(PaintedAt(), LookColour[1]); // alpha 100: the risk look covers it
  for (int i = 0; i < 5; ++i)
    A.Tick();
  const QColor Half = PaintedAt(); // 45 %: a blend of the two
  EXPECT_NEAR(Half.red(), 0.45 * 255, 4);
  EXPECT_NEAR(Half.blue(), 0.55 * 255, 4);
}

TEST_F(AtlasFixture, SvgPicturesDrawAtTheirOwnSize) {
  WriteBytes(Dir.Path() / "child.svg",
             R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="50">)"
             R"(<rect width="30" height="50" fill="#c8c8c8"/></svg>)");
  WriteBytes(Dir.Path() / "organ.svg",
             R"(<svg xmlns="http://www.w3.org/2000/svg" width="6" height="4" viewBox="0 0 3 2">)"
             R"(<rect width="3" height="2" fill="#00ff00"/></svg>)");
  WriteBytes(Dir.Path() / "Atlas.cfg", "Child=child.svg\nChild2.N=organ.svg\nChild2.N.X=5\n"
                                       "Child2.N.Y=7\n");
  TAtlas A(Dir.Path());
  A.SetChecked(2, true);
  A.AtlasSetParams("W", "16", AllAt(30));
  ASSERT_EQ(A.AtlasSex(), "Child");
  ASSERT_EQ(A.AtlasPic1().size(), QSize(30, 50));
  const QImage& P = A.AtlasPic2();
  EXPECT_EQ(P.pixelColor(5, 7), QColor(0, 255, 0));
  EXPECT_EQ(P.pixelColor(10, 10), QColor(0, 255, 0));
  EXPECT_EQ(P.pixelColor(11, 10), QColor(200, 200, 200));
  EXPECT_EQ(P.pixelColor(10, 11), QColor(200, 200, 200));
  EXPECT_EQ(P.pixelColor(4, 7), QColor(200, 200, 200));
}

TEST_F(AtlasFixture, DamagedOrMissingFilesLeaveOutWhatTheyHold) {
  // A damaged organ picture and a missing one are left out; the others are still drawn.
  WriteBytes(Dir.Path() / "R.png", "\x89PNG\r\n\x1a\n garbage");
  std::filesystem::remove(Dir.Path() / "Y.png");
  {
    TAtlas A(Dir.Path());
    for (int n = 1; n <= 3; ++n)
      A.SetChecked(n, true);
    TMeridians M = AllAt(30);
    M[0] = 5;  // R: damaged
    M[1] = 60; // Y: missing
    A.AtlasSetParams("M", "40", M);
    ASSERT_FALSE(A.Empty());
    EXPECT_EQ(A.AtlasPic2().pixelColor(OrganPos(1)), Base);
    EXPECT_EQ(A.AtlasPic2().pixelColor(OrganPos(2)), Base);
    EXPECT_EQ(A.AtlasPic2().pixelColor(OrganPos(3)), LookColour[0]);
    EXPECT_EQ(A.AtlasPic1().pixelColor(OrganPos(1)), LookColour[0]);
  }
  // A damaged body picture, a damaged or truncated SVG, a damaged configuration, no
  // configuration, no folder: an empty atlas, painted as nothing.
  const auto Folder = Dir.Path();
  const std::function<void()> Damage[] = {
      [&] { WriteBytes(Folder / "man.png", "not a picture"); },
      [&] {
        WriteBytes(Folder / "man.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4");
        WriteBytes(Folder / "Atlas.cfg", "Man=man.svg\n");
      },
      [&] { WriteBytes(Folder / "Atlas.cfg", std::string("\0\xff\xfe=\x01\n\n=", 8)); },
      [&] { std::filesystem::remove(Folder / "Atlas.cfg"); },
      [&] { std::filesystem::remove_all(Folder); },
  };
  for (const auto& Step : Damage) {
    Step();
    TAtlas A(Folder);
    for (int n = 1; n <= 12; ++n)
      A.SetChecked(n, true);
    A.AtlasSetParams("M", "40", AllAt(30));
    EXPECT_TRUE(A.Empty());
    QImage Out(20, 20, QImage::Format_ARGB32);
    Out.fill(Qt::white);
    QPainter P(&Out);
    A.Paint(P, QRectF(0, 0, 20, 20));
    P.end();
    EXPECT_EQ(Out.pixelColor(10, 10), QColor(Qt::white));
    EXPECT_TRUE(AtlasPictureAllOrgans(Folder.string(), "M", "40", AllAt(30)).isNull());
  }
}

TEST_F(AtlasFixture, PageRebuildsOnCheckAndLaysThePictureOut) {
  TAtlasPage Page(Dir.Path());
  Page.resize(800, 600);
  Page.AtlasSetParams("M", "40", AllAt(10));
  // The panels are 297 px wide, or as wide as the longest organ name needs.
  const int W = Page.PanelsWidth();
  EXPECT_GE(W, 297);
  for (int n = 1; n <= AtlasOrganCount; ++n)
    EXPECT_LE(Page.CheckBox(n)->sizeHint().width() + 2 * 6, W) << n; // inside the margins
  // Free area from (2 × 8 + W, 8), 584 high; the 40 x 60 picture takes its full height.
  const int FreeWidth = 800 - (16 + W) - 8;
  EXPECT_EQ(Page.PaintBox()->geometry(), QRect(16 + W + (FreeWidth - 389) / 2, 8, 389, 584));
  ASSERT_EQ(Page.CheckBox(5)->text(), QStringLiteral("Сердце"));
  EXPECT_EQ(Page.Panel(5)->geometry(), QRect(8, 8 + 4 * 40, W, 28));
  EXPECT_TRUE(Page.Panel(5)->styleSheet().contains(QStringLiteral("#ff8080")));

  Page.CheckBox(5)->click();
  EXPECT_TRUE(Page.Atlas().Checked(5));
  EXPECT_EQ(Page.Atlas().AtlasPic1().pixelColor(OrganPos(5)), LookColour[0]);
  EXPECT_EQ(Page.Atlas().AtlasPic2().pixelColor(OrganPos(5)), LookColour[1]);
  Page.CheckBox(5)->click();
  EXPECT_EQ(Page.Atlas().AtlasPic2().pixelColor(OrganPos(5)), Base);

  // The blink runs only while the page is shown.
  EXPECT_FALSE(Page.Timer()->isActive());
  Page.show();
  EXPECT_TRUE(Page.Timer()->isActive());
  Page.hide();
  EXPECT_FALSE(Page.Timer()->isActive());
}

// The atlas that ships with the program: every set has its body picture and every organ its
// three looks, one size and one place each, inside the body picture.
TEST(ShippedAtlas, EveryOrganOfEverySetInThreeLooks) {
  const std::filesystem::path Folder =
      std::filesystem::path(KESAN_TEST_DATA_DIR) / ".." / ".." / ".." / "resources" / "Atlas";
  TAtlasConfig Cfg;
  ASSERT_TRUE(Cfg.Load(Folder));
  for (const std::string Set : {"Child", "Woman", "Man"}) {
    const QImage Body = AtlasLoadPicture(Cfg.PictureFile(Set));
    ASSERT_FALSE(Body.isNull()) << Set;
    EXPECT_EQ(Body.size(), QSize(560, 1200)) << Set;
    for (int n = 1; n <= 12; ++n) {
      QRect First;
      for (char Look : {'N', 'R', 'Y'}) {
        TAtlasOverlay O;
        ASSERT_TRUE(AtlasFindOverlay(Cfg, Set + std::to_string(n) + ".", Look, O))
            << Set << n << Look;
        const QImage Pic = AtlasLoadPicture(O.File);
        ASSERT_FALSE(Pic.isNull()) << O.File;
        const QRect Place(QPoint(O.X, O.Y), Pic.size());
        EXPECT_TRUE(QRect(QPoint(0, 0), Body.size()).contains(Place)) << O.File;
        if (Look == 'N')
          First = Place;
        EXPECT_EQ(Place, First) << O.File;
      }
    }
    // All organs drawn change the body picture.
    const QImage All = AtlasPictureAllOrgans(Folder.string(), Set == "Woman" ? "W" : "M",
                                             Set == "Child" ? "8" : "35", AllAt(30));
    ASSERT_EQ(All.size(), Body.size());
    EXPECT_NE(All, Body.convertToFormat(All.format())) << Set;
  }
  // The build copies it beside the program.
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(KESAN_APP_DIR) / "Atlas" / "Atlas.cfg"));
}

#include "results/AtlasModel.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TMeridians AllAt(float V) {
  TMeridians M;
  M.fill(V);
  return M;
}

} // namespace

TEST(AtlasModel, PictureSetByAgeAndSex) {
  struct {
    const char* Sex;
    const char* Age;
    const char* Set;
  } Cases[] = {
      {"M", "16", "Child"},  {"W", "16", "Child"}, {"W", "0", "Child"},    {"M", "-3", "Child"},
      {"W", "17", "Woman"},  {"M", "17", "Man"},   {"", "40", "Man"},      {"w", "40", "Man"},
      {"W", "", "Woman"},    {"M", "", "Man"},     {"W", "16.5", "Woman"}, {"M", "abc", "Man"},
      {"W", " 12", "Child"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(AtlasSetName(C.Sex, C.Age), C.Set) << C.Sex << " / " << C.Age;
}

TEST(AtlasModel, PanelColoursAndOverlayStatesAtTheirThresholds) {
  const TColor Red{255, 128, 128}, Green{128, 255, 128}, Yellow{255, 255, 128};
  struct {
    float V;
    TColor Panel;
    char State;
  } Cases[] = {
      {0, Red, 'R'},     {14.99f, Red, 'R'},   {15, Green, 'R'}, {24.99f, Green, 'R'},
      {25, Green, 'N'},  {49.99f, Green, 'N'}, {50, Green, 'Y'}, {74.99f, Green, 'Y'},
      {75, Yellow, 'Y'}, {100, Yellow, 'Y'},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(AtlasPanelColor(C.V), C.Panel) << C.V;
    EXPECT_EQ(AtlasOverlayState(C.V), C.State) << C.V;
  }
}

TEST(AtlasModel, BlinkFadesInAndOutBetweenZeroAndHundred) {
  TAtlasBlink B;
  std::vector<int> Seen;
  for (int i = 0; i < 22; ++i) {
    B.Tick();
    Seen.push_back(B.AtlasAlpha);
  }
  const std::vector<int> Expected = {11, 22, 33, 44, 55, 66, 77, 88, 99, 100, 89,
                                     78, 67, 56, 45, 34, 23, 12, 1,  0,  11,  22};
  EXPECT_EQ(Seen, Expected);
  EXPECT_EQ(B.AtlasAlphaInc, 11);
}

TEST(AtlasModel, LayoutKeepsThePictureAspectCentredRightOfThePanels) {
  // Panels at (8, 8), 297 wide: the free area starts at x 313.
  struct {
    int PageW, PageH, PicW, PicH;
    TAtlasRect Expected;
  } Cases[] = {
      // wide page: the height limits, centred horizontally
      {1000, 616, 560, 1200, {313 + (679 - 280) / 2, 8, 280, 600}},
      // narrow page: the width limits, centred vertically
      {500, 1000, 560, 1200, {313, 8 + (984 - 384) / 2, 179, 384}},
      // no room at all: the area is at least one pixel high and wide
      {100, 10, 560, 1200, {313, 8, 0, 1}},
      // no picture: the whole free area
      {1000, 616, 0, 0, {313, 8, 679, 600}},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(AtlasLayout(8, 8, 297, C.PageW, C.PageH, C.PicW, C.PicH), C.Expected)
        << C.PageW << "x" << C.PageH;
}

class AtlasConfigTest : public ::testing::Test {
protected:
  void WriteCfg(const std::string& Text) { WriteBytes(Dir.Path() / "Atlas.cfg", Text); }
  TTempDir Dir;
};

TEST_F(AtlasConfigTest, PlanDrawsCheckedOrgansInOrderWithLooksByValue) {
  std::string Cfg = "Man=body.png\r\n";
  for (int n = 1; n <= 12; ++n)
    for (char S : {'N', 'R', 'Y'}) {
      const std::string Key = "Man" + std::to_string(n) + "." + S;
      Cfg += Key + "=" + Key + ".png\r\n" + Key + ".X=" + std::to_string(n) + "\r\n" + Key +
             ".Y=" + std::to_string(10 * n) + "\r\n";
    }
  WriteCfg(Cfg);
  TAtlasConfig C;
  ASSERT_TRUE(C.Load(Dir.Path()));

  std::array<bool, 12> Checked;
  Checked.fill(true);
  Checked[6] = false; // organ 7 unchecked
  TMeridians M = AllAt(30);
  M[0] = 10;  // organ 1: risk
  M[4] = 50;  // organ 5: tension
  M[8] = 25;  // organ 9: normal
  M[11] = 80; // organ 12: tension
  const TAtlasPlan Plan = AtlasPlan(C, "Man", Checked, M);
  EXPECT_EQ(Plan.Base, Dir.Path() / "body.png");

  std::vector<int> Order;
  std::string States;
  for (const auto& O : Plan.State) {
    Order.push_back(O.Organ);
    States += O.State;
  }
  EXPECT_EQ(Order, (std::vector<int>{9, 12, 1, 2, 3, 4, 5, 6, 8, 10, 11}));
  EXPECT_EQ(States, "NYRNNNYNNNN");
  ASSERT_EQ(Plan.Normal.size(), Plan.State.size());
  for (std::size_t i = 0; i < Plan.Normal.size(); ++i) {
    const TAtlasOverlay& O = Plan.Normal[i];
    EXPECT_EQ(O.Organ, Order[i]);
    EXPECT_EQ(O.State, 'N');
    EXPECT_EQ(O.File, Dir.Path() / ("Man" + std::to_string(O.Organ) + ".N.png"));
    EXPECT_EQ(O.X, O.Organ);
    EXPECT_EQ(O.Y, 10 * O.Organ);
  }
}

TEST_F(AtlasConfigTest, MissingOrBadEntriesGiveNothingOrZero) {
  WriteCfg("; comment line\n"
           "Woman=woman.png\n"
           "woman3.n=lower-case key.png\n" // keys are matched ignoring case
           "Woman3.N.X=abc\n"              // not an integer: 0
           "Woman4.N=sub\\win.png\n"       // Windows separators
           "Woman4.N.Y= 17\n"              // no X at all: 0
           "Woman5.N=../outside.png\n"     // leads out of the folder
           "Woman6.N=/etc/passwd\n"        // absolute
           "Woman8.N=\n");                 // empty name
  TAtlasConfig C;
  ASSERT_TRUE(C.Load(Dir.Path()));
  TAtlasOverlay O;
  ASSERT_TRUE(AtlasFindOverlay(C, "Woman3.", 'N', O));
  EXPECT_EQ(O.File, Dir.Path() / "lower-case key.png");
  EXPECT_EQ(O.X, 0);
  ASSERT_TRUE(AtlasFindOverlay(C, "Woman4.", 'N', O));
  EXPECT_EQ(O.File, Dir.Path() / "sub" / "win.png");
  EXPECT_EQ(O.X, 0);
  EXPECT_EQ(O.Y, 17);
  for (const char* Prefix : {"Woman5.", "Woman6.", "Woman7.", "Woman8."})
    EXPECT_FALSE(AtlasFindOverlay(C, Prefix, 'N', O)) << Prefix;

  std::array<bool, 12> Checked;
  Checked.fill(true);
  const TAtlasPlan Plan = AtlasPlan(C, "Woman", Checked, AllAt(10));
  ASSERT_EQ(Plan.Normal.size(), 2u); // organs 3 and 4 only
  EXPECT_TRUE(Plan.State.empty());   // no R look is listed
  // A set without a base picture is an empty atlas, whatever its organs.
  EXPECT_TRUE(AtlasPlan(C, "Man", Checked, AllAt(30)).Base.empty());
  EXPECT_TRUE(AtlasPlan(C, "Man", Checked, AllAt(30)).Normal.empty());
}

TEST_F(AtlasConfigTest, MissingFolderOrFileGivesAnEmptyAtlas) {
  std::array<bool, 12> Checked;
  Checked.fill(true);
  for (const auto& Folder : {Dir.Path() / "no-such-folder", Dir.Path()}) {
    TAtlasConfig C;
    EXPECT_FALSE(C.Load(Folder));
    EXPECT_FALSE(C.Loaded());
    const TAtlasPlan Plan = AtlasPlan(C, "Man", Checked, AllAt(30));
    EXPECT_TRUE(Plan.Base.empty());
    EXPECT_TRUE(Plan.Normal.empty());
  }
  // A folder where the file should be.
  std::filesystem::create_directory(Dir.Path() / "Atlas.cfg");
  TAtlasConfig C;
  EXPECT_FALSE(C.Load(Dir.Path()));
}

/*
 * Checks the program's folders, its built-in resources and the short number and time texts.
 * Environment variables and the program path are state shared by the whole process, so two scope
 * guards change them and put the old values back on leaving, which keeps one test from disturbing
 * the next. The database test combines both guards with a marker file and runs a table of cases
 * through DatabaseRoot.
 */
#include "base/SharedRoutines.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

TEST(SharedRoutines, ProgramFolders) {
  const std::string& App = AppPath();
  ASSERT_FALSE(App.empty());
  EXPECT_EQ(App.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(App));
  EXPECT_TRUE(std::filesystem::exists(App + "tests_base")); // the folder of this program
  EXPECT_EQ(DatabaseRoot(), App + "DB/");
}

namespace {

// Sets (or, with nullopt, removes) an environment variable for one scope.
class TEnvVar {
public:
  TEnvVar(const char* Name, std::optional<std::string> Value) : FName(Name) {
    // The old value is copied before the change, because the text getenv points to may not survive
    // setenv. If the variable was unset, FOld stays empty and the destructor removes the variable
    // instead of setting it to an empty text.
    if (const char* Old = std::getenv(Name))
      FOld = Old;
    if (Value)
      ::setenv(Name, Value->c_str(), 1);
    else
      ::unsetenv(Name);
  }
  ~TEnvVar() {
    if (FOld)
      ::setenv(FName, FOld->c_str(), 1);
    else
      ::unsetenv(FName);
  }

private:
  // Not a copy: the text must outlive the guard, as the string literals passed here do.
  const char* FName;
  std::optional<std::string> FOld;
};

// Runs the program's code as if it lived in Folder, for one scope.
class TAppPathAt {
public:
  explicit TAppPathAt(const std::string& Folder) : FOld(AppPath()) { SetAppPathForTesting(Folder); }
  ~TAppPathAt() { SetAppPathForTesting(FOld); }

private:
  std::string FOld;
};

} // namespace

TEST(SharedRoutines, TheMarkerFileMovesTheDatabaseToTheUsersDataFolder) {
  TTempDir T;
  const std::string App = T.Dir() + "opt/kesan-ritm/", Home = T.Dir() + "home";
  std::filesystem::create_directories(App);
  TAppPathAt At(App);
  struct TCase {
    bool Marker;
    // nullopt unsets the variable, while an empty text sets it to nothing; with the marker both
    // lead to the folder under HOME.
    std::optional<std::string> XdgDataHome;
    std::string Expected;
  };
  const TCase Cases[] = {
      // Without the marker the database stays beside the program, whatever the environment,
      // even in a program folder the user may write to.
      {false, std::nullopt, App + "DB/"},
      {false, T.Dir() + "data", App + "DB/"},
      {true, std::nullopt, Home + "/.local/share/kesan-ritm/DB/"},
      {true, T.Dir() + "data", T.Dir() + "data/kesan-ritm/DB/"},
      {true, T.Dir() + "data/", T.Dir() + "data/kesan-ritm/DB/"},
      {true, "", Home + "/.local/share/kesan-ritm/DB/"},
      // A relative XDG_DATA_HOME is not a valid setting.
      {true, "relative/data", Home + "/.local/share/kesan-ritm/DB/"},
  };
  TEnvVar H("HOME", Home);
  for (const TCase& C : Cases) {
    std::error_code Ec;
    // Each case starts without the marker, or one written for an earlier case would decide this
    // one.
    std::filesystem::remove(App + UserDatabaseMarker, Ec);
    if (C.Marker)
      WriteBytes(App + UserDatabaseMarker, "");
    TEnvVar X("XDG_DATA_HOME", C.XdgDataHome);
    EXPECT_EQ(DatabaseRoot(), C.Expected) << C.Marker << " " << C.XdgDataHome.value_or("(unset)");
  }
}

TEST(SharedRoutines, PackedResourcesInflate) {
  std::vector<std::uint8_t> Data{1, 2, 3};
  for (int Number : {1, 3, 4, 5}) {
    ASSERT_NO_THROW(LoadPackedResource(Number, Data)) << Number;
    EXPECT_FALSE(Data.empty()) << Number;
  }
  LoadPackedResource(3, Data);
  EXPECT_EQ(std::string(Data.begin(), Data.begin() + 5), "{\\rtf");

  std::vector<std::uint8_t> Card;
  LoadStoredResource(7, Card);
  EXPECT_EQ(std::string(Card.begin(), Card.begin() + 5), "{\\rtf");

  // Filled first, so that the check for empty shows a failed load clearing the old bytes.
  Data = {9};
  EXPECT_THROW(LoadPackedResource(2, Data), EResourceError);
  EXPECT_TRUE(Data.empty());
  EXPECT_THROW(LoadPackedResource(7, Data), EResourceError); // not a zlib stream
  EXPECT_THROW(LoadStoredResource(1, Data), EResourceError);
}

TEST(SharedRoutines, FloatToFixed2) {
  EXPECT_EQ(FloatToFixed2(5.5f), "5.50");
  EXPECT_EQ(FloatToFixed2(0.0f), "0.00");
  // The float nearest to 12.345 is about 12.3450003, just above the half, so it rounds up.
  EXPECT_EQ(FloatToFixed2(12.345f), "12.35");
  EXPECT_EQ(FloatToFixed2(0.125f), "0.13"); // an exact half rounds away from zero
  EXPECT_EQ(FloatToFixed2(-2.5f), "-2.50");
  EXPECT_EQ(FloatToFixed2(-0.001f), "0.00");
  EXPECT_EQ(FloatToFixed2(1234.5f), "1234.50");
}

TEST(SharedRoutines, TimeTexts) {
  EXPECT_EQ(PadTimeText(" 5:00"), "05:00");
  EXPECT_EQ(PadTimeText(" 5: 3"), "05:03");
  EXPECT_EQ(PadTimeText("12:34"), "12:34");
  EXPECT_EQ(PadTimeText(""), "");
  // Fractions round to the nearest second, so 05:00.600 gives 301. Malformed text gives 0, the
  // same result as 00:00.
  const std::pair<const char*, int> Cases[] = {
      {"05:00", 300},     {"5:3", 303},   {"00:00", 0}, {"59:59", 3599}, {"05:00.600", 301},
      {"05:00.499", 300}, {"xx", 0},      {"", 0},      {"5:60", 0},     {"60:00", 0},
      {"1:2:3", 0},       {" 5: 3", 303}, {"-1:00", 0},
  };
  for (const auto& [Text, Seconds] : Cases)
    EXPECT_EQ(TimeTextToSeconds(Text), Seconds) << Text;
}

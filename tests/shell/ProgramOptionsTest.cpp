#include "shell/ProgramOptions.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(ProgramOptionsTest, BadCommandLinesGiveOneLineErrors) {
  TTempDir T;
  const std::vector<std::vector<std::string>> Bad = {
      {"--bogus"},
      {"--db"},
      {"--db", (T.Path() / "missing").string()},
      {"--open", (T.Path() / "missing").string()},
      {"--open", T.Path().string()}, // exists, but is no record of a database
      {"--screenshot", (T.Path() / "no/such/folder/x.png").string()},
      {"--page", ""},
  };
  for (const auto& Args : Bad) {
    TProgramOptions O;
    std::string Error;
    EXPECT_FALSE(ParseProgramOptions(Args, O, Error)) << Args[0];
    EXPECT_FALSE(Error.empty());
    EXPECT_EQ(Error.find('\n'), std::string::npos);
  }
}

TEST(ProgramOptionsTest, OpenOutsideTheDatabaseOpensTheOneHoldingIt) {
  TTempDir T;
  const fs::path Exam = T.Path() / "Other" / "DATA" / "Student0001_A" / "Testblock01";
  fs::create_directories(Exam);
  fs::create_directories(T.Path() / "Mine" / "DATA");
  TProgramOptions O;
  std::string Error;
  ASSERT_TRUE(ParseProgramOptions({"--db", (T.Path() / "Mine").string(), "--open", Exam.string(),
                                   "--page", "Спектр", "--skin", "Графит"},
                                  O, Error))
      << Error;
  EXPECT_EQ(fs::path(O.Db), T.Path() / "Other");
  EXPECT_EQ(O.Page, "Спектр");
  EXPECT_EQ(O.Skin, "Графит");

  // Inside the given database it stays that database.
  const fs::path Mine = T.Path() / "Mine" / "DATA" / "Student0002_B";
  fs::create_directories(Mine);
  ASSERT_TRUE(ParseProgramOptions({"--db", (T.Path() / "Mine").string(), "--open", Mine.string()},
                                  O, Error));
  EXPECT_EQ(fs::path(O.Db), T.Path() / "Mine");
  EXPECT_EQ(fs::path(DatabaseOfRecord((Exam / "..").string())), T.Path() / "Other");
}

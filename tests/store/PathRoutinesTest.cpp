#include "store/PathRoutines.h"

#include "TempDir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(PathRoutines, PathAndNameHelpers) {
  EXPECT_EQ(AddTrailingBackslash("a/b"), "a/b/");
  EXPECT_EQ(AddTrailingBackslash("a/b/"), "a/b/");
  EXPECT_EQ(AddTrailingBackslash(""), "");
  EXPECT_EQ(RemoveTrailingBackslash("a/b/"), "a/b");
  EXPECT_EQ(RemoveTrailingBackslash("/"), "/");
  EXPECT_EQ(RemoveTrailingBackslash("C:/"), "C:/");
  EXPECT_EQ(ZeroPadNumber(7, 4), "0007");
  EXPECT_EQ(ZeroPadNumber(-1, 4), "00-1");
  EXPECT_EQ(ZeroPadNumber(12345, 2), "12345");
  EXPECT_EQ(MakeSafeFileName("a\"*/:<>?\\|b"), "a_________b");
}

TEST(PathRoutines, DeleteFolderTreeRemovesRealFoldersOnly) {
  TTempDir Dir;
  fs::create_directories(Dir.Path() / "t/a/b");
  WriteBytes(Dir.Path() / "t/a/b/f", "1");
  EXPECT_TRUE(DeleteFolderTree(Dir.Dir() + "t/"));
  EXPECT_FALSE(fs::exists(Dir.Path() / "t"));
  EXPECT_FALSE(DeleteFolderTree(Dir.Dir() + "missing/"));
  EXPECT_FALSE(DeleteFolderTree(""));

  // A link given as the folder is refused: what it leads to stays.
  fs::create_directories(Dir.Path() / "real");
  WriteBytes(Dir.Path() / "real/keep", "x");
  fs::create_directory_symlink(Dir.Path() / "real", Dir.Path() / "link");
  EXPECT_FALSE(DeleteFolderTree(Dir.Dir() + "link/"));
  EXPECT_EQ(ReadBytes(Dir.Path() / "real/keep"), "x");
}

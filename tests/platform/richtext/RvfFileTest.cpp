// The document files z.rvf and Anamnez.rvf: RTF from our writer, written atomically, read
// back whole; missing, damaged and foreign files give a clear error.
#include "platform/richtext/RvfFile.h"
#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/rtf/SampleDocuments.h"

#include "TempDir.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

TEST(RvfFile, SaveAndLoadLoseNothing) {
  TTempDir Dir;
  const auto Path = Dir.Path() / "z.rvf";
  QTextDocument Doc;
  sample::BuildEveryFormat(Doc);
  QString Error;
  ASSERT_TRUE(SaveRvfFile(Doc, Path, &Error)) << Error.toStdString();
  EXPECT_EQ(ReadBytes(Path).substr(0, 6), "{\\rtf1"); // any word processor opens it
  QTextDocument Loaded;
  sample::Prepare(Loaded);
  ASSERT_TRUE(LoadRvfFile(Path, Loaded, &Error)) << Error.toStdString();
  EXPECT_EQ(sample::DumpDifference(DumpDocument(Doc), DumpDocument(Loaded)), "");
  EXPECT_FALSE(Loaded.isModified());

  // Saving again replaces the file whole and leaves no temporary file behind.
  QTextDocument Short;
  Short.setPlainText(QStringLiteral("Анамнез"));
  ASSERT_TRUE(SaveRvfFile(Short, Path));
  ASSERT_TRUE(LoadRvfFile(Path, Loaded));
  EXPECT_EQ(Loaded.toPlainText(), QStringLiteral("Анамнез"));
  int Files = 0;
  for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Dir.Path()))
    ++Files;
  EXPECT_EQ(Files, 1);
}

TEST(RvfFile, FailedSaveLeavesNoPartialFile) {
  // The name is taken by a folder: the save fails, says so, and leaves nothing behind.
  TTempDir Dir;
  const auto Path = Dir.Path() / "z.rvf";
  WriteBytes(Path / "keep.txt", "keep");
  QTextDocument Doc;
  Doc.setPlainText(QStringLiteral("new"));
  QString Error;
  EXPECT_FALSE(SaveRvfFile(Doc, Path, &Error));
  EXPECT_FALSE(Error.isEmpty());
  EXPECT_EQ(ReadBytes(Path / "keep.txt"), "keep");
  int Entries = 0;
  for ([[maybe_unused]] const auto& E : std::filesystem::directory_iterator(Dir.Path()))
    ++Entries;
  EXPECT_EQ(Entries, 1);
}

TEST(RvfFile, MissingDamagedAndForeignFiles) {
  TTempDir Dir;
  QTextDocument Doc;
  QString Error;
  EXPECT_FALSE(LoadRvfFile(Dir.Path() / "z.rvf", Doc, &Error));
  EXPECT_FALSE(Error.isEmpty());

  // A RichView file of the old program is not RTF: refused, the editor left empty.
  WriteBytes(Dir.Path() / "old.rvf", "-8 1 0\r\n0 1 0 0 0 0 0 0\r\n");
  Doc.setPlainText(QStringLiteral("before"));
  Error.clear();
  EXPECT_FALSE(LoadRvfFile(Dir.Path() / "old.rvf", Doc, &Error));
  EXPECT_FALSE(Error.isEmpty());
  EXPECT_TRUE(Doc.isEmpty());

  // A truncated file of ours reads as far as it goes.
  WriteBytes(Dir.Path() / "cut.rvf", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\par \\'e2");
  EXPECT_TRUE(LoadRvfFile(Dir.Path() / "cut.rvf", Doc));
  EXPECT_EQ(Doc.toPlainText(), QStringLiteral("При\nв"));
}

} // namespace

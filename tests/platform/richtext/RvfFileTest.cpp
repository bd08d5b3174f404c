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
  ASSERT_EQ(LoadRvfFile(Path, Loaded, &Error), TRvfLoad::Ok) << Error.toStdString();
  EXPECT_EQ(sample::DumpDifference(DumpDocument(Doc), DumpDocument(Loaded)), "");
  EXPECT_FALSE(Loaded.isModified());

  // Saving again replaces the file whole and leaves no temporary file behind.
  QTextDocument Short;
  Short.setPlainText(QStringLiteral("Анамнез"));
  ASSERT_TRUE(SaveRvfFile(Short, Path));
  ASSERT_EQ(LoadRvfFile(Path, Loaded), TRvfLoad::Ok);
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
  EXPECT_EQ(LoadRvfFile(Dir.Path() / "z.rvf", Doc, &Error), TRvfLoad::NotFound);
  EXPECT_FALSE(Error.isEmpty());

  // A RichView file of the old program is not RTF: refused, the editor left empty.
  WriteBytes(Dir.Path() / "old.rvf", "-8 1 0\r\n0 1 0 0 0 0 0 0\r\n");
  Doc.setPlainText(QStringLiteral("before"));
  Error.clear();
  EXPECT_EQ(LoadRvfFile(Dir.Path() / "old.rvf", Doc, &Error), TRvfLoad::NotRtf);
  EXPECT_FALSE(Error.isEmpty());
  EXPECT_TRUE(Doc.isEmpty());

  // A truncated file of ours reads as far as it goes.
  WriteBytes(Dir.Path() / "cut.rvf", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\par \\'e2");
  EXPECT_EQ(LoadRvfFile(Dir.Path() / "cut.rvf", Doc), TRvfLoad::Ok);
  EXPECT_EQ(Doc.toPlainText(), QStringLiteral("При\nв"));
}

TEST(RvfFile, DocumentsTooLargeForAnEditorAreNotRead) {
  // Over 10 MB, or over a million paragraphs (those of table cells count too): refused with
  // the file's name, nothing read into the editor, the file as it was.
  TTempDir Dir;
  struct TCase {
    const char* Name;
    std::string Bytes;
    const char* Says;
  };
  const std::string Para = "\\par ";
  std::string Million, MillionCells;
  for (int i = 0; i < 1'000'001; ++i)
    Million += Para;
  for (int i = 0; i < 500'001; ++i)
    MillionCells += "\\intbl\\par\\cell\\row";
  const TCase Cases[] = {
      {"big.rvf", "{\\rtf1 " + std::string(MaxEditorDocumentBytes, 'x') + "}", "10,0 МБ"},
      {"paragraphs.rvf", "{\\rtf1 " + Million + "}", "больше 1\u00A0000\u00A0000 абзацев"},
      {"cells.rvf", "{\\rtf1\\trowd\\cellx1000 " + MillionCells + "}", "больше 1"},
  };
  for (const TCase& C : Cases) {
    const auto Path = Dir.Path() / C.Name;
    WriteBytes(Path, C.Bytes);
    QTextDocument Doc;
    Doc.setPlainText(QStringLiteral("before"));
    QString Error;
    EXPECT_EQ(LoadRvfFile(Path, Doc, &Error), TRvfLoad::TooLarge) << C.Name;
    EXPECT_TRUE(Doc.isEmpty()) << C.Name;
    EXPECT_TRUE(Error.startsWith(QStringLiteral("Документ слишком велик для редактора: ") +
                                 QString::fromStdString(Path.string())))
        << Error.toStdString();
    EXPECT_TRUE(Error.contains(QString::fromUtf8(C.Says))) << Error.toStdString();
    EXPECT_EQ(ReadBytes(Path), C.Bytes) << C.Name;
  }
  // Just within both limits: opened.
  const auto Path = Dir.Path() / "fits.rvf";
  std::string Fits = "{\\rtf1 ";
  for (int i = 0; i < 999'999; ++i)
    Fits += Para;
  WriteBytes(Path, Fits + "end}");
  QTextDocument Doc;
  EXPECT_EQ(LoadRvfFile(Path, Doc), TRvfLoad::Ok);
  EXPECT_EQ(Doc.blockCount(), 1'000'000);
}

} // namespace

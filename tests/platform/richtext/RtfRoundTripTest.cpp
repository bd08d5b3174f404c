// Documents survive writing as RTF and reading back: every format our editor and document
// commands produce, compared through the normalised dump, and the style numbers.
#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/richtext/rtf/SampleDocuments.h"

#include <QFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

QByteArray Fixture(const char* Name) {
  QFile F(QStringLiteral(KESAN_TEST_DATA_DIR "/rtf/") + QString::fromLatin1(Name));
  EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
  return F.readAll();
}

// Reads Rtf into a fresh document set up like Original (default font; no style sheet, so
// the styles come from the RTF alone).
void ReadLike(const QTextDocument& Original, const QByteArray& Rtf, QTextDocument& Doc) {
  Doc.setDefaultFont(Original.defaultFont());
  ASSERT_TRUE(ReadRtf(Rtf, Doc));
}

TEST(RtfRoundTrip, EveryFormatSurvivesWriteAndRead) {
  QTextDocument Original;
  sample::BuildEveryFormat(Original);
  const QByteArray Rtf = WriteRtf(Original);
  QTextDocument Read;
  ReadLike(Original, Rtf, Read);
  EXPECT_EQ(sample::DumpDifference(DumpDocument(Original), DumpDocument(Read)), "");

  // The style sheet comes back whole, in its numbers.
  const TRichTextStyleSheet Want = StyleSheetOf(Original), Got = StyleSheetOf(Read);
  ASSERT_EQ(Got.TextStyles.size(), Want.TextStyles.size());
  ASSERT_EQ(Got.ParaStyles.size(), Want.ParaStyles.size());
  for (qsizetype i = 0; i < Want.TextStyles.size(); ++i) {
    EXPECT_EQ(Got.TextStyles[i].Name, Want.TextStyles[i].Name);
    EXPECT_TRUE(SameCharAppearance(Got.TextStyles[i].Format, Want.TextStyles[i].Format)) << i;
  }
  for (qsizetype i = 0; i < Want.ParaStyles.size(); ++i) {
    EXPECT_EQ(Got.ParaStyles[i].Name, Want.ParaStyles[i].Name);
    EXPECT_TRUE(SameBlockAppearance(Got.ParaStyles[i].Format, Want.ParaStyles[i].Format)) << i;
  }

  // What our writer writes is a fixed point: writing the read document gives the same bytes.
  EXPECT_EQ(sample::BytesDifference(Rtf, WriteRtf(Read)), "");
}

TEST(RtfRoundTrip, ReadingIntoAnEditorKeepsItsStyleNumbers) {
  // The editor has the conclusion styles before it reads; a document of ours maps onto them,
  // and a foreign style is added after them.
  QTextDocument Original;
  sample::BuildEveryFormat(Original);
  TRichTextStyleSheet Sheet = StyleSheetOf(Original);
  QTextCharFormat Extra;
  Extra.setFontWeight(QFont::Bold);
  Extra.setForeground(QColor(0, 128, 128));
  Sheet.TextStyles.append({QStringLiteral("Шаблонный"), Extra});
  SetStyleSheet(Original, Sheet);

  QTextDocument Editor;
  sample::Prepare(Editor);
  ASSERT_TRUE(ReadRtf(WriteRtf(Original), Editor));
  const TRichTextStyleSheet Got = StyleSheetOf(Editor);
  ASSERT_EQ(Got.TextStyles.size(), 8);
  EXPECT_EQ(Got.TextStyles[7].Name, QStringLiteral("Шаблонный"));
  EXPECT_EQ(Got.ParaStyles.size(), 3);
  EXPECT_EQ(sample::DumpDifference(DumpDocument(Original), DumpDocument(Editor)), "");
}

TEST(RtfRoundTrip, DocumentsStartingOrEndingWithTablesKeepTheirShape) {
  QTextDocument Original;
  sample::Prepare(Original);
  QTextCursor C(&Original);
  sample::InsertMergedTable(C); // the table is the document's first item
  C.movePosition(QTextCursor::End);
  C.insertText(QStringLiteral("между"));
  C.insertBlock();
  sample::InsertRemedyTable(C, StyleSheetOf(Original), 2, QStringLiteral("Арома"));
  QTextDocument Read;
  ReadLike(Original, WriteRtf(Original), Read);
  EXPECT_EQ(sample::DumpDifference(DumpDocument(Original), DumpDocument(Read)), "");
}

TEST(RtfRoundTrip, TablesWithNothingBetweenThemStayTwoTables) {
  // Qt puts only a table's hidden anchor paragraph between two tables; the writer keeps it as
  // a separator, and the reader makes it the anchor again.
  QTextDocument Original;
  sample::Prepare(Original);
  QTextCursor C(&Original);
  C.insertText(QStringLiteral("до"));
  QTextTable* First = sample::InsertRemedyTable(C, StyleSheetOf(Original), 2, QStringLiteral("А"));
  C.setPosition(First->lastPosition() + 1);
  sample::InsertMergedTable(C);
  C.movePosition(QTextCursor::End);
  C.insertText(QStringLiteral("после"));
  ASSERT_EQ(Original.rootFrame()->childFrames().size(), 2);
  const QByteArray Rtf = WriteRtf(Original);
  QTextDocument Read;
  ReadLike(Original, Rtf, Read);
  EXPECT_EQ(Read.rootFrame()->childFrames().size(), 2);
  EXPECT_EQ(sample::DumpDifference(DumpDocument(Original), DumpDocument(Read)), "");
  EXPECT_EQ(sample::BytesDifference(Rtf, WriteRtf(Read)), "");

  // A word processor's empty paragraph between two tables stays a visible paragraph.
  QTextDocument Foreign;
  ASSERT_TRUE(ReadRtf("{\\rtf1 \\trowd\\cellx1000\\intbl a\\cell\\row\\pard\\par"
                      "\\trowd\\cellx1000\\intbl b\\cell\\row\\pard c\\par}",
                      Foreign));
  EXPECT_EQ(Foreign.toPlainText(), QStringLiteral("\na\n\n\nb\nc"));
}

TEST(RtfRoundTrip, WhatTheEditorCannotDrawReachesTheSavedFile) {
  QTextDocument Doc;
  ASSERT_TRUE(ReadRtf(Fixture("word-2016-features.rtf"), Doc));
  const QByteArray Rtf = WriteRtf(Doc);
  for (const char* Word : {"\\uldb ", "\\ulth ", "\\ulw ", "\\tldot\\tqr\\tx9000", "\\keepn",
                           "\\levelstartat3", "\\'02\\'00)",
                           "\\'04"
                           "1.\\'01.",
                           "\\'03(\\'00)", "\\super", "\\sub"})
    EXPECT_TRUE(Rtf.contains(Word)) << Word;
  // the numbers a reader without list tables shows
  for (const char* Number : {" 1.1.\\tab}", " 2.1.\\tab}", " c)\\tab}", " d)\\tab}", " (1)\\tab}"})
    EXPECT_TRUE(Rtf.contains(Number)) << Number;
}

TEST(RtfRoundTrip, OddInputReadsTheSameAfterSaving) {
  // Inputs the fuzzer found, each changed by writing and reading it again.
  for (const char* Rtf : {
           // a control character in a font name (the writer leaves such characters out)
           "{\\rtf1{\\fonttbl{\\f0 Ar\\'0eial;}}\\f0 x}",
           "{\\rtf1{\\fonttbl{\\f0 \\'01 Arial;}}\\f0 x}",
           // in a picture's name, a table's name, a link
           "{\\rtf1{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv a\\'02b}}}\\picw8\\pich8}}",
           "{\\rtf1\\trowd{\\*\\kesantblname T\\'031}\\cellx900\\intbl a\\cell\\row}",
           "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"a\\'04b\"}{\\fldrslt x}}}",
           // a font name with a letter outside Windows-1251 (written as \\uN and a fallback)
           "{\\rtf1{\\fonttbl{\\f0\\fcharset0 \\'ddArial;}}\\f0 x}",
           // Latin letters in the Symbol font (written with the symbol charset)
           "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Symbol;}}\\f0 RTF \\u945?}",
           // a link whose text is in the Symbol font: its target is text all the same
           "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 {\\field{\\*\\fldinst HYPERLINK "
           "\"http://example.org/a b\" \\\\l \"part\" }{\\fldrslt abc}}}",
           // cells beyond the widest table the reader takes
           "{\\rtf1\\trowd\\cellx500\\cellx999999\\cellx600\\cellx700\\intbl a\\cell b\\cell "
           "c\\cell d\\cell\\row}",
           // rows whose edges would make a column narrower than the grid's tolerance
           "{\\rtf1\\trowd\\cellx1020\\cellx3000\\intbl a\\cell b\\cell\\row"
           "\\trowd\\cellx1000\\cellx1035\\cellx3000\\intbl c\\cell d\\cell e\\cell\\row}",
           // a table left of the margin as wide as the reader takes
           "{\\rtf1\\trowd\\trleft-108\\cellx1000\\cellx99990\\intbl a\\cell b\\cell\\row}",
           // an edge that only a cell taken by a vertical merge has
           "{\\rtf1\\trowd\\clvmgf\\cellx1670\\cellx2470\\intbl a\\cell b\\cell\\row"
           "\\trowd\\clvmrg\\cellx167\\cellx1670\\cellx2470\\intbl\\cell c\\cell d\\cell\\row}",
           // a column of no width (0 %)
           "{\\rtf1\\trowd\\clftsWidth2\\cellx500\\cellx1000\\cellx2000\\intbl a\\cell b\\cell "
           "c\\cell\\row}",
           // a picture size between whole twips
           "{\\rtf1{\\pict\\picscalex37\\picscaley41\\picwgoal1837\\pichgoal1000}}",
       }) {
    QTextDocument First;
    ASSERT_TRUE(ReadRtf(Rtf, First)) << Rtf;
    QTextDocument Second;
    ReadLike(First, WriteRtf(First), Second);
    EXPECT_EQ(sample::DumpDifference(DumpDocument(First), DumpDocument(Second)), "") << Rtf;
  }
}

TEST(RtfRoundTrip, WordProcessorDocumentsAreStableAfterTheFirstRead) {
  // A document from another program, once read, is one of ours: it survives from then on.
  for (const char* Name : {"libreoffice-7.4-writer.rtf", "word-2003.rtf", "word-2016.rtf",
                           "wordpad.rtf", "word-2016-features.rtf"}) {
    QTextDocument First;
    ASSERT_TRUE(ReadRtf(Fixture(Name), First)) << Name;
    const QByteArray Rtf = WriteRtf(First);
    QTextDocument Second;
    ReadLike(First, Rtf, Second);
    EXPECT_EQ(sample::DumpDifference(DumpDocument(First), DumpDocument(Second)), "") << Name;
    EXPECT_EQ(sample::BytesDifference(Rtf, WriteRtf(Second)), "") << Name;
  }
}

} // namespace

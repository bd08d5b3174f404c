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

// A list whose level text is Prefix, the number and Suffix (characters below 0x80).
QByteArray ListWithNumberText(const QByteArray& Prefix, const QByteArray& Suffix) {
  return "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'" +
         QByteArray::number(Prefix.size() + 1 + Suffix.size(), 16).rightJustified(2, '0') + Prefix +
         "\\'00" + Suffix + ";}{\\levelnumbers\\'" +
         QByteArray::number(Prefix.size() + 1, 16).rightJustified(2, '0') +
         ";}}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}"
         "\\ls1\\ilvl0 one\\par two\\par}";
}

TEST(RtfRoundTrip, WhatTheReaderTakesTheWriterWritesBack) {
  struct TCase {
    const char* What;
    QByteArray Rtf;
    std::string Has; // in the dump of the first read
  };
  const QByteArray Long(150, 'a');
  const TCase Cases[] = {
      // a level text of 128 characters or more: its length byte is not a letter
      {"list number text of 151 characters", ListWithNumberText(Long, ")"),
       "prefix=" + Long.toStdString() + " suffix=)"},
      {"list number text of the most a level holds", ListWithNumberText(Long, QByteArray(104, 'b')),
       "prefix=" + Long.toStdString() + " suffix=" + std::string(104, 'b')},
      // a control character before the old alias suffix of a Cyrillic face
      {"font name Arial<01> Cyr", "{\\rtf1{\\fonttbl{\\f0 Arial\\'01 Cyr;}}\\f0 x}", "font=Arial "},
      {"font name Arial Cyr<01>", "{\\rtf1{\\fonttbl{\\f0 Arial Cyr\\'01;}}\\f0 x}", "font=Arial "},
      {"font name Arial Cyr Cyr", "{\\rtf1{\\fonttbl{\\f0 Arial Cyr Cyr;}}\\f0 x}", "font=Arial "},
      // a cell as wide as a hundred pages
      {"cell width 10,000 %",
       "{\\rtf1\\trowd\\clftsWidth2\\clwWidth500000\\cellx1000\\cellx2000\\intbl a\\cell "
       "b\\cell\\row}",
       "T 1x2 "},
  };
  for (const TCase& C : Cases) {
    QTextDocument First;
    ASSERT_TRUE(ReadRtf(C.Rtf, First)) << C.What;
    const std::string Dump = DumpDocument(First).toStdString();
    EXPECT_NE(Dump.find(C.Has), std::string::npos) << C.What << "\n" << Dump;
    QTextDocument Second;
    ReadLike(First, WriteRtf(First), Second);
    EXPECT_EQ(sample::DumpDifference(DumpDocument(First), DumpDocument(Second)), "") << C.What;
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

// The reader on damaged and hostile input: it returns, keeps what it can, and stays within
// sensible memory; nothing here may crash, hang or build absurd documents.
#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/RtfReader.h"

#include <QFile>
#include <QTextDocument>
#include <QTextTable>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

QByteArray Fixture(const char* Name) {
  QFile F(QStringLiteral(KESAN_TEST_DATA_DIR "/rtf/") + QString::fromLatin1(Name));
  EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
  return F.readAll();
}

TEST(RtfReaderRobustness, NotRtfIsRefusedWithAClearError) {
  for (const QByteArray& Bytes :
       {QByteArray(), QByteArray("hello"), QByteArray("{\\rt"), QByteArray("-8 1 0\n"),
        QByteArray("\x89PNG\r\n\x1a\n", 8), QByteArray("{\\pict}")}) {
    QTextDocument Doc;
    Doc.setPlainText(QStringLiteral("old content"));
    QString Error;
    EXPECT_FALSE(ReadRtf(Bytes, Doc, &Error)) << Bytes.toStdString();
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_TRUE(Doc.isEmpty());
  }
  // A byte-order mark and leading blank lines are fine.
  QTextDocument Doc;
  EXPECT_TRUE(ReadRtf(QByteArray("\xEF\xBB\xBF\r\n {\\rtf1 ok}"), Doc));
  EXPECT_EQ(Doc.toPlainText(), QStringLiteral("ok"));
}

TEST(RtfReaderRobustness, DamagedFilesKeepTheirText) {
  struct TCase {
    const char* Rtf;
    const char* Text;
  };
  const TCase Cases[] = {
      {"{\\rtf1 one\\par two", "one\ntwo"},                     // unclosed document
      {"{\\rtf1 one}}}} two", "one"},                           // extra closing braces
      {"{\\rtf1 {{{{one\\par two", "one\ntwo"},                 // unclosed groups
      {"{\\rtf1 a\\", "a"},                                     // ends in a backslash
      {"{\\rtf1 a\\'", "a"},                                    // ends in a hex escape
      {"{\\rtf1 a\\'zzb}", "azzb"},                             // a bad hex escape
      {"{\\rtf1 a\\u}", "a"},                                   // \u without a number
      {"{\\rtf1 a\\u99999999999999999999?b}", "ab"},            // a number out of range
      {"{\\rtf1 a\\fs-5 b\\fs999999999 c}", "abc"},             // sizes out of range
      {"{\\rtf1 a\\bin5 {}}\\b tail}", "a tail"},               // \bin data hides braces
      {"{\\rtf1 a\\bin999999999", "a"},                         // \bin past the end
      {"{\\rtf1 a\\bin-7 b}", "ab"},                            // a negative \bin
      {"{\\rtf1 a{\\*\\unknown {b}{\\par} c}d}", "ad"},         // an unknown destination
      {"{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK}b}c}", "abc"}, // a field without a result
      {"{\\rtf1 a{\\fldrslt b}c}", "abc"},                      // a result without a field
      // (a table's text: the anchor block before it, its cells, the block after it)
      {"{\\rtf1 \\intbl a\\cell b}", "\na\nb"}, // cells without a row
      {"{\\rtf1 \\trowd\\cellx-5\\cellx-900\\cellx0 \\intbl x\\cell y\\cell\\row}", "\nx\ny\n"},
      {"{\\rtf1 \\clvmrg\\cellx100\\row a}", "\n\na"}, // a merge with nothing above
      {"{\\rtf1 {\\pict\\pngblip 89504e47zz}x}", "\xEF\xBF\xBC"
                                                 "x"}, // a broken picture
      {"{\\rtf1 {\\pict\\picwgoal999999999\\pichgoal999999999\\jpegblip ff}}", "\xEF\xBF\xBC"},
      {"{\\rtf1 {\\fonttbl{\\f0\\fcharset204 Arial}{\\f1 ;}}\\f0\\f77 \\'cf}", "П"},
      {"{\\rtf1 {\\colortbl\\red300\\green-1;}\\cf1 x\\cf99 y\\highlight-3 z}", "xyz"},
      {"{\\rtf1 {\\stylesheet{\\s1\\sbasedon1 A;}{\\s2\\sbasedon3 B;}{\\s3\\sbasedon2 C;}}"
       "\\s1 a\\s3 b}",
       "ab"},                                             // style bases in circles
      {"{\\rtf1\\ansicpg99999 \\'41\\'e9}", "A\xC3\xA9"}, // an unknown code page
      // numbers at the ends of the range (found by the fuzzer: a style handle overflowed)
      {"{\\rtf1 {\\*\\pn\\pnlvl-2147483648}\\cs2147483647 a\\s-2147483648 b\\ls2147483647\\ilvl9 "
       "c}",
       "abc"},
      {"{\\rtf1 \\'0a\\'0d\\'00x\\u-560?\\u-559?\\u-4?}", "  x"}, // Qt's own markers stay out
  };
  for (const TCase& C : Cases) {
    QTextDocument Doc;
    ASSERT_TRUE(ReadRtf(QByteArray(C.Rtf), Doc)) << C.Rtf;
    EXPECT_EQ(Doc.toPlainText().toStdString(), C.Text) << C.Rtf;
  }
}

TEST(RtfReaderRobustness, TruncatedAtAnyPointReadsItsBeginning) {
  const QByteArray Whole = Fixture("libreoffice-7.4-writer.rtf");
  for (qsizetype Len = 5; Len < Whole.size(); Len += 97) {
    QTextDocument Doc;
    ASSERT_TRUE(ReadRtf(Whole.left(Len), Doc)) << Len;
    if (Len > 7000) {
      EXPECT_TRUE(Doc.toPlainText().startsWith(QStringLiteral("Заключение"))) << Len;
    }
  }
}

TEST(RtfReaderRobustness, HugeAndDeepInputStaysBounded) {
  // Deep nesting: groups beyond the limit are skipped, their braces still counted.
  QTextDocument Deep;
  ASSERT_TRUE(
      ReadRtf("{\\rtf1 a" + QByteArray(200000, '{') + "x" + QByteArray(200000, '}') + " b}", Deep));
  EXPECT_EQ(Deep.toPlainText(), QStringLiteral("a b"));

  // A row of thousands of cells and a table of thousands of different edges: a bounded grid,
  // no text lost.
  QByteArray Wide = "{\\rtf1\\trowd";
  for (int i = 1; i <= 3000; ++i)
    Wide += "\\cellx" + QByteArray::number(i * 10);
  for (int i = 1; i <= 3000; ++i)
    Wide += "\\intbl c" + QByteArray::number(i) + "\\cell";
  Wide += "\\row}";
  QTextDocument WideDoc;
  ASSERT_TRUE(ReadRtf(Wide, WideDoc));
  EXPECT_THAT(WideDoc.toPlainText().toStdString(), HasSubstr("c3000"));
  const auto Ragged = [](int Rows) {
    QByteArray Rtf = "{\\rtf1";
    for (int r = 1; r <= Rows; ++r)
      Rtf += "\\trowd\\cellx" + QByteArray::number(r * 37) + "\\intbl r" + QByteArray::number(r) +
             "\\cell\\row";
    return Rtf + "}";
  };
  QTextDocument RaggedDoc;
  ASSERT_TRUE(ReadRtf(Ragged(1000), RaggedDoc));
  const auto* T = qobject_cast<QTextTable*>(RaggedDoc.rootFrame()->childFrames().value(0));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->rows(), 1000);
  EXPECT_LE(T->columns(), 64);
  EXPECT_THAT(RaggedDoc.toPlainText().toStdString(), HasSubstr("r1000"));
  // too many cells for a table: its text as paragraphs
  QTextDocument HugeDoc;
  ASSERT_TRUE(ReadRtf(Ragged(4000), HugeDoc));
  EXPECT_TRUE(HugeDoc.rootFrame()->childFrames().isEmpty());
  EXPECT_THAT(HugeDoc.toPlainText().toStdString(), HasSubstr("r1\nr2\n"));
  EXPECT_THAT(HugeDoc.toPlainText().toStdString(), HasSubstr("r4000"));

  // A picture claiming a vast size becomes a placeholder of a bounded size.
  QTextDocument Pict;
  ASSERT_TRUE(ReadRtf("{\\rtf1{\\pict\\wmetafile8\\picw999999\\pich999999 0100}}", Pict));
  EXPECT_THAT(DumpDocument(Pict).toStdString(), HasSubstr("IMG 20000x20000 px=1200x1200"));
}

} // namespace

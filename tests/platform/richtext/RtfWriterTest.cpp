// What the writer puts into RTF for other word processors: Cyrillic that every reader gets
// right, the fonts, tables in Word's model (wide merged cells, vertical merges, shading,
// preferred widths) and pictures.
#include "platform/richtext/RtfWriter.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/rtf/SampleDocuments.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

std::string Rtf(const QTextDocument& Doc) {
  return WriteRtf(Doc).toStdString();
}

// The \cellx edges of each row of the written table(s).
std::vector<std::vector<int>> RowEdges(const std::string& Text) {
  std::vector<std::vector<int>> Rows;
  const QString S = QString::fromStdString(Text);
  for (const QString& Row : S.split(QStringLiteral("\\trowd")).mid(1)) {
    std::vector<int> Edges;
    const QString Def = Row.left(Row.indexOf(QStringLiteral("\\pard")));
    auto It = QRegularExpression(QStringLiteral("\\\\cellx(-?\\d+)")).globalMatch(Def);
    while (It.hasNext())
      Edges.push_back(It.next().captured(1).toInt());
    Rows.push_back(Edges);
  }
  return Rows;
}

TEST(RtfWriter, CyrillicForEveryReader) {
  QTextDocument Doc;
  QTextCursor C(&Doc);
  C.insertText(QStringLiteral("Привет ёЁ № — 😀 {x} \\ a\tb"));
  const QByteArray Bytes = WriteRtf(Doc);
  // 7-bit only: nothing depends on the reader's code page guess
  EXPECT_EQ(
      std::count_if(Bytes.begin(), Bytes.end(), [](char Ch) { return (unsigned char)Ch >= 0x80; }),
      0);
  const std::string S = Bytes.toStdString();
  EXPECT_THAT(S, HasSubstr("{\\rtf1\\ansi\\ansicpg1251"));
  // \uN and the Windows-1251 byte for readers without Unicode
  EXPECT_THAT(
      S, HasSubstr("\\u1055\\'cf\\u1088\\'f0\\u1080\\'e8\\u1074\\'e2\\u1077\\'e5\\u1090\\'f2 "));
  EXPECT_THAT(S, HasSubstr("\\u1105\\'b8\\u1025\\'a8 \\u8470\\'b9 \\u8212\\'97 "));
  // outside the code page: a surrogate pair, each half with "?"
  EXPECT_THAT(S, HasSubstr("\\u-10179?\\u-8704?"));
  EXPECT_THAT(S, HasSubstr("\\{x\\} \\\\ a\\tab b"));
  // both fonts of our documents, with the Cyrillic charset
  EXPECT_THAT(S, HasSubstr("{\\f0\\fswiss\\fcharset204\\fprq2 Arial;}"));
  EXPECT_THAT(S, HasSubstr("{\\f1\\froman\\fcharset204\\fprq2 Times New Roman;}"));
}

TEST(RtfWriter, RemedyTableInWordsModel) {
  QTextDocument Doc;
  sample::Prepare(Doc);
  QTextCursor C(&Doc);
  sample::InsertRemedyTable(C, StyleSheetOf(Doc), 3, QStringLiteral("Арома"));
  const std::string S = Rtf(Doc);
  // the document starts with the table (Qt's anchor block before it is not written)
  EXPECT_THAT(S, HasSubstr("\\viewkind4\r\n\\trowd"));
  // merged cells are single wide cells: 1, 3 and 5 cells, edges from the preferred widths
  const auto Rows = RowEdges(S);
  ASSERT_EQ(Rows.size(), 5u);
  EXPECT_EQ(Rows[0], (std::vector<int>{9000}));
  EXPECT_EQ(Rows[1], (std::vector<int>{3300, 6600, 9000}));
  EXPECT_EQ(Rows[2], (std::vector<int>{2400, 3300, 5700, 6600, 9000}));
  EXPECT_THAT(S, HasSubstr("\\clftsWidth3\\clwWidth2400\\cellx2400"));
  // group colours through the colour table, cell borders, the table's name
  EXPECT_THAT(S, HasSubstr("\\red214\\green255\\blue214;"));
  EXPECT_THAT(S, HasSubstr("\\clbrdrt\\brdrs\\brdrw15\\brdrcf"));
  EXPECT_THAT(S, HasSubstr("{\\*\\kesantblname F1}"));
  EXPECT_THAT(S, Not(HasSubstr("\\clmgf")));
  // each cell's paragraphs end with \cell, each row with \row
  EXPECT_EQ(QString::fromStdString(S).count(QStringLiteral("\\cell\r\n")), 1 + 3 + 3 * 5);
  EXPECT_EQ(QString::fromStdString(S).count(QStringLiteral("\\row\r\n")), 5);
}

TEST(RtfWriter, VerticalMergesAndPreferredWidths) {
  QTextDocument Doc;
  sample::Prepare(Doc);
  QTextCursor C(&Doc);
  sample::InsertMergedTable(C);
  const std::string S = Rtf(Doc);
  EXPECT_EQ(QString::fromStdString(S).count(QStringLiteral("\\clvmgf")), 2);
  EXPECT_EQ(QString::fromStdString(S).count(QStringLiteral("\\clvmrg")), 3);
  EXPECT_THAT(S, HasSubstr("\\trqc"));
  EXPECT_THAT(S, HasSubstr("\\trhdr"));
  EXPECT_THAT(S, HasSubstr("\\trftsWidth2\\trwWidth5000"));
  EXPECT_THAT(S, HasSubstr("\\clftsWidth2\\clwWidth1500"));
  EXPECT_THAT(S, HasSubstr("\\clftsWidth1\\clwWidth0"));
  EXPECT_THAT(S, HasSubstr("\\clvmgf\\clvertalc\\clbrdrt\\brdrdb\\brdrw30"));
  EXPECT_THAT(S, HasSubstr("\\clvertalb"));
}

TEST(RtfWriter, PicturesKeepTheirBytes) {
  QTextDocument Doc;
  QTextCursor C(&Doc);
  const QImage Chart = sample::Picture(60, 20);
  sample::InsertImage(C, Chart, 120, 40, QStringLiteral("$CHART_RR$"));
  const QByteArray Jpeg = sample::Jpeg(sample::Picture(16, 16));
  sample::InsertImage(C, QImage::fromData(Jpeg), 0, 0, {}, Jpeg);
  const QString S = QString::fromLatin1(WriteRtf(Doc));
  // a chart: PNG of its pixels, shown at its format's size, named by its placeholder
  const QRegularExpressionMatch Png =
      QRegularExpression(
          QStringLiteral(
              "\\{\\\\\\*\\\\picprop\\{\\\\sp\\{\\\\sn wzName\\}\\{\\\\sv \\$CHART_RR\\$\\}\\}\\}"
              "\\\\picscalex100\\\\picscaley100\\\\picw60\\\\pich20\\\\picwgoal1800\\\\pichgoal600"
              "\\\\pngblip([0-9a-f\\r\\n]+)\\}"))
          .match(S);
  ASSERT_TRUE(Png.hasMatch());
  const QImage Back = QImage::fromData(QByteArray::fromHex(Png.captured(1).toLatin1()), "PNG");
  EXPECT_EQ(Back.convertToFormat(QImage::Format_RGB32),
            Chart.convertToFormat(QImage::Format_RGB32));
  // a JPEG is stored as the very bytes it was read from
  const QRegularExpressionMatch Jpg =
      QRegularExpression(
          QStringLiteral("\\\\picwgoal240\\\\pichgoal240\\\\jpegblip([0-9a-f\\r\\n]+)\\}"))
          .match(S);
  ASSERT_TRUE(Jpg.hasMatch());
  EXPECT_EQ(QByteArray::fromHex(Jpg.captured(1).toLatin1()), Jpeg);
}

TEST(RtfWriter, StylesAreNamedUniquelyAndStated) {
  QTextDocument Doc;
  sample::Prepare(Doc);
  const TRichTextStyleSheet S = StyleSheetOf(Doc);
  QTextCursor C(&Doc);
  C.setBlockFormat(ParaStyleFormat(S, 2));
  QTextCharFormat Plain = TextStyleFormat(S, 4); // "Jump 1" without its underline
  Plain.setUnderlineStyle(QTextCharFormat::NoUnderline);
  C.insertText(QStringLiteral("x"), Plain);
  const std::string R = Rtf(Doc);
  // the two paragraph styles named "Paragraph Style" stay apart for word processors
  EXPECT_THAT(R, HasSubstr("{\\s0\\ql  Paragraph Style;}"));
  EXPECT_THAT(R, HasSubstr("{\\*\\kesanname Paragraph Style}Paragraph Style (2);}"));
  // a paragraph of a style states its lengths; a run says what it lacks of its style
  EXPECT_THAT(
      R, HasSubstr(
             "\\pard\\plain \\s2\\qr\\li0\\ri0\\fi0\\sb0\\sa0\\sl0\\slmult0 {\\*\\kesannowrap}"));
  EXPECT_THAT(R, HasSubstr("{\\plain \\cs7\\f0\\fs22\\ulnone\\cf3 x}"));
}

} // namespace

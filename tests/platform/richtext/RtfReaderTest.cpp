// Reading RTF as word processors write it: LibreOffice's own file and hand-made files in the
// forms of Word 2003, Word 2016 and WordPad (rtf/make_fixtures.py beside this file), and the
// code pages and Unicode forms of 8-bit text.
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/RichTextFormat.h"

#include <QFile>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

QByteArray Fixture(const char* Name) {
  QFile F(QStringLiteral(KESAN_TEST_DATA_DIR "/rtf/") + QString::fromLatin1(Name));
  EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << Name;
  return F.readAll();
}

std::string Read(const QByteArray& Rtf, QTextDocument& Doc) {
  EXPECT_TRUE(ReadRtf(Rtf, Doc));
  return DumpDocument(Doc).toStdString();
}

std::string ReadFixture(const char* Name, QTextDocument& Doc) {
  return Read(Fixture(Name), Doc);
}

// The image of the document's only picture (or of its first one).
QImage FirstPicture(const QTextDocument& Doc) {
  for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next())
    for (auto It = B.begin(); !It.atEnd(); ++It)
      if (It.fragment().charFormat().isImageFormat())
        return Doc
            .resource(QTextDocument::ImageResource,
                      QUrl(It.fragment().charFormat().toImageFormat().name()))
            .value<QImage>();
  return {};
}

const QTextTable* FirstTable(const QTextDocument& Doc) {
  for (auto It = Doc.rootFrame()->begin(); !It.atEnd(); ++It)
    if (auto* T = qobject_cast<QTextTable*>(It.currentFrame()))
      return T;
  return nullptr;
}

TEST(RtfReader, LibreOfficeDocument) {
  QTextDocument Doc;
  const std::string D = ReadFixture("libreoffice-7.4-writer.rtf", Doc);
  // character formats and Cyrillic in \uN form
  EXPECT_THAT(D, HasSubstr("\"Заключение по обследованию\" font=Arial size=24 b\n"));
  EXPECT_THAT(D, HasSubstr("\"Иванова Мария\" font=Arial size=11 b\n"));
  EXPECT_THAT(D, HasSubstr("\"34\" font=Arial size=11 i\n"));
  EXPECT_THAT(D, HasSubstr("\"подчёркиванием\" font=Arial size=11 u=1\n"));
  EXPECT_THAT(D, HasSubstr("\"зачёркиванием\" font=Arial size=11 s\n"));
  EXPECT_THAT(D, HasSubstr("\"цветом\" font=Arial size=11 fg=#800000\n"));
  EXPECT_THAT(D, HasSubstr("\"выделением\" font=Arial size=11 bg=#ffff00\n"));
  // paragraph formats: 1 cm indents are 567 twips
  EXPECT_THAT(D, HasSubstr("P center li=0 ri=0 fi=0 sb=0 sa=283 ps="));
  EXPECT_THAT(D, HasSubstr("P right li=0"));
  EXPECT_THAT(D, HasSubstr("P justify li=567 ri=0 fi=567 sb=0 sa=283"));
  EXPECT_THAT(D, HasSubstr("list=-1/1 | mark font=Liberation Serif size=12\n  \"первый пункт\""));
  // the table: title merged over five columns, group headers over two, a vertical merge
  EXPECT_THAT(D, HasSubstr("T 5x5 left lm=0 cols=F1670,F800,F1250,F680,F1700\n"));
  EXPECT_THAT(D, HasSubstr("C 0,0 span=1x5 bg=#ffffff middle t=15/#808080/4"));
  EXPECT_THAT(D, HasSubstr("C 1,0 span=1x2 bg=#d6ffd6"));
  EXPECT_THAT(D, HasSubstr("C 1,2 span=1x2 bg=#ffffd6"));
  EXPECT_THAT(D, HasSubstr("C 1,4 span=1x1 bg=#ffd6d6"));
  EXPECT_THAT(D, HasSubstr("C 3,0 span=2x1 middle"));
  EXPECT_THAT(D, HasSubstr("\"ВАЛЕРИАНА\""));
  EXPECT_THAT(D, HasSubstr("P right li=0 ri=0 fi=0 sb=0 sa=283 ps=4 | mark"));
  // the picture: a 24 x 16 PNG shown at twice its size
  EXPECT_THAT(D, HasSubstr("IMG 48x32 px=24x16"));
  const QImage Pic = FirstPicture(Doc);
  EXPECT_EQ(Pic.pixelColor(0, 0), QColor(220, 40, 40));
  // the link keeps its text, and the typographic symbols come through
  EXPECT_THAT(
      D,
      HasSubstr(
          "\"Ссылка\" font=Liberation Serif size=12 u=1 fg=#000080 href=https://example.org/\n"));
  EXPECT_THAT(D, HasSubstr("\" и символы: «кавычки» — тире, ё Ё, №, €, ½.\""));
  // named styles are kept with their names
  const TRichTextStyleSheet Sheet = StyleSheetOf(Doc);
  ASSERT_GT(Sheet.ParaStyles.size(), 11);
  EXPECT_EQ(Sheet.ParaStyles[11].Name, QStringLiteral("Text Body"));
  EXPECT_EQ(Sheet.ParaStyles[1].Name, QStringLiteral("Heading 1"));
  // Heading 1 is based on Heading: its own 24 pt bold over the base's space before
  EXPECT_EQ(Sheet.ParaStyles[1].CharFormat.fontPointSize(), 24);
  EXPECT_EQ(std::lround(Sheet.ParaStyles[1].Format.topMargin() * 15), 240);
}

TEST(RtfReader, Word2003Document) {
  QTextDocument Doc;
  const std::string D = ReadFixture("word-2003.rtf", Doc);
  // Windows-1251 bytes under \fcharset204, Windows-1252 under \fcharset0, Symbol letters
  EXPECT_THAT(D, HasSubstr("\"Заключение по обследованию\" font=Arial size=16 b\n"));
  EXPECT_THAT(D, HasSubstr("\"café\" font=Verdana size=10\n"));
  EXPECT_THAT(D, HasSubstr("\"α•\" font=Symbol"));
  EXPECT_THAT(D, HasSubstr("\"— \""));
  EXPECT_THAT(D, HasSubstr("\"“№”\""));
  // a character style by its number, highlight, super- and subscript, underline kinds
  EXPECT_THAT(D, HasSubstr("\"важно\" font=Arial size=11 i fg=#800000 ts=2\n"));
  EXPECT_THAT(D, HasSubstr("\"выделено\" font=Arial size=11 bg=#ffff00\n"));
  EXPECT_THAT(D, HasSubstr("\"2\" font=Arial size=11 super\n"));
  EXPECT_THAT(D, HasSubstr("\"d\" font=Arial size=11 u=3\n"));
  // a link with a bookmark, its field data skipped; no hidden text, notes, headers, footers
  EXPECT_THAT(
      D,
      HasSubstr(
          "\"ссылка\" font=Arial size=11 u=1 fg=#0000ff ts=1 href=http://example.org/a b#part\n"));
  for (const char* Gone : {"invisible", "hidden note", "Колонтитул", "сноска", "00d0c9ea"})
    EXPECT_THAT(D, Not(HasSubstr(Gone))) << Gone;
  // \clmgf/\clmrg, row borders, the cell of a 20 % grey shading, two paragraphs in a cell
  EXPECT_THAT(D, HasSubstr("T 2x3 left lm=0 cols=F3000,F3000,F3000\n"));
  EXPECT_THAT(D, HasSubstr("C 0,0 span=1x2 t=15/#000000/3"));
  EXPECT_THAT(D, HasSubstr("C 0,2 span=1x1 bg=#d6ffd6"));
  EXPECT_THAT(D, HasSubstr("C 1,0 span=1x1 bg=#cccccc middle"));
  EXPECT_THAT(D, HasSubstr("\"первая строка\" font=Arial size=11\n    P left"));
  // the \shppict picture (its name kept), not the metafile beside it; a page break
  EXPECT_THAT(D, HasSubstr("IMG 40x20 px=4x2"));
  EXPECT_THAT(D, HasSubstr("name=Flag"));
  EXPECT_THAT(D, HasSubstr("pagebreak | mark font=Arial size=11\n  \"Вторая страница\""));
  const QImage Pic = FirstPicture(Doc);
  EXPECT_EQ(Pic.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(Pic.pixelColor(3, 1), QColor(255, 255, 255));
  // the style sheet: "Normal" without \s0, the table style left out
  const TRichTextStyleSheet Sheet = StyleSheetOf(Doc);
  ASSERT_EQ(Sheet.ParaStyles.size(), 2);
  EXPECT_EQ(Sheet.ParaStyles[0].Name, QStringLiteral("Normal"));
  ASSERT_EQ(Sheet.TextStyles.size(), 3);
  EXPECT_EQ(Sheet.TextStyles[2].Name, QStringLiteral("Выделение"));
}

TEST(RtfReader, Word2016Document) {
  QTextDocument Doc;
  const std::string D = ReadFixture("word-2016.rtf", Doc);
  EXPECT_THAT(D, HasSubstr("\"Подзаголовок «Ё»\" font=Calibri size=14 b fg=#0000ff\n"));
  // a numbered list with a lettered second level "a)"
  EXPECT_THAT(D, HasSubstr("li=720 ri=0 sb=0 sa=160 lh=1:107.92 list=-4/1 | mark"));
  EXPECT_THAT(D, HasSubstr("li=1440 ri=0 sb=0 sa=160 lh=1:107.92 list=-5/2 suffix=) | mark"));
  // a wide cell over both columns, a vertical merge, preferred widths in percent and auto
  EXPECT_THAT(D, HasSubstr("T 3x2 left lm=0 width=2:100 cols=P30,V\n"));
  EXPECT_THAT(D, HasSubstr("C 0,0 span=1x2 bg=#ffd6d6 t=15/#0000ff/3"));
  EXPECT_THAT(D, HasSubstr("C 1,0 span=2x1 middle"));
  EXPECT_THAT(D, HasSubstr("\"Объединено\""));
  EXPECT_THAT(D, HasSubstr("C 2,1 span=1x1"));
  // the picture of a floating shape, without its drawing-object fallback
  EXPECT_THAT(D, HasSubstr("IMG 60x30 px=4x2"));
  // the large destinations (theme, data store, latent styles) leave nothing behind
  for (const char* Gone : {"504b0304", "Normal;", "heading 1", "0105000002"})
    EXPECT_THAT(D, Not(HasSubstr(Gone))) << Gone;
  EXPECT_EQ(StyleSheetOf(Doc).ParaStyles[1].Name, QStringLiteral("Подзаголовок"));
}

TEST(RtfReader, WordPadDocument) {
  QTextDocument Doc;
  const std::string D = ReadFixture("wordpad.rtf", Doc);
  EXPECT_THAT(D,
              HasSubstr("\"Привет, \" font=Calibri size=11\n  \"мир\" font=Calibri size=11 b\n"));
  // \pn bullets: the items form one list; the \pntext fallback is not text
  EXPECT_THAT(
      D,
      HasSubstr(
          "li=720 ri=0 sb=0 sa=200 lh=1:115 list=-1/1 | mark font=Calibri size=11\n  \"первый\""));
  EXPECT_THAT(D, HasSubstr("list=-1/1 | mark font=Calibri size=11\n  \"второй\""));
  EXPECT_THAT(D, HasSubstr("\"красный на жёлтом\" font=Calibri size=11 fg=#ff0000 bg=#ffff00\n"));
  // "Times New Roman Cyr" is the old alias of Times New Roman
  EXPECT_THAT(D, HasSubstr("\"По центру\" font=Times New Roman size=14 i\n"));
  // the bitmap inside the pasted metafile is shown
  EXPECT_THAT(D, HasSubstr("IMG 20x20 px=2x2"));
  const QImage Pic = FirstPicture(Doc);
  EXPECT_EQ(Pic.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(Pic.pixelColor(1, 1), QColor(255, 255, 255));
  const QTextList* List = Doc.findBlockByNumber(1).textList();
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(List->count(), 2);
}

// The number (or bullet) the editor shows before the paragraph that starts with Text.
std::string ItemText(const QTextDocument& Doc, const QString& Text) {
  for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next())
    if (B.text().startsWith(Text))
      return B.textList() ? B.textList()->itemText(B).toStdString() : "(not listed)";
  return "(no such paragraph)";
}

TEST(RtfReader, WordProcessorFeaturesBeyondTheBasics) {
  QTextDocument Doc;
  const std::string D = ReadFixture("word-2016-features.rtf", Doc);
  // raised and lowered text, by \super and \sub or by \up and \dn; \nosupersub ends it
  EXPECT_THAT(D, HasSubstr("\"SDNN 42 мс\" font=Calibri size=11\n"
                           "  \"2\" font=Calibri size=11 super\n"
                           "  \", CO\" font=Calibri size=11\n"
                           "  \"2\" font=Calibri size=11 sub\n"
                           "  \", x\" font=Calibri size=11\n"
                           "  \"n\" font=Calibri size=11 super\n"
                           "  \" y\" font=Calibri size=11\n"
                           "  \"k\" font=Calibri size=11 sub\n"
                           "  \"a\" font=Calibri size=11 super\n"
                           "  \"b\" font=Calibri size=11\n"));
  // a tracked deletion is not text; an insertion is
  EXPECT_THAT(D, HasSubstr("\"Было новое слово\""));
  EXPECT_THAT(D, Not(HasSubstr("старое")));
  // what the editor cannot draw is kept: underline kinds, the tab's leader, keep-with-next
  EXPECT_THAT(D, HasSubstr("\"двойное\" font=Calibri size=11 u=1 ulword=uldb\n"));
  EXPECT_THAT(D, HasSubstr("\"толстое\" font=Calibri size=11 u=1 ulword=ulth\n"));
  EXPECT_THAT(D, HasSubstr("\"word only\" font=Calibri size=11 u=1 ulword=ulw\n"));
  EXPECT_THAT(D, HasSubstr("\"точки\" font=Calibri size=11 u=3\n"));
  EXPECT_THAT(D, HasSubstr("tab=1:9000:. | mark"));
  EXPECT_THAT(D, HasSubstr("keepn ps=1 | mark font=Calibri size=16 b\n  \"Показатели\""));
  // a section starts on a new page unless it says otherwise (\sbknone)
  EXPECT_THAT(D, HasSubstr("pagebreak list=-4/1 | mark font=Calibri size=11\n  \"Сон\""));
  EXPECT_THAT(D, HasSubstr("sa=160 | mark font=Calibri size=11\n  \"Без новой страницы\""));
  EXPECT_EQ(D.find("pagebreak"), D.rfind("pagebreak"));
  // multi-level numbers, a sub-level counted afresh under the next item
  EXPECT_EQ(ItemText(Doc, QStringLiteral("Сон")), "1.");
  EXPECT_EQ(ItemText(Doc, QStringLiteral("Режим")), "1.1.");
  EXPECT_EQ(ItemText(Doc, QStringLiteral("Длительность")), "1.2.");
  EXPECT_EQ(ItemText(Doc, QStringLiteral("Питание")), "2.");
  EXPECT_EQ(ItemText(Doc, QStringLiteral("Завтрак")), "2.1.");
  // a list counted from 3 keeps its first number (Qt itself counts from 1)
  EXPECT_THAT(D, HasSubstr("list=-5/1 suffix=) start=3 | mark font=Calibri size=11\n  \"третий\""));
  // lists of the older kind: texts around the number, and each list counted on its own
  EXPECT_EQ(ItemText(Doc, QStringLiteral("первый")), "1)");
  EXPECT_EQ(ItemText(Doc, QStringLiteral("второй")), "2)");
  EXPECT_EQ(ItemText(Doc, QStringLiteral("снова первый")), "(1)");
}

TEST(RtfReader, EightBitTextAndUnicode) {
  struct TCase {
    const char* Rtf;
    const char* Text;
  };
  const TCase Cases[] = {
      // the document's code page when fonts say nothing
      {R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8\'e2\'e5\'f2})", "Привет"},
      {R"({\rtf1\ansi \'e9\'80})", "é€"},
      // a font's charset wins over the document's code page
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fcharset0 Arial;}}\f0 \'e9})", "é"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fcharset204 Arial;}}\f0 \'e9})", "й"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fcharset238 Arial;}}\f0 \'b9\'9a})", "ąš"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fcharset161 Arial;}}\f0 \'e1\'e2})", "αβ"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fcharset128 MS Mincho;}}\f0 \'82\'a0})", "あ"},
      {R"({\rtf1\ansi{\fonttbl{\f0\fcharset2 Symbol;}}\f0 \'b7})", "•"},
      {R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0\fnil\cpg1252 Arial;}}\f0 \'e9})", "é"},
      // \uN with its fallback skipped, \ucN, negative N, surrogate pairs
      {R"({\rtf1\ansi\ansicpg1251\uc1\u1055\'cf\u1088\'f0})", "Пр"},
      {R"({\rtf1\ansi\uc2\u1055\'cf\'cf!})", "П!"},
      {R"({\rtf1\ansi\uc0\u1055\u1088})", "Пр"},
      {R"({\rtf1\ansi\u1055?{\uc0\u1088}\u1080?})", "При"},
      {R"({\rtf1\ansi\u-3913?})", "\xEF\x82\xB7"},
      {R"({\rtf1\ansi\u-10179?\u-8704?})", "😀"},
      // the fallback of \uN ends with its group
      {R"({\rtf1\ansi\uc3{\u1055}ab})", "Пab"},
      // escapes and special characters
      {R"({\rtf1\ansi a\{b\}c\\d\~e\_f\tab g\emdash\endash\lquote\rquote\ldblquote\rdblquote\bullet})",
       "a{b}c\\d\xC2\xA0"
       "e\xE2\x80\x91"
       "f\tg—–‘’“”•"},
  };
  for (const TCase& C : Cases) {
    QTextDocument Doc;
    ASSERT_TRUE(ReadRtf(QByteArray(C.Rtf), Doc)) << C.Rtf;
    EXPECT_EQ(Doc.toRawText().toStdString(), C.Text) << C.Rtf;
  }
}

TEST(RtfReader, StyleNumbersFollowTheEditorsSheet) {
  // A template with a style the editor has (same name and format) and one it has not.
  const QByteArray Rtf =
      R"({\rtf1\ansi{\fonttbl{\f0\fswiss Arial;}}{\colortbl;\red0\green0\blue0;\red0\green128\blue128;})"
      R"({\stylesheet{\s0\ql Paragraph Style;}{\*\cs5\additive\f0\fs22\b\cf1 Subheading;})"
      R"({\*\cs6\additive\f0\fs22\i\cf2 Template Own;}})"
      R"(\pard\plain\s0{\cs5\f0\fs22\b\cf1 Heading text}{\cs6\f0\fs22\i\cf2 own}\par})";
  QTextDocument Doc;
  SetStyleSheet(Doc, ConclusionStyleSheet());
  ASSERT_TRUE(ReadRtf(Rtf, Doc));
  const TRichTextStyleSheet Sheet = StyleSheetOf(Doc);
  ASSERT_EQ(Sheet.TextStyles.size(), 8);
  EXPECT_EQ(Sheet.TextStyles[7].Name, QStringLiteral("Template Own"));
  const std::string D = DumpDocument(Doc).toStdString();
  EXPECT_THAT(D, HasSubstr("\"Heading text\" font=Arial size=11 b fg=#000000 ts=2\n"));
  EXPECT_THAT(D, HasSubstr("\"own\" font=Arial size=11 i fg=#008080 ts=7\n"));
  EXPECT_THAT(D, HasSubstr("ps=0 | mark"));
}

TEST(RtfReader, TableGridFromUnevenRows) {
  // Rows with different cell edges share one grid; near edges (Word's rounding) count as one;
  // a row shorter than the others leaves its last grid cells empty.
  const QByteArray Rtf = R"({\rtf1\ansi)"
                         R"(\trowd\cellx2000\cellx4000\cellx6000 \intbl a\cell b\cell c\cell\row)"
                         R"(\trowd\cellx3002\cellx6000 \intbl d\cell e\cell\row)"
                         R"(\trowd\cellx1990 \intbl f\cell\row)"
                         R"(\pard after\par})";
  QTextDocument Doc;
  const std::string D = Read(Rtf, Doc);
  EXPECT_THAT(D, HasSubstr("T 3x4 left lm=0 cols=F2000,F1002,F998,F2000\n"));
  EXPECT_THAT(D, HasSubstr("C 0,1 span=1x2"));
  EXPECT_THAT(D, HasSubstr("C 1,0 span=1x2"));
  EXPECT_THAT(D, HasSubstr("C 1,2 span=1x2"));
  EXPECT_THAT(D, HasSubstr("C 2,0 span=1x1"));
  EXPECT_EQ(Doc.toPlainText().count(QStringLiteral("after")), 1);
  const QTextTable* T = FirstTable(Doc);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("e"));
}

TEST(RtfReader, TableHasNoColumnThatNoCellUses) {
  // An edge that only a cell taken by a vertical merge has is no column of the table: no
  // empty column is left over at the right.
  const struct {
    const char* Rtf;
    const char* Table;
  } Cases[] = {
      {R"({\rtf1\trowd\clvmgf\cellx2000\cellx4000\intbl A\cell B\cell\row)"
       R"(\trowd\clvmrg\cellx1000\cellx4000\intbl\cell C\cell\row\pard\par})",
       "T 2x2 left lm=0 cols=F2000,F2000\n"},
      {R"({\rtf1\trowd\clvmgf\cellx1670\cellx2470\intbl a\cell b\cell\row)"
       R"(\trowd\clvmrg\cellx167\cellx1670\cellx2470\intbl\cell c\cell d\cell\row})",
       "T 2x2 left lm=0 cols=F1670,F800\n"},
  };
  for (const auto& C : Cases) {
    QTextDocument Doc;
    EXPECT_THAT(Read(C.Rtf, Doc), HasSubstr(C.Table)) << C.Rtf;
    const QTextTable* T = FirstTable(Doc);
    ASSERT_NE(T, nullptr) << C.Rtf;
    EXPECT_EQ(T->columns(), T->format().columnWidthConstraints().size()) << C.Rtf;
  }
}

} // namespace

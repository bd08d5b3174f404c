// The reader on damaged and hostile input: it returns, keeps what it can, and stays within
// sensible memory; nothing here may crash, hang or build absurd documents.
#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfModel.h"
#include "platform/richtext/RtfReader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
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
      {"{\\rtf1 \\clvmrg\\cellx100\\row a}", "a"},                  // a row without cells
      {"{\\rtf1 \\clvmrg\\cellx100\\intbl\\cell\\row a}", "\n\na"}, // a merge with nothing above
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

  // A picture claiming a vast size shows the small placeholder at a bounded size.
  QTextDocument Pict;
  ASSERT_TRUE(ReadRtf("{\\rtf1{\\pict\\wmetafile8\\picw999999\\pich999999 0100}}", Pict));
  EXPECT_THAT(DumpDocument(Pict).toStdString(), HasSubstr("IMG 20000x20000 px=96x96"));
}

QByteArray PngHex(int Width, int Height) {
  QImage Img(Width, Height, QImage::Format_RGB32);
  Img.fill(QColor(10, 120, 200));
  QByteArray Png;
  QBuffer Buf(&Png);
  Buf.open(QIODevice::WriteOnly);
  Img.save(&Buf, "PNG");
  return Png.toHex();
}

TEST(RtfReaderRobustness, SmallInputCannotAskForMuchMemory) {
  // Pictures that cannot be shown share one small placeholder, whatever size they claim
  // (each of these 24 bytes once held 5.76 MB).
  QByteArray Pictures = "{\\rtf1 ";
  for (int i = 0; i < 40; ++i)
    Pictures += "{\\pict\\picw1200\\pich1200}";
  Pictures += "}";
  rtf::TDocument Model;
  ASSERT_TRUE(rtf::ParseRtf(Pictures, Model));
  ASSERT_EQ(Model.Images.size(), 40u);
  std::map<qint64, qsizetype> Held;
  for (const rtf::TImage& Img : Model.Images) {
    Held[Img.Image.cacheKey()] = Img.Image.sizeInBytes();
    EXPECT_EQ(Img.WidthPx, 1200); // still shown at the size it asks for
  }
  EXPECT_EQ(Held.size(), 1u);
  EXPECT_LE(Held.begin()->second, 96 * 96 * 4);
  QTextDocument Doc;
  ASSERT_TRUE(ReadRtf(Pictures, Doc));
  EXPECT_THAT(DumpDocument(Doc).toStdString(), HasSubstr("IMG 1200x1200 px=96x96"));

  // A well-compressed picture decodes only as far as its document's size allows: 16 million
  // pixels (64 MB) from a few kilobytes show the placeholder, and keep their bytes; an
  // ordinary picture of the same document is shown.
  const QByteArray Vast = PngHex(4000, 4000), Ordinary = PngHex(300, 200);
  ASSERT_LT(Vast.size(), 200000);
  ASSERT_TRUE(rtf::ParseRtf(
      "{\\rtf1 {\\pict\\pngblip " + Ordinary + "}{\\pict\\pngblip " + Vast + "}}", Model));
  ASSERT_EQ(Model.Images.size(), 2u);
  EXPECT_EQ(Model.Images[0].Image.size(), QSize(300, 200));
  EXPECT_EQ(Model.Images[1].Image.size(), QSize(96, 96));
  EXPECT_EQ(Model.Images[1].WidthPx, 4000);
  EXPECT_EQ(Model.Images[1].Encoded.toHex(), Vast);

  // A \row repeated without cells adds nothing (each once copied the row definition of 256
  // cells).
  QByteArray Rows = "{\\rtf1\\trowd";
  for (int i = 1; i <= 256; ++i)
    Rows += "\\cellx" + QByteArray::number(i * 20);
  for (int i = 0; i < 2000; ++i)
    Rows += "\\row";
  Rows += " end}";
  ASSERT_TRUE(rtf::ParseRtf(Rows, Model));
  EXPECT_TRUE(Model.Tables.empty());
  ASSERT_EQ(Model.Paragraphs.size(), 1u);
  EXPECT_EQ(Model.Paragraphs[0].Runs.at(0).Text, QStringLiteral("end"));
}

TEST(RtfReaderRobustness, TheDocumentBudgetKeepsTheTextAndTheBytes) {
  rtf::TReadLimits Small;
  Small.PicturePixels = 10000;
  Small.TableRows = 3;
  Small.TableCells = 100;
  // Pictures are decoded while the budget lasts; the next one shows the placeholder and
  // keeps its bytes for saving.
  const QByteArray Png = PngHex(80, 80); // 6400 pixels
  rtf::TDocument Model;
  ASSERT_TRUE(rtf::ParseRtf("{\\rtf1 {\\pict\\pngblip " + Png + "}{\\pict\\pngblip " + Png + "}}",
                            Model, Small));
  ASSERT_EQ(Model.Images.size(), 2u);
  EXPECT_EQ(Model.Images[0].Image.size(), QSize(80, 80));
  EXPECT_EQ(Model.Images[1].Image.size(), QSize(96, 96));
  EXPECT_EQ(Model.Images[1].Encoded.toHex(), Png);
  EXPECT_EQ(Model.Images[1].WidthPx, 80);

  // Rows beyond the budget give their text as paragraphs, in order.
  QByteArray Table = "{\\rtf1 ";
  for (int r = 1; r <= 5; ++r)
    Table += "\\trowd\\cellx1000\\cellx2000\\intbl r" + QByteArray::number(r) + "a\\cell r" +
             QByteArray::number(r) + "b\\cell\\row\n";
  Table += "}";
  const auto Shape = [](const rtf::TDocument& M) {
    std::string S;
    for (const rtf::TBodyItem& Item : M.Body) {
      if (Item.IsTable) {
        S += "T" + std::to_string(M.Tables[Item.Index].Rows.size()) + " ";
      } else {
        for (const rtf::TRun& R : M.Paragraphs[Item.Index].Runs)
          S += R.Text.toStdString();
        S += ' ';
      }
    }
    return S;
  };
  ASSERT_TRUE(rtf::ParseRtf(Table, Model, Small));
  EXPECT_EQ(Shape(Model), "T3 r4a r4b r5a r5b ");
  Small.TableRows = 100;
  Small.TableCells = 5;
  ASSERT_TRUE(rtf::ParseRtf(Table, Model, Small));
  EXPECT_EQ(Shape(Model), "T2 r3a r3b r4a r4b r5a r5b ");
}

TEST(RtfReaderRobustness, StylesOfSeveralStyleSheetsMergeByNameAndLook) {
  // Equal styles (name and appearance) are one style of the sheet, however many style
  // sheets repeat them.
  QByteArray Rtf = "{\\rtf1";
  for (int k = 0; k < 3; ++k)
    Rtf += "{\\stylesheet{\\s" + QByteArray::number(10 * k + 1) + "\\b Alpha;}{\\s" +
           QByteArray::number(10 * k + 2) + "\\i Beta;}{\\*\\cs" + QByteArray::number(10 * k + 3) +
           "\\additive\\ul Gamma;}}";
  Rtf += "{\\stylesheet{\\s40\\i Alpha;}}\\s21 x\\par\\s40 y\\par}";
  QTextDocument Doc;
  ASSERT_TRUE(ReadRtf(Rtf, Doc));
  const TRichTextStyleSheet Sheet = StyleSheetOf(Doc);
  ASSERT_EQ(Sheet.ParaStyles.size(), 3); // Alpha, Beta and the other Alpha
  EXPECT_EQ(Sheet.TextStyles.size(), 1);
  EXPECT_EQ(Doc.begin().blockFormat().intProperty(PropParaStyle), 0);
  EXPECT_EQ(Doc.begin().next().blockFormat().intProperty(PropParaStyle), 2);
}

// A device-independent bitmap header: Width x Height pixels of BitCount bits, uncompressed.
QByteArray DibHeader(int Width, int Height, int BitCount) {
  QByteArray Info(40, 0);
  const auto Put = [&](int At, quint32 V, int Bytes) {
    for (int i = 0; i < Bytes; ++i)
      Info[At + i] = char(V >> (8 * i));
  };
  Put(0, 40, 4);
  Put(4, quint32(Width), 4);
  Put(8, quint32(Height), 4);
  Put(12, 1, 2);
  Put(14, quint32(BitCount), 2);
  return Info;
}

TEST(RtfReaderRobustness, DamagedBitmapsReadTheSameEveryTime) {
  // Bitmaps whose data end early: the rows and palette entries that are missing are zeros,
  // not whatever the memory held.
  struct TCase {
    const char* What;
    QByteArray Dib;
    QRgb LastRow; // the bottom row, the first one stored
    QRgb Others;
  };
  const TCase Cases[] = {
      {"24 bits, one row of four", DibHeader(4, 4, 24) + QByteArray(12, char(0x40)), 0xff404040,
       0xff000000},
      // colour 0 from the data that are there, every pixel colour 0
      {"8 bits, palette cut short", DibHeader(4, 4, 8) + QByteArray(6, char(0x70)), 0xff707070,
       0xff707070},
  };
  for (const TCase& C : Cases) {
    for (int Round = 0; Round < 3; ++Round) {
      { // memory of the picture's size left with other content, as in a long session
        std::vector<char> Used(4 * 4 * 4 + 64, char(0xAB));
        volatile char* Keep = Used.data();
        (void)Keep;
      }
      rtf::TDocument Model;
      ASSERT_TRUE(rtf::ParseRtf("{\\rtf1{\\pict\\dibitmap0 " + C.Dib.toHex() + "}}", Model));
      const QImage& Img = Model.Images.at(0).Image;
      ASSERT_EQ(Img.size(), QSize(4, 4)) << C.What;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          EXPECT_EQ(Img.pixel(x, y), y == 3 ? C.LastRow : C.Others)
              << C.What << " at " << x << "," << y;
    }
  }
}

} // namespace

/*
 * Builders fill a QTextDocument through a QTextCursor, and two comparison helpers turn a mismatch
 * into a short message, an empty string meaning equality. Prepare installs the style sheet,
 * StyleSheetOf reads it back, and the builders then pick styles from it by index, so Prepare has
 * to run first. The table builders leave the caller's cursor inside the new table, and callers
 * move it out before adding more. The writer tests expect exact widths, colours and cell counts
 * from these tables, so changing a number here changes what they must expect.
 */
#pragma once
// Documents built in code for the rich-text tests and benchmarks: every format our editor and
// our document commands produce (the conclusion styles, character and paragraph formats,
// lists, links, pictures, the remedy table with its merges, colours and preferred widths,
// vertical merges), and large documents of tables and pictures.
#include "platform/richtext/RichTextFormat.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <string>

namespace sample {

// Empty when A and B are equal, else where they first differ with a little of both around.
inline std::string BytesDifference(const QByteArray& A, const QByteArray& B) {
  // Ends at the first differing byte or, when one array is a prefix of the other, at the shorter
  // one's length.
  qsizetype i = 0;
  while (i < A.size() && i < B.size() && A[i] == B[i])
    ++i;
  // Both arrays must be used up: "ab" against "abc" stops at 2 and is reported as a difference
  // there.
  if (i == A.size() && i == B.size())
    return {};
  // Shows up to 60 bytes before the mismatch and 60 from it on. A mismatch at 200 shows bytes 140
  // to 259; one at 10 is clamped to start at 0.
  const qsizetype From = std::max<qsizetype>(0, i - 60);
  return "at byte " + std::to_string(i) + "\n want: " + A.mid(From, 120).toStdString() +
         "\n  got: " + B.mid(From, 120).toStdString();
}

// Empty when the two dumps are equal, else their first differing lines with line numbers
// (a whole dump is too long to read in a test failure).
inline std::string DumpDifference(const QString& Want, const QString& Got) {
  const QStringList A = Want.split(u'\n'), B = Got.split(u'\n');
  // Runs to the longer dump's length, so lines missing from the shorter one are reported too, as
  // "<end>".
  for (qsizetype i = 0; i < std::max(A.size(), B.size()); ++i) {
    const QString L = i < A.size() ? A[i] : QStringLiteral("<end>");
    const QString R = i < B.size() ? B[i] : QStringLiteral("<end>");
    // L and R go in through one arg(L, R) call, so a "%3" inside the dump's own text is not taken
    // for a placeholder. Line numbers in the message count from 1.
    if (L != R)
      return QStringLiteral("line %1\n want: %2\n  got: %3").arg(i + 1).arg(L, R).toStdString();
  }
  return {};
}

// A picture with four coloured quarters, so that a mix-up of rows or colours shows.
inline QImage Picture(int W, int H, QColor A = QColor(200, 30, 30),
                      QColor B = QColor(30, 60, 200)) {
  QImage Img(W, H, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so the fill is needed; the lower left quarter is never
  // painted and stays white.
  Img.fill(Qt::white);
  QPainter P(&Img);
  P.fillRect(0, 0, W / 2, H / 2, A);
  // W - W / 2 gives the odd pixel to the right half: a width of 125 splits into 62 and 63, leaving
  // no white seam.
  P.fillRect(W / 2, H / 2, W - W / 2, H - H / 2, B);
  P.fillRect(W / 2, 0, W - W / 2, H / 2, QColor(40, 160, 40));
  return Img;
}

inline QByteArray Jpeg(const QImage& Img) {
  // JPEG is lossy, so tests compare these encoded bytes, not the pixels of Img, to see that a
  // picture was kept as it was read.
  QByteArray Bytes;
  QBuffer Buf(&Bytes);
  Buf.open(QIODevice::WriteOnly);
  Img.save(&Buf, "JPEG", 90);
  return Bytes;
}

// The document setup of our editors: the conclusion styles, Arial 11.
inline void Prepare(QTextDocument& Doc) {
  // Must come before any call that looks styles up through StyleSheetOf(Doc). The text already in
  // Doc is not cleared.
  SetStyleSheet(Doc, ConclusionStyleSheet());
  Doc.setDefaultFont(QFont(QStringLiteral("Arial"), 11));
}

inline void InsertImage(QTextCursor& C, const QImage& Img, double W = 0, double H = 0,
                        const QString& Name = {}, const QByteArray& Encoded = {}) {
  QTextImageFormat F;
  // The returned name ties the format to the picture held by the document. Encoded passes along
  // the bytes of the original file, which is what lets a JPEG be written back byte for byte.
  F.setName(AddDocumentImage(*C.document(), Img, Encoded));
  // Zero leaves the size unset, so the picture shows at its own size. The writer test sees both
  // cases at 15 twips a pixel: 120 set gives 1800, and an unset 16-pixel picture gives 240.
  if (W > 0)
    F.setWidth(W);
  if (H > 0)
    F.setHeight(H);
  if (!Name.isEmpty())
    F.setProperty(PropItemName, Name);
  C.insertImage(F);
}

// The remedy table of the conclusion: a title row merged across, the three group headers
// (two of them merged over two columns) and Rows entry rows in alternating group colours.
inline QTextTable* InsertRemedyTable(QTextCursor& C, const TRichTextStyleSheet& Sheet, int Rows,
                                     const QString& Title) {
  QTextTableFormat TF;
  TF.setBorderCollapse(true);
  TF.setCellSpacing(0);
  // The table itself has no border; the lines come from the 1-pixel border set on each cell below.
  TF.setBorder(0);
  TF.setCellPadding(2);
  QList<QTextLength> Widths;
  // At 15 twips a pixel these add up to the cell edges the writer test expects: 2400, 3300, 5700,
  // 6600 and 9000.
  for (double W : {160.0, 60.0, 160.0, 60.0, 160.0})
    Widths.append(QTextLength(QTextLength::FixedLength, W));
  TF.setColumnWidthConstraints(Widths);
  TF.setProperty(PropItemName, QStringLiteral("F1"));
  // Two rows more than Rows, for the title and the group headers. insertTable moves C into the
  // first cell, where it stays when this function returns.
  QTextTable* T = C.insertTable(Rows + 2, 5, TF);
  // After the merges the title row has one cell, the header row three (columns 0-1, 2-3 and 4) and
  // each entry row five. With Rows = 3 that makes 1 + 3 + 15 = 19 cells.
  T->mergeCells(0, 0, 1, 5);
  T->mergeCells(1, 0, 1, 2);
  T->mergeCells(1, 2, 1, 2);
  const QColor Head[3] = {QColor(214, 255, 214), QColor(255, 255, 214), QColor(255, 214, 214)};
  const QColor Light[3] = {QColor(230, 255, 230), QColor(255, 255, 230), QColor(255, 230, 230)};
  const QColor Frame(240, 240, 240);
  for (int r = 0; r < T->rows(); ++r)
    for (int c = 0; c < 5; ++c) {
      QTextTableCell Cell = T->cellAt(r, c);
      // cellAt returns the same merged cell for every position it covers. Position (1, 1) gives
      // the cell that starts at (1, 0), so it is skipped and each cell is formatted once.
      if (Cell.row() != r || Cell.column() != c)
        continue;
      // Starts from the cell's present format because that also holds its row and column spans; a
      // blank format would lose the merge.
      QTextTableCellFormat F = Cell.format().toTableCellFormat();
      F.setBorder(1);
      F.setBorderBrush(Frame);
      F.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      const int Group = c < 2 ? 0 : c < 4 ? 1 : 2;
      // The header row and odd entry rows get the stronger colour, even entry rows the lighter
      // one, and the title row none. With Rows = 3, row 2 is light, row 3 strong and row 4 light.
      if (r == 1 || (r >= 2 && r % 2 == 1))
        F.setBackground(Head[Group]);
      else if (r >= 2)
        F.setBackground(Light[Group]);
      Cell.setFormat(F);
    }
  QTextCursor X = T->cellAt(0, 0).firstCursorPosition();
  X.setBlockFormat(ParaStyleFormat(Sheet, 1));
  X.insertText(Title, TextStyleFormat(Sheet, 1));
  // Leaves an empty second paragraph in the title cell, so a cell of more than one paragraph is
  // covered as well.
  X.insertBlock(ParaStyleFormat(Sheet, 1), TextStyleFormat(Sheet, 1));
  const char* Heads[3] = {"Идеальное соответствие", "Оптимальное соответствие",
                          "Не рекомендуется (желательно исключить)"};
  for (int g = 0; g < 3; ++g) {
    // Columns 0, 2 and 4 are where the three header cells begin after the merges.
    X = T->cellAt(1, g * 2).firstCursorPosition();
    X.setBlockFormat(ParaStyleFormat(Sheet, 1));
    X.insertText(QString::fromUtf8(Heads[g]), TextStyleFormat(Sheet, 2));
  }
  for (int r = 2; r < T->rows(); ++r)
    for (int c = 0; c < 5; ++c) {
      X = T->cellAt(r, c).firstCursorPosition();
      // Columns 1 and 3 hold right-aligned numbers, the others names. The number falls by 1.25 a
      // row: 97.50 in row 2, 96.25 in row 3.
      X.setBlockFormat(ParaStyleFormat(Sheet, c % 2 ? 2 : 0));
      X.insertText(c % 2 ? QString::number(100.0 - r * 1.25, 'f', 2)
                         : QStringLiteral("РАСТЕНИЕ %1-%2").arg(r).arg(c),
                   TextStyleFormat(Sheet, r % 3 == 0 ? 2 : 0));
    }
  return T;
}

// A table with vertical merges, percentage and automatic columns, header row, vertical
// alignment, paddings and borders of several kinds.
inline void InsertMergedTable(QTextCursor& C) {
  QTextTableFormat TF;
  TF.setBorderCollapse(true);
  TF.setCellSpacing(0);
  TF.setBorder(1);
  TF.setBorderBrush(QColor(0, 0, 128));
  TF.setCellPadding(4);
  TF.setAlignment(Qt::AlignHCenter);
  // RTF counts percentages in fiftieths, so the writer test looks for 5000 here and for 1500 for
  // the 30 % column below.
  TF.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  TF.setHeaderRowCount(1);
  TF.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 30),
                                QTextLength(QTextLength::VariableLength, 0),
                                QTextLength(QTextLength::PercentageLength, 20)});
  QTextTable* T = C.insertTable(4, 3, TF);
  // Column 0 is merged over rows 1 to 3, and columns 1 and 2 over rows 2 and 3. In RTF that is two
  // cells that start a vertical merge and three that continue one: two under the first, one wide
  // cell under the second.
  T->mergeCells(1, 0, 3, 1);
  T->mergeCells(2, 1, 2, 2);
  QTextTableCell Big = T->cellAt(1, 0);
  QTextTableCellFormat F = Big.format().toTableCellFormat();
  F.setVerticalAlignment(QTextCharFormat::AlignMiddle);
  F.setBackground(QColor(255, 240, 200));
  // Only some sides are set on this cell, so a reader or writer that applies one side's value to
  // all four shows up in the dump.
  F.setLeftPadding(10);
  F.setTopBorder(2);
  F.setTopBorderStyle(QTextFrameFormat::BorderStyle_Double);
  F.setTopBorderBrush(QColor(200, 0, 0));
  F.setBottomBorder(1);
  F.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Dashed);
  Big.setFormat(F);
  QTextTableCell Low = T->cellAt(2, 1);
  // Reloaded from Low's own format, so neither the settings nor the spans of Big carry over.
  F = Low.format().toTableCellFormat();
  F.setVerticalAlignment(QTextCharFormat::AlignBottom);
  F.setRightBorder(2);
  F.setRightBorderStyle(QTextFrameFormat::BorderStyle_Dotted);
  Low.setFormat(F);
  const char* Texts[] = {"Показатель", "Значение", "Норма"};
  for (int c = 0; c < 3; ++c) {
    QTextCursor X = T->cellAt(0, c).firstCursorPosition();
    QTextCharFormat Bold;
    Bold.setFontWeight(QFont::Bold);
    X.insertText(QString::fromUtf8(Texts[c]), Bold);
  }
  QTextCursor X = Big.firstCursorPosition();
  X.insertText(QStringLiteral("Объединено по вертикали"));
  X.insertBlock();
  X.insertText(QStringLiteral("второй абзац"));
  X = T->cellAt(1, 1).firstCursorPosition();
  X.insertText(QStringLiteral("SDNN"));
  X = T->cellAt(1, 2).firstCursorPosition();
  InsertImage(X, Picture(30, 20), 30, 20);
  X = Low.firstCursorPosition();
  X.insertText(QStringLiteral("внизу"));
}

// A document with everything our editor and document commands produce.
inline void BuildEveryFormat(QTextDocument& Doc) {
  Prepare(Doc);
  const TRichTextStyleSheet S = StyleSheetOf(Doc);
  QTextCursor C(&Doc);
  // A new document already has one paragraph, so it is formatted in place; insertBlock would leave
  // an empty one above the heading.
  C.setBlockFormat(ParaStyleFormat(S, 1));
  C.insertText(QStringLiteral("Заключение по обследованию"), TextStyleFormat(S, 1));

  C.insertBlock(ParaStyleFormat(S, 0), TextStyleFormat(S, 0));
  C.insertText(QStringLiteral("Фамилия: "), TextStyleFormat(S, 2));
  // Mixes characters that need different handling in RTF: braces and the backslash are its syntax,
  // ½ is outside Windows-1251, and the emoji takes a surrogate pair.
  C.insertText(QStringLiteral("Иванова Мария\tёЁ №5 «кавычки» — €½ 😀 {скобки} \\ путь"),
               TextStyleFormat(S, 0));
  // A line break inside the paragraph, a no-break space, a soft hyphen and a no-break hyphen: RTF
  // has control symbols or words of its own for these.
  C.insertText(QString(QChar::LineSeparator) + QStringLiteral("новая строка") + QChar::Nbsp +
                   QChar(0xAD) + QChar(0x2011),
               TextStyleFormat(S, 3));
  QTextCharFormat Link = TextStyleFormat(S, 4);
  Link.setAnchor(true);
  // The quotes, the ampersand and the Cyrillic letters test the escaping of a link target; the
  // next link tests a target inside the document.
  Link.setAnchorHref(QStringLiteral("https://example.org/путь?a=1&b=\"2\""));
  C.insertText(QStringLiteral(" ссылка"), Link);
  Link.setAnchorHref(QStringLiteral("#раздел"));
  C.insertText(QStringLiteral(" закладка"), Link);
  C.insertText(QStringLiteral(" Группа"), TextStyleFormat(S, 6));

  // Direct character formats.
  C.insertBlock(QTextBlockFormat(), QTextCharFormat());
  struct TRun {
    const char* Text;
    void (*Apply)(QTextCharFormat&);
  };
  const TRun Runs[] = {
      {"жирный ", [](QTextCharFormat& F) { F.setFontWeight(QFont::Bold); }},
      {"курсив ", [](QTextCharFormat& F) { F.setFontItalic(true); }},
      {"подчёркнутый ", [](QTextCharFormat& F) { F.setFontUnderline(true); }},
      {"штрихи ", [](QTextCharFormat& F) { F.setUnderlineStyle(QTextCharFormat::DashUnderline); }},
      {"точки ", [](QTextCharFormat& F) { F.setUnderlineStyle(QTextCharFormat::DotLine); }},
      {"волна ", [](QTextCharFormat& F) { F.setUnderlineStyle(QTextCharFormat::WaveUnderline); }},
      {"зачёркнутый ", [](QTextCharFormat& F) { F.setFontStrikeOut(true); }},
      {"цвет ", [](QTextCharFormat& F) { F.setForeground(QColor(128, 0, 0)); }},
      {"маркер ", [](QTextCharFormat& F) { F.setBackground(QColor(255, 255, 0)); }},
      {"фон ", [](QTextCharFormat& F) { F.setBackground(QColor(214, 255, 214)); }},
      {"верх",
       [](QTextCharFormat& F) { F.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }},
      {"низ ", [](QTextCharFormat& F) { F.setVerticalAlignment(QTextCharFormat::AlignSubScript); }},
      {"капитель ", [](QTextCharFormat& F) { F.setFontCapitalization(QFont::SmallCaps); }},
      {"прописные ", [](QTextCharFormat& F) { F.setFontCapitalization(QFont::AllUppercase); }},
      {"разрядка ",
       [](QTextCharFormat& F) {
         F.setFontLetterSpacingType(QFont::AbsoluteSpacing);
         F.setFontLetterSpacing(1.6);
       }},
      {"Times 14 ",
       [](QTextCharFormat& F) {
         F.setFontFamilies({QStringLiteral("Times New Roman")});
         // RTF gives font sizes in half points, so 14 becomes 28 and the 8.5 of the last run
         // becomes 17, with nothing rounded.
         F.setFontPointSize(14);
       }},
      {"мелкий", [](QTextCharFormat& F) { F.setFontPointSize(8.5); }},
  };
  for (const TRun& R : Runs) {
    // Each run starts from a blank format, so formats do not pile up and a failure points to a
    // single property.
    QTextCharFormat F;
    R.Apply(F);
    C.insertText(QString::fromUtf8(R.Text), F);
  }

  // Paragraph formats.
  const auto Para = [&](const char* Text, void (*Apply)(QTextBlockFormat&)) {
    QTextBlockFormat F;
    Apply(F);
    // The blank character format stops the new paragraph from taking over the format of the text
    // before it, such as the 8.5-point size of the last run.
    C.insertBlock(F, QTextCharFormat());
    C.insertText(QString::fromUtf8(Text));
  };
  Para("По центру", [](QTextBlockFormat& F) { F.setAlignment(Qt::AlignHCenter); });
  Para("Справа", [](QTextBlockFormat& F) { F.setAlignment(Qt::AlignRight); });
  Para("По ширине с отступами и достаточно длинным текстом, чтобы он занял несколько строк.",
       [](QTextBlockFormat& F) {
         F.setAlignment(Qt::AlignJustify);
         // A fractional length that is still whole in twips: 37.8 * 15 = 567.
         F.setLeftMargin(37.8);
         F.setRightMargin(20);
         F.setTextIndent(25);
         F.setTopMargin(6);
         F.setBottomMargin(12);
       });
  Para("Висячая строка", [](QTextBlockFormat& F) {
    F.setLeftMargin(40);
    // The negative indent starts the first line at 40 - 20 = 20 pixels, the others at 40.
    F.setTextIndent(-20);
  });
  Para("Полуторный",
       [](QTextBlockFormat& F) { F.setLineHeight(150, QTextBlockFormat::ProportionalHeight); });
  Para("Точно 20", [](QTextBlockFormat& F) { F.setLineHeight(20, QTextBlockFormat::FixedHeight); });
  Para("Не меньше 18",
       [](QTextBlockFormat& F) { F.setLineHeight(18, QTextBlockFormat::MinimumHeight); });
  Para("a\tb\tc\td", [](QTextBlockFormat& F) {
    QList<QTextOption::Tab> Tabs;
    // One stop of each kind. The text has three tabs, so the stop at 400 is carried by the format
    // alone.
    Tabs << QTextOption::Tab(100, QTextOption::LeftTab)
         << QTextOption::Tab(200, QTextOption::CenterTab)
         << QTextOption::Tab(300, QTextOption::RightTab)
         << QTextOption::Tab(400, QTextOption::DelimiterTab, u'.');
    F.setTabPositions(Tabs);
  });
  Para("Фон абзаца", [](QTextBlockFormat& F) { F.setBackground(QColor(230, 230, 255)); });

  // Lists: bullets with a nested level, numbers with ")", Roman numbers.
  QTextListFormat LF;
  LF.setStyle(QTextListFormat::ListDisc);
  C.insertBlock(QTextBlockFormat(), QTextCharFormat());
  C.insertText(QStringLiteral("первый пункт"));
  QTextList* Bullets = C.createList(LF);
  // insertBlock repeats the block format, list membership included, so the new paragraph is the
  // next item of Bullets.
  C.insertBlock();
  C.insertText(QStringLiteral("второй пункт"));
  C.insertBlock();
  C.insertText(QStringLiteral("вложенный"));
  LF.setStyle(QTextListFormat::ListCircle);
  LF.setIndent(2);
  // Takes the current paragraph out of Bullets and into a new list at indent 2.
  C.createList(LF);
  C.insertBlock();
  // The new paragraph inherited the nested list; add moves it back, so the outer list continues
  // around the nested item.
  Bullets->add(C.block());
  C.insertText(QStringLiteral("снова первый уровень"));
  // A blank block format belongs to no list, which ends the bullets before the numbering starts.
  C.insertBlock(QTextBlockFormat(), QTextCharFormat());
  C.insertText(QStringLiteral("раз"));
  QTextListFormat NF;
  NF.setStyle(QTextListFormat::ListDecimal);
  NF.setNumberSuffix(QStringLiteral(")"));
  C.createList(NF);
  C.insertBlock();
  C.insertText(QStringLiteral("два"));
  C.insertBlock(QTextBlockFormat(), QTextCharFormat());
  C.insertText(QStringLiteral("римская"));
  NF.setStyle(QTextListFormat::ListUpperRoman);
  NF.setNumberSuffix(QStringLiteral("."));
  C.createList(NF);

  // Pictures: a chart inserted for a placeholder, one at its own size, a JPEG.
  C.insertBlock(ParaStyleFormat(S, 0), TextStyleFormat(S, 0));
  C.insertText(QStringLiteral("Графики: "), TextStyleFormat(S, 0));
  InsertImage(C, Picture(545, 225), 545, 225, QStringLiteral("$CHART_RR$"));
  InsertImage(C, Picture(24, 16));
  const QImage Photo = Picture(40, 30, QColor(250, 200, 0));
  const QByteArray JpegBytes = Jpeg(Photo);
  // The picture is decoded from JpegBytes, not taken from Photo, so its pixels and its stored
  // bytes agree. It is 40 by 30 but shown at 80 by 60.
  InsertImage(C, QImage::fromData(JpegBytes), 80, 60, {}, JpegBytes);

  // Tables, each followed by a paragraph, the last one by the document's end.
  C.insertBlock(ParaStyleFormat(S, 0), TextStyleFormat(S, 0));
  InsertRemedyTable(C, S, 5,
                    QStringLiteral("Фито с учетом выбранного Вами заболевания (гипертония)"));
  // Leaves the table for the paragraph Qt keeps after it, which the page break format then reuses.
  C.movePosition(QTextCursor::End);
  QTextBlockFormat Break;
  Break.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  C.setBlockFormat(Break);
  C.insertText(QStringLiteral("С новой страницы"), TextStyleFormat(S, 0));
  C.insertBlock(ParaStyleFormat(S, 2), TextStyleFormat(S, 0));
  C.insertText(QStringLiteral("125.50"), TextStyleFormat(S, 0));
  // With no text in it, this paragraph shows whether an empty line keeps its paragraph and
  // character styles.
  C.insertBlock(ParaStyleFormat(S, 1), TextStyleFormat(S, 1)); // an empty heading line
  C.insertBlock(QTextBlockFormat(), QTextCharFormat());
  InsertMergedTable(C);
  C.movePosition(QTextCursor::End);
}

// A large document of text, remedy tables and pictures, until its RTF reaches about Bytes.
inline void BuildLarge(QTextDocument& Doc, int Tables, int Pictures) {
  Prepare(Doc);
  const TRichTextStyleSheet S = StyleSheetOf(Doc);
  QTextCursor C(&Doc);
  // The two counts set the size. Each section has a heading, six sentences, a table and at most
  // one picture, so Pictures above Tables adds nothing more.
  for (int i = 0; i < Tables; ++i) {
    C.insertText(QStringLiteral("Раздел %1. ").arg(i + 1), TextStyleFormat(S, 1));
    for (int k = 0; k < 6; ++k)
      C.insertText(QStringLiteral("Показатели вариабельности ритма сердца в пределах нормы, "
                                  "регуляторные системы работают согласованно. "),
                   TextStyleFormat(S, k % 3 == 0 ? 2 : 0));
    C.insertBlock(ParaStyleFormat(S, 0), TextStyleFormat(S, 0));
    // The width runs from 120 to 126, giving seven different pictures in turn, and the name
    // carries the section's index.
    if (i < Pictures)
      InsertImage(C, Picture(120 + i % 7, 60), 0, 0, QStringLiteral("$CHART_%1$").arg(i));
    C.insertBlock(ParaStyleFormat(S, 0), TextStyleFormat(S, 0));
    InsertRemedyTable(C, S, 8, QStringLiteral("Таблица %1").arg(i + 1));
    // The next section's heading goes straight into the paragraph after the table, so no
    // insertBlock is needed at the top of the loop.
    C.movePosition(QTextCursor::End);
  }
}

} // namespace sample

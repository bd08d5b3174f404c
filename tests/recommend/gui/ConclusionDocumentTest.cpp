/*
 * Composes conclusion documents piece by piece in a QTextDocument and checks the text, formats and
 * frames that result: participant lines, remedy and diet tables, inserted pieces, the constitution
 * picture. Every test first runs PrepareConclusionDocument on an empty document, then inserts
 * through a QTextCursor that each insertion is expected to leave behind what it added. The helpers
 * at the top read single cells back as text, colour or style, so a test can name a cell by row and
 * column. The tests that save go through WriteRtf and ReadRtf and compare dumps of both documents,
 * which covers structure and formatting as well as text.
 */
#include "recommend/gui/ConclusionDocument.h"

#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "results/gui/Conclusion.h"
#include "results/gui/ResultCharts.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Block iteration runs through the whole document, table cells included, so this suits documents
// without tables. An empty paragraph yields an empty string, which lets a test check blank lines
// by position.
QStringList Paragraphs(const QTextDocument& Doc) {
  QStringList Out;
  for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next())
    Out << B.text();
  return Out;
}

// The text of a cell, its paragraphs joined by "|".
QString CellText(QTextTable* T, int Row, int Column) {
  const QTextTableCell Cell = T->cellAt(Row, Column);
  QStringList Out;
  // The iterator walks the cell's blocks in order. An empty last paragraph adds an empty string,
  // so a title followed by a blank paragraph reads as "title|"; the trailing bar in expected
  // values is that blank paragraph.
  for (auto It = Cell.begin(); !It.atEnd(); ++It)
    Out << It.currentBlock().text();
  return Out.join('|');
}

// Returns an invalid QColor when the cell has no background of its own. Without the property check
// an unset brush would report black, and a cell without colour could not be told from a black one.
QColor CellColor(QTextTable* T, int Row, int Column) {
  const QTextTableCellFormat F = T->cellAt(Row, Column).format().toTableCellFormat();
  return F.hasProperty(QTextFormat::BackgroundBrush) ? F.background().color() : QColor();
}

// Style number, boldness and paragraph style of the first character of a cell.
struct TCellStyle {
  // Stays 0 when the character carries no style property, because intProperty gives 0 for a
  // missing one. Style 0 and "no style" therefore look the same here.
  int Text;
  bool Bold;
  // Unlike Text, a missing paragraph style is kept apart from style 0: it is reported as -1.
  int Para;
  Qt::Alignment Align;
};
TCellStyle CellStyle(QTextTable* T, int Row, int Column) {
  QTextCursor C = T->cellAt(Row, Column).firstCursorPosition();
  // QTextCursor::charFormat describes the character before the cursor, so the cursor has to step
  // over the first character to report on it. The cell must start with text: in an empty one the
  // step would leave the cell and describe something else.
  C.movePosition(QTextCursor::NextCharacter);
  const QTextCharFormat F = C.charFormat();
  const QTextBlockFormat B = C.blockFormat();
  // The mask drops the vertical part of the alignment, so results can be compared with plain
  // Qt::AlignLeft, AlignRight or AlignHCenter.
  return {F.intProperty(PropTextStyle), F.fontWeight() >= QFont::DemiBold,
          B.hasProperty(PropParaStyle) ? B.intProperty(PropParaStyle) : -1,
          B.alignment() & Qt::AlignHorizontal_Mask};
}

// Makes entries numbered from 1 with ratings rising from 100, none in the filter. Named("О", 7)
// gives О1 with 100 up to О7 with 106, so a cell's expected text follows from its row.
std::vector<TTableEntry> Named(const char* Prefix, int Count) {
  std::vector<TTableEntry> Out;
  for (int i = 0; i < Count; ++i)
    Out.push_back({QString::fromUtf8(Prefix) + QString::number(i + 1), 100.0f + i, false});
  return Out;
}

} // namespace

TEST(ConclusionDocumentTest, ParticipantLinesGoToTheTopWhereverTheCaretIs) {
  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  // The first paragraph is centred and the second has a default format. New lines that simply took
  // over the format of the paragraph they are put before would come out centred, which the
  // alignment check below would catch.
  QTextBlockFormat Centered;
  Centered.setAlignment(Qt::AlignHCenter);
  C.setBlockFormat(Centered);
  C.insertText(QStringLiteral("Заключение"));
  C.insertBlock(QTextBlockFormat());
  C.insertText(QStringLiteral("текст"));
  // Typing has already marked the document as modified. The flag is cleared so that the check
  // after the call shows that inserting the lines sets it.
  Doc.setModified(false);

  InsertParticipantLines(Doc, QStringLiteral("Иванова"), QStringLiteral("42"));
  // The caret stood at the end of "текст", yet the lines come first. The empty third paragraph
  // separates them from the earlier text.
  EXPECT_EQ(Paragraphs(Doc),
            (QStringList{QStringLiteral("Фамилия: Иванова"), QStringLiteral("Возраст: 42"),
                         QString(), QStringLiteral("Заключение"), QStringLiteral("текст")}));
  EXPECT_TRUE(Doc.isModified());

  const QTextBlock First = Doc.begin();
  EXPECT_EQ(First.blockFormat().intProperty(PropParaStyle), ConclusionPara::Left);
  EXPECT_EQ(First.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  // The caption is a subheading, the value normal text.
  QTextCursor At(First);
  // Position 1 is just behind the first letter, so the format read is that of the caption's "Ф".
  At.setPosition(1);
  EXPECT_EQ(At.charFormat().intProperty(PropTextStyle), ConclusionStyle::Subheading);
  EXPECT_GE(At.charFormat().fontWeight(), QFont::DemiBold);
  // "Фамилия: " takes nine characters, so position 10 lies behind the first letter of the surname,
  // where the value's format applies.
  At.setPosition(First.position() + 10);
  EXPECT_EQ(At.charFormat().intProperty(PropTextStyle), ConclusionStyle::NormalText);
  EXPECT_LT(At.charFormat().fontWeight(), QFont::DemiBold);
  // The old first paragraph keeps its own format.
  const QTextBlock Old = First.next().next().next();
  EXPECT_EQ(Old.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(ConclusionDocumentTest, RemedyTableLayout) {
  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  C.insertText(QStringLiteral("до таблицы"));
  // Lists of unequal length show how rows are counted: one title row, one header row and as many
  // rows as the longest list has entries, here 1 + 1 + 7 = 9. The shorter lists leave their lower
  // cells empty.
  TRemedyTableLists Lists{Named("И", 3), Named("О", 7), Named("Н", 1)};
  Lists.Ideal[1].InFilter = true;
  // As a float, 12.345 is stored slightly above that value, about 12.3450003, so two decimals give
  // "12.35" and not "12.34".
  Lists.Ideal[1].Rating = 12.345f;
  Lists.Bad[0].InFilter = true;
  QTextTable* T = InsertRemedyTable(C, Lists, QStringLiteral("гипертония"), QStringLiteral("Фито"));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->rows(), 9);
  EXPECT_EQ(T->columns(), 5);
  EXPECT_EQ(T->format().property(PropItemName).toString(), QStringLiteral("F1"));
  // The caret is behind the table.
  EXPECT_GT(C.position(), T->lastPosition());

  // Title row merged across, with an empty paragraph under the title.
  EXPECT_EQ(T->cellAt(0, 0).columnSpan(), 5);
  EXPECT_EQ(CellText(T, 0, 0),
            QStringLiteral("Фито с учетом выбранного Вами заболевания (гипертония)|"));
  const TCellStyle Title = CellStyle(T, 0, 0);
  EXPECT_EQ(Title.Text, ConclusionStyle::Heading);
  EXPECT_EQ(Title.Para, ConclusionPara::Centered);
  EXPECT_EQ(Title.Align, Qt::AlignHCenter);

  // Group headers.
  EXPECT_EQ(T->cellAt(1, 0).columnSpan(), 2);
  EXPECT_EQ(T->cellAt(1, 2).columnSpan(), 2);
  EXPECT_EQ(T->cellAt(1, 4).columnSpan(), 1);
  EXPECT_EQ(CellText(T, 1, 0), QStringLiteral("Идеальное соответствие"));
  EXPECT_EQ(CellText(T, 1, 2), QStringLiteral("Оптимальное соответствие"));
  EXPECT_EQ(CellText(T, 1, 4), QStringLiteral("Не рекомендуется (желательно исключить)"));
  EXPECT_EQ(CellStyle(T, 1, 2).Text, ConclusionStyle::Subheading);
  EXPECT_EQ(CellColor(T, 1, 0), QColor(214, 255, 214));
  EXPECT_EQ(CellColor(T, 1, 2), QColor(255, 255, 214));
  EXPECT_EQ(CellColor(T, 1, 4), QColor(255, 214, 214));

  // Entries, list by list.
  EXPECT_EQ(CellText(T, 2, 0), QStringLiteral("И1"));
  EXPECT_EQ(CellText(T, 2, 1), QStringLiteral("100.00"));
  EXPECT_EQ(CellText(T, 3, 1), QStringLiteral("12.35"));
  // The Ideal list has three entries in rows 2 to 4, so row 5 is its first empty row. The Optimal
  // list goes on to row 8, where its seventh entry stands (2 + 6).
  EXPECT_EQ(CellText(T, 5, 0), QString());
  EXPECT_EQ(CellText(T, 8, 2), QStringLiteral("О7"));
  EXPECT_EQ(CellText(T, 8, 3), QStringLiteral("106.00"));
  EXPECT_EQ(CellText(T, 2, 4), QStringLiteral("Н1"));
  EXPECT_EQ(CellText(T, 3, 4), QString());
  const TCellStyle Name = CellStyle(T, 2, 0), Rating = CellStyle(T, 2, 1);
  EXPECT_EQ(Name.Para, ConclusionPara::Left);
  EXPECT_EQ(Rating.Para, ConclusionPara::RightNoWrap);
  EXPECT_EQ(Rating.Align, Qt::AlignRight);
  EXPECT_FALSE(Name.Bold);
  // An entry in the filter is bold in both its cells; so is a not-recommended one.
  EXPECT_TRUE(CellStyle(T, 3, 0).Bold);
  EXPECT_TRUE(CellStyle(T, 3, 1).Bold);
  EXPECT_EQ(CellStyle(T, 3, 1).Text, ConclusionStyle::Subheading);
  EXPECT_TRUE(CellStyle(T, 2, 4).Bold);

  // Odd rows in the header colours, even rows in the lighter ones.
  for (int r = 2; r <= 8; ++r)
    for (int c = 0; c < 5; ++c) {
      // ColumnGroup turns a column into the index of its list: name and rating columns 0 and 1
      // share one group, 2 and 3 the next, and column 4, which has no rating beside it, is the
      // last.
      const TTableGroupColors& G = kTableGroupColors[std::size_t(ColumnGroup(c))];
      EXPECT_EQ(CellColor(T, r, c), r % 2 ? G.Header : G.Light) << r << "," << c;
    }

  // Widths and borders.
  const auto Widths = T->format().columnWidthConstraints();
  ASSERT_EQ(Widths.size(), 5);
  for (int c = 0; c < 5; ++c) {
    EXPECT_EQ(Widths[c].type(), QTextLength::FixedLength);
    EXPECT_DOUBLE_EQ(Widths[c].rawValue(), kTableCellWidths[std::size_t(c)]);
  }
  EXPECT_DOUBLE_EQ(T->format().border(), 1);
  // Row 4, column 3 lies inside the table, so its left border is an inner grid line and takes the
  // palette's button colour.
  const QTextTableCellFormat Cell = T->cellAt(4, 3).format().toTableCellFormat();
  EXPECT_DOUBLE_EQ(Cell.topBorder(), 1);
  EXPECT_EQ(Cell.leftBorderBrush().color(), QGuiApplication::palette().color(QPalette::Button));
  // The outline is drawn in the text colour.
  const QTextTableCellFormat Corner = T->cellAt(8, 4).format().toTableCellFormat();
  EXPECT_EQ(Corner.rightBorderBrush().color(), QColor(Qt::black));
  EXPECT_EQ(Corner.bottomBorderBrush().color(), QColor(Qt::black));
  EXPECT_EQ(Corner.topBorderBrush().color(), Cell.leftBorderBrush().color());
}

TEST(ConclusionDocumentTest, RemedyTableTitles) {
  // With no illness the title is the bare name. The bracketed part about the chosen illness
  // appears only when there is one, as the diet title below shows.
  EXPECT_EQ(RemedyTableTitle(QStringLiteral("Арома"), QString()), QStringLiteral("Арома"));
  EXPECT_EQ(KesanTableTitle(QStringLiteral("Кесан")), QStringLiteral("БАД \"Кесан\"\r\n"));
  EXPECT_EQ(DietTableTitle(QStringLiteral("гастрит")),
            QStringLiteral("Ваша индивидуальная (конституциональная) диета с учетом выбранного "
                           "Вами заболевания (гастрит)"));

  // Empty lists still give the title and header rows; the supplement title's line break
  // makes a paragraph of its own.
  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  QTextTable* T = InsertRemedyTable(C, {}, QString(), KesanTableTitle(QStringLiteral("Кесан")));
  EXPECT_EQ(T->rows(), 2);
  // Two bars mean three paragraphs: the title, the one opened by the title's own line break, and
  // the blank one that follows a title anyway.
  EXPECT_EQ(CellText(T, 0, 0), QStringLiteral("БАД \"Кесан\"||"));
}

TEST(ConclusionDocumentTest, DietTableGroupsAndRows) {
  const QString G1 = QStringLiteral("Крупы"), G2 = QStringLiteral("Напитки");
  // The groups come in order, but within the first one the lists alternate, so each food has to
  // find the next free row of its own column. Рис and Овёс are both in list 1 and go to rows 3 and
  // 4, while Пшено of list 2 also starts at row 3.
  std::vector<TDietItem> Items = {
      {1, G1, 1, QStringLiteral("Рис"), 200, true, true},
      {1, G1, 2, QStringLiteral("Пшено"), 150, false, true},
      {1, G1, 1, QStringLiteral("Овёс"), 120, false, true},
      {1, G1, 2, QStringLiteral("Только для женщин"), 110, false, false},
      {2, G2, 3, QStringLiteral("Кофе"), 90, true, true},
  };
  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  QTextTable* T = InsertDietTable(C, Items, QString());
  ASSERT_NE(T, nullptr);
  // Title and column headers take rows 0 and 1, the first group a heading and two food rows, the
  // second a heading and one food row. Row 7 is the last, and the end of the test checks that it
  // has no background.
  EXPECT_EQ(T->rows(), 8);
  EXPECT_EQ(T->format().property(PropItemName).toString(), QStringLiteral("D1"));
  EXPECT_EQ(CellText(T, 0, 0), QStringLiteral("Ваша индивидуальная (конституциональная) диета|"));

  // Heading rows 2 and 5: merged, white, the group name in "GroupName" between two empty
  // paragraphs.
  for (auto [Row, Name] : {std::pair{2, G1}, std::pair{5, G2}}) {
    EXPECT_EQ(T->cellAt(Row, 0).columnSpan(), 5) << Row;
    EXPECT_EQ(CellColor(T, Row, 0), QColor(Qt::white)) << Row;
    EXPECT_EQ(CellText(T, Row, 0), QStringLiteral("|") + Name + QStringLiteral("|")) << Row;
    QTextCursor At = T->cellAt(Row, 0).firstCursorPosition();
    // The heading cell opens with an empty paragraph, so the cursor goes to the next block before
    // stepping over the first letter of the group name.
    At.movePosition(QTextCursor::NextBlock);
    At.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(At.charFormat().intProperty(PropTextStyle), ConclusionStyle::GroupName);
    EXPECT_EQ(At.blockFormat().intProperty(PropParaStyle), ConclusionPara::Centered);
  }
  // Entries: rows 3-4 and 6.
  EXPECT_EQ(CellText(T, 3, 0), QStringLiteral("Рис"));
  EXPECT_EQ(CellText(T, 3, 1), QStringLiteral("200.00"));
  EXPECT_EQ(CellText(T, 4, 0), QStringLiteral("Овёс"));
  EXPECT_EQ(CellText(T, 3, 2), QStringLiteral("Пшено"));
  EXPECT_EQ(CellText(T, 4, 2), QString()); // the food for the other sex is left out
  EXPECT_EQ(CellText(T, 6, 4), QStringLiteral("Кофе"));
  EXPECT_TRUE(CellStyle(T, 3, 0).Bold);
  EXPECT_TRUE(CellStyle(T, 3, 1).Bold);
  // Кофе is marked as in the filter, like Рис, and still is not bold. The diet table differs in
  // this from the remedy table, where the not-recommended entry is bold.
  EXPECT_FALSE(CellStyle(T, 6, 4).Bold); // a not-recommended food is never bold
  // Food rows do not alternate as remedy rows do: row 4, although even, has the same header
  // colours as row 3.
  for (int r : {3, 4, 6})
    for (int c = 0; c < 5; ++c)
      EXPECT_EQ(CellColor(T, r, c), kTableGroupColors[std::size_t(ColumnGroup(c))].Header)
          << r << "," << c;
  EXPECT_FALSE(CellColor(T, 7, 0).isValid());
}

TEST(ConclusionDocumentTest, DietItemsFollowTheMatchedLists) {
  TRecommendationPageState Diet;
  // Appends a record to the page state and returns a list entry holding its index. An entry refers
  // to its record by position, so records must not be reordered once entries exist.
  const auto Food = [&](const char* Name, int ListNo, float Rating, bool InFilter) {
    TAromaData R;
    R.Name = Name;
    R.ListNo = ListNo;
    R.Rating = Rating;
    R.InFilter = InFilter;
    Diet.Records.push_back(R);
    return TListEntry{int(Diet.Records.size()) - 1, {}};
  };
  // A heading is an entry with index -1 and a name, so it points to no record.
  const auto Heading = [](const char* Name) { return TListEntry{-1, Name}; };
  const TListEntry Rice = Food("Рис", 1, 150, false), Millet = Food("Пшено", 2, 300, false),
                   Oats = Food("Овёс", 1, 50, true), Coffee = Food("Кофе", 3, 10, false);
  // All three lists repeat the same headings in the same order, even where a list has no food for
  // a group. "Специи" has none in any of them.
  Diet.Lists.Ideal = {Heading("Крупы"), Oats, Rice, Heading("Специи"), Heading("Напитки")};
  Diet.Lists.Optimal = {Heading("Крупы"), Millet, Heading("Специи"), Heading("Напитки")};
  Diet.Lists.Bad = {Heading("Крупы"), Heading("Специи"), Heading("Напитки"), Coffee};

  const auto Items = DietTableItems(Diet);
  ASSERT_EQ(Items.size(), 5u);
  // Within a group by the order key: the filtered oats first, then the higher rating.
  EXPECT_EQ(Items[0].Name, QStringLiteral("Овёс"));
  EXPECT_EQ(Items[1].Name, QStringLiteral("Пшено"));
  EXPECT_EQ(Items[2].Name, QStringLiteral("Рис"));
  EXPECT_EQ(Items[2].GroupName, QStringLiteral("Крупы"));
  // A group without foods keeps its heading.
  EXPECT_EQ(Items[3].GroupName, QStringLiteral("Специи"));
  // The entry that keeps an empty group alive has SexFits false, so InsertDietTable writes its
  // heading but no food row: the next heading follows directly in row 6.
  EXPECT_FALSE(Items[3].SexFits);
  EXPECT_EQ(Items[4].Name, QStringLiteral("Кофе"));
  EXPECT_EQ(Items[4].ListNo, 3);
  EXPECT_NE(Items[3].Group, Items[4].Group);

  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  QTextTable* T = InsertDietTable(C, Items, QString());
  // Headings at 2, 5 and 6; foods in 3-4 and 7.
  EXPECT_EQ(T->rows(), 9);
  EXPECT_EQ(CellText(T, 3, 0), QStringLiteral("Овёс"));
  EXPECT_EQ(CellText(T, 4, 0), QStringLiteral("Рис"));
  EXPECT_EQ(CellText(T, 3, 2), QStringLiteral("Пшено"));
  EXPECT_EQ(CellText(T, 5, 0), QStringLiteral("|Специи|"));
  EXPECT_EQ(CellText(T, 6, 0), QStringLiteral("|Напитки|"));
  EXPECT_EQ(CellText(T, 7, 4), QStringLiteral("Кофе"));
}

TEST(ConclusionDocumentTest, PieceBringsItsStylesAndPictures) {
  QTextDocument Piece;
  TRichTextStyleSheet Sheet = ConclusionStyleSheet();
  QTextCharFormat Accent;
  Accent.setFontFamilies({QStringLiteral("Times New Roman")});
  Accent.setFontPointSize(14);
  Accent.setForeground(QColor(0, 96, 0));
  // The conclusion's sheet has seven text styles, numbered 0 to 6, so the appended one becomes
  // number 7. The text below refers to it by that number.
  Sheet.TextStyles.append({QStringLiteral("Акцент"), Accent});
  SetStyleSheet(Piece, Sheet);
  QTextCursor P(&Piece);
  QTextBlockFormat Centered;
  Centered.setAlignment(Qt::AlignHCenter);
  P.setBlockFormat(Centered);
  P.insertText(QStringLiteral("Ваши рекомендации"), TextStyleFormat(Sheet, 7));
  P.insertBlock();
  P.insertText(QStringLiteral("обычный "), TextStyleFormat(Sheet, 0));
  QImage Pic(20, 10, QImage::Format_RGB32);
  Pic.fill(Qt::magenta);
  QTextImageFormat Image;
  // AddDocumentImage stores the picture in the piece and returns the name it is filed under. The
  // text holds only that name, so copying the text without the resource would leave a picture that
  // cannot be found.
  Image.setName(AddDocumentImage(Piece, Pic));
  P.insertImage(Image);

  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  C.insertText(QStringLiteral("Начало "));
  InsertDocumentPiece(C, Piece);
  EXPECT_EQ(Paragraphs(Doc),
            (QStringList{QStringLiteral("Начало Ваши рекомендации"),
                         QStringLiteral("обычный ") + QChar(QChar::ObjectReplacementCharacter)}));
  // The piece's own style is added to the document's sheet and the text refers to it there.
  const TRichTextStyleSheet DocSheet = StyleSheetOf(Doc);
  ASSERT_EQ(DocSheet.TextStyles.size(), 8);
  EXPECT_EQ(DocSheet.TextStyles[7].Name, QStringLiteral("Акцент"));
  QTextCursor At(&Doc);
  // "Начало " takes seven characters, so position 9 is behind the second letter of "Ваши", well
  // inside the inserted text.
  At.setPosition(9);
  EXPECT_EQ(At.charFormat().intProperty(PropTextStyle), 7);
  EXPECT_EQ(At.charFormat().foreground().color(), QColor(0, 96, 0));
  // The picture comes along.
  EXPECT_EQ(Doc.resource(QTextDocument::ImageResource, QUrl(Image.name())).value<QImage>().size(),
            QSize(20, 10));

  // Joined to a paragraph with text, the first paragraph keeps that paragraph's format.
  EXPECT_EQ(Doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);

  // In an empty paragraph it keeps its own; its style is not added twice.
  C.insertBlock(QTextBlockFormat());
  InsertDocumentPiece(C, Piece);
  EXPECT_EQ(StyleSheetOf(Doc).TextStyles.size(), 8);
  EXPECT_EQ(Doc.toPlainText().count(QStringLiteral("Ваши рекомендации")), 2);
  const QTextBlock Second = Doc.begin().next().next();
  EXPECT_EQ(Second.text(), QStringLiteral("Ваши рекомендации"));
  EXPECT_EQ(Second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(ConclusionDocumentTest, ConstitutionPicture) {
  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  InsertConstitutionPicture(C, TVPK{6.5f, 3.2f, 4.0f});
  QTextCursor At(&Doc);
  // An image occupies one character, so position 1 is right behind it and charFormat returns the
  // image's format.
  At.setPosition(1);
  ASSERT_TRUE(At.charFormat().isImageFormat());
  const QTextImageFormat F = At.charFormat().toImageFormat();
  EXPECT_DOUBLE_EQ(F.width(), 470);
  EXPECT_DOUBLE_EQ(F.height(), 400);
  const QImage Img = Doc.resource(QTextDocument::ImageResource, QUrl(F.name())).value<QImage>();
  // Drawn at the documents' picture density, so that it prints sharp at the same size.
  EXPECT_EQ(Img.size(), QSize(470, 400) * kDocPictureDensity);
  EXPECT_EQ(Img.deviceIndependentSize(), QSizeF(470, 400));
}

TEST(ConclusionDocumentTest, ComposedDocumentSurvivesSavingAsRtf) {
  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  InsertStyledText(C, QStringLiteral("Заключение\r\n"), ConclusionStyle::Heading,
                   ConclusionPara::Centered);
  TRemedyTableLists Lists{Named("И", 2), Named("О", 3), Named("Н", 1)};
  Lists.Optimal[0].InFilter = true;
  InsertRemedyTable(C, Lists, QString(), QStringLiteral("Арома"));
  InsertDietTable(C,
                  {{1, QStringLiteral("Крупы"), 1, QStringLiteral("Рис"), 200, false, true},
                   {2, QStringLiteral("Напитки"), 3, QStringLiteral("Кофе"), 90, false, true}},
                  QString());
  // Inserted last although it goes to the top, so the composed document also covers text put in
  // front of tables that already exist.
  InsertParticipantLines(Doc, QStringLiteral("Петрова"), QStringLiteral("35"));

  // Two tables in a row stay two tables.
  int Tables = 0;
  for (QTextFrame* F : Doc.rootFrame()->childFrames())
    Tables += qobject_cast<QTextTable*>(F) != nullptr;
  EXPECT_EQ(Tables, 2);

  QTextDocument Back;
  // The receiving document gets the same defaults as the one written. Otherwise the dumps could
  // differ by what PrepareConclusionDocument sets and not by what the RTF lost.
  PrepareConclusionDocument(Back);
  ASSERT_TRUE(ReadRtf(WriteRtf(Doc), Back));
  EXPECT_EQ(DumpDocument(Back).toStdString(), DumpDocument(Doc).toStdString());
}

namespace {

// Counts only direct children of the root frame. A table nested in a cell is not counted, so a
// total that is too low also reveals nesting.
int TopLevelTables(const QTextDocument& Doc) {
  int N = 0;
  for (QTextFrame* F : Doc.rootFrame()->childFrames())
    N += qobject_cast<QTextTable*>(F) != nullptr;
  return N;
}

TEST(ConclusionDocumentTest, TablesInsertedInACellGoBehindItsTable) {
  // Word processors other than Word know no tables in table cells: a table asked for inside
  // one goes behind the table around the caret, and saving keeps both.
  QTextDocument Doc;
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  QTextTable* Remedy = InsertRemedyTable(C, {Named("И", 2), Named("О", 2), Named("Н", 2)},
                                         QString(), QStringLiteral("Арома"));
  C.insertText(QStringLiteral("после"));
  // Row 3, column 2 holds the second Optimal entry, "О2". The check after the insertion shows that
  // this cell's text was left alone.
  QTextCursor InCell = Remedy->cellAt(3, 2).firstCursorPosition();
  QTextTable* Diet = InsertDietTable(
      InCell, {{1, QStringLiteral("Крупы"), 1, QStringLiteral("Рис"), 200, false, true}},
      QString());
  EXPECT_EQ(TopLevelTables(Doc), 2);
  EXPECT_TRUE(Remedy->childFrames().isEmpty());
  EXPECT_GT(Diet->firstPosition(), Remedy->lastPosition());
  EXPECT_EQ(CellText(Remedy, 3, 2), QStringLiteral("О2"));
  // the caret is behind the new table, before the text that followed the first one
  InCell.insertText(QStringLiteral("*"));
  EXPECT_EQ(InCell.block().text(), QStringLiteral("*после"));

  // A piece holding a table likewise.
  QTextDocument Piece;
  // The piece is a plain document without the conclusion's defaults or style sheet, and its table
  // is not one of the program's own.
  QTextCursor P(&Piece);
  P.insertText(QStringLiteral("Кусок"));
  P.insertTable(1, 2)->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("ячейка"));
  QTextCursor InDiet = Diet->cellAt(1, 0).firstCursorPosition();
  InsertDocumentPiece(InDiet, Piece);
  EXPECT_EQ(TopLevelTables(Doc), 3);
  EXPECT_TRUE(Diet->childFrames().isEmpty());

  QTextDocument Back;
  PrepareConclusionDocument(Back);
  ASSERT_TRUE(ReadRtf(WriteRtf(Doc), Back));
  EXPECT_EQ(TopLevelTables(Back), 3);
  EXPECT_EQ(DumpDocument(Back).toStdString(), DumpDocument(Doc).toStdString());
}

} // namespace

#pragma once
// The examination's conclusion document that the practitioner composes on the page
// "Заключение": what each insert command puts into it. The participant lines go to the top
// of the document; everything else goes to the caret, which ends up behind the inserted
// piece. A table (or a piece holding one) never goes into a table cell: with the caret in a
// table it goes behind that table. The document's styles are the conclusion style sheet
// (Conclusion.h); the tables keep their exact rows, merges, colours and widths so that a saved
// document shows them the same in any word processor.
#include "recommend/ConstitutionProfile.h"
#include "recommend/RecommendationTables.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QTextCursor>

#include <array>
#include <vector>

class QTextDocument;
class QTextTable;

// Colours of a column group of the recommendation tables: the header row and odd entry
// rows, and the even entry rows of the remedy tables.
struct TTableGroupColors {
  QColor Header;
  QColor Light;
};
// Ideal (columns 0 and 1), optimal (columns 2 and 3), not recommended (column 4).
inline const std::array<TTableGroupColors, 3> kTableGroupColors = {{
    {QColor(214, 255, 214), QColor(230, 255, 230)},
    {QColor(255, 255, 214), QColor(255, 255, 230)},
    {QColor(255, 214, 214), QColor(255, 230, 230)},
}};
// Preferred widths of the entry rows' cells, columns 0 to 4, pixels.
inline constexpr std::array<int, 5> kTableCellWidths = {160, 60, 160, 60, 160};
// Colour group of a table column (0, 0, 1, 1, 2).
constexpr int ColumnGroup(int Column) {
  return Column < 2 ? 0 : Column < 4 ? 1 : 2;
}

// Captions of the card's labels, as they stand on the card.
inline const QString kSurnameCaption = QStringLiteral("  Фамилия");
inline const QString kAgeCaption = QStringLiteral("  Возраст");

// Text at the caret in a text and a paragraph style of the document's sheet.
void InsertStyledText(QTextCursor& C, const QString& Text, int TextStyle, int ParaStyle);
// Caption (trimmed) and ": " as a subheading, then Value and a line break as normal text.
void InsertLabeledValue(QTextCursor& C, const QString& Caption, const QString& Value);
// "Фамилия: …", "Возраст: …" and an empty line at the very start of the document, wherever
// the caret is. Marks the document modified.
void InsertParticipantLines(QTextDocument& Doc, const QString& Surname, const QString& Age,
                            const QString& SurnameCaption = kSurnameCaption,
                            const QString& AgeCaption = kAgeCaption);

// The whole of Piece (the lifestyle text or a description box) at the caret, as pasting
// it would: formats, tables and pictures come along, and its named styles are taken into
// the document's sheet.
void InsertDocumentPiece(QTextCursor& C, const QTextDocument& Piece);

// A picture at the caret, shown at its device-independent size.
void InsertPicture(QTextCursor& C, const QImage& Picture, const QString& Name = QString());
// The constitution chart of Profile (470 x 400, "Приобретенный тип конституции") at the
// caret.
void InsertConstitutionPicture(QTextCursor& C, const TVPK& Profile);

// One entry of a recommendation table.
struct TTableEntry {
  QString Name;
  float Rating = 0;
  bool InFilter = false; // shown bold
};
struct TRemedyTableLists {
  std::vector<TTableEntry> Ideal, Optimal, Bad;
};
// The lists of a matched remedy or supplement page with its records' names and ratings.
TRemedyTableLists RemedyTableLists(const TRecommendationPageState& Page);

// "Фито", or "Фито с учетом выбранного Вами заболевания (гипертония)" with an illness.
QString RemedyTableTitle(const QString& Title, const QString& FilterText);
// The supplement table's title: БАД "Supplier" and a line break.
QString KesanTableTitle(const QString& SupplierName);

// The remedy table at the caret: a title row, the column group headers, and one row per
// entry of the longest list (n + 2 rows, 5 columns), named "F1". FilterText is the text
// shown by the page's second filter box (empty: none).
QTextTable* InsertRemedyTable(QTextCursor& C, const TRemedyTableLists& Lists,
                              const QString& FilterText, const QString& Title);

// One food of the diet page in the order of the matched table, with its group.
struct TDietItem {
  int Group = 0;     // group number (column C of its row)
  QString GroupName; // column D of its row
  int ListNo = 0;    // 1 ideal, 2 optimal, 3 not recommended; 0 for a group without foods
  QString Name;
  float Rating = 0;
  bool InFilter = false;
  bool SexFits = true; // false: meant for the other sex only, not listed
};
// The foods of the matched diet page in table order: group by group, and within a group
// by the matching's order key (filtered first, then the higher rating). A group whose
// foods are all skipped still has its heading.
std::vector<TDietItem> DietTableItems(const TRecommendationPageState& Diet);
QString DietTableTitle(const QString& FilterText);
// The diet table at the caret: per group a heading row across all columns and the group's
// foods in their lists' columns, named "D1".
QTextTable* InsertDietTable(QTextCursor& C, const std::vector<TDietItem>& Items,
                            const QString& FilterText);

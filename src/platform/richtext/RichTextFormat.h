#pragma once
// What our rich-text documents hold beyond Qt's own formats: the numbered text and paragraph
// styles of the document's style sheet, item names, and the encoded bytes of pictures.
//
// Units: Qt lengths in our documents (indents, spacing, widths, picture sizes) are layout
// pixels at 96 per inch, the unit of a QTextDocument laid out for the screen; font sizes are
// points. RTF measures in twips (1/1440 inch), so one pixel is 15 twips.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QTextFormat>
#include <QUrl>

class QTextDocument;
class QTextBlock;
class QTextTable;
class QTextTableCell;
class QImage;

// Custom QTextFormat properties.
enum : int {
  // int, on character formats: the number of the run's text style in the document's sheet.
  PropTextStyle = QTextFormat::UserProperty + 1,
  // int, on block formats: the number of the paragraph's style in the document's sheet.
  PropParaStyle = QTextFormat::UserProperty + 2,
  // QString, on image and table formats: the item's name (a picture inserted for a
  // placeholder carries the placeholder text, the remedy tables "F1", the diet table "D1").
  PropItemName = QTextFormat::UserProperty + 3,
  // What the editor cannot draw but a saved document keeps (read from RTF, written back):
  // QString, on character formats: the RTF keyword of an underline Qt has no style for
  // ("uldb", "ulth", ...); the underline style is the nearest one Qt has.
  PropUnderlineWord = QTextFormat::UserProperty + 4,
  // QString, on block formats: the leader of each tab position, in their order (' ' none,
  // '.' dots, '-' hyphens, '_' line, 't' thick line, '=' double line, 'm' middle dots).
  PropTabLeaders = QTextFormat::UserProperty + 5,
  // bool, on block formats: keep with the next paragraph, keep the lines together.
  PropKeepNext = QTextFormat::UserProperty + 6,
  PropKeepTogether = QTextFormat::UserProperty + 7,
  // int, on list formats: the number of the first item when it is not 1.
  PropListStart = QTextFormat::UserProperty + 8,
};

// Twips per layout pixel (1440 twips per inch, 96 pixels per inch).
constexpr double TwipsPerPixel = 15.0;

// The text before and after a list's number together, in characters: RTF keeps a list
// level's text with a one-byte length, the number taking one of its 255 characters. The
// reader keeps no more than this, so whatever it reads the writer writes back whole.
constexpr qsizetype MaxListNumberText = 254;
// Cuts Prefix, then Suffix, so that both fit into MaxListNumberText.
void FitListNumberText(QString& Prefix, QString& Suffix);

struct TTextStyle {
  QString Name;
  QTextCharFormat Format;
};

struct TParaStyle {
  QString Name;
  QTextBlockFormat Format;
  QTextCharFormat CharFormat; // font of the paragraph style; empty for most of ours
};

// A document's named styles. A style's number is its index in its list; runs and blocks
// refer to it through PropTextStyle / PropParaStyle.
struct TRichTextStyleSheet {
  QList<TTextStyle> TextStyles;
  QList<TParaStyle> ParaStyles;
  bool IsEmpty() const { return TextStyles.isEmpty() && ParaStyles.isEmpty(); }
};

// The style sheet travels with the document object (QTextDocument::clear() keeps it).
TRichTextStyleSheet StyleSheetOf(const QTextDocument& Doc);
void SetStyleSheet(QTextDocument& Doc, const TRichTextStyleSheet& Sheet);

// The styles of the conclusion documents: text styles 0 "Normal text" (Arial 11, black),
// 1 "Heading" (12, bold), 2 "Subheading" (11, bold), 3 "Keywords" (italic, RGB 64,0,0),
// 4 "Jump 1" and 5 "Jump 2" (underlined green), 6 "GroupName" (20, bold, navy); paragraph
// styles 0 "Paragraph Style" (left), 1 "Centered", 2 "Paragraph Style" (right, no wrapping).
TRichTextStyleSheet ConclusionStyleSheet();

// The character format of text style No (its format plus PropTextStyle); an unknown number
// gives an empty format.
QTextCharFormat TextStyleFormat(const TRichTextStyleSheet& Sheet, int No);
// The block format of paragraph style No (its format plus PropParaStyle).
QTextBlockFormat ParaStyleFormat(const TRichTextStyleSheet& Sheet, int No);

// Two character formats that a word processor would show alike (the attributes our RTF
// carries, taken with Qt's defaults for unset ones).
bool SameCharAppearance(const QTextCharFormat& A, const QTextCharFormat& B);
bool SameBlockAppearance(const QTextBlockFormat& A, const QTextBlockFormat& B);
// The same comparisons as keys: equal keys, same appearance (for finding a style in a map).
QString CharAppearanceKey(const QTextCharFormat& F);
QString BlockAppearanceKey(const QTextBlockFormat& F);

// The character format of a block's paragraph mark (what an empty paragraph shows in). The
// first block of a table cell and the block after a table have none of their own (Qt keeps
// the cell's format, or the table's end, there): an empty format for them.
QTextCharFormat BlockMarkFormat(const QTextBlock& Block);

// Table cell edges as our tables draw them. Our tables use collapsed borders that each cell
// states for itself (QTextTableCellFormat); a table without them draws the grid of its
// table border, as Qt does.
enum TCellEdge { EdgeTop, EdgeLeft, EdgeBottom, EdgeRight };
struct TCellBorder {
  double Width = 0; // pixels; 0: no border
  QColor Color;
  int Style = 0; // QTextFrameFormat::BorderStyle
};
TCellBorder EffectiveCellBorder(const QTextTable& Table, const QTextTableCell& Cell,
                                TCellEdge Edge);
// The cell's padding on one edge (its own or the table's), pixels.
double EffectiveCellPadding(const QTextTable& Table, const QTextTableCell& Cell, TCellEdge Edge);

// Pictures. A picture is an ImageResource (a QImage) named by its QTextImageFormat; the bytes
// it was read from (PNG, JPEG or a metafile) are kept beside it, so that writing the document
// stores them again without re-encoding (and a metafile, shown here only as far as it holds a
// bitmap, reaches a word processor whole).

// Adds a picture to the document and returns the name to put into a QTextImageFormat.
// Encoded may be empty (the picture is stored as PNG when written). Equal pictures share
// one name.
QString AddDocumentImage(QTextDocument& Doc, const QImage& Image, const QByteArray& Encoded = {});
// The bytes a picture of the document was read from; empty when there are none.
QByteArray DocumentImageBytes(const QTextDocument& Doc, const QString& Name);

#pragma once
// The RTF reader's intermediate document: what the parser collects before the builder turns it
// into a QTextDocument. Tables need every row before their column grid is known, so the
// parser does not write into the document directly. Lengths are twips, colours indexes
// into the colour table (0 = automatic), fonts indexes into the font table, styles RTF
// style handles.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextFrameFormat>
#include <QTextOption>

#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <vector>

namespace rtf {

struct TTab {
  int Pos = 0; // twips from the left indent's origin
  QTextOption::TabType Kind = QTextOption::LeftTab;
  char Leader = ' '; // ' ' none, '.' dots, '-' hyphens, '_' line, 't' thick line, '=', 'm'
                     // middle dots
  bool operator==(const TTab&) const = default;
};

struct TCharProps {
  int Font = -1; // -1: the default font (\deff)
  int HalfPoints = 24;
  bool Bold = false, Italic = false, Strike = false, Hidden = false;
  QTextCharFormat::UnderlineStyle Underline = QTextCharFormat::NoUnderline;
  QFont::Capitalization Caps = QFont::MixedCase; // or all capitals, or small capitals
  // normal, superscript or subscript
  QTextCharFormat::VerticalAlignment VAlign = QTextCharFormat::AlignNormal;
  uint8_t UnderlineWord = 0; // 1-based index into kKeptUnderlines; 0: Underline says it all
  bool Deleted = false;      // a tracked deletion, not shown
  int Color = 0, UnderlineColor = 0, Highlight = 0;
  int ShadeBack = -1, ShadeFore = -1, Shading = 0; // \chcbpat, \chcfpat, \chshdng
  int Expand = 0;                                  // letter spacing, twips
  int TextStyle = -1;                              // \cs handle
  QString Href;                                    // inside a HYPERLINK field result
  bool operator==(const TCharProps&) const = default;
};

struct TParaProps {
  Qt::AlignmentFlag Align = Qt::AlignLeft; // left, centre, right or justified
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
  int SpaceBefore = 0, SpaceAfter = 0;
  int LineSpacing = 0; // \sl: 0 single, >0 at least (or a multiple with \slmult1), <0 exactly
  bool LineMultiple = false;
  QList<TTab> Tabs;
  QTextOption::TabType NextTabKind = QTextOption::LeftTab;
  char NextTabLeader = ' ';
  bool KeepNext = false, KeepTogether = false; // \keepn, \keep
  bool InTable = false;
  int Nesting = 1; // \itap
  int ParaStyle = -1;
  bool PageBreakBefore = false, NoWrap = false;
  bool TableSeparator = false; // our writer's paragraph that only keeps two tables apart
  int ShadeBack = -1, ShadeFore = -1, Shading = 0; // \cbpat, \cfpat, \shading
  int ListOverride = 0, ListLevel = 0;             // \ls, \ilvl
  int OldListKind = 0, OldListLevel = 0;           // \pn: 1 bullet, 2.. numbering kinds
  int OldListStart = 1;                            // \pnstart
  QString OldListBefore, OldListAfter;             // \pntxtb, \pntxta
};

struct TImage {
  QImage Image;
  QByteArray Encoded; // PNG or JPEG bytes as stored, empty for converted pictures
  double WidthPx = 0, HeightPx = 0;
  QString Name;
};

struct TRun {
  QString Text;
  TCharProps Char;
  int Image = -1; // index into TDocument::Images; then Text is empty
};

struct TParagraph {
  TParaProps Para;
  TCharProps MarkChar; // the character format at the paragraph mark
  std::vector<TRun> Runs;
};

struct TBorder {
  bool Defined = false;
  QTextFrameFormat::BorderStyle Style = QTextFrameFormat::BorderStyle_None;
  int Width = 0; // twips
  int Color = 0;
};

enum TSide { SideTop, SideLeft, SideBottom, SideRight };

// Cell edges and row indents are read within +-this many twips (about 1.8 m).
inline constexpr int kMaxCellEdge = 100000;

struct TCellDef {
  int Right = 0; // \cellx
  bool MergeFirst = false, Merged = false, VMergeFirst = false, VMerged = false;
  int ShadeBack = -1, ShadeFore = -1, Shading = 0;
  TBorder Borders[4];
  QTextCharFormat::VerticalAlignment VAlign = QTextCharFormat::AlignTop; // top, middle, bottom
  int WidthType = 0, Width = 0;                                          // \clftsWidth / \clwWidth
  int Padding[4] = {-1, -1, -1, -1}; // by TSide, twips; -1 unset
};

struct TRowDef {
  int Left = 0, Gap = 0;
  Qt::AlignmentFlag Align = Qt::AlignLeft; // left, centre or right
  bool Header = false;
  int Padding[4] = {-1, -1, -1, -1};
  TBorder Borders[6]; // top, left, bottom, right, inside horizontal, inside vertical
  int WidthType = 0, Width = 0;
  QString Name;
  std::vector<TCellDef> Cells;
};

struct TCell {
  std::vector<TParagraph> Paras;
};

struct TRow {
  TRowDef Def;
  std::vector<TCell> Cells;
};

struct TTable {
  std::vector<TRow> Rows;
};

struct TBodyItem {
  bool IsTable = false;
  std::size_t Index = 0; // into Paragraphs or Tables
};

struct TFont {
  QString Name;
  int Charset = -1, CodePage = 0;
};

// Which character properties a style sets (a style leaves the others to the text).
enum : uint32_t {
  CharFont = 1 << 0,
  CharSize = 1 << 1,
  CharBold = 1 << 2,
  CharItalic = 1 << 3,
  CharUnderline = 1 << 4,
  CharUnderlineColor = 1 << 5,
  CharStrike = 1 << 6,
  CharColor = 1 << 7,
  CharBackground = 1 << 8,
  CharVAlign = 1 << 9,
  CharCaps = 1 << 10,
  CharExpand = 1 << 11,
};

struct TStyle {
  bool IsChar = false;
  int BasedOn = -1;
  QString Name;
  TCharProps Char;
  uint32_t CharMask = 0;
  TParaProps Para;
};

struct TListLevel {
  int Nfc = 23; // 0 decimal, 1/2 upper/lower roman, 3/4 upper/lower letter, 23 bullet, 255 none
  int StartAt = 1;
  QString Text; // level text: its length, then the text with the level numbers as 0 to 8
};

struct TDocument {
  std::vector<TFont> FontList; // by index; FontIndex maps \f numbers
  std::map<int, int> FontIndex;
  int DefaultFontNumber = 0; // \deff
  std::vector<QColor> Colors;
  std::map<int, TStyle> Styles;                 // by handle
  std::vector<int> StyleOrder;                  // handles in style sheet order
  std::map<int, std::vector<TListLevel>> Lists; // by \listid
  std::map<int, int> ListOverrides;             // \ls -> \listid
  // In body order. A deque: it grows without copying what it holds, and the reader drops
  // paragraphs from its front once they are in the document.
  std::deque<TParagraph> Paragraphs;
  std::vector<TTable> Tables;
  std::vector<TBodyItem> Body;
  std::vector<TImage> Images;
  // Set when the document has more paragraphs (those of table cells included) than
  // TReadLimits::Paragraphs; reading stopped there.
  bool TooManyParagraphs = false;

  QColor Color(int Index) const {
    return Index > 0 && std::size_t(Index) < Colors.size() ? Colors[std::size_t(Index)] : QColor();
  }
  // Font by its \f number; -1 is the default font.
  const TFont* Font(int Number) const {
    const auto It = FontIndex.find(Number < 0 ? DefaultFontNumber : Number);
    return It == FontIndex.end() ? nullptr : &FontList[std::size_t(It->second)];
  }
};

// What one document may make the reader hold, whatever its size on disk: a few bytes of RTF
// can ask for a picture of any size or repeat a row definition endlessly.
struct TReadLimits {
  // Decoded pictures, all together. A picture beyond it is shown as the shared placeholder
  // (its bytes are still kept, so that saving the document loses nothing). However large it
  // is set, the pictures of one document take at most PicturePixelsBase and
  // PicturePixelsPerByte for every byte of its RTF: a few kilobytes of a well-compressed
  // picture must not fill hundreds of megabytes (a reader stays within 64 MB and 100 bytes
  // per byte it reads; 4 bytes a pixel).
  std::int64_t PicturePixels = 48'000'000;
  static constexpr std::int64_t PicturePixelsBase = 8'000'000;
  static constexpr std::int64_t PicturePixelsPerByte = 16;
  // Rows and cells of all tables together; the text of rows beyond them is read as
  // paragraphs.
  std::size_t TableRows = 100'000;
  std::size_t TableCells = 300'000;
  // Paragraphs: a document with more is not read on (for editors, which would take minutes
  // to lay one out); no limit unless set.
  std::size_t Paragraphs = std::numeric_limits<std::size_t>::max();
};

// Parses Rtf into Doc. Returns false when the bytes are not an RTF document at all; damaged
// RTF parses as far as it makes sense.
bool ParseRtf(const QByteArray& Rtf, TDocument& Doc, const TReadLimits& Limits = {});

// A solid colour from a shading pattern (percentage in hundredths) over a background.
QColor ShadingColor(const TDocument& Doc, int Back, int Fore, int Shading);

} // namespace rtf

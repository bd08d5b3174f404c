#include "platform/richtext/RtfReader.h"

#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfModel.h"
#include "platform/richtext/RtfTableGrid.h"
#include "platform/richtext/RtfVocabulary.h"

#include <QFont>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

using namespace rtf;

namespace {

// Tables larger than this (rows x grid columns) are read as plain paragraphs.
constexpr std::size_t kMaxTableCells = 100000;
constexpr int kMaxGridColumns = 64;

double Px(int Twips) {
  return Twips / TwipsPerPixel;
}

// Characters that must not reach QTextCursor::insertText: line feeds and Qt's own block,
// frame and object markers would change the document's structure.
QString CleanText(const QString& S) {
  QString Out;
  Out.reserve(S.size());
  for (qsizetype i = 0; i < S.size(); ++i) {
    const char16_t C = S[i].unicode();
    if (QChar::isHighSurrogate(C) && i + 1 < S.size() && S[i + 1].isLowSurrogate()) {
      Out += S[i];
      Out += S[++i];
      continue;
    }
    if (QChar::isSurrogate(C))
      Out += QChar(0xFFFD);
    else if (C == '\n' || C == '\r' || C == 0x2029 || C == 0x0B || C == 0x0C)
      Out += u' ';
    else if ((C < 0x20 && C != '\t') || C == 0xFDD0 || C == 0xFDD1 || C == 0xFFFC || C == 0xFFFE ||
             C == 0xFFFF)
      continue;
    else
      Out += QChar(C);
  }
  return Out;
}

class TBuilder {
public:
  // Build empties Src's paragraphs and tables as it goes.
  TBuilder(TDocument& Src, QTextDocument& Doc) : FSrc(Src), FDoc(Doc), FCursor(&Doc) {}
  void Build();

private:
  TDocument& FSrc;
  QTextDocument& FDoc;
  QTextCursor FCursor;
  bool FFresh = true; // the cursor's block is empty and waits for the next paragraph
  std::map<int, int> FTextStyles, FParaStyles; // RTF style key -> our number
  // Lists by key: \ls * 16 + level, or below 0 the older \pn lists by kind and level.
  struct TList {
    QTextList* List = nullptr;
    int Start = 1;
  };
  std::map<int, TList> FLists;
  std::map<qint64, QString> FImageNames; // by QImage::cacheKey, for pictures without bytes

  void MergeStyles();
  QTextCharFormat CharFormat(const TCharProps& C, uint32_t Mask = ~0u) const;
  QTextBlockFormat BlockFormat(const TParaProps& P) const;
  void InsertParagraph(QTextCursor& C, bool& Fresh, const TParagraph& P);
  void InsertTable(const TTable& T);
  bool MakeGrid(const TTable& T, TTableGrid& Grid) const;
  void FillCells(QTextTable& Table, const TTable& T, const TTableGrid& Grid, double TablePadding);
  QTextTableFormat TableFormat(const TTable& T, const TTableGrid& Grid) const;
  QTextTableCellFormat CellFormat(const TGridCell& S, int r, const TRowDef& RowDef, int NRows,
                                  int Cols, double TablePadding) const;
  void InsertTableAsText(const TTable& T);
  void AddToList(QTextCursor& C, const TParagraph& P);
  int CurrentNumber(int Key) const;
  QString ImageName(const TImage& Img);
};

// The document's name of a picture. Pictures that share one image (the placeholder) are
// added once, without hashing their pixels again.
QString TBuilder::ImageName(const TImage& Img) {
  if (!Img.Encoded.isEmpty())
    return AddDocumentImage(FDoc, Img.Image, Img.Encoded);
  QString& Name = FImageNames[Img.Image.cacheKey()];
  if (Name.isEmpty())
    Name = AddDocumentImage(FDoc, Img.Image);
  return Name;
}

QTextCharFormat TBuilder::CharFormat(const TCharProps& C, uint32_t Mask) const {
  QTextCharFormat F;
  if (Mask & CharFont)
    if (const TFont* Font = FSrc.Font(C.Font); Font && !Font->Name.isEmpty())
      F.setFontFamilies({Font->Name});
  if (Mask & CharSize)
    F.setFontPointSize(C.HalfPoints / 2.0);
  if ((Mask & CharBold) && C.Bold)
    F.setFontWeight(QFont::Bold);
  if ((Mask & CharItalic) && C.Italic)
    F.setFontItalic(true);
  if ((Mask & CharUnderline) && C.Underline != QTextCharFormat::NoUnderline) {
    F.setUnderlineStyle(C.Underline);
    if (C.UnderlineWord > 0 && C.UnderlineWord <= std::size(kKeptUnderlines))
      F.setProperty(PropUnderlineWord,
                    QString::fromLatin1(kKeptUnderlines[C.UnderlineWord - 1].Word));
  }
  if (Mask & CharUnderlineColor)
    if (const QColor Ul = FSrc.Color(C.UnderlineColor);
        Ul.isValid() && C.Underline != QTextCharFormat::NoUnderline)
      F.setUnderlineColor(Ul);
  if ((Mask & CharStrike) && C.Strike)
    F.setFontStrikeOut(true);
  if (Mask & CharColor)
    if (const QColor Fg = FSrc.Color(C.Color); Fg.isValid())
      F.setForeground(Fg);
  if (Mask & CharBackground) {
    QColor Bg = FSrc.Color(C.Highlight);
    if (!Bg.isValid())
      Bg = ShadingColor(FSrc, C.ShadeBack, C.ShadeFore, C.Shading);
    if (Bg.isValid())
      F.setBackground(Bg);
  }
  if ((Mask & CharVAlign) && C.VAlign != QTextCharFormat::AlignNormal)
    F.setVerticalAlignment(C.VAlign);
  if ((Mask & CharCaps) && C.Caps != QFont::MixedCase)
    F.setFontCapitalization(C.Caps);
  if ((Mask & CharExpand) && C.Expand) {
    F.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    F.setFontLetterSpacing(Px(C.Expand));
  }
  if (C.TextStyle >= 0)
    if (const auto It = FTextStyles.find(C.TextStyle); It != FTextStyles.end())
      F.setProperty(PropTextStyle, It->second);
  if (!C.Href.isEmpty()) {
    F.setAnchor(true);
    F.setAnchorHref(C.Href);
  }
  return F;
}

QTextBlockFormat TBuilder::BlockFormat(const TParaProps& P) const {
  QTextBlockFormat F;
  F.setAlignment(P.Align);
  if (P.LeftIndent)
    F.setLeftMargin(Px(P.LeftIndent));
  if (P.RightIndent)
    F.setRightMargin(Px(P.RightIndent));
  if (P.FirstIndent)
    F.setTextIndent(Px(P.FirstIndent));
  if (P.SpaceBefore)
    F.setTopMargin(Px(P.SpaceBefore));
  if (P.SpaceAfter)
    F.setBottomMargin(Px(P.SpaceAfter));
  if (P.LineSpacing > 0 && P.LineMultiple)
    F.setLineHeight(P.LineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
  else if (P.LineSpacing < 0)
    F.setLineHeight(Px(-P.LineSpacing), QTextBlockFormat::FixedHeight);
  else if (P.LineSpacing > 0)
    F.setLineHeight(Px(P.LineSpacing), QTextBlockFormat::MinimumHeight);
  if (!P.Tabs.isEmpty()) {
    QList<QTextOption::Tab> Tabs;
    QString Leaders;
    for (const TTab& T : P.Tabs) {
      Leaders += QChar::fromLatin1(T.Leader);
      QTextOption::Tab Tab;
      Tab.position = Px(T.Pos);
      Tab.type = T.Kind;
      if (T.Kind == QTextOption::DelimiterTab)
        Tab.delimiter = u'.';
      Tabs.append(Tab);
    }
    F.setTabPositions(Tabs);
    if (Leaders.trimmed().size() > 0)
      F.setProperty(PropTabLeaders, Leaders);
  }
  if (P.KeepNext)
    F.setProperty(PropKeepNext, true);
  if (P.KeepTogether)
    F.setProperty(PropKeepTogether, true);
  if (P.NoWrap)
    F.setNonBreakableLines(true);
  if (P.PageBreakBefore)
    F.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  if (const QColor Bg = ShadingColor(FSrc, P.ShadeBack, P.ShadeFore, P.Shading); Bg.isValid())
    F.setBackground(Bg);
  if (P.ParaStyle >= 0)
    if (const auto It = FParaStyles.find(P.ParaStyle); It != FParaStyles.end())
      F.setProperty(PropParaStyle, It->second);
  return F;
}

void TBuilder::MergeStyles() {
  // Styles are found by name and appearance through a map: a document may hold thousands
  // of styles in several style sheets.
  TRichTextStyleSheet Sheet = StyleSheetOf(FDoc);
  QHash<QString, int> TextNo, ParaNo; // first number of each key
  const auto TextKey = [](const TTextStyle& T) {
    return T.Name + u'\x1f' + CharAppearanceKey(T.Format);
  };
  const auto ParaKey = [](const TParaStyle& P) {
    return P.Name + u'\x1f' + BlockAppearanceKey(P.Format) + u'\x1f' +
           CharAppearanceKey(P.CharFormat);
  };
  for (qsizetype i = Sheet.TextStyles.size() - 1; i >= 0; --i)
    TextNo[TextKey(Sheet.TextStyles[i])] = int(i);
  for (qsizetype i = Sheet.ParaStyles.size() - 1; i >= 0; --i)
    ParaNo[ParaKey(Sheet.ParaStyles[i])] = int(i);
  for (const int Key : FSrc.StyleOrder) {
    const TStyle& S = FSrc.Styles.at(Key);
    if (S.IsChar) {
      TTextStyle T{S.Name, CharFormat(S.Char, S.CharMask)};
      const QString K = TextKey(T);
      auto It = TextNo.constFind(K);
      if (It == TextNo.cend()) {
        It = TextNo.insert(K, int(Sheet.TextStyles.size()));
        Sheet.TextStyles.append(T);
      }
      FTextStyles[Key] = It.value();
    } else {
      TParaProps Props = S.Para;
      Props.ParaStyle = -1;
      TParaStyle P{S.Name, BlockFormat(Props), CharFormat(S.Char, S.CharMask)};
      const QString K = ParaKey(P);
      auto It = ParaNo.constFind(K);
      if (It == ParaNo.cend()) {
        It = ParaNo.insert(K, int(Sheet.ParaStyles.size()));
        Sheet.ParaStyles.append(P);
      }
      FParaStyles[Key] = It.value();
    }
  }
  SetStyleSheet(FDoc, Sheet);
}

// The decimal number of the latest item of list Key, 0 when there is none.
int TBuilder::CurrentNumber(int Key) const {
  const auto It = FLists.find(Key);
  return It == FLists.end() ? 0 : It->second.Start + It->second.List->count() - 1;
}

void TBuilder::AddToList(QTextCursor& C, const TParagraph& P) {
  int Key = 0, Level = 0, Nfc = kNfcBullet, Start = 1;
  QString LevelText, Prefix, Suffix = QStringLiteral(".");
  if (P.Para.ListOverride > 0) {
    const auto Ov = FSrc.ListOverrides.find(P.Para.ListOverride);
    const int ListId = Ov == FSrc.ListOverrides.end() ? P.Para.ListOverride : Ov->second;
    Level = P.Para.ListLevel;
    if (const auto L = FSrc.Lists.find(ListId);
        L != FSrc.Lists.end() && std::size_t(Level) < L->second.size()) {
      Nfc = L->second[std::size_t(Level)].Nfc;
      LevelText = L->second[std::size_t(Level)].Text;
      Start = L->second[std::size_t(Level)].StartAt;
    }
    if (Nfc == 255)
      return; // a list level without a number or bullet
    Key = P.Para.ListOverride * 16 + Level;
    // The level text: its length, then text with the numbers of the levels (0 to 8) in it,
    // as "\x00.\x01." for "1.1.". Qt shows the own level's number between a prefix and a
    // suffix; the higher levels' numbers go into the prefix as they stand now.
    const QString Body = LevelText.mid(1, LevelText.isEmpty() ? 0 : LevelText[0].unicode());
    if (const qsizetype Own = Body.indexOf(QChar(char16_t(Level))); Own >= 0) {
      Prefix.clear();
      for (const QChar Ch : Body.left(Own))
        if (Ch.unicode() < 9)
          Prefix += QString::number(CurrentNumber(P.Para.ListOverride * 16 + Ch.unicode()));
        else if (Ch.unicode() >= 0x20)
          Prefix += Ch;
      Suffix.clear();
      for (const QChar Ch : Body.mid(Own + 1))
        if (Ch.unicode() >= 0x20)
          Suffix += Ch;
    }
    // a new item of a level starts its sub-levels afresh
    FLists.erase(FLists.upper_bound(Key), FLists.lower_bound(P.Para.ListOverride * 16 + 16));
  } else if (P.Para.OldListKind > 0) {
    Level = P.Para.OldListLevel;
    static const int Nfcs[7] = {kNfcBullet, kNfcBullet, 0, 3, 4, 1, 2};
    Nfc = Nfcs[std::clamp(P.Para.OldListKind, 0, 6)];
    Key = -(P.Para.OldListKind * 16 + Level) - 1;
    Start = P.Para.OldListStart;
    Prefix = P.Para.OldListBefore;
    Suffix = P.Para.OldListAfter;
    for (auto It = FLists.begin(); It != FLists.end() && It->first < 0;)
      It = (-It->first - 1) % 16 > Level ? FLists.erase(It) : std::next(It);
  } else {
    // a paragraph outside a list ends the older kind of lists: the next one counts afresh
    FLists.erase(FLists.begin(), FLists.lower_bound(0));
    return;
  }
  FitListNumberText(Prefix, Suffix);
  QTextListFormat::Style Style = ListStyleOfNfc(Nfc);
  if (Nfc == kNfcBullet) {
    // the level text is its length byte and the bullet
    Style = LevelText.size() > 1 ? ListStyleOfBullet(LevelText[1].unicode())
                                 : QTextListFormat::ListDisc;
  }
  // Qt indents list items by the list's level; the rest of the RTF indent stays a margin.
  QTextBlockFormat BF = C.blockFormat();
  BF.setLeftMargin(std::max(0.0, Px(P.Para.LeftIndent) - (Level + 1) * FDoc.indentWidth()));
  BF.setTextIndent(0);
  C.setBlockFormat(BF);
  TList& List = FLists[Key];
  if (List.List) {
    List.List->add(C.block());
  } else {
    QTextListFormat LF;
    LF.setStyle(Style);
    LF.setIndent(Level + 1);
    if (Nfc != kNfcBullet) {
      LF.setNumberPrefix(Prefix);
      LF.setNumberSuffix(Suffix);
      // Qt counts from 1; the first number is kept for saving
      if (Start != 1)
        LF.setProperty(PropListStart, Start);
    }
    List.List = C.createList(LF);
    List.Start = Start;
  }
}

void TBuilder::InsertParagraph(QTextCursor& C, bool& Fresh, const TParagraph& P) {
  const QTextBlockFormat BF = BlockFormat(P.Para);
  const QTextCharFormat MF = CharFormat(P.MarkChar);
  if (Fresh) {
    C.setBlockFormat(BF);
    // The first block of a table cell and the block after a table have no mark format of
    // their own: Qt keeps the cell's format (or the table's end) there.
    if (C.block().position() == 0)
      C.setBlockCharFormat(MF);
    Fresh = false;
  } else {
    C.insertBlock(BF, MF);
  }
  for (const TRun& R : P.Runs) {
    if (R.Image >= 0) {
      const TImage& Img = FSrc.Images[std::size_t(R.Image)];
      QTextImageFormat IF;
      IF.merge(CharFormat(R.Char));
      IF.setName(ImageName(Img));
      IF.setWidth(Img.WidthPx);
      IF.setHeight(Img.HeightPx);
      if (!Img.Name.isEmpty())
        IF.setProperty(PropItemName, Img.Name);
      C.insertImage(IF);
    } else if (!R.Text.isEmpty()) {
      const QString Text = CleanText(R.Text);
      if (!Text.isEmpty())
        C.insertText(Text, CharFormat(R.Char));
    }
  }
  AddToList(C, P);
}

// A table too large for a grid: its cells as paragraphs, so that no text is lost.
void TBuilder::InsertTableAsText(const TTable& T) {
  for (const TRow& Row : T.Rows)
    for (const TCell& Cell : Row.Cells)
      for (const TParagraph& P : Cell.Paras)
        InsertParagraph(FCursor, FFresh, P);
}

// The format of cell S of row r: shading, vertical alignment, its borders (or the row's)
// and its paddings where they differ from the table's.
QTextTableCellFormat TBuilder::CellFormat(const TGridCell& S, int r, const TRowDef& RowDef,
                                          int NRows, int Cols, double TablePadding) const {
  const TCellDef& D = *S.Def;
  QTextTableCellFormat CF;
  if (const QColor Bg = ShadingColor(FSrc, D.ShadeBack, D.ShadeFore, D.Shading); Bg.isValid())
    CF.setBackground(Bg);
  if (D.VAlign != QTextCharFormat::AlignTop)
    CF.setVerticalAlignment(D.VAlign);
  const bool LastRow = r + S.RowSpan >= NRows, LastCol = S.Col + S.ColSpan >= Cols;
  for (int Side = 0; Side < 4; ++Side) {
    TBorder B = D.Borders[Side];
    if (!B.Defined) {
      const int RowSide = Side == SideTop      ? (r == 0 ? 0 : 4)
                          : Side == SideBottom ? (LastRow ? 2 : 4)
                          : Side == SideLeft   ? (S.Col == 0 ? 1 : 5)
                                               : (LastCol ? 3 : 5);
      B = RowDef.Borders[RowSide];
    }
    if (B.Defined && B.Style != QTextFrameFormat::BorderStyle_None) {
      const double W = std::max(1.0, Px(B.Width));
      const QColor Color = FSrc.Color(B.Color).isValid() ? FSrc.Color(B.Color) : QColor(Qt::black);
      const QTextFrameFormat::BorderStyle Style = B.Style;
      switch (Side) {
      case SideTop:
        CF.setTopBorder(W);
        CF.setTopBorderBrush(Color);
        CF.setTopBorderStyle(Style);
        break;
      case SideLeft:
        CF.setLeftBorder(W);
        CF.setLeftBorderBrush(Color);
        CF.setLeftBorderStyle(Style);
        break;
      case SideBottom:
        CF.setBottomBorder(W);
        CF.setBottomBorderBrush(Color);
        CF.setBottomBorderStyle(Style);
        break;
      default:
        CF.setRightBorder(W);
        CF.setRightBorderBrush(Color);
        CF.setRightBorderStyle(Style);
        break;
      }
    }
    int Pad = D.Padding[Side];
    if (Pad < 0)
      Pad = RowDef.Padding[Side] >= 0                 ? RowDef.Padding[Side]
            : (Side == SideLeft || Side == SideRight) ? RowDef.Gap
                                                      : 0;
    if (std::lround(Px(Pad) * 100) != std::lround(TablePadding * 100)) {
      switch (Side) {
      case SideTop:
        CF.setTopPadding(Px(Pad));
        break;
      case SideLeft:
        CF.setLeftPadding(Px(Pad));
        break;
      case SideBottom:
        CF.setBottomPadding(Px(Pad));
        break;
      default:
        CF.setRightPadding(Px(Pad));
        break;
      }
    }
  }
  return CF;
}

// The table's format: collapsed borders drawn by the cells, no spacing; alignment, indent,
// width, header rows and name from the first rows; column widths as the grid draws them or
// as single cells ask.
QTextTableFormat TBuilder::TableFormat(const TTable& T, const TTableGrid& Grid) const {
  const std::vector<int>& Bounds = Grid.Bounds;
  const auto& Rows = Grid.Rows;
  const int Cols = Grid.Columns(), NRows = int(Rows.size());
  const TRow& First = T.Rows.front();
  QTextTableFormat TF;
  TF.setBorderCollapse(true);
  TF.setBorder(0);
  TF.setCellSpacing(0);
  TF.setMargin(0);
  const int PadLeft =
      First.Def.Padding[SideLeft] >= 0 ? First.Def.Padding[SideLeft] : First.Def.Gap;
  TF.setCellPadding(Px(PadLeft));
  TF.setAlignment(First.Def.Align);
  if (First.Def.Align == Qt::AlignLeft && Bounds.front() > 0)
    TF.setLeftMargin(Px(Bounds.front()));
  if (First.Def.WidthType == 2 && First.Def.Width > 0)
    TF.setWidth(QTextLength(QTextLength::PercentageLength, First.Def.Width / 50.0));
  else if (First.Def.WidthType == 3 && First.Def.Width > 0)
    TF.setWidth(QTextLength(QTextLength::FixedLength, Px(First.Def.Width)));
  int Headers = 0;
  while (Headers < NRows && T.Rows[std::size_t(Headers)].Def.Header)
    ++Headers;
  if (Headers > 0 && Headers < NRows)
    TF.setHeaderRowCount(Headers);
  if (!First.Def.Name.isEmpty())
    TF.setProperty(PropItemName, First.Def.Name);
  // A column sizes as the preferred width of a single cell in it says, else as drawn.
  const auto ColumnWidth = [&](int c) {
    const QTextLength Drawn(QTextLength::FixedLength,
                            Px(Bounds[std::size_t(c) + 1] - Bounds[std::size_t(c)]));
    for (const auto& Row : Rows)
      for (const TGridCell& S : Row)
        if (S.Placed && S.Col == c && S.ColSpan == 1)
          return S.Def->WidthType == 1 ? QTextLength(QTextLength::VariableLength, 0)
                 : S.Def->WidthType == 2
                     ? QTextLength(QTextLength::PercentageLength, S.Def->Width / 50.0)
                     : Drawn;
    return Drawn;
  };
  QList<QTextLength> Widths;
  for (int c = 0; c < Cols; ++c)
    Widths.append(ColumnWidth(c));
  TF.setColumnWidthConstraints(Widths);
  return TF;
}

// The table's cells, its column grid and each cell's place in it, without the column edges
// that no placed cell uses; false when the table needs more grid cells than a table may
// have.
bool TBuilder::MakeGrid(const TTable& T, TTableGrid& Grid) const {
  if (T.Rows.size() > kMaxTableCells) // more rows than a grid may have cells
    return false;
  Grid = MakeTableGrid(T, kMaxGridColumns);
  if (Grid.Rows.size() * std::size_t(Grid.Columns()) > kMaxTableCells)
    return false;
  PlaceCells(Grid);
  JoinUnusedColumns(Grid);
  return true;
}

// The cells' formats and their paragraphs.
void TBuilder::FillCells(QTextTable& Table, const TTable& T, const TTableGrid& Grid,
                         double TablePadding) {
  const int NRows = int(Grid.Rows.size());
  const int Cols = Grid.Columns();
  for (int r = 0; r < NRows; ++r) {
    const TRowDef& RowDef = T.Rows[std::size_t(r)].Def;
    for (const TGridCell& S : Grid.Rows[std::size_t(r)]) {
      if (!S.Placed)
        continue;
      QTextTableCell Cell = Table.cellAt(r, S.Col);
      Cell.setFormat(CellFormat(S, r, RowDef, NRows, Cols, TablePadding));
      QTextCursor C = Cell.firstCursorPosition();
      bool Fresh = true;
      for (const TParagraph* P : S.Paras)
        InsertParagraph(C, Fresh, *P);
    }
  }
}

void TBuilder::InsertTable(const TTable& T) {
  // spans -> grid -> table and cell formats
  TTableGrid Grid;
  if (!MakeGrid(T, Grid)) {
    InsertTableAsText(T);
    return;
  }
  const QTextTableFormat TF = TableFormat(T, Grid);

  if (!FFresh) {
    // The table goes after the current paragraph. Qt hides an empty block right before a
    // table (it is the table's anchor), so the paragraph gets an anchor of its own and
    // stays visible even when it is empty.
    FCursor.movePosition(QTextCursor::EndOfBlock);
    FCursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
  }
  const int NRows = int(Grid.Rows.size());
  QTextTable* Table = FCursor.insertTable(NRows, Grid.Columns(), TF);
  for (int r = 0; r < NRows; ++r)
    for (const TGridCell& S : Grid.Rows[std::size_t(r)])
      if (S.Placed && (S.RowSpan > 1 || S.ColSpan > 1))
        Table->mergeCells(r, S.Col, S.RowSpan, S.ColSpan);
  FillCells(*Table, T, Grid, TF.cellPadding());

  // Go on in the block after the table, starting it afresh.
  FCursor.setPosition(Table->lastPosition() + 1);
  FCursor.setBlockFormat(QTextBlockFormat());
  FFresh = true;
}

void TBuilder::Build() {
  MergeStyles();
  FCursor.beginEditBlock();
  bool AfterTable = false;
  // What is in the document is dropped from the model at once, so that the two are never
  // both whole: a document of a million paragraphs would need twice the memory.
  std::size_t Dropped = 0; // paragraphs gone from the front of FSrc.Paragraphs
  for (const TBodyItem& Item : FSrc.Body) {
    if (Item.IsTable) {
      InsertTable(FSrc.Tables[Item.Index]);
      std::vector<TRow>().swap(FSrc.Tables[Item.Index].Rows);
    } else if (Item.Index >= Dropped) {
      const TParagraph& P = FSrc.Paragraphs[Item.Index - Dropped];
      // Our separator between two tables is the next table's anchor paragraph, which Qt
      // makes itself.
      if (!(AfterTable && FFresh && P.Para.TableSeparator && P.Runs.empty()))
        InsertParagraph(FCursor, FFresh, P);
      // The body lists the paragraphs in their order, so this one is the front.
      if (Item.Index == Dropped) {
        FSrc.Paragraphs.pop_front();
        ++Dropped;
      }
    }
    AfterTable = Item.IsTable;
  }
  FCursor.endEditBlock();
}

} // namespace

TRtfRead ReadRtfUpTo(const QByteArray& Rtf, QTextDocument& Doc, std::size_t MaxParagraphs) {
  const bool Undo = Doc.isUndoRedoEnabled();
  Doc.setUndoRedoEnabled(false);
  Doc.clear();
  TDocument Src;
  TReadLimits Limits;
  Limits.Paragraphs = MaxParagraphs;
  TRtfRead Result = TRtfRead::NotRtf;
  if (ParseRtf(Rtf, Src, Limits)) {
    Result = Src.TooManyParagraphs ? TRtfRead::TooManyParagraphs : TRtfRead::Ok;
    if (Result == TRtfRead::Ok) {
      TBuilder Builder(Src, Doc);
      Builder.Build();
    }
  }
  Doc.setUndoRedoEnabled(Undo);
  Doc.setModified(false);
  return Result;
}

bool ReadRtf(const QByteArray& Rtf, QTextDocument& Doc, QString* Error) {
  const bool Ok = ReadRtfUpTo(Rtf, Doc, std::numeric_limits<std::size_t>::max()) == TRtfRead::Ok;
  if (!Ok && Error)
    *Error = QStringLiteral("Файл не является документом RTF.");
  return Ok;
}

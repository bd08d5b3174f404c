#include "recommend/gui/ConclusionDocument.h"

#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/charts/Chart.h"
#include "platform/richtext/RichTextFormat.h"
#include "results/gui/Conclusion.h"
#include "results/gui/ResultCharts.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

#include <algorithm>
#include <map>

namespace {

constexpr int kColumns = 5;

// Cell borders of the recommendation tables: the system's button-face colour.
QColor CellBorderColor() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Button);
  return QColor(240, 240, 240);
}

QTextTableFormat RecommendationTableFormat(const QString& ItemName) {
  QTextTableFormat F;
  F.setBorderCollapse(true);
  F.setBorder(1); // outer border: one pixel in the text colour
  F.setBorderBrush(QColor(Qt::black));
  F.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  F.setCellSpacing(0);
  F.setCellPadding(2);
  F.setMargin(0);
  F.setAlignment(Qt::AlignLeft);
  QList<QTextLength> Widths;
  for (int W : kTableCellWidths)
    Widths.append(QTextLength(QTextLength::FixedLength, W));
  F.setColumnWidthConstraints(Widths);
  F.setProperty(PropItemName, ItemName);
  return F;
}

// One-pixel cell borders: the table's outline in the text colour, the lines between cells
// in the system's button-face colour. Set after the merges, so that a merged cell knows
// which of its edges lie outside.
void SetCellBorders(QTextTable* T) {
  const QColor Inner = CellBorderColor(), Outer(Qt::black);
  for (int r = 0; r < T->rows(); ++r)
    for (int c = 0; c < T->columns(); ++c) {
      QTextTableCell Cell = T->cellAt(r, c);
      if (Cell.row() != r || Cell.column() != c)
        continue; // covered by a merged cell
      const bool Top = r == 0, Left = c == 0, Bottom = r + Cell.rowSpan() >= T->rows(),
                 Right = c + Cell.columnSpan() >= T->columns();
      QTextTableCellFormat F = Cell.format().toTableCellFormat();
      F.setBorder(1);
      F.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      F.setTopBorderBrush(Top ? Outer : Inner);
      F.setLeftBorderBrush(Left ? Outer : Inner);
      F.setBottomBorderBrush(Bottom ? Outer : Inner);
      F.setRightBorderBrush(Right ? Outer : Inner);
      Cell.setFormat(F);
    }
}

void SetCellBackground(QTextTable* T, int Row, int Column, const QColor& Color) {
  QTextTableCell Cell = T->cellAt(Row, Column);
  QTextTableCellFormat F = Cell.format().toTableCellFormat();
  F.setBackground(Color);
  Cell.setFormat(F);
}

// Header colours on every column of Row (Light picks the even-row colours).
void ColourRow(QTextTable* T, int Row, bool Light) {
  for (int c = 0; c < kColumns; ++c) {
    const TTableGroupColors& G = kTableGroupColors[std::size_t(ColumnGroup(c))];
    SetCellBackground(T, Row, c, Light ? G.Light : G.Header);
  }
}

void CellText(QTextTable* T, int Row, int Column, const QString& Text, int TextStyle,
              int ParaStyle) {
  QTextCursor C = T->cellAt(Row, Column).lastCursorPosition();
  InsertStyledText(C, Text, TextStyle, ParaStyle);
}

// Row 0 merged, holding the title and an empty paragraph; row 1 the three group headers.
void TitleAndHeaderRows(QTextTable* T, const QString& Title) {
  T->mergeCells(0, 0, 1, kColumns);
  CellText(T, 0, 0, Title + QStringLiteral("\r\n"), ConclusionStyle::Heading,
           ConclusionPara::Centered);
  T->mergeCells(1, 0, 1, 2);
  T->mergeCells(1, 2, 1, 2);
  const QString Headers[3] = {QStringLiteral("Идеальное соответствие"),
                              QStringLiteral("Оптимальное соответствие"),
                              QStringLiteral("Не рекомендуется (желательно исключить)")};
  const int Columns[3] = {0, 2, 4};
  for (int g = 0; g < 3; ++g) {
    CellText(T, 1, Columns[g], Headers[g], ConclusionStyle::Subheading, ConclusionPara::Centered);
    SetCellBackground(T, 1, Columns[g], kTableGroupColors[std::size_t(g)].Header);
  }
}

// Name and rating of an entry in columns Column and Column + 1.
void EntryCells(QTextTable* T, int Row, int Column, const QString& Name, float Rating,
                int TextStyle) {
  CellText(T, Row, Column, Name, TextStyle, ConclusionPara::Left);
  CellText(T, Row, Column + 1, ToQString(FloatToFixed2(Rating)), TextStyle,
           ConclusionPara::RightNoWrap);
}

int EntryStyle(bool InFilter) {
  return InFilter ? ConclusionStyle::Subheading : ConclusionStyle::NormalText;
}

// The caret goes behind the table.
void LeaveTable(QTextCursor& C, QTextTable* T) {
  C.setPosition(T->lastPosition() + 1);
}

// A caret inside a table moves behind the outermost table around it: RTF readers other than
// Word know no tables inside table cells, so such a table would be saved as plain paragraphs.
void LeaveEnclosingTables(QTextCursor& C) {
  QTextTable* Outer = nullptr;
  for (QTextFrame* F = C.currentFrame(); F; F = F->parentFrame())
    if (auto* T = qobject_cast<QTextTable*>(F))
      Outer = T;
  if (Outer)
    C.setPosition(Outer->lastPosition() + 1);
}

// A table is not put right behind another one: an empty paragraph stays between them, or a
// word processor (and our reader) would take the two for one table.
void KeepApartFromTableBefore(QTextCursor& C) {
  const int Pos = C.block().position();
  if (C.atBlockStart() && Pos > 0 && C.document()->characterAt(Pos - 1) == QChar(0xfdd1))
    C.insertBlock();
}

QTextTable* InsertTableAtCaret(QTextCursor& C, int Rows, const QString& ItemName) {
  LeaveEnclosingTables(C);
  KeepApartFromTableBefore(C);
  return C.insertTable(Rows, kColumns, RecommendationTableFormat(ItemName));
}

bool HasTable(const QTextDocument& Doc) {
  for (QTextFrame* F : Doc.rootFrame()->childFrames())
    if (qobject_cast<QTextTable*>(F))
      return true;
  return false;
}

// Copies the pictures of Piece into Doc; returns their names in Doc by their names in
// Piece.
std::map<QString, QString> CopyPictures(QTextDocument& Doc, const QTextDocument& Piece) {
  std::map<QString, QString> Names;
  for (QTextBlock B = Piece.begin(); B.isValid(); B = B.next())
    for (auto It = B.begin(); !It.atEnd(); ++It) {
      const QTextCharFormat F = It.fragment().charFormat();
      if (!F.isImageFormat())
        continue;
      const QString Name = F.toImageFormat().name();
      if (Names.count(Name))
        continue;
      const QImage Image = Piece.resource(QTextDocument::ImageResource, QUrl(Name)).value<QImage>();
      Names[Name] =
          Image.isNull() ? Name : AddDocumentImage(Doc, Image, DocumentImageBytes(Piece, Name));
    }
  return Names;
}

// Numbers of Piece's styles in Doc's sheet: an equal style (name and appearance) keeps its
// number there; any other is added to the sheet.
struct TStyleMap {
  std::map<int, int> Text, Para;
};

TStyleMap MergeStyleSheets(QTextDocument& Doc, const QTextDocument& Piece) {
  TRichTextStyleSheet Target = StyleSheetOf(Doc);
  const TRichTextStyleSheet Source = StyleSheetOf(Piece);
  TStyleMap Map;
  for (qsizetype i = 0; i < Source.TextStyles.size(); ++i) {
    const TTextStyle& S = Source.TextStyles[i];
    qsizetype j = 0;
    while (j < Target.TextStyles.size() &&
           !(Target.TextStyles[j].Name == S.Name &&
             SameCharAppearance(Target.TextStyles[j].Format, S.Format)))
      ++j;
    if (j == Target.TextStyles.size())
      Target.TextStyles.append(S);
    Map.Text[int(i)] = int(j);
  }
  for (qsizetype i = 0; i < Source.ParaStyles.size(); ++i) {
    const TParaStyle& S = Source.ParaStyles[i];
    qsizetype j = 0;
    while (j < Target.ParaStyles.size() &&
           !(Target.ParaStyles[j].Name == S.Name &&
             SameBlockAppearance(Target.ParaStyles[j].Format, S.Format)))
      ++j;
    if (j == Target.ParaStyles.size())
      Target.ParaStyles.append(S);
    Map.Para[int(i)] = int(j);
  }
  SetStyleSheet(Doc, Target);
  return Map;
}

// Rewrites the style numbers and picture names of the text between Start and End through
// the maps; a style number the piece's sheet does not know is dropped.
void RenumberStyles(QTextDocument& Doc, int Start, int End, const TStyleMap& Map,
                    const std::map<QString, QString>& Pictures) {
  const auto Renumber = [](QTextFormat& F, int Property, const std::map<int, int>& M) {
    if (!F.hasProperty(Property))
      return false;
    const auto It = M.find(F.intProperty(Property));
    if (It == M.end())
      F.clearProperty(Property);
    else
      F.setProperty(Property, It->second);
    return true;
  };
  for (QTextBlock B = Doc.findBlock(Start); B.isValid() && B.position() <= End; B = B.next()) {
    QTextCursor C(B);
    QTextBlockFormat BF = B.blockFormat();
    if (B.position() >= Start && Renumber(BF, PropParaStyle, Map.Para))
      C.setBlockFormat(BF);
    for (auto It = B.begin(); !It.atEnd(); ++It) {
      const QTextFragment Fr = It.fragment();
      const int From = std::max(Fr.position(), Start);
      const int To = std::min(Fr.position() + Fr.length(), End);
      if (From >= To)
        continue;
      QTextCharFormat CF = Fr.charFormat();
      bool Changed = Renumber(CF, PropTextStyle, Map.Text);
      if (CF.isImageFormat()) {
        QTextImageFormat IF = CF.toImageFormat();
        const auto It = Pictures.find(IF.name());
        if (It != Pictures.end() && It->second != IF.name()) {
          IF.setName(It->second);
          CF = IF;
          Changed = true;
        }
      }
      if (!Changed)
        continue;
      QTextCursor S(&Doc);
      S.setPosition(From);
      S.setPosition(To, QTextCursor::KeepAnchor);
      S.setCharFormat(CF);
    }
  }
}

std::vector<TTableEntry> Entries(const TRecommendationPageState& Page,
                                 const std::vector<TListEntry>& List) {
  std::vector<TTableEntry> Out;
  for (const TListEntry& E : List) {
    if (E.IsHeading() || E.Record >= static_cast<int>(Page.Records.size()))
      continue;
    const TAromaData& R = Page.Record(E);
    Out.push_back({ToQString(R.Name), R.Rating, R.InFilter});
  }
  return Out;
}

} // namespace

void InsertStyledText(QTextCursor& C, const QString& Text, int TextStyle, int ParaStyle) {
  const QTextDocument& Doc = *C.document();
  const QTextBlockFormat Para = ConclusionParaFormat(Doc, ParaStyle);
  InsertStyledLines(C, Text, ConclusionTextFormat(Doc, TextStyle), &Para);
}

void InsertLabeledValue(QTextCursor& C, const QString& Caption, const QString& Value) {
  InsertStyledText(C, Caption.trimmed() + QStringLiteral(": "), ConclusionStyle::Subheading,
                   ConclusionPara::Left);
  InsertStyledText(C, Value + QStringLiteral("\r\n"), ConclusionStyle::NormalText,
                   ConclusionPara::Left);
}

void InsertParticipantLines(QTextDocument& Doc, const QString& Surname, const QString& Age,
                            const QString& SurnameCaption, const QString& AgeCaption) {
  QTextCursor C(&Doc);
  C.movePosition(QTextCursor::Start);
  C.beginEditBlock();
  InsertLabeledValue(C, SurnameCaption, Surname);
  InsertLabeledValue(C, AgeCaption, Age);
  InsertStyledText(C, QStringLiteral("\r\n"), ConclusionStyle::NormalText, ConclusionPara::Left);
  C.endEditBlock();
  Doc.setModified(true);
}

void InsertDocumentPiece(QTextCursor& C, const QTextDocument& Piece) {
  QTextDocument& Doc = *C.document();
  QTextCursor All(const_cast<QTextDocument*>(&Piece));
  All.select(QTextCursor::Document);
  const QTextDocumentFragment Fragment(All);
  if (Fragment.isEmpty())
    return;
  const auto Pictures = CopyPictures(Doc, Piece);
  const TStyleMap Map = MergeStyleSheets(Doc, Piece);
  C.beginEditBlock();
  if (HasTable(Piece) && C.currentTable()) {
    C.clearSelection();
    LeaveEnclosingTables(C);
    KeepApartFromTableBefore(C);
  }
  const int Start = C.position();
  // Into an empty paragraph the piece comes as whole paragraphs: the first with its own
  // format (Qt would keep the format of the paragraph it lands in), and the caret in a
  // paragraph of its own behind the last, so that what follows does not join the piece.
  const bool EmptyParagraph = C.block().length() <= 1;
  const QTextBlockFormat Before = C.blockFormat();
  const QTextCharFormat BeforeMark = BlockMarkFormat(C.block());
  C.insertFragment(Fragment);
  if (EmptyParagraph) {
    C.insertBlock(Before, BeforeMark);
    const QTextBlock First = Piece.begin();
    QTextCursor At(&Doc);
    At.setPosition(Start);
    if (!First.textList()) // a list item's format names its list in Piece; keep Qt's
      At.setBlockFormat(First.blockFormat());
    SetParagraphMarkFormat(At, First.charFormat());
  }
  RenumberStyles(Doc, Start, C.position(), Map, Pictures);
  C.endEditBlock();
}

void InsertPicture(QTextCursor& C, const QImage& Picture, const QString& Name) {
  if (Picture.isNull())
    return;
  QTextImageFormat F;
  F.setName(AddDocumentImage(*C.document(), Picture));
  const QSizeF Size = Picture.deviceIndependentSize();
  F.setWidth(Size.width());
  F.setHeight(Size.height());
  F.setVerticalAlignment(QTextCharFormat::AlignBaseline);
  if (!Name.isEmpty())
    F.setProperty(PropItemName, Name);
  C.insertImage(F);
}

void InsertConstitutionPicture(QTextCursor& C, const TVPK& Profile) {
  TChart Chart;
  FillConstitutionChart(Chart, Profile);
  InsertPicture(C, DocumentChartImage(Chart, kConstitutionChartSize));
}

TRemedyTableLists RemedyTableLists(const TRecommendationPageState& Page) {
  return {Entries(Page, Page.Lists.Ideal), Entries(Page, Page.Lists.Optimal),
          Entries(Page, Page.Lists.Bad)};
}

QString RemedyTableTitle(const QString& Title, const QString& FilterText) {
  if (FilterText.isEmpty())
    return Title;
  return Title + QStringLiteral(" с учетом выбранного Вами заболевания (") + FilterText +
         QStringLiteral(")");
}

QString KesanTableTitle(const QString& SupplierName) {
  return QStringLiteral("БАД \"") + SupplierName + QStringLiteral("\"\r\n");
}

QTextTable* InsertRemedyTable(QTextCursor& C, const TRemedyTableLists& Lists,
                              const QString& FilterText, const QString& Title) {
  const int N =
      static_cast<int>(std::max({Lists.Ideal.size(), Lists.Optimal.size(), Lists.Bad.size()}));
  C.beginEditBlock();
  QTextTable* T = InsertTableAtCaret(C, N + 2, QStringLiteral("F1"));
  TitleAndHeaderRows(T, RemedyTableTitle(Title, FilterText));
  for (std::size_t k = 0; k < Lists.Ideal.size(); ++k) {
    const TTableEntry& E = Lists.Ideal[k];
    EntryCells(T, 2 + int(k), 0, E.Name, E.Rating, EntryStyle(E.InFilter));
  }
  for (std::size_t k = 0; k < Lists.Optimal.size(); ++k) {
    const TTableEntry& E = Lists.Optimal[k];
    EntryCells(T, 2 + int(k), 2, E.Name, E.Rating, EntryStyle(E.InFilter));
  }
  for (std::size_t k = 0; k < Lists.Bad.size(); ++k) {
    const TTableEntry& E = Lists.Bad[k];
    CellText(T, 2 + int(k), 4, E.Name, EntryStyle(E.InFilter), ConclusionPara::Left);
  }
  for (int r = 2; r < N + 2; ++r)
    ColourRow(T, r, r % 2 == 0);
  SetCellBorders(T);
  LeaveTable(C, T);
  C.endEditBlock();
  return T;
}

std::vector<TDietItem> DietTableItems(const TRecommendationPageState& Diet) {
  // The three lists hold the same group headings in the same order; between two headings
  // each list holds its foods of that group in the matching's order.
  const std::vector<TListEntry>* Lists[3] = {&Diet.Lists.Ideal, &Diet.Lists.Optimal,
                                             &Diet.Lists.Bad};
  std::vector<std::vector<std::vector<const TListEntry*>>> Groups(3);
  std::vector<QString> Names;
  for (int l = 0; l < 3; ++l)
    for (const TListEntry& E : *Lists[l]) {
      if (E.IsHeading()) {
        Groups[l].emplace_back();
        if (l == 0)
          Names.push_back(ToQString(E.Heading));
      } else if (!Groups[l].empty() && E.Record < static_cast<int>(Diet.Records.size())) {
        Groups[l].back().push_back(&E);
      }
    }
  const std::size_t Count = std::min({Groups[0].size(), Groups[1].size(), Groups[2].size()});
  // In-filter entries of the recommended lists first, then by rating; no sum that a huge
  // rating could overflow into the filter's place.
  const auto Key = [&](const TListEntry* E) {
    const TAromaData& R = Diet.Record(*E);
    return TOrderKey{0, R.InFilter && R.ListNo != 3, R.Rating};
  };
  std::vector<TDietItem> Items;
  for (std::size_t g = 0; g < Count; ++g) {
    const int Group = int(g) + 1;
    std::size_t Next[3] = {0, 0, 0};
    bool Any = false;
    for (;;) {
      // Merge the three lists by the order key, largest first; ties keep list order.
      int Best = -1;
      for (int l = 0; l < 3; ++l) {
        if (Next[l] >= Groups[l][g].size())
          continue;
        if (Best < 0 ||
            CompareOrderKeys(Key(Groups[l][g][Next[l]]), Key(Groups[Best][g][Next[Best]])) < 0)
          Best = l;
      }
      if (Best < 0)
        break;
      const TAromaData& R = Diet.Record(*Groups[Best][g][Next[Best]++]);
      Items.push_back({Group, Names[g], R.ListNo, ToQString(R.Name), R.Rating, R.InFilter, true});
      Any = true;
    }
    if (!Any)
      Items.push_back({Group, Names[g], 0, QString(), 0, false, false});
  }
  return Items;
}

QString DietTableTitle(const QString& FilterText) {
  const QString Title = QStringLiteral("Ваша индивидуальная (конституциональная) диета");
  return RemedyTableTitle(Title, FilterText);
}

QTextTable* InsertDietTable(QTextCursor& C, const std::vector<TDietItem>& Items,
                            const QString& FilterText) {
  // Sizing pass: each group starts on a heading row below everything so far.
  int I = 2, O = 2, B = 2;
  const auto Max = [&] { return std::max({I, O, B}); };
  bool HasGroup = false;
  int Last = 0;
  for (const TDietItem& It : Items) {
    if (!HasGroup || It.Group != Last) {
      I = O = B = Max() + 1;
      Last = It.Group;
      HasGroup = true;
    }
    if (!It.SexFits)
      continue;
    if (It.ListNo == 1)
      ++I;
    else if (It.ListNo == 2)
      ++O;
    else if (It.ListNo == 3)
      ++B;
  }
  const int Rows = Max() + 1;

  C.beginEditBlock();
  QTextTable* T = InsertTableAtCaret(C, Rows, QStringLiteral("D1"));
  TitleAndHeaderRows(T, DietTableTitle(FilterText));

  // Filling pass.
  I = O = B = 2;
  HasGroup = false;
  int LastColoured = -1;
  for (const TDietItem& It : Items) {
    if (!HasGroup || It.Group != Last) {
      const int R = Max();
      T->mergeCells(R, 0, 1, kColumns);
      SetCellBackground(T, R, 0, Qt::white);
      CellText(T, R, 0, QStringLiteral("\r\n"), ConclusionStyle::Heading, ConclusionPara::Centered);
      CellText(T, R, 0, It.GroupName, ConclusionStyle::GroupName, ConclusionPara::Centered);
      CellText(T, R, 0, QStringLiteral("\r\n"), ConclusionStyle::Heading, ConclusionPara::Centered);
      I = O = B = R + 1;
      Last = It.Group;
      HasGroup = true;
    }
    if (!It.SexFits || It.ListNo < 1 || It.ListNo > 3)
      continue;
    const int R = Max();
    if (R != LastColoured) {
      ColourRow(T, R, false);
      LastColoured = R;
    }
    if (It.ListNo == 1)
      EntryCells(T, I++, 0, It.Name, It.Rating, EntryStyle(It.InFilter));
    else if (It.ListNo == 2)
      EntryCells(T, O++, 2, It.Name, It.Rating, EntryStyle(It.InFilter));
    else
      CellText(T, B++, 4, It.Name, ConclusionStyle::NormalText, ConclusionPara::Left);
  }
  SetCellBorders(T);
  LeaveTable(C, T);
  C.endEditBlock();
  return T;
}

#include "platform/richtext/RtfWriter.h"

#include "platform/richtext/PictureData.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfCodePage.h"
#include "platform/richtext/RtfModel.h"
#include "platform/richtext/RtfVocabulary.h"

#include <QBuffer>
#include <QFont>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using rtf::parser::TKw;

// A4 with 20 mm margins, as the documents are printed.
constexpr int kPaperWidth = 11906, kPaperHeight = 16838, kMargin = 1134;
constexpr int kTextWidth = kPaperWidth - 2 * kMargin;

long Tw(double Pixels) {
  return std::lround(Pixels * TwipsPerPixel);
}

// Word's highlight colours: a background of one of these is also written as \highlight, which
// WordPad understands; other colours only as character shading.
bool IsHighlightColor(const QColor& C) {
  static const QRgb Colors[] = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFF0000,
                                0xFFFF00, 0xFFFFFF, 0x000080, 0x008080, 0x008000, 0x800080,
                                0x800000, 0x808000, 0x808080, 0xC0C0C0};
  const QRgb V = C.rgb() & 0xFFFFFF;
  return std::find(std::begin(Colors), std::end(Colors), V) != std::end(Colors);
}

// Fonts written with the symbol charset; readers map the Latin letters of their text to
// Greek ones.
bool IsSymbolFont(const QString& Family) {
  return Family == QLatin1String("Symbol") || Family.startsWith(QLatin1String("Wingdings"));
}

class TWriter {
public:
  explicit TWriter(const QTextDocument& Doc)
      : FDoc(Doc), FSheet(StyleSheetOf(Doc)), FDefaultFont(Doc.defaultFont()) {
    FFonts = {QStringLiteral("Arial"), QStringLiteral("Times New Roman")};
  }
  QByteArray Write();

private:
  const QTextDocument& FDoc;
  const TRichTextStyleSheet FSheet;
  const QFont FDefaultFont;
  QByteArray FOut;
  QStringList FFonts;
  QList<QColor> FColors; // \cf n is FColors[n - 1]
  QList<const QTextList*> FLists;
  bool FBreakBefore = false; // the previous block asked for a page break after it
  bool FSymbolFont = false;  // the text being written is in a symbol font

  int FontIndex(const QString& Family);
  int ColorIndex(const QColor& C);
  int ListIndex(const QTextList* L);
  void Word(const char* W) { FOut += W; }
  void Word(TKw Kw) {
    const std::string_view W = rtf::parser::WordOf(Kw);
    FOut += '\\';
    FOut.append(W.data(), qsizetype(W.size()));
  }
  void Word(TKw Kw, long long N) {
    Word(Kw);
    FOut += QByteArray::number(N);
  }
  void Word(const char* W, long long N) {
    FOut += W;
    FOut += QByteArray::number(N);
  }
  void Text(QStringView S);
  void CharProps(const QTextCharFormat& F, bool Effective);
  void ParaProps(const QTextBlockFormat& F, const QTextBlock* Block);
  void Block(const QTextBlock& B, bool InTable, bool LastInCell);
  void Fragments(const QTextBlock& B);
  void Picture(const QTextImageFormat& F);
  void FrameContent(QTextFrame::iterator It);
  void Table(const QTextTable& T);
  void CellBlocks(const QTextTableCell& Cell);
  QByteArray Header();
  QString ItemText(const QTextList& List, const QTextBlock& B) const;
};

int TWriter::FontIndex(const QString& Family) {
  const qsizetype I = FFonts.indexOf(Family);
  if (I >= 0)
    return int(I);
  FFonts.append(Family);
  return int(FFonts.size() - 1);
}

int TWriter::ColorIndex(const QColor& C) {
  const QColor Opaque = QColor(C.rgb() | 0xFF000000);
  const qsizetype I = FColors.indexOf(Opaque);
  if (I >= 0)
    return int(I) + 1;
  FColors.append(Opaque);
  return int(FColors.size());
}

int TWriter::ListIndex(const QTextList* L) {
  qsizetype I = FLists.indexOf(L);
  if (I < 0) {
    FLists.append(L);
    I = FLists.size() - 1;
  }
  return int(I) + 1;
}

void TWriter::Text(QStringView S) {
  for (const QChar Ch : S) {
    const char16_t C = Ch.unicode();
    switch (C) {
    case '\\':
      FOut += "\\\\";
      continue;
    case '{':
      FOut += "\\{";
      continue;
    case '}':
      FOut += "\\}";
      continue;
    case '\t':
      FOut += "\\tab ";
      continue;
    case 0x2028:
      FOut += "\\line ";
      continue;
    case 0x00A0:
      FOut += "\\~";
      continue;
    case 0x00AD:
      FOut += "\\-";
      continue;
    case 0x2011:
      FOut += "\\_";
      continue;
    default:
      break;
    }
    if (C < 0x20 || C == 0xFFFC)
      continue;
    if (FSymbolFont && ((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'))) {
      // a letter as itself, not as the Greek letter its byte stands for in a symbol font
      FOut += "\\u" + QByteArray::number(int(C)) + char(C);
      continue;
    }
    if (C < 0x80) {
      FOut += char(C);
      continue;
    }
    FOut += "\\u";
    FOut += QByteArray::number(C > 32767 ? int(C) - 65536 : int(C));
    if (const char B = rtf::Cp1251Byte(C); B && (unsigned char)B >= 0x80) {
      static const char Hex[] = "0123456789abcdef";
      FOut += "\\'";
      FOut += Hex[(unsigned char)B >> 4];
      FOut += Hex[(unsigned char)B & 15];
    } else {
      FOut += '?';
    }
  }
}

// Character properties. Effective: the full format of a run (font and size resolved against
// the document's default font); otherwise only what the format sets (a style).
void TWriter::CharProps(const QTextCharFormat& F, bool Effective) {
  // A word processor applies a style's formats for what a run leaves out, so a run of a
  // style states what it lacks of it.
  QTextCharFormat Style;
  if (F.hasProperty(PropTextStyle)) {
    const int No = F.intProperty(PropTextStyle);
    if (No >= 0 && No < FSheet.TextStyles.size()) {
      Word("\\cs", FSheet.ParaStyles.size() + No);
      Style = FSheet.TextStyles[No].Format;
    }
  }
  const QStringList Families = F.fontFamilies().toStringList();
  if (!Families.isEmpty() && !Families.first().isEmpty()) {
    Word("\\f", FontIndex(Families.first()));
    FSymbolFont = IsSymbolFont(Families.first());
  } else if (Effective) {
    Word("\\f", FontIndex(FDefaultFont.family()));
    FSymbolFont = IsSymbolFont(FDefaultFont.family());
  } else {
    FSymbolFont = false;
  }
  double Points = -1;
  if (F.hasProperty(QTextFormat::FontPointSize))
    Points = F.fontPointSize();
  else if (F.hasProperty(QTextFormat::FontPixelSize))
    Points = F.intProperty(QTextFormat::FontPixelSize) * 0.75;
  else if (Effective)
    Points =
        FDefaultFont.pointSizeF() > 0 ? FDefaultFont.pointSizeF() : FDefaultFont.pixelSize() * 0.75;
  if (Points > 0)
    Word("\\fs", std::clamp<long>(std::lround(Points * 2), 2, 3276));
  const bool Bold = F.hasProperty(QTextFormat::FontWeight) && F.fontWeight() >= QFont::DemiBold;
  if (Bold)
    Word("\\b");
  else if (Style.hasProperty(QTextFormat::FontWeight) && Style.fontWeight() >= QFont::DemiBold)
    Word("\\b0");
  if (F.fontItalic())
    Word("\\i");
  else if (Style.fontItalic())
    Word("\\i0");
  if (F.underlineStyle() == QTextCharFormat::NoUnderline &&
      Style.underlineStyle() != QTextCharFormat::NoUnderline)
    Word("\\ulnone");
  if (!F.fontStrikeOut() && Style.fontStrikeOut())
    Word("\\strike0");
  if (!(F.hasProperty(QTextFormat::ForegroundBrush) && F.foreground().style() != Qt::NoBrush) &&
      Style.hasProperty(QTextFormat::ForegroundBrush))
    Word("\\cf0");
  const QString UlWord = F.stringProperty(PropUnderlineWord);
  const auto Kept =
      std::find_if(std::begin(rtf::kKeptUnderlines), std::end(rtf::kKeptUnderlines),
                   [&](const rtf::TKeptUnderline& K) { return UlWord == QLatin1String(K.Word); });
  if (F.underlineStyle() != QTextCharFormat::NoUnderline &&
      Kept != std::end(rtf::kKeptUnderlines)) {
    FOut += '\\';
    FOut += Kept->Word;
  } else if (const TKw Ul =
                 rtf::WordOfValue(rtf::kUnderlineWords, F.underlineStyle(), TKw::Unknown);
             Ul != TKw::Unknown)
    Word(Ul);
  if (F.underlineStyle() != QTextCharFormat::NoUnderline &&
      F.hasProperty(QTextFormat::TextUnderlineColor) && F.underlineColor().isValid())
    Word("\\ulc", ColorIndex(F.underlineColor()));
  if (F.fontStrikeOut())
    Word("\\strike");
  if (F.hasProperty(QTextFormat::ForegroundBrush) && F.foreground().style() != Qt::NoBrush)
    Word("\\cf", ColorIndex(F.foreground().color()));
  if (F.hasProperty(QTextFormat::BackgroundBrush) && F.background().style() != Qt::NoBrush) {
    const int K = ColorIndex(F.background().color());
    Word("\\chshdng0\\chcbpat", K);
    if (IsHighlightColor(F.background().color()))
      Word("\\highlight", K);
  }
  if (const TKw VAlign =
          rtf::WordOfValue(rtf::kCharVAlignWords, F.verticalAlignment(), TKw::Unknown);
      VAlign != TKw::Unknown)
    Word(VAlign);
  if (const TKw Caps = rtf::WordOfValue(rtf::kCapsWords, F.fontCapitalization(), TKw::Unknown);
      Caps != TKw::Unknown)
    Word(Caps);
  if (F.hasProperty(QTextFormat::FontLetterSpacing) &&
      F.fontLetterSpacingType() == QFont::AbsoluteSpacing && F.fontLetterSpacing() != 0)
    Word("\\expndtw", Tw(F.fontLetterSpacing()));
  FOut += ' ';
}

// Paragraph properties. Block: the block itself, for its list and its page break.
void TWriter::ParaProps(const QTextBlockFormat& F, const QTextBlock* Block) {
  // Under a style every length is stated, zeros too: a word processor takes the style's for
  // what a paragraph leaves out.
  bool Styled = false;
  if (F.hasProperty(PropParaStyle)) {
    const int No = F.intProperty(PropParaStyle);
    if (No >= 0 && No < FSheet.ParaStyles.size()) {
      Word("\\s", No);
      Styled = true;
    }
  }
  Word(rtf::WordOfValue(
      rtf::kParaAlignWords,
      Qt::AlignmentFlag(int(F.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute)),
      TKw::Ql));
  double Left = F.leftMargin() + F.indent() * FDoc.indentWidth();
  double First = F.textIndent();
  const QTextList* List = Block ? Block->textList() : nullptr;
  if (List) {
    // Qt indents an item by its list's level and hangs the bullet before the text.
    Left += List->format().indent() * FDoc.indentWidth();
    First = -std::min(Left, 24.0);
  }
  if (Tw(Left) || Styled)
    Word("\\li", Tw(Left));
  if (Tw(F.rightMargin()) || Styled)
    Word("\\ri", Tw(F.rightMargin()));
  if (Tw(First) || Styled)
    Word("\\fi", Tw(First));
  if (Tw(F.topMargin()) || Styled)
    Word("\\sb", Tw(F.topMargin()));
  if (Tw(F.bottomMargin()) || Styled)
    Word("\\sa", Tw(F.bottomMargin()));
  switch (F.lineHeightType()) {
  case QTextBlockFormat::ProportionalHeight:
    Word("\\sl", std::lround(F.lineHeight() * 240 / 100));
    Word("\\slmult1");
    break;
  case QTextBlockFormat::FixedHeight:
    Word("\\sl", -Tw(F.lineHeight()));
    Word("\\slmult0");
    break;
  case QTextBlockFormat::MinimumHeight:
    Word("\\sl", Tw(F.lineHeight()));
    Word("\\slmult0");
    break;
  default:
    if (Styled)
      Word("\\sl0\\slmult0");
    break;
  }
  const QString Leaders = F.stringProperty(PropTabLeaders);
  qsizetype TabNo = 0;
  for (const QTextOption::Tab& T : F.tabPositions()) {
    const char16_t L = TabNo < Leaders.size() ? Leaders[TabNo].unicode() : u' ';
    ++TabNo;
    if (const TKw Leader =
            rtf::WordOfValue(rtf::kTabLeaderWords, L < 0x80 ? char(L) : ' ', TKw::Unknown);
        Leader != TKw::Unknown)
      Word(Leader);
    if (const TKw Kind = rtf::WordOfValue(rtf::kTabKindWords, T.type, TKw::Unknown);
        Kind != TKw::Unknown)
      Word(Kind);
    Word("\\tx", Tw(T.position));
  }
  if (Block) {
    if (F.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore || FBreakBefore)
      Word("\\pagebb");
    FBreakBefore = F.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
  } else if (F.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
    Word("\\pagebb");
  }
  if (F.boolProperty(PropKeepNext))
    Word("\\keepn");
  if (F.boolProperty(PropKeepTogether))
    Word("\\keep");
  if (F.hasProperty(QTextFormat::BackgroundBrush) && F.background().style() != Qt::NoBrush)
    Word("\\cbpat", ColorIndex(F.background().color()));
  if (List) {
    Word("\\ls", ListIndex(List));
    Word("\\ilvl", std::clamp(List->format().indent() - 1, 0, 8));
  }
  FOut += ' ';
  if (F.nonBreakableLines())
    FOut += "{\\*\\kesannowrap}";
}

void TWriter::Picture(const QTextImageFormat& F) {
  const QUrl Url(F.name());
  QImage Image = FDoc.resource(QTextDocument::ImageResource, Url).value<QImage>();
  QByteArray Bytes = DocumentImageBytes(FDoc, F.name());
  if (Image.isNull() && !Bytes.isEmpty())
    Image.loadFromData(Bytes);
  rtf::TPictureKind Kind = rtf::DetectPictureKind(Bytes);
  if (Kind == rtf::TPictureKind::Unknown) {
    if (Image.isNull())
      Image = rtf::PlaceholderImage(int(F.width() > 0 ? F.width() : 96),
                                    int(F.height() > 0 ? F.height() : 64));
    Bytes.clear();
    QBuffer Buf(&Bytes);
    Buf.open(QIODevice::WriteOnly);
    Image.save(&Buf, "PNG");
    Kind = rtf::TPictureKind::Png;
  }
  // Display size in pixels: the format's, else the picture's own.
  const double W = F.width() > 0 ? F.width() : (Image.isNull() ? 96 : Image.width());
  const double H = F.height() > 0 ? F.height() : (Image.isNull() ? 64 : Image.height());
  FOut += "{\\pict";
  const QString Name = F.property(PropItemName).toString();
  if (!Name.isEmpty()) {
    FOut += "{\\*\\picprop{\\sp{\\sn wzName}{\\sv ";
    Text(Name);
    FOut += "}}}";
  }
  Word("\\picscalex100\\picscaley100");
  if (Kind == rtf::TPictureKind::Png || Kind == rtf::TPictureKind::Jpeg) {
    Word("\\picw", Image.isNull() ? std::lround(W) : Image.width());
    Word("\\pich", Image.isNull() ? std::lround(H) : Image.height());
  } else { // metafiles measure in 0.01 mm
    Word("\\picw", std::lround(W * 2540 / 96));
    Word("\\pich", std::lround(H * 2540 / 96));
  }
  Word("\\picwgoal", Tw(W));
  Word("\\pichgoal", Tw(H));
  switch (Kind) {
  case rtf::TPictureKind::Jpeg:
    Word("\\jpegblip");
    break;
  case rtf::TPictureKind::Emf:
    Word("\\emfblip");
    break;
  case rtf::TPictureKind::Wmf:
    Word("\\wmetafile8");
    break;
  default:
    Word("\\pngblip");
    break;
  }
  const QByteArray Hex = Bytes.toHex();
  for (qsizetype i = 0; i < Hex.size(); i += 128) {
    FOut += "\r\n";
    FOut += QByteArrayView(Hex).sliced(i, std::min<qsizetype>(128, Hex.size() - i));
  }
  FOut += "}";
}

void TWriter::Fragments(const QTextBlock& B) {
  QString OpenLink;
  for (QTextBlock::iterator It = B.begin(); !It.atEnd(); ++It) {
    const QTextFragment Frag = It.fragment();
    if (!Frag.isValid())
      continue;
    const QTextCharFormat F = Frag.charFormat();
    const QString Href = F.isAnchor() ? F.anchorHref() : QString();
    if (Href != OpenLink) {
      if (!OpenLink.isEmpty())
        FOut += "}}}";
      if (!Href.isEmpty()) {
        // the field's own escapes for a quoted argument, then RTF's
        const auto Quoted = [](QString S) {
          return S.replace(u'\\', QLatin1String("\\\\")).replace(u'"', QLatin1String("\\\""));
        };
        FOut += "{\\field{\\*\\fldinst HYPERLINK ";
        if (Href.startsWith(u'#')) {
          FOut += "\\\\l \"";
          Text(Quoted(Href.mid(1)));
        } else {
          FOut += '"';
          Text(Quoted(Href));
        }
        FOut += "\" }{\\fldrslt{";
      }
      OpenLink = Href;
    }
    const QString S = Frag.text();
    if (F.isImageFormat()) {
      for (qsizetype i = 0; i < S.size(); ++i) {
        if (S[i] != QChar::ObjectReplacementCharacter)
          continue;
        FOut += "{\\plain ";
        CharProps(F, true);
        Picture(F.toImageFormat());
        FOut += '}';
      }
      continue;
    }
    FOut += "{\\plain ";
    CharProps(F, true);
    Text(S);
    FOut += '}';
  }
  if (!OpenLink.isEmpty())
    FOut += "}}}";
}

void TWriter::Block(const QTextBlock& B, bool InTable, bool LastInCell) {
  FOut += "\\pard\\plain ";
  if (InTable)
    FOut += "\\intbl";
  ParaProps(B.blockFormat(), &B);
  // the character format of the paragraph mark
  const QTextCharFormat Mark = BlockMarkFormat(B);
  CharProps(Mark, true);
  if (const QTextList* List = B.textList()) {
    FOut += "{\\listtext\\pard\\plain ";
    CharProps(Mark, true);
    const QTextListFormat::Style Style = List->format().style();
    if (rtf::NfcOfListStyle(Style) == rtf::kNfcBullet) {
      const char16_t Bullet = rtf::BulletOfListStyle(Style);
      Text(QStringView(&Bullet, 1));
    } else {
      Text(ItemText(*List, B));
    }
    FOut += "\\tab}";
  }
  Fragments(B);
  FOut += LastInCell ? "\\cell\r\n" : "\\par\r\n";
}

// Word's table model: each row lists its cells with their right edges; a cell spanning
// columns is one wide cell; cells of a vertical merge are \clvmgf above \clvmrg.
void TWriter::Table(const QTextTable& T) {
  const QTextTableFormat TF = T.format();
  const int Rows = T.rows(), Cols = T.columns();
  if (Rows <= 0 || Cols <= 0)
    return;
  // Column edges in twips.
  const QList<QTextLength> Constraints = TF.columnWidthConstraints();
  const auto Constraint = [&](int c) {
    return c < Constraints.size() ? Constraints[c] : QTextLength();
  };
  const double TableWidth = TF.width().type() == QTextLength::FixedLength
                                ? Tw(TF.width().rawValue())
                            : TF.width().type() == QTextLength::PercentageLength
                                ? kTextWidth * TF.width().rawValue() / 100
                                : kTextWidth;
  std::vector<double> Width(std::size_t(Cols), 0);
  double Used = 0;
  int Variable = 0;
  for (int c = 0; c < Cols; ++c) {
    const QTextLength L = Constraint(c);
    if (L.type() == QTextLength::FixedLength)
      Width[std::size_t(c)] = L.rawValue() * TwipsPerPixel;
    else if (L.type() == QTextLength::PercentageLength)
      Width[std::size_t(c)] = TableWidth * L.rawValue() / 100;
    else
      ++Variable;
    Used += Width[std::size_t(c)];
  }
  for (int c = 0; c < Cols; ++c)
    if (Constraint(c).type() == QTextLength::VariableLength)
      Width[std::size_t(c)] = std::max(360.0, (TableWidth - Used) / std::max(1, Variable));
  const long Left =
      (TF.alignment() & (Qt::AlignHCenter | Qt::AlignRight)) ? 0 : Tw(TF.leftMargin());
  // Columns sized by a percentage or by their text are read back by that, not by their
  // edges; they are drawn narrower when the table would reach beyond the edges a reader
  // takes (a cell of 10,000 %), so that no column is lost.
  double Fixed = 0, Free = 0;
  for (int c = 0; c < Cols; ++c)
    (Constraint(c).type() == QTextLength::FixedLength ? Fixed : Free) += Width[std::size_t(c)];
  const double Room = rtf::kMaxCellEdge - std::max(0L, Left) - Fixed - 22.0 * Cols;
  if (Free > Room)
    for (int c = 0; c < Cols; ++c)
      if (Constraint(c).type() != QTextLength::FixedLength)
        Width[std::size_t(c)] *= std::max(0.0, Room) / Free;
  // Every column at least 21 twips wide: readers take nearer edges for one (ours within 20
  // twips), and the table would lose a column.
  std::vector<long> Edge(std::size_t(Cols) + 1, Left);
  for (int c = 0; c < Cols; ++c)
    Edge[std::size_t(c) + 1] =
        Edge[std::size_t(c)] + std::max(21L, std::lround(Width[std::size_t(c)]));
  const long Pad = Tw(TF.cellPadding());

  for (int r = 0; r < Rows; ++r) {
    Word("\\trowd\\trgaph", Pad);
    Word("\\trleft", Left);
    if (TF.alignment() & (Qt::AlignHCenter | Qt::AlignRight))
      Word(rtf::WordOfValue(rtf::kRowAlignWords,
                            TF.alignment() & Qt::AlignHCenter ? Qt::AlignHCenter : Qt::AlignRight,
                            TKw::TrQc));
    if (r < TF.headerRowCount())
      Word("\\trhdr");
    Word("\\trpaddl", Pad);
    Word("\\trpaddr", Pad);
    Word("\\trpaddt", Pad);
    Word("\\trpaddb", Pad);
    Word("\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3");
    if (TF.width().type() == QTextLength::PercentageLength)
      Word("\\trftsWidth2\\trwWidth", std::lround(TF.width().rawValue() * 50));
    else if (TF.width().type() == QTextLength::FixedLength)
      Word("\\trftsWidth3\\trwWidth", Tw(TF.width().rawValue()));
    if (r == 0 && TF.hasProperty(PropItemName)) {
      FOut += "{\\*\\kesantblname ";
      Text(TF.property(PropItemName).toString());
      FOut += '}';
    }
    FOut += "\r\n";
    for (int c = 0; c < Cols;) {
      const QTextTableCell Cell = T.cellAt(r, c);
      const int Span = std::max(1, Cell.columnSpan());
      const QTextCharFormat CF = Cell.format();
      if (Cell.rowSpan() > 1)
        Word(Cell.row() == r ? "\\clvmgf" : "\\clvmrg");
      Word(rtf::WordOfValue(rtf::kCellVAlignWords, CF.verticalAlignment(), TKw::ClVertAlT));
      for (int Side = 0; Side < 4; ++Side) {
        const TCellBorder B = EffectiveCellBorder(T, Cell, TCellEdge(Side));
        if (B.Width <= 0)
          continue;
        Word(rtf::kCellSideWords[Side].Border);
        Word(rtf::WordOfValue(rtf::kBorderWords, QTextFrameFormat::BorderStyle(B.Style),
                              TKw::BrdrS));
        Word("\\brdrw", std::max(1L, Tw(B.Width)));
        Word("\\brdrcf", ColorIndex(B.Color));
      }
      if (CF.hasProperty(QTextFormat::BackgroundBrush) && CF.background().style() != Qt::NoBrush)
        Word("\\clcbpat", ColorIndex(CF.background().color()));
      static const QTextFormat::Property PadProps[4] = {
          QTextFormat::TableCellTopPadding, QTextFormat::TableCellLeftPadding,
          QTextFormat::TableCellBottomPadding, QTextFormat::TableCellRightPadding};
      for (int Side = 0; Side < 4; ++Side)
        if (CF.hasProperty(PadProps[Side])) {
          Word(rtf::kCellSideWords[Side].Padding, Tw(CF.doubleProperty(PadProps[Side])));
          Word(rtf::kCellSideWords[Side].PaddingUnit, 3); // twips
        }
      const QTextLength L = Span == 1 ? Constraint(c) : QTextLength();
      if (Span == 1 && L.type() == QTextLength::PercentageLength)
        Word("\\clftsWidth2\\clwWidth", std::lround(L.rawValue() * 50));
      else if (Span == 1 && L.type() == QTextLength::VariableLength)
        Word("\\clftsWidth1\\clwWidth0");
      else
        Word("\\clftsWidth3\\clwWidth",
             Edge[std::size_t(std::min(Cols, c + Span))] - Edge[std::size_t(c)]);
      Word("\\cellx", Edge[std::size_t(std::min(Cols, c + Span))]);
      FOut += "\r\n";
      c += Span;
    }
    for (int c = 0; c < Cols;) {
      const QTextTableCell Cell = T.cellAt(r, c);
      if (Cell.row() == r)
        CellBlocks(Cell);
      else
        FOut += "\\pard\\plain\\intbl\\cell\r\n"; // the continuation of a vertical merge
      c += std::max(1, Cell.columnSpan());
    }
    FOut += "\\row\r\n";
  }
}

void TWriter::CellBlocks(const QTextTableCell& Cell) {
  // A cell holds blocks (and, rarely, frames whose blocks are written in line).
  std::vector<QTextBlock> Blocks;
  for (QTextFrame::iterator It = Cell.begin(); !It.atEnd(); ++It) {
    if (It.currentFrame()) {
      QTextFrame* F = It.currentFrame();
      for (QTextBlock B = FDoc.findBlock(F->firstPosition());
           B.isValid() && B.position() <= F->lastPosition(); B = B.next())
        Blocks.push_back(B);
    } else {
      Blocks.push_back(It.currentBlock());
    }
  }
  if (Blocks.empty()) {
    FOut += "\\pard\\plain\\intbl\\cell\r\n";
    return;
  }
  for (std::size_t i = 0; i < Blocks.size(); ++i)
    Block(Blocks[i], true, i + 1 == Blocks.size());
}

void TWriter::FrameContent(QTextFrame::iterator It) {
  bool AfterTable = false;
  for (; !It.atEnd(); ++It) {
    if (QTextFrame* F = It.currentFrame()) {
      if (const auto* T = qobject_cast<const QTextTable*>(F)) {
        Table(*T);
        AfterTable = true;
      } else {
        FrameContent(F->begin());
      }
      continue;
    }
    const QTextBlock B = It.currentBlock();
    // Qt does not show an empty block right before a table; it is only the table's anchor.
    // Between two tables it is written all the same, or every reader would join the two
    // tables into one; our reader knows it by its mark.
    QTextFrame::iterator Next = It;
    ++Next;
    if (B.length() == 1 && !Next.atEnd() && qobject_cast<QTextTable*>(Next.currentFrame()) &&
        !B.blockFormat().hasProperty(QTextFormat::BackgroundBrush)) {
      if (AfterTable)
        FOut += "\\pard\\plain{\\*\\kesantblsep}\\par\r\n";
      AfterTable = false;
      continue;
    }
    AfterTable = false;
    Block(B, false, false);
  }
}

// The number of a list item as a word processor shows it: Qt's own text, counted from the
// list's first number.
QString TWriter::ItemText(const QTextList& List, const QTextBlock& B) const {
  const QTextListFormat LF = List.format();
  if (!LF.hasProperty(PropListStart))
    return List.itemText(B);
  const int N = LF.intProperty(PropListStart) + List.itemNumber(B);
  QString Number;
  switch (LF.style()) {
  case QTextListFormat::ListUpperAlpha:
  case QTextListFormat::ListLowerAlpha: {
    for (int V = N; V > 0; V = (V - 1) / 26)
      Number.prepend(QChar(u'a' + (V - 1) % 26));
    if (LF.style() == QTextListFormat::ListUpperAlpha)
      Number = Number.toUpper();
    break;
  }
  case QTextListFormat::ListUpperRoman:
  case QTextListFormat::ListLowerRoman: {
    static const std::pair<int, const char*> Digits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    int V = std::clamp(N, 0, 3999);
    for (const auto& [Value, Letters] : Digits)
      for (; V >= Value; V -= Value)
        Number += QLatin1String(Letters);
    if (LF.style() == QTextListFormat::ListUpperRoman)
      Number = Number.toUpper();
    break;
  }
  default:
    Number = QString::number(N);
    break;
  }
  return LF.numberPrefix() + Number +
         (LF.hasProperty(QTextFormat::ListNumberSuffix) ? LF.numberSuffix() : QStringLiteral("."));
}

QByteArray TWriter::Header() {
  FSymbolFont = false; // font names are plain text
  QByteArray H = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\r\n{\\fonttbl";
  for (qsizetype i = 0; i < FFonts.size(); ++i) {
    const QString& F = FFonts[i];
    const bool Serif = F.contains(QLatin1String("Times")) || F.contains(QLatin1String("Georgia")) ||
                       (F.contains(QLatin1String("Serif")) && !F.contains(QLatin1String("Sans")));
    const bool Mono = F.contains(QLatin1String("Courier")) || F.contains(QLatin1String("Mono"));
    const bool Symbol = IsSymbolFont(F);
    H += "{\\f" + QByteArray::number(i) +
         (Serif    ? "\\froman"
          : Mono   ? "\\fmodern"
          : Symbol ? "\\ftech"
                   : "\\fswiss") +
         (Symbol ? "\\fcharset2" : "\\fcharset204") + (Mono ? "\\fprq1 " : "\\fprq2 ");
    std::swap(FOut, H);
    Text(F);
    std::swap(FOut, H);
    H += ";}";
  }
  H += "}\r\n{\\colortbl;";
  for (const QColor& C : FColors)
    H += "\\red" + QByteArray::number(C.red()) + "\\green" + QByteArray::number(C.green()) +
         "\\blue" + QByteArray::number(C.blue()) + ';';
  H += "}\r\n";
  return H;
}

QByteArray TWriter::Write() {
  // The style sheet first (its fonts and colours join the tables), then the body.
  QByteArray Styles;
  if (!FSheet.IsEmpty()) {
    std::swap(FOut, Styles);
    FOut += "{\\stylesheet\r\n";
    // Word processors tell styles by name, so names are made unique; the name as we have
    // it travels beside in a group that they skip.
    QStringList Used;
    const auto Name = [&](const QString& Own) {
      QString N = QString(Own).replace(u';', u',');
      for (int k = 2; Used.contains(N, Qt::CaseInsensitive); ++k)
        N = QString(Own).replace(u';', u',') + QStringLiteral(" (%1)").arg(k);
      Used.append(N);
      if (N != Own) {
        FOut += "{\\*\\kesanname ";
        Text(Own);
        FOut += '}';
      }
      Text(N);
    };
    for (qsizetype i = 0; i < FSheet.ParaStyles.size(); ++i) {
      const TParaStyle& S = FSheet.ParaStyles[i];
      Word("{\\s", i);
      QTextBlockFormat F = S.Format;
      F.clearProperty(PropParaStyle);
      ParaProps(F, nullptr);
      CharProps(S.CharFormat, false);
      Name(S.Name);
      FOut += ";}\r\n";
    }
    for (qsizetype i = 0; i < FSheet.TextStyles.size(); ++i) {
      const TTextStyle& S = FSheet.TextStyles[i];
      Word("{\\*\\cs", FSheet.ParaStyles.size() + i);
      Word("\\additive");
      QTextCharFormat F = S.Format;
      F.clearProperty(PropTextStyle);
      CharProps(F, false);
      Name(S.Name);
      FOut += ";}\r\n";
    }
    FOut += "}\r\n";
    std::swap(FOut, Styles);
  }
  FrameContent(FDoc.rootFrame()->begin());
  QByteArray Body;
  std::swap(FOut, Body);

  // Lists: one list definition per Qt list, nine levels alike.
  QByteArray Lists;
  if (!FLists.isEmpty()) {
    std::swap(FOut, Lists);
    FOut += "{\\*\\listtable";
    for (qsizetype i = 0; i < FLists.size(); ++i) {
      const QTextListFormat LF = FLists[i]->format();
      const QTextListFormat::Style Style = LF.style();
      const int Nfc = rtf::NfcOfListStyle(Style);
      const bool Bullet = Nfc == rtf::kNfcBullet;
      FOut += "\r\n{\\list\\listtemplateid" + QByteArray::number(i + 1) + "\\listsimple0";
      for (int Level = 0; Level < 9; ++Level) {
        Word("{\\listlevel\\levelnfc", Nfc);
        Word("\\levelnfcn", Nfc);
        Word("\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat",
             LF.hasProperty(PropListStart) ? std::clamp(LF.intProperty(PropListStart), 0, 32767)
                                           : 1);
        Word("\\levelspace0\\levelindent0");
        if (Bullet) {
          FOut += "{\\leveltext\\'01";
          const char16_t Mark = rtf::BulletOfListStyle(Style);
          Text(QStringView(&Mark, 1));
          FOut += ";}{\\levelnumbers;}";
        } else {
          // the level's text: its length, the prefix, the number, the suffix
          QString Prefix = LF.numberPrefix();
          QString Suffix = LF.hasProperty(QTextFormat::ListNumberSuffix) ? LF.numberSuffix()
                                                                         : QStringLiteral(".");
          FitListNumberText(Prefix, Suffix);
          FOut += "{\\leveltext\\'" +
                  QByteArray::number(Prefix.size() + 1 + Suffix.size(), 16).rightJustified(2, '0');
          Text(Prefix);
          FOut += "\\'0" + QByteArray::number(Level);
          Text(Suffix);
          FOut += ";}{\\levelnumbers\\'" +
                  QByteArray::number(Prefix.size() + 1, 16).rightJustified(2, '0') + ";}";
        }
        const long Li = Tw((Level + 1) * FDoc.indentWidth());
        Word("\\fi", -std::min(Li, 360L));
        Word("\\li", Li);
        FOut += "}";
      }
      FOut += "{\\listname ;}\\listid" + QByteArray::number(i + 1) + "}";
    }
    FOut += "}\r\n{\\*\\listoverridetable";
    for (qsizetype i = 0; i < FLists.size(); ++i)
      FOut += "{\\listoverride\\listid" + QByteArray::number(i + 1) + "\\listoverridecount0\\ls" +
              QByteArray::number(i + 1) + "}";
    FOut += "}\r\n";
    std::swap(FOut, Lists);
  }

  QByteArray Out = Header();
  Out += Styles;
  Out += Lists;
  Out += "{\\*\\generator Kesan-Ritm;}\r\n";
  Out += "\\paperw" + QByteArray::number(kPaperWidth) + "\\paperh" +
         QByteArray::number(kPaperHeight) + "\\margl" + QByteArray::number(kMargin) + "\\margr" +
         QByteArray::number(kMargin) + "\\margt" + QByteArray::number(kMargin) + "\\margb" +
         QByteArray::number(kMargin) + "\\viewkind4\r\n";
  Out += Body;
  Out += "}\r\n";
  return Out;
}

} // namespace

QByteArray WriteRtf(const QTextDocument& Doc) {
  TWriter W(Doc);
  return W.Write();
}

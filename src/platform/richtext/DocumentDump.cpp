#include "platform/richtext/DocumentDump.h"

#include "platform/richtext/RichTextFormat.h"

#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace {

QString Tw(double Pixels) {
  return QString::number(std::lround(Pixels * TwipsPerPixel));
}

QString Num(double V) {
  return QString::number(std::round(V * 100) / 100);
}

QString ColorName(const QBrush& B) {
  return B.style() == Qt::NoBrush ? QStringLiteral("none") : B.color().name(QColor::HexRgb);
}

QString Escaped(const QString& S) {
  QString Out;
  for (const QChar C : S) {
    if (C == u'\\')
      Out += QLatin1String("\\\\");
    else if (C == u'\t')
      Out += QLatin1String("\\t");
    else if (C == QChar::LineSeparator)
      Out += QLatin1String("\\n");
    else if (C.unicode() < 0x20 || C == QChar::Nbsp || C.unicode() == 0xAD ||
             C.unicode() == 0x2011 || C.unicode() == 0xFFFC)
      Out += QStringLiteral("\\x{%1}").arg(C.unicode(), 0, 16);
    else
      Out += C;
  }
  return Out;
}

class TDumper {
public:
  explicit TDumper(const QTextDocument& Doc) : FDoc(Doc), FDefault(Doc.defaultFont()) {}
  QString Out;

  void Frame(QTextFrame::iterator It, int Indent);

private:
  const QTextDocument& FDoc;
  const QFont FDefault;
  bool FBreakAfter = false;

  void Line(int Indent, const QString& S) { Out += QString(Indent, u' ') + S + u'\n'; }
  QString Char(const QTextCharFormat& F) const;
  QString Para(const QTextBlock& B);
  QString Image(const QTextImageFormat& F) const;
  void Block(const QTextBlock& B, int Indent);
  void Table(const QTextTable& T, int Indent);
};

QString TDumper::Char(const QTextCharFormat& F) const {
  QStringList P;
  const QStringList Families = F.fontFamilies().toStringList();
  P << QStringLiteral("font=") + (Families.isEmpty() || Families.first().isEmpty()
                                      ? FDefault.family()
                                      : Families.first());
  double Size = FDefault.pointSizeF() > 0 ? FDefault.pointSizeF() : FDefault.pixelSize() * 0.75;
  if (F.hasProperty(QTextFormat::FontPointSize))
    Size = F.fontPointSize();
  else if (F.hasProperty(QTextFormat::FontPixelSize))
    Size = F.intProperty(QTextFormat::FontPixelSize) * 0.75;
  P << QStringLiteral("size=") + QString::number(std::lround(Size * 2) / 2.0);
  if (F.hasProperty(QTextFormat::FontWeight) && F.fontWeight() >= QFont::DemiBold)
    P << QStringLiteral("b");
  if (F.fontItalic())
    P << QStringLiteral("i");
  if (F.underlineStyle() != QTextCharFormat::NoUnderline) {
    P << QStringLiteral("u=%1").arg(int(F.underlineStyle()));
    if (F.hasProperty(PropUnderlineWord))
      P << QStringLiteral("ulword=") + F.stringProperty(PropUnderlineWord);
    if (F.hasProperty(QTextFormat::TextUnderlineColor) && F.underlineColor().isValid())
      P << QStringLiteral("ulc=") + F.underlineColor().name();
  }
  if (F.fontStrikeOut())
    P << QStringLiteral("s");
  if (F.hasProperty(QTextFormat::ForegroundBrush) && F.foreground().style() != Qt::NoBrush)
    P << QStringLiteral("fg=") + ColorName(F.foreground());
  if (F.hasProperty(QTextFormat::BackgroundBrush) && F.background().style() != Qt::NoBrush)
    P << QStringLiteral("bg=") + ColorName(F.background());
  if (F.verticalAlignment() == QTextCharFormat::AlignSuperScript)
    P << QStringLiteral("super");
  else if (F.verticalAlignment() == QTextCharFormat::AlignSubScript)
    P << QStringLiteral("sub");
  if (F.fontCapitalization() == QFont::AllUppercase)
    P << QStringLiteral("caps");
  else if (F.fontCapitalization() == QFont::SmallCaps)
    P << QStringLiteral("smallcaps");
  if (F.hasProperty(QTextFormat::FontLetterSpacing) &&
      F.fontLetterSpacingType() == QFont::AbsoluteSpacing && F.fontLetterSpacing() != 0)
    P << QStringLiteral("spacing=") + Tw(F.fontLetterSpacing());
  if (F.hasProperty(PropTextStyle))
    P << QStringLiteral("ts=%1").arg(F.intProperty(PropTextStyle));
  if (F.isAnchor() && !F.anchorHref().isEmpty())
    P << QStringLiteral("href=") + F.anchorHref();
  return P.join(u' ');
}

QString TDumper::Para(const QTextBlock& B) {
  const QTextBlockFormat F = B.blockFormat();
  const QTextList* List = B.textList();
  QStringList P;
  switch (F.alignment() & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) {
  case Qt::AlignHCenter:
    P << QStringLiteral("center");
    break;
  case Qt::AlignRight:
    P << QStringLiteral("right");
    break;
  case Qt::AlignJustify:
    P << QStringLiteral("justify");
    break;
  default:
    P << QStringLiteral("left");
    break;
  }
  double Left = F.leftMargin() + F.indent() * FDoc.indentWidth();
  if (List)
    Left += List->format().indent() * FDoc.indentWidth();
  P << QStringLiteral("li=") + Tw(Left) << QStringLiteral("ri=") + Tw(F.rightMargin());
  if (!List)
    P << QStringLiteral("fi=") + Tw(F.textIndent());
  P << QStringLiteral("sb=") + Tw(F.topMargin()) << QStringLiteral("sa=") + Tw(F.bottomMargin());
  if (F.lineHeightType() != QTextBlockFormat::SingleHeight)
    P << QStringLiteral("lh=%1:%2").arg(F.lineHeightType()).arg(Num(F.lineHeight()));
  const QString Leaders = F.stringProperty(PropTabLeaders);
  const QList<QTextOption::Tab> Tabs = F.tabPositions();
  for (qsizetype i = 0; i < Tabs.size(); ++i) {
    P << QStringLiteral("tab=%1:%2").arg(int(Tabs[i].type)).arg(Tw(Tabs[i].position));
    if (i < Leaders.size() && Leaders[i] != u' ')
      P.last() += u':' + Leaders[i];
  }
  if (F.boolProperty(PropKeepNext))
    P << QStringLiteral("keepn");
  if (F.boolProperty(PropKeepTogether))
    P << QStringLiteral("keep");
  if (F.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore || FBreakAfter)
    P << QStringLiteral("pagebreak");
  FBreakAfter = F.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
  if (F.nonBreakableLines())
    P << QStringLiteral("nowrap");
  if (F.hasProperty(QTextFormat::BackgroundBrush) && F.background().style() != Qt::NoBrush)
    P << QStringLiteral("bg=") + ColorName(F.background());
  if (F.hasProperty(PropParaStyle))
    P << QStringLiteral("ps=%1").arg(F.intProperty(PropParaStyle));
  if (List) {
    const QTextListFormat LF = List->format();
    P << QStringLiteral("list=%1/%2").arg(int(LF.style())).arg(LF.indent());
    if (!LF.numberPrefix().isEmpty())
      P << QStringLiteral("prefix=") + LF.numberPrefix();
    if (LF.hasProperty(QTextFormat::ListNumberSuffix) && LF.numberSuffix() != QLatin1String("."))
      P << QStringLiteral("suffix=") + LF.numberSuffix();
    if (LF.hasProperty(PropListStart))
      P << QStringLiteral("start=%1").arg(LF.intProperty(PropListStart));
  }
  return P.join(u' ');
}

QString TDumper::Image(const QTextImageFormat& F) const {
  const QUrl Url(F.name());
  QImage Img = FDoc.resource(QTextDocument::ImageResource, Url).value<QImage>();
  if (Img.isNull())
    Img.loadFromData(DocumentImageBytes(FDoc, F.name()));
  const QImage Argb = Img.convertToFormat(QImage::Format_ARGB32);
  QCryptographicHash Hash(QCryptographicHash::Sha1);
  Hash.addData(QByteArrayView(reinterpret_cast<const char*>(Argb.constBits()), Argb.sizeInBytes()));
  QString S = QStringLiteral("IMG %1x%2 px=%3x%4 %5")
                  .arg(Num(F.width() > 0 ? F.width() : Img.width()))
                  .arg(Num(F.height() > 0 ? F.height() : Img.height()))
                  .arg(Img.width())
                  .arg(Img.height())
                  .arg(QString::fromLatin1(Hash.result().toHex().left(12)));
  if (F.hasProperty(PropItemName))
    S += QStringLiteral(" name=") + F.property(PropItemName).toString();
  return S;
}

void TDumper::Block(const QTextBlock& B, int Indent) {
  Line(Indent,
       QStringLiteral("P ") + Para(B) + QStringLiteral(" | mark ") + Char(BlockMarkFormat(B)));
  QString Text, Format;
  const auto Flush = [&] {
    if (!Text.isEmpty())
      Line(Indent + 2, u'"' + Escaped(Text) + QStringLiteral("\" ") + Format);
    Text.clear();
  };
  for (QTextBlock::iterator It = B.begin(); !It.atEnd(); ++It) {
    const QTextFragment Frag = It.fragment();
    const QTextCharFormat F = Frag.charFormat();
    if (F.isImageFormat()) {
      Flush();
      for (const QChar C : Frag.text())
        if (C == QChar::ObjectReplacementCharacter)
          Line(Indent + 2, Image(F.toImageFormat()) + u' ' + Char(F));
      continue;
    }
    const QString Fmt = Char(F);
    if (Fmt != Format)
      Flush();
    Format = Fmt;
    Text += Frag.text();
  }
  Flush();
}

void TDumper::Table(const QTextTable& T, int Indent) {
  const QTextTableFormat F = T.format();
  QStringList P;
  P << QStringLiteral("T %1x%2").arg(T.rows()).arg(T.columns());
  switch (F.alignment() & Qt::AlignHorizontal_Mask) {
  case Qt::AlignHCenter:
    P << QStringLiteral("center");
    break;
  case Qt::AlignRight:
    P << QStringLiteral("right");
    break;
  default:
    P << QStringLiteral("left lm=") + Tw(F.leftMargin());
    break;
  }
  if (F.width().type() != QTextLength::VariableLength)
    P << QStringLiteral("width=%1:%2").arg(int(F.width().type())).arg(Num(F.width().rawValue()));
  if (F.headerRowCount() > 0)
    P << QStringLiteral("headers=%1").arg(F.headerRowCount());
  if (F.hasProperty(PropItemName))
    P << QStringLiteral("name=") + F.property(PropItemName).toString();
  QStringList Cols;
  const QList<QTextLength> W = F.columnWidthConstraints();
  for (int c = 0; c < T.columns(); ++c) {
    const QTextLength L = c < W.size() ? W[c] : QTextLength();
    Cols << (L.type() == QTextLength::FixedLength        ? QStringLiteral("F") + Tw(L.rawValue())
             : L.type() == QTextLength::PercentageLength ? QStringLiteral("P") + Num(L.rawValue())
                                                         : QStringLiteral("V"));
  }
  P << QStringLiteral("cols=") + Cols.join(u',');
  Line(Indent, P.join(u' '));
  for (int r = 0; r < T.rows(); ++r)
    for (int c = 0; c < T.columns(); ++c) {
      const QTextTableCell Cell = T.cellAt(r, c);
      if (Cell.row() != r || Cell.column() != c)
        continue;
      QStringList CP;
      CP << QStringLiteral("C %1,%2 span=%3x%4")
                .arg(r)
                .arg(c)
                .arg(Cell.rowSpan())
                .arg(Cell.columnSpan());
      const QTextCharFormat CF = Cell.format();
      if (CF.hasProperty(QTextFormat::BackgroundBrush) && CF.background().style() != Qt::NoBrush)
        CP << QStringLiteral("bg=") + ColorName(CF.background());
      if (CF.verticalAlignment() == QTextCharFormat::AlignMiddle)
        CP << QStringLiteral("middle");
      else if (CF.verticalAlignment() == QTextCharFormat::AlignBottom)
        CP << QStringLiteral("bottom");
      static const char Sides[] = "tlbr";
      for (int Side = 0; Side < 4; ++Side) {
        const TCellBorder Bd = EffectiveCellBorder(T, Cell, TCellEdge(Side));
        if (Bd.Width > 0)
          CP << QStringLiteral("%1=%2/%3/%4")
                    .arg(QChar::fromLatin1(Sides[Side]))
                    .arg(Tw(Bd.Width))
                    .arg(Bd.Color.name())
                    .arg(Bd.Style);
      }
      QStringList Pads;
      for (int Side = 0; Side < 4; ++Side)
        Pads << Tw(EffectiveCellPadding(T, Cell, TCellEdge(Side)));
      CP << QStringLiteral("pad=") + Pads.join(u',');
      Line(Indent + 2, CP.join(u' '));
      Frame(Cell.begin(), Indent + 4);
    }
}

void TDumper::Frame(QTextFrame::iterator It, int Indent) {
  for (; !It.atEnd(); ++It) {
    if (QTextFrame* F = It.currentFrame()) {
      if (const auto* T = qobject_cast<const QTextTable*>(F))
        Table(*T, Indent);
      else
        Frame(F->begin(), Indent);
      continue;
    }
    const QTextBlock B = It.currentBlock();
    QTextFrame::iterator Next = It;
    ++Next;
    if (B.length() == 1 && !Next.atEnd() && qobject_cast<QTextTable*>(Next.currentFrame()) &&
        !B.blockFormat().hasProperty(QTextFormat::BackgroundBrush))
      continue; // Qt does not show the empty anchor block of a table
    Block(B, Indent);
  }
}

} // namespace

QString DumpDocument(const QTextDocument& Doc) {
  TDumper D(Doc);
  D.Frame(Doc.rootFrame()->begin(), 0);
  return D.Out;
}

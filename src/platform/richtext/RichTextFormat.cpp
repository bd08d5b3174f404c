#include "platform/richtext/RichTextFormat.h"

#include <QBrush>
#include <QCryptographicHash>
#include <QFont>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVariant>

#include <cmath>

Q_DECLARE_METATYPE(TRichTextStyleSheet)

namespace {

const char* const kStyleSheetProperty = "kesanStyleSheet";

QTextCharFormat CharFormat(const QString& Family, double Points, bool Bold, bool Italic,
                           bool Underline, QColor Color) {
  QTextCharFormat F;
  F.setFontFamilies({Family});
  F.setFontPointSize(Points);
  if (Bold)
    F.setFontWeight(QFont::Bold);
  if (Italic)
    F.setFontItalic(true);
  if (Underline)
    F.setFontUnderline(true);
  F.setForeground(Color);
  return F;
}

QString FirstFamily(const QTextCharFormat& F) {
  const QStringList Families = F.fontFamilies().toStringList();
  return Families.isEmpty() ? QString() : Families.first();
}

// Colour of a brush property, invalid when unset or not a plain colour.
QColor BrushColor(const QTextFormat& F, int Property) {
  if (!F.hasProperty(Property))
    return {};
  const QBrush B = F.brushProperty(Property);
  return B.style() == Qt::NoBrush ? QColor() : B.color();
}

// Qt keeps a document's resources by name alone, so the bytes go under a name of their own.
QUrl EncodedUrl(const QString& Name) {
  return QUrl(QStringLiteral("kesan-encoded:") +
              QString::fromLatin1(QUrl::toPercentEncoding(Name)));
}

long Twips(double Pixels) {
  return std::lround(Pixels * TwipsPerPixel);
}

} // namespace

TRichTextStyleSheet StyleSheetOf(const QTextDocument& Doc) {
  return Doc.property(kStyleSheetProperty).value<TRichTextStyleSheet>();
}

void SetStyleSheet(QTextDocument& Doc, const TRichTextStyleSheet& Sheet) {
  Doc.setProperty(kStyleSheetProperty, QVariant::fromValue(Sheet));
}

TRichTextStyleSheet ConclusionStyleSheet() {
  const QString Arial = QStringLiteral("Arial");
  const QColor Black(0, 0, 0), Green(0, 128, 0), Navy(0, 0, 128);
  TRichTextStyleSheet S;
  S.TextStyles = {
      {QStringLiteral("Normal text"), CharFormat(Arial, 11, false, false, false, Black)},
      {QStringLiteral("Heading"), CharFormat(Arial, 12, true, false, false, Black)},
      {QStringLiteral("Subheading"), CharFormat(Arial, 11, true, false, false, Black)},
      {QStringLiteral("Keywords"), CharFormat(Arial, 11, false, true, false, QColor(64, 0, 0))},
      {QStringLiteral("Jump 1"), CharFormat(Arial, 11, false, false, true, Green)},
      {QStringLiteral("Jump 2"), CharFormat(Arial, 11, false, false, true, Green)},
      {QStringLiteral("GroupName"), CharFormat(Arial, 20, true, false, false, Navy)},
  };
  QTextBlockFormat Left, Centered, Right;
  Left.setAlignment(Qt::AlignLeft);
  Centered.setAlignment(Qt::AlignHCenter);
  Right.setAlignment(Qt::AlignRight);
  Right.setNonBreakableLines(true);
  S.ParaStyles = {{QStringLiteral("Paragraph Style"), Left, {}},
                  {QStringLiteral("Centered"), Centered, {}},
                  {QStringLiteral("Paragraph Style"), Right, {}}};
  return S;
}

QTextCharFormat TextStyleFormat(const TRichTextStyleSheet& Sheet, int No) {
  if (No < 0 || No >= Sheet.TextStyles.size())
    return {};
  QTextCharFormat F = Sheet.TextStyles[No].Format;
  F.setProperty(PropTextStyle, No);
  return F;
}

QTextBlockFormat ParaStyleFormat(const TRichTextStyleSheet& Sheet, int No) {
  if (No < 0 || No >= Sheet.ParaStyles.size())
    return {};
  QTextBlockFormat F = Sheet.ParaStyles[No].Format;
  F.setProperty(PropParaStyle, No);
  return F;
}

QString CharAppearanceKey(const QTextCharFormat& F) {
  const long HalfPoints =
      F.hasProperty(QTextFormat::FontPointSize) ? std::lround(F.fontPointSize() * 2) : -1;
  const auto Color = [&F](int Property) {
    const QColor C = BrushColor(F, Property);
    return C.isValid() ? QString::number(C.rgba(), 16) : QString();
  };
  return QStringList{FirstFamily(F),
                     QString::number(HalfPoints),
                     QString::number(F.fontWeight() >= QFont::DemiBold),
                     QString::number(F.fontItalic()),
                     QString::number(int(F.underlineStyle())),
                     QString::number(F.fontStrikeOut()),
                     QString::number(int(F.verticalAlignment())),
                     QString::number(int(F.fontCapitalization())),
                     Color(QTextFormat::ForegroundBrush),
                     Color(QTextFormat::BackgroundBrush)}
      .join(u'|');
}

QString BlockAppearanceKey(const QTextBlockFormat& F) {
  const QColor Bg = BrushColor(F, QTextFormat::BackgroundBrush);
  return QStringList{
      QString::number(int(F.alignment() & Qt::AlignHorizontal_Mask) & ~int(Qt::AlignAbsolute)),
      QString::number(Twips(F.leftMargin())),
      QString::number(Twips(F.rightMargin())),
      QString::number(Twips(F.textIndent())),
      QString::number(Twips(F.topMargin())),
      QString::number(Twips(F.bottomMargin())),
      QString::number(F.lineHeightType()),
      QString::number(std::lround(F.lineHeight())),
      QString::number(F.nonBreakableLines()),
      Bg.isValid() ? QString::number(Bg.rgba(), 16) : QString()}
      .join(u'|');
}

bool SameCharAppearance(const QTextCharFormat& A, const QTextCharFormat& B) {
  return CharAppearanceKey(A) == CharAppearanceKey(B);
}

bool SameBlockAppearance(const QTextBlockFormat& A, const QTextBlockFormat& B) {
  return BlockAppearanceKey(A) == BlockAppearanceKey(B);
}

QString AddDocumentImage(QTextDocument& Doc, const QImage& Image, const QByteArray& Encoded) {
  QCryptographicHash Hash(QCryptographicHash::Sha1);
  if (!Encoded.isEmpty()) {
    Hash.addData(Encoded);
  } else {
    const QImage Argb = Image.convertToFormat(QImage::Format_ARGB32);
    const int Dims[2] = {Argb.width(), Argb.height()};
    Hash.addData(QByteArrayView(reinterpret_cast<const char*>(Dims), sizeof(Dims)));
    Hash.addData(
        QByteArrayView(reinterpret_cast<const char*>(Argb.constBits()), Argb.sizeInBytes()));
  }
  const QString Name =
      QStringLiteral("kesan-image:") + QString::fromLatin1(Hash.result().toHex().left(24));
  const QUrl Url(Name);
  if (!Doc.resource(QTextDocument::ImageResource, Url).isValid()) {
    Doc.addResource(QTextDocument::ImageResource, Url, Image);
    if (!Encoded.isEmpty())
      Doc.addResource(QTextDocument::UserResource, EncodedUrl(Name), Encoded);
  }
  return Name;
}

QByteArray DocumentImageBytes(const QTextDocument& Doc, const QString& Name) {
  const QVariant V = Doc.resource(QTextDocument::UserResource, EncodedUrl(Name));
  return V.userType() == QMetaType::QByteArray ? V.toByteArray() : QByteArray();
}

TCellBorder EffectiveCellBorder(const QTextTable& Table, const QTextTableCell& Cell,
                                TCellEdge Edge) {
  static const QTextFormat::Property Widths[4] = {
      QTextFormat::TableCellTopBorder, QTextFormat::TableCellLeftBorder,
      QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};
  static const QTextFormat::Property Styles[4] = {
      QTextFormat::TableCellTopBorderStyle, QTextFormat::TableCellLeftBorderStyle,
      QTextFormat::TableCellBottomBorderStyle, QTextFormat::TableCellRightBorderStyle};
  static const QTextFormat::Property Brushes[4] = {
      QTextFormat::TableCellTopBorderBrush, QTextFormat::TableCellLeftBorderBrush,
      QTextFormat::TableCellBottomBorderBrush, QTextFormat::TableCellRightBorderBrush};
  const QTextTableFormat TF = Table.format();
  const QTextCharFormat F = Cell.format();
  const auto ColorOf = [](const QBrush& B) {
    return B.style() == Qt::NoBrush ? QColor(Qt::black) : B.color();
  };
  TCellBorder B;
  if (F.hasProperty(Styles[Edge])) {
    // Qt draws a cell's own edge 3 pixels wide unless told otherwise
    B.Style = F.intProperty(Styles[Edge]);
    B.Width = F.hasProperty(Widths[Edge]) ? F.doubleProperty(Widths[Edge]) : 3.0;
    B.Color = ColorOf(F.brushProperty(Brushes[Edge]));
  } else if (TF.border() > 0) {
    B.Width = TF.border();
    B.Color = ColorOf(TF.borderBrush());
    B.Style = TF.borderStyle();
    if (TF.borderCollapse()) {
      // the collapsed grid: 1 pixel solid inside, the table border outside
      const bool Outer =
          (Edge == EdgeTop && Cell.row() == 0) || (Edge == EdgeLeft && Cell.column() == 0) ||
          (Edge == EdgeBottom && Cell.row() + Cell.rowSpan() >= Table.rows()) ||
          (Edge == EdgeRight && Cell.column() + Cell.columnSpan() >= Table.columns());
      B.Width = Outer && TF.border() > 1 ? TF.border() : 1.0;
      B.Style = QTextFrameFormat::BorderStyle_Solid;
    }
  }
  if (B.Style == QTextFrameFormat::BorderStyle_None || B.Width <= 0)
    return TCellBorder{};
  return B;
}

double EffectiveCellPadding(const QTextTable& Table, const QTextTableCell& Cell, TCellEdge Edge) {
  static const QTextFormat::Property Props[4] = {
      QTextFormat::TableCellTopPadding, QTextFormat::TableCellLeftPadding,
      QTextFormat::TableCellBottomPadding, QTextFormat::TableCellRightPadding};
  const QTextCharFormat F = Cell.format();
  return F.hasProperty(Props[Edge]) ? F.doubleProperty(Props[Edge]) : Table.format().cellPadding();
}

QTextCharFormat BlockMarkFormat(const QTextBlock& Block) {
  const QTextDocument* Doc = Block.document();
  if (!Doc || Block.position() == 0)
    return Block.charFormat();
  const QChar Before = Doc->characterAt(Block.position() - 1);
  if (Before == QChar(0xFDD1)) // the end of a frame
    return {};
  QTextCursor C(Block);
  if (const QTextTable* T = C.currentTable())
    if (T->cellAt(Block.position()).firstPosition() == Block.position())
      return {};
  return Block.charFormat();
}

void FitListNumberText(QString& Prefix, QString& Suffix) {
  Prefix.truncate(MaxListNumberText);
  Suffix.truncate(MaxListNumberText - Prefix.size());
}

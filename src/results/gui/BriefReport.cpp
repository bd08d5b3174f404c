/*
 * Paints a one-page summary of an examination in layout pixels of 1/96 inch and gives the same
 * painting to a printer, a PDF file or an image. The constructor fills the charts once; Print and
 * Render then scale their painter to the target's resolution and call Paint, while WritePdf goes
 * through Print. Paint stacks the title, the index table, the RR chart, a row of three blocks and
 * the footer; the summary's texts become HTML whose type shrinks until it fits its box. Each
 * painting sets FFits anew, so Fits() speaks of the latest one only.
 */
#include "results/gui/BriefReport.h"

#include "platform/richtext/DocumentPdf.h"

#include "platform/QtText.h"
#include "platform/charts/ChartRender.h"
#include "store/PathRoutines.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr double kLayoutDpi = 96.0; // layout pixels per inch, as the documents use
constexpr double kGap = 10;         // between the blocks
constexpr double kTitleHeight = 30;
constexpr double kMinRRHeight = 175;
constexpr double kMinBottomHeight = 245; // the pie, the profile and the meridians
constexpr double kFooterHeight = 32;
const QColor kInk(31, 56, 100);
const QColor kRule(128, 128, 128);

const QPageLayout& A4Layout() {
  static const QPageLayout Layout(
      QPageSize(QPageSize::A4), QPageLayout::Portrait,
      QMarginsF(BriefReportMarginMm, BriefReportMarginMm, BriefReportMarginMm, BriefReportMarginMm),
      QPageLayout::Millimeter);
  return Layout;
}

// The space inside the margins in layout pixels: A4 less 15 mm on each side is 180 x 267 mm, so
// about 680 x 1009.
QSizeF TextArea(const QPageLayout& Layout) {
  return Layout.paintRect(QPageLayout::Inch).size() * kLayoutDpi;
}

// Each text of the summary passes through here before it enters the HTML, so a "<" or "&" in a
// name shows as typed and cannot upset the tables.
QString Esc(const std::string& S) {
  return ToQString(S).toHtmlEscaped();
}

// The participant, the recording and the main indices.
QString IndicesHtml(const TExaminationSummary& S) {
  // Label and Value go in by one arg call. Chained calls would search the result again, and a "%2"
  // typed in a name would then be taken for the place of the next value.
  const auto Pair = [](const QString& Label, const QString& Value) {
    return QStringLiteral("<td style=\"color:#5a5a5a\">%1</td><td><b>%2</b></td>")
        .arg(Label, Value);
  };
  QString Age = Esc(S.Participant.Age);
  QString SexAge = Esc(S.SexText);
  // The comma appears only between two known parts: an empty sex with age 45 gives "45 лет", an
  // empty age leaves the sex alone.
  if (!Age.isEmpty())
    SexAge += (SexAge.isEmpty() ? QString() : QStringLiteral(", ")) + Age + QStringLiteral(" лет");
  // Never negative in the text: 300 intervals with 290 used give "290 из 300, исключено 10", and a
  // Used above Intervals gives 0 excluded.
  const int Excluded = std::max(0, S.Intervals - S.Used);
  QString Beats =
      QStringLiteral("%1 из %2, исключено %3").arg(S.Used).arg(S.Intervals).arg(Excluded);
  if (S.AutoExcluded > 0)
    Beats += QStringLiteral(" (автоматически %1)").arg(S.AutoExcluded);

  QString H = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
  H += QStringLiteral("<tr>") + Pair(QStringLiteral("Участник"), Esc(S.Participant.Name)) +
       Pair(QStringLiteral("Дата обследования"), Esc(S.Date)) + QStringLiteral("</tr>");
  H += QStringLiteral("<tr>") + Pair(QStringLiteral("Фамилия, имя"), Esc(S.Participant.Surname)) +
       Pair(QStringLiteral("Длительность записи"), Esc(S.Duration)) + QStringLiteral("</tr>");
  H += QStringLiteral("<tr>") + Pair(QStringLiteral("Пол, возраст"), SexAge) +
       Pair(QStringLiteral("Кардиоинтервалов принято"), Beats) + QStringLiteral("</tr>");
  H += QStringLiteral("</table><p style=\"margin:0; font-size:4pt\">&nbsp;</p>");

  H += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\" border=\"1\" "
                      "style=\"border-collapse:collapse; border-color:#a0a0a0\">"
                      "<tr style=\"background-color:#e6ecf5\"><th width=\"19%\" align=\"left\">"
                      "Показатель</th><th width=\"11%\" align=\"right\">Значение</th>"
                      "<th align=\"left\">Оценка</th></tr>");
  for (const TSummaryIndex& I : S.Indices)
    H += QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td><td>%3</td></tr>")
             .arg(Esc(I.Caption), Esc(I.Value), Esc(I.Verdict));
  return H + QStringLiteral("</table>");
}

QString MeridiansHtml(const TExaminationSummary& S) {
  QString H = QStringLiteral("<p style=\"margin:0\"><b>Меридианы вне нормы</b></p>");
  // An empty list means nothing lies outside the norm; a sentence says so, and the heading never
  // stands alone.
  if (S.Meridians.empty())
    return H + QStringLiteral("<p style=\"margin-top:4px\">Все двенадцать показателей в "
                              "пределах нормы.</p>");
  for (const TSummaryMeridians& Z : S.Meridians) {
    H += QStringLiteral("<p style=\"margin:4px 0 0 0\"><i style=\"color:#1f3864\">%1:</i></p>")
             .arg(Esc(Z.Zone));
    for (const std::string& M : Z.Meridians)
      H += QStringLiteral("<p style=\"margin:0 0 0 8px\">%1</p>").arg(Esc(M));
  }
  return H;
}

// Lays Html out in Width at the largest type from Points down that fits Height; false when
// even the smallest does not.
bool LayOut(QTextDocument& Doc, const QString& Html, double Width, double Height, double Points) {
  Doc.setUseDesignMetrics(true);
  Doc.setDocumentMargin(0);
  // From 9 points this tries 9, 8.5 and so on down to 6.5, six layouts at most. The table and list
  // texts name no size of their own, so the default font set before setHtml decides how tall they
  // come out.
  for (double Pt = Points;; Pt -= 0.5) {
    QFont Font(QStringLiteral("Arial"));
    Font.setPointSizeF(Pt);
    Doc.setDefaultFont(Font);
    Doc.setHtml(Html);
    Doc.setTextWidth(Width);
    if (Doc.size().height() <= Height)
      return true;
    // On failure Doc stays laid out at the smallest size, so the caller can still draw it and let
    // the clip cut the end.
    if (Pt <= 6.5)
      return false;
  }
}

// Draws Doc with its top left corner at Box's and cuts off what is larger than Box. The
// translation and the clip are undone at the end, so the blocks drawn afterwards are not confined
// to this one.
void DrawDocument(QPainter& P, QTextDocument& Doc, const QRectF& Box) {
  P.save();
  P.translate(Box.topLeft());
  const QRectF Clip(QPointF(0, 0), Box.size());
  P.setClipRect(Clip);
  QAbstractTextDocumentLayout::PaintContext Context;
  Context.clip = Clip;
  // Without this, text that has no colour of its own would take the application palette's, which
  // under a dark theme is light and would vanish on white paper.
  Context.palette.setColor(QPalette::Text, Qt::black);
  Doc.documentLayout()->draw(&P, Context);
  P.restore();
}

} // namespace

TBriefReport::TBriefReport(const TExaminationResult& Result, TExaminationSummary Summary)
    : FSummary(std::move(Summary)) {
  FillResultCharts(FCharts, Result, nullptr);
}

// Works in layout pixels whatever the device, so the caller must have scaled P already. The
// painter's state is saved first and restored at the end, leaving the caller's pens, fonts and
// transformation as they were.
void TBriefReport::Paint(QPainter& P, const QSizeF& Area) {
  const double W = Area.width(), H = Area.height();
  P.save();
  P.setRenderHint(QPainter::Antialiasing);
  P.setRenderHint(QPainter::TextAntialiasing);

  // Title and rule.
  QFont Title(QStringLiteral("Arial"));
  Title.setPointSizeF(15);
  Title.setBold(true);
  P.setFont(Title);
  P.setPen(kInk);
  P.drawText(QRectF(0, 0, W, kTitleHeight - 6), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Краткий отчёт"));
  QFont Small(QStringLiteral("Arial"));
  Small.setPointSizeF(8);
  P.setFont(Small);
  P.setPen(kRule);
  P.drawText(QRectF(0, 0, W, kTitleHeight - 6), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("Кесан-Ритм · анализ вариабельности сердечного ритма"));
  P.setPen(QPen(kInk, 1.2));
  P.drawLine(QPointF(0, kTitleHeight - 3), QPointF(W, kTitleHeight - 3));

  // The texts take what they need of the space the pictures leave at the least; what they
  // leave over goes to the pictures.
  const double FooterTop = H - kFooterHeight;
  const double TextTop = kTitleHeight + kGap / 2;
  // What is left for the index table when both picture rows have their least height. The 2.5 gaps
  // are one above the RR chart, one below it and half a one above the footer. On A4, with H about
  // 1009, this is 977 - 35 - 175 - 245 - 25 = 497.
  const double TextRoom = FooterTop - TextTop - kMinRRHeight - kMinBottomHeight - 2.5 * kGap;
  QTextDocument Indices;
  FFits = LayOut(Indices, IndicesHtml(FSummary), W, TextRoom, 9);
  // A table that is too tall even in the smallest type is held to TextRoom, so Spare never drops
  // below 0 and the pictures keep their least heights.
  const double TextHeight = std::min(TextRoom, Indices.size().height());
  DrawDocument(P, Indices, QRectF(0, TextTop, W, TextHeight));
  const double Spare = TextRoom - TextHeight;
  const double RRTop = TextTop + TextHeight + kGap;
  // The RR chart gets 40 % of the spare height, and the bottom row the other 60 % through the
  // subtraction below. With 100 to spare they become 215 and 305 high.
  const double RRHeight = kMinRRHeight + Spare * 0.4;
  const double BottomTop = RRTop + RRHeight + kGap;
  const double BottomHeight = FooterTop - kGap / 2 - BottomTop;

  // Each chart is laid out larger than its place and scaled down, so that its type stays
  // small beside the texts; the profile needs the most room for its three labels.
  const auto Chart = [&](TChart& C, const QRectF& Box, double Scale = 1.4) {
    // At 1.4 a box of 680 x 175 is laid out as 952 x 245 and then drawn into the 680 x 175.
    DrawChartScaled(C, P, Box, (Box.size() * Scale).toSize());
  };
  Chart(FCharts.RRDoc, QRectF(0, RRTop, W, RRHeight));
  const double Third = (W - 2 * kGap) / 3;
  Chart(FCharts.BandPie, QRectF(0, BottomTop, Third, BottomHeight));
  Chart(FCharts.Constitution, QRectF(Third + kGap, BottomTop, Third, BottomHeight), 1.75);
  const QRectF MeridianBox(2 * (Third + kGap), BottomTop, Third, BottomHeight);
  P.setPen(QPen(kRule, 0.8));
  P.setBrush(Qt::NoBrush);
  P.drawRect(MeridianBox);
  QTextDocument Meridians;
  const QRectF Inner = MeridianBox.adjusted(6, 5, -6, -5);
  // LayOut has to stand left of the &&: the other way round, an index table that did not fit would
  // skip the call and leave the meridian box empty.
  FFits = LayOut(Meridians, MeridiansHtml(FSummary), Inner.width(), Inner.height(), 8.5) && FFits;
  DrawDocument(P, Meridians, Inner);

  // Footer.
  P.setPen(QPen(kRule, 0.8));
  P.drawLine(QPointF(0, FooterTop + 4), QPointF(W, FooterTop + 4));
  QFont Note(QStringLiteral("Arial"));
  Note.setPointSizeF(7);
  P.setFont(Note);
  P.setPen(QColor(90, 90, 90));
  P.drawText(QRectF(0, FooterTop + 6, W, kFooterHeight - 6), Qt::AlignLeft | Qt::TextWordWrap,
             QStringLiteral("Отчёт составлен автоматически по результатам анализа вариабельности "
                            "сердечного ритма и носит информационный характер; он не является "
                            "медицинским диагнозом и не заменяет консультацию врача."));
  P.restore();
}

// Only the margins are changed; the paper size stays the device's own, and TextArea follows it.
// The margins must be set before the painter begins, because a page that is already being painted
// no longer takes them.
bool TBriefReport::Print(QPagedPaintDevice& Device) {
  Device.setPageMargins(
      QMarginsF(BriefReportMarginMm, BriefReportMarginMm, BriefReportMarginMm, BriefReportMarginMm),
      QPageLayout::Millimeter);
  QPainter P(&Device);
  if (!P.isActive())
    return false;
  P.scale(Device.logicalDpiX() / kLayoutDpi, Device.logicalDpiY() / kLayoutDpi);
  Paint(P, TextArea(Device.pageLayout()));
  // Ending the painter here rather than in its destructor lets the caller learn whether the device
  // finished the page.
  return P.end();
}

bool TBriefReport::WritePdf(const QString& FileName, QString* Error) {
  return WritePdfFile(
      FileName, QStringLiteral("Краткий отчёт"), A4Layout(),
      [this](QPdfWriter& Writer) { return Print(Writer); },
      QStringLiteral("Не удалось подготовить страницу отчёта."), Error);
}

// The picture starts with undefined pixels, hence the white fill. The margin offset is already in
// device pixels, so the translation comes before the scaling; after it, the margin would be
// enlarged a second time. At 192 dpi the factor is 2.
QImage TBriefReport::Render(int Dpi) {
  const QPageLayout& Layout = A4Layout();
  QImage Img(Layout.fullRectPixels(Dpi).size(), QImage::Format_RGB32);
  Img.fill(Qt::white);
  QPainter P(&Img);
  P.translate(Layout.paintRectPixels(Dpi).topLeft());
  P.scale(Dpi / kLayoutDpi, Dpi / kLayoutDpi);
  Paint(P, TextArea(Layout));
  return Img;
}

// The extension is added after the name has been made safe, so that step cannot alter it.
QString BriefReportFileName(const TExaminationSummary& S) {
  return ToQString(MakeSafeFileName("Отчёт_" + S.Participant.Name + "_" + S.Date)) +
         QStringLiteral(".pdf");
}

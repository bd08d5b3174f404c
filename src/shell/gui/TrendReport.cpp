/*
 * Lays out and paints the trend report page by page. PaintTrendReportPage draws one page in fixed
 * 96-dpi pixels, and its two callers, the PDF writer and the image renderer, scale the painter to
 * their own resolution, so both show the same layout. The page count and the rows of each page
 * come from the same row constants and must change together, or rows would be lost or repeated
 * between pages.
 */
#include "shell/gui/TrendReport.h"

#include "platform/richtext/DocumentPdf.h"

#include "platform/QtText.h"
#include "platform/charts/ChartPaint.h"
#include "shell/gui/TrendCharts.h"

#include <QDate>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// The page in 96-dpi pixels: A4 is 794 × 1123, with 38 px (1 cm) margins.
constexpr double kDpi = 96;
constexpr int kPageW = 794, kPageH = 1123, kMargin = 38;
constexpr int kRowH = 30; // a table row: the value over its change

// The charts share the fixed height kChartsH, so another index here makes each of them lower
// instead of moving the table.
const TTrendIndex kChartIndices[] = {TTrendIndex::HR, TTrendIndex::SDNN, TTrendIndex::IN,
                                     TTrendIndex::TP};
const TTrendIndex kTableIndices[] = {
    TTrendIndex::HR, TTrendIndex::SDNN, TTrendIndex::RMSSD, TTrendIndex::IN, TTrendIndex::IC,
    TTrendIndex::TP, TTrendIndex::LFHF, TTrendIndex::V,     TTrendIndex::P,  TTrendIndex::K};

// Sized in pixels so that only the painter's scale enlarges the text. A point size would be
// resolved against the device's resolution and then scaled a second time.
QFont Font(int Px, bool Bold = false) {
  QFont F = ChartFont(8, Bold);
  F.setPixelSize(Px);
  return F;
}

// The table's header and the rows [First, Last) from Top; returns the bottom.
int DrawTable(QPainter& P, const TParticipantTrend& T, int First, int Last, int Top) {
  const int W = kPageW - 2 * kMargin;
  const int DateW = 118;
  const int N = int(std::size(kTableIndices));
  // Kept as a fraction and rounded only per column in ColX, so rounding errors do not add up. Now
  // it is (718 - 118) / 10 = 60 px; each further index narrows all columns.
  const double ColW = double(W - DateW) / N;
  auto ColX = [&](int c) { return kMargin + DateW + int(c * ColW); };
  P.setPen(QPen(QColor(150, 150, 150), 0.5));
  P.fillRect(QRect(kMargin, Top, W, kRowH), QColor(230, 236, 245));
  P.setFont(Font(10, true));
  P.setPen(Qt::black);
  P.drawText(QRect(kMargin + 3, Top, DateW - 6, kRowH), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Дата"));
  for (int c = 0; c < N; ++c)
    P.drawText(QRect(ColX(c), Top, int(ColW) - 4, kRowH),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
               QString::fromUtf8(TrendIndexInfo(kTableIndices[c]).Caption));
  int Y = Top + kRowH;
  for (int r = First; r < Last; ++r) {
    const TTrendPoint& Pt = T.Points[std::size_t(r)];
    // Counted from First, so the top row of every page is unshaded.
    if ((r - First) % 2)
      P.fillRect(QRect(kMargin, Y, W, kRowH), QColor(247, 247, 247));
    P.setPen(Qt::black);
    P.setFont(Font(10));
    P.drawText(QRect(kMargin + 3, Y, DateW - 6, kRowH), Qt::AlignLeft | Qt::AlignVCenter,
               ToQString(Pt.Date));
    // An examination that could not be analysed keeps its row, with the reason written across all
    // the index columns.
    if (!Pt.Analysed) {
      P.drawText(QRect(ColX(0), Y, W - DateW, kRowH), Qt::AlignLeft | Qt::AlignVCenter,
                 QStringLiteral("не рассчитано: ") + ToQString(Pt.Error));
    } else {
      for (int c = 0; c < N; ++c) {
        const TTrendIndex I = kTableIndices[c];
        // The value takes the 15 px from Y + 2; the change is shifted down by 13 px and so ends at
        // Y + 30, exactly the row's lower edge.
        const QRect Cell(ColX(c), Y + 2, int(ColW) - 4, kRowH / 2);
        P.setFont(Font(10));
        P.setPen(Qt::black);
        P.drawText(Cell, Qt::AlignRight | Qt::AlignVCenter, TrendValueText(I, Pt.Value(I)));
        P.setFont(Font(8));
        P.setPen(QColor(90, 90, 90));
        P.drawText(Cell.translated(0, kRowH / 2 - 2), Qt::AlignRight | Qt::AlignVCenter,
                   TrendChangeText(I, T.Change(r, I)));
      }
    }
    Y += kRowH;
  }
  P.setPen(QPen(QColor(150, 150, 150), 0.5));
  // The frame comes last because its height is known only after the rows. The painter must have no
  // brush set, as drawRect would fill over the table.
  P.drawRect(QRect(kMargin, Top, W, Y - Top));
  return Y;
}

void DrawFooter(QPainter& P, int Page, int Pages) {
  P.setFont(Font(9));
  P.setPen(QColor(90, 90, 90));
  // Lies inside the bottom margin, from 1091 to 1107 px, below the 1085 px where the table has to
  // end.
  P.drawText(QRect(kMargin, kPageH - kMargin + 6, kPageW - 2 * kMargin, 16),
             Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Кесан-Ритм · отчёт о динамике · ") +
                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
  P.drawText(QRect(kMargin, kPageH - kMargin + 6, kPageW - 2 * kMargin, 16),
             Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("стр. %1 из %2").arg(Page).arg(Pages));
}

} // namespace

bool WriteTrendReport(const std::string& PatientDir, const std::string& PdfPath,
                      std::string& Error) {
  return WriteTrendReport(BuildParticipantTrend(PatientDir), PdfPath, Error);
}

namespace {

// The page layout: the first page holds the charts and as many rows as fit under them, each
// further page a header and rows.
constexpr int kChartsTop = kMargin + 64, kChartsH = 4 * 150;
// The 16 px between charts and table hold the explanatory line that PaintTrendReportPage writes
// there.
constexpr int kTableTop1 = kChartsTop + kChartsH + 16;
// The row taken off is the table's header: (1123 - 38 - 718) / 30 = 12, so 11 examinations fit on
// the first page. Further pages hold 33 - 1 = 32.
constexpr int kRowsPage1 = (kPageH - kMargin - kTableTop1) / kRowH - 1;
constexpr int kRowsPerPage = (kPageH - 3 * kMargin) / kRowH - 1;

// Needs at least one point, since it reads the first and the last one; PaintTrendReportPage
// returns earlier for an empty trend.
void PaintHeading(QPainter& P, const TParticipantTrend& T) {
  P.setPen(QColor(0, 64, 128));
  P.setFont(Font(18, true));
  P.drawText(QRect(kMargin, kMargin, kPageW - 2 * kMargin, 26), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Динамика показателей"));
  P.setPen(Qt::black);
  P.setFont(Font(12));
  QString Who = QStringLiteral("Участник: ") + ToQString(T.Name);
  if (!T.Surname.empty())
    Who += QStringLiteral(" (") + ToQString(T.Surname) + QLatin1Char(')');
  P.drawText(QRect(kMargin, kMargin + 28, kPageW - 2 * kMargin, 18),
             Qt::AlignLeft | Qt::AlignVCenter, Who);
  P.drawText(QRect(kMargin, kMargin + 46, kPageW - 2 * kMargin, 18),
             Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Завершённых обследований: %1, с %2 по %3")
                 .arg(T.Points.size())
                 .arg(ToQString(ShortExaminationDate(T.Points.front().Date)),
                      ToQString(ShortExaminationDate(T.Points.back().Date))));
}

} // namespace

// Rounds the remaining rows up to whole pages: 11 examinations give 1 page, 12 to 43 give 2, and
// 44 give 3. An empty trend also counts as 1, although nothing is painted for it.
int TrendReportPageCount(const TParticipantTrend& T) {
  const int Rest = std::max(0, int(T.Points.size()) - kRowsPage1);
  return 1 + (Rest + kRowsPerPage - 1) / kRowsPerPage;
}

void PaintTrendReportPage(QPainter& P, const TParticipantTrend& T, int Page) {
  const int N = int(T.Points.size());
  const int Pages = TrendReportPageCount(T);
  if (N == 0 || Page < 1 || Page > Pages)
    return;
  if (Page == 1) {
    PaintHeading(P, T);
    TChartList Charts = MakeTrendCharts(
        T, std::vector<TTrendIndex>(std::begin(kChartIndices), std::end(kChartIndices)), false, -1);
    DrawTrendCharts(P, QRect(kMargin, kChartsTop, kPageW - 2 * kMargin, kChartsH), Charts);
    P.setFont(Font(9));
    P.setPen(QColor(90, 90, 90));
    P.drawText(QRect(kMargin, kChartsTop + kChartsH, kPageW - 2 * kMargin, 16),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Зелёная полоса — норма по оценкам заключения. В таблице под "
                              "значением — изменение от предыдущего обследования."));
    DrawTable(P, T, 0, std::min(N, kRowsPage1), kTableTop1);
  } else {
    // Page 2 starts at row 11 and page 3 at row 43, right after the last row of the page before.
    const int First = kRowsPage1 + (Page - 2) * kRowsPerPage;
    DrawTable(P, T, First, std::min(N, First + kRowsPerPage), kMargin);
  }
  DrawFooter(P, Page, Pages);
}

QList<QImage> RenderTrendReportPages(const TParticipantTrend& T, int Dpi) {
  QList<QImage> Out;
  if (T.Points.empty())
    return Out;
  for (int Page = 1; Page <= TrendReportPageCount(T); ++Page) {
    // Whole-number arithmetic cuts off part pixels: 150 dpi gives 1240 × 1754.
    QImage Img(kPageW * Dpi / int(kDpi), kPageH * Dpi / int(kDpi), QImage::Format_RGB32);
    Img.fill(Qt::white);
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    P.scale(Dpi / kDpi, Dpi / kDpi);
    PaintTrendReportPage(P, T, Page);
    P.end();
    Out.append(Img);
  }
  return Out;
}

bool WriteTrendReport(const TParticipantTrend& T, const std::string& PdfPath, std::string& Error) {
  if (T.Points.empty()) {
    Error = "нет завершённых обследований: " + T.PatientID;
    return false;
  }
  QString Failure;
  // The PDF page has no margins of its own because kMargin is already part of the painted
  // coordinates; otherwise the content would be moved in twice.
  const bool Written = WritePdfFile(
      ToQString(PdfPath), QStringLiteral("Динамика показателей: ") + ToQString(T.Name),
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)),
      [&T](QPdfWriter& Writer) {
        QPainter P;
        if (!P.begin(&Writer))
          return false;
        P.setRenderHint(QPainter::Antialiasing);
        P.scale(Writer.resolution() / kDpi, Writer.resolution() / kDpi);
        // One painter serves all pages and keeps its scale across newPage, so the scale is set
        // only once. Pen and font carry over too, which is why the drawing functions set their own
        // before writing.
        for (int Page = 1; Page <= TrendReportPageCount(T); ++Page) {
          if (Page > 1)
            Writer.newPage();
          PaintTrendReportPage(P, T, Page);
        }
        return P.end();
      },
      QStringLiteral("не удалось начать PDF"), &Failure);
  if (!Written) {
    Error = FromQString(Failure);
    return false;
  }
  return true;
}

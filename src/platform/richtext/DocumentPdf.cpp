#include "platform/richtext/DocumentPdf.h"

#include "base/FileUtils.h"
#include "platform/QtText.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>

#include <memory>
#include <system_error>

namespace {

// Layout pixels per inch: the editor lays documents out for the screen, and the pages keep
// that layout at any resolution.
constexpr double kLayoutDpi = 96.0;

const QPageLayout& A4Layout() {
  static const QPageLayout Layout(
      QPageSize(QPageSize::A4), QPageLayout::Portrait,
      QMarginsF(DocumentMarginMm, DocumentMarginMm, DocumentMarginMm, DocumentMarginMm),
      QPageLayout::Millimeter);
  return Layout;
}

// A copy of Doc laid out in pages of the text area PageSize (layout pixels).
class TPages {
public:
  TPages(const QTextDocument& Doc, const QSizeF& PageSize) : FDoc(Doc.clone()), FSize(PageSize) {
    FDoc->setUseDesignMetrics(true); // the same line breaks at every resolution
    QTextFrameFormat Root = FDoc->rootFrame()->frameFormat();
    Root.setMargin(0);
    FDoc->rootFrame()->setFrameFormat(Root);
    FDoc->setPageSize(FSize);
  }
  int Count() const { return std::max(1, FDoc->pageCount()); }

  // Paints page Index with P's origin at the top left of the text area, 1 unit = 1 pixel.
  void Paint(QPainter& P, int Index) const {
    P.save();
    const QRectF Clip(0, Index * FSize.height(), FSize.width(), FSize.height());
    P.translate(0, -Clip.top());
    P.setClipRect(Clip);
    QAbstractTextDocumentLayout::PaintContext Context;
    Context.clip = Clip;
    Context.palette.setColor(QPalette::Text, Qt::black);
    FDoc->documentLayout()->draw(&P, Context);
    P.restore();
  }

private:
  std::unique_ptr<QTextDocument> FDoc;
  QSizeF FSize;
};

QSizeF TextArea(const QPageLayout& Layout) {
  return Layout.paintRect(QPageLayout::Inch).size() * kLayoutDpi;
}

} // namespace

int PrintDocument(const QTextDocument& Doc, QPagedPaintDevice& Device) {
  Device.setPageMargins(
      QMarginsF(DocumentMarginMm, DocumentMarginMm, DocumentMarginMm, DocumentMarginMm),
      QPageLayout::Millimeter);
  const TPages Pages(Doc, TextArea(Device.pageLayout()));
  QPainter P(&Device);
  if (!P.isActive())
    return 0;
  P.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < Pages.Count(); ++i) {
    if (i > 0)
      Device.newPage();
    P.save();
    P.scale(Device.logicalDpiX() / kLayoutDpi, Device.logicalDpiY() / kLayoutDpi);
    Pages.Paint(P, i);
    P.restore();
  }
  return Pages.Count();
}

bool WritePdfFile(const QString& FileName, const QString& Title, const QPageLayout& Layout,
                  const std::function<bool(QPdfWriter&)>& Paint, const QString& FailText,
                  QString* Error) {
  QByteArray Pdf;
  {
    QBuffer Buf(&Pdf);
    Buf.open(QIODevice::WriteOnly);
    QPdfWriter Writer(&Buf);
    Writer.setResolution(300);
    Writer.setCreator(QStringLiteral("Кесан-Ритм"));
    Writer.setTitle(Title);
    Writer.setPageLayout(Layout);
    if (!Paint(Writer)) {
      if (Error)
        *Error = FailText;
      return false;
    }
  }
  try {
    WriteFileAtomic(QStringToPath(FileName),
                    std::string_view(Pdf.constData(), std::size_t(Pdf.size())));
  } catch (const std::system_error& E) {
    if (Error)
      *Error = QStringLiteral("Не удалось сохранить %1: %2")
                   .arg(FileName, QString::fromLocal8Bit(E.what()));
    return false;
  }
  return true;
}

bool WriteDocumentPdf(const QTextDocument& Doc, const QString& FileName, QString* Error) {
  return WritePdfFile(
      FileName, Doc.metaInformation(QTextDocument::DocumentTitle), A4Layout(),
      [&Doc](QPdfWriter& Writer) { return PrintDocument(Doc, Writer) != 0; },
      QStringLiteral("Не удалось подготовить страницы документа."), Error);
}

QList<QImage> RenderDocumentPages(const QTextDocument& Doc, int Dpi) {
  const QPageLayout& Layout = A4Layout();
  const TPages Pages(Doc, TextArea(Layout));
  const QRect Paper = Layout.fullRectPixels(Dpi);
  const QRect Text = Layout.paintRectPixels(Dpi);
  QList<QImage> Out;
  for (int i = 0; i < Pages.Count(); ++i) {
    QImage Img(Paper.size(), QImage::Format_RGB32);
    Img.fill(Qt::white);
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    P.translate(Text.topLeft());
    P.scale(Dpi / kLayoutDpi, Dpi / kLayoutDpi);
    Pages.Paint(P, i);
    P.end();
    Out.append(Img);
  }
  return Out;
}

// Printed pages of documents: A4 with 20 mm margins on every side, pictures, pagination; the
// PDF file written atomically.
#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/rtf/SampleDocuments.h"

#include "TempDir.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Bounding box of the pixels that are not white.
QRect Ink(const QImage& Page) {
  int L = Page.width(), T = Page.height(), R = -1, B = -1;
  for (int y = 0; y < Page.height(); ++y)
    for (int x = 0; x < Page.width(); ++x)
      if ((Page.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        L = std::min(L, x);
        T = std::min(T, y);
        R = std::max(R, x);
        B = std::max(B, y);
      }
  return R < 0 ? QRect() : QRect(QPoint(L, T), QPoint(R, B));
}

TEST(PdfOutput, PagesKeepTheMarginsAndShowPictures) {
  // A picture wider than the text area and a long text: everything stays inside the margins.
  QTextDocument Doc;
  sample::Prepare(Doc);
  QTextCursor C(&Doc);
  sample::InsertImage(C, sample::Picture(800, 300, QColor(255, 0, 0), QColor(255, 0, 0)), 800, 300);
  for (int i = 0; i < 120; ++i)
    C.insertText(
        QStringLiteral("\nСтрока %1 заключения, достаточно длинная, чтобы занять ширину.").arg(i));
  const QList<QImage> Pages = RenderDocumentPages(Doc, 72);
  ASSERT_GE(Pages.size(), 3);
  const int Margin = qRound(20 / 25.4 * 72); // 57 dots
  for (const QImage& Page : Pages) {
    EXPECT_EQ(Page.size(), QSize(595, 842));
    const QRect Box = Ink(Page);
    ASSERT_TRUE(Box.isValid());
    EXPECT_GE(Box.left(), Margin - 1);
    EXPECT_GE(Box.top(), Margin - 1);
    EXPECT_LE(Box.right(), 595 - Margin);
    EXPECT_LE(Box.bottom(), 842 - Margin);
  }
  // the picture starts at the top left corner of the text area, in its colour
  EXPECT_EQ(Pages[0].pixelColor(Margin + 2, Margin + 2), QColor(255, 0, 0));
  // the next page starts at the top margin again
  EXPECT_LE(Ink(Pages[1]).top(), Margin + 4);
}

TEST(PdfOutput, PdfFileOfA4Pages) {
  TTempDir Dir;
  QTextDocument Doc;
  sample::BuildEveryFormat(Doc); // two pages: one table starts a new page
  const QString Path = QString::fromStdString((Dir.Path() / "z.pdf").string());
  QString Error;
  ASSERT_TRUE(WriteDocumentPdf(Doc, Path, &Error)) << Error.toStdString();
  const QByteArray Pdf = QByteArray::fromStdString(ReadBytes(Dir.Path() / "z.pdf"));
  EXPECT_TRUE(Pdf.startsWith("%PDF-"));
  EXPECT_EQ(QString::fromLatin1(Pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))),
            2);
  EXPECT_TRUE(QString::fromLatin1(Pdf).contains(
      QRegularExpression(QStringLiteral("/MediaBox \\[0 0 595(\\.0+)? 842(\\.0+)?\\]"))));
  EXPECT_TRUE(Pdf.contains("/Subtype /Image"));

  // An unwritable place: a clear error and no file.
  const QString Bad = QString::fromStdString((Dir.Path() / "no-such-folder" / "z.pdf").string());
  Error.clear();
  EXPECT_FALSE(WriteDocumentPdf(Doc, Bad, &Error));
  EXPECT_FALSE(Error.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "no-such-folder"));
}

} // namespace

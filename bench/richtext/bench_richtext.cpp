// Speed of the rich-text layer on a 1 MB RTF document: text in the conclusion styles,
// remedy tables (merged and shaded cells, preferred widths) and chart pictures. Writing it,
// reading it, and laying it out as PDF pages. Opening an examination reads its z.rvf and
// leaving it writes it, so both must feel instant for the documents practitioners keep.
#include "QtBenchMain.h"
#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/richtext/rtf/SampleDocuments.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// A chart-like picture (axes, an antialiased curve, a grid), which compresses like the
// charts the conclusion holds.
QImage ChartPicture(int Seed) {
  QImage Img(545, 225, QImage::Format_RGB32);
  Img.fill(Qt::white);
  QPainter P(&Img);
  P.setRenderHint(QPainter::Antialiasing);
  P.setPen(QColor(220, 220, 220));
  for (int x = 40; x < 545; x += 50)
    P.drawLine(x, 10, x, 200);
  P.setPen(QPen(Qt::black, 2));
  QPainterPath Path;
  for (int x = 40; x < 540; ++x) {
    const double y = 110 + 60 * std::sin(x * 0.05 + Seed) * std::cos(x * 0.013 * (Seed % 5 + 1));
    x == 40 ? Path.moveTo(x, y) : Path.lineTo(x, y);
  }
  P.drawPath(Path);
  return Img;
}

// Sections of text, a chart and a remedy table until the RTF reaches about 1 MB.
struct TLargeDocument {
  QTextDocument Doc;
  QByteArray Rtf;
  int Sections = 0; // each: text, a chart picture, a remedy table of 14 rows
  TLargeDocument() {
    sample::Prepare(Doc);
    const TRichTextStyleSheet S = StyleSheetOf(Doc);
    QTextCursor C(&Doc);
    for (int i = 0; Rtf.size() < 1000000; ++i) {
      C.insertText(QStringLiteral("Раздел %1. ").arg(i + 1), TextStyleFormat(S, 1));
      for (int k = 0; k < 6; ++k)
        C.insertText(QStringLiteral("Показатели вариабельности ритма сердца в пределах нормы, "
                                    "регуляторные системы работают согласованно. "),
                     TextStyleFormat(S, k % 3 == 0 ? 2 : 0));
      C.insertBlock(ParaStyleFormat(S, 0), TextStyleFormat(S, 0));
      sample::InsertImage(C, ChartPicture(i), 545, 225, QStringLiteral("$CHART_RR$"));
      C.insertBlock(ParaStyleFormat(S, 0), TextStyleFormat(S, 0));
      sample::InsertRemedyTable(C, S, 12, QStringLiteral("Фито, таблица %1").arg(i + 1));
      C.movePosition(QTextCursor::End);
      Sections = i + 1;
      if (i % 4 == 3)
        Rtf = WriteRtf(Doc);
    }
    Rtf = WriteRtf(Doc);
  }
};

const TLargeDocument& Large() {
  static const auto* Doc = new TLargeDocument;
  return *Doc;
}

void BM_WriteRtf1MB(benchmark::State& State) {
  const TLargeDocument& L = Large();
  for (auto _ : State)
    benchmark::DoNotOptimize(WriteRtf(L.Doc));
  State.SetBytesProcessed(State.iterations() * L.Rtf.size());
  State.counters["rtf_bytes"] = double(L.Rtf.size());
  State.counters["sections"] = L.Sections;
}
BENCHMARK(BM_WriteRtf1MB)->Unit(benchmark::kMillisecond);

// The same document as read from its file: the pictures are written from the PNG bytes they
// were read from instead of being encoded again (saving an opened z.rvf).
void BM_WriteRtf1MBAsRead(benchmark::State& State) {
  const TLargeDocument& L = Large();
  QTextDocument Doc;
  ReadRtf(L.Rtf, Doc);
  for (auto _ : State)
    benchmark::DoNotOptimize(WriteRtf(Doc));
  State.SetBytesProcessed(State.iterations() * L.Rtf.size());
}
BENCHMARK(BM_WriteRtf1MBAsRead)->Unit(benchmark::kMillisecond);

void BM_ReadRtf1MB(benchmark::State& State) {
  const TLargeDocument& L = Large();
  for (auto _ : State) {
    QTextDocument Doc;
    ReadRtf(L.Rtf, Doc);
    benchmark::DoNotOptimize(Doc.characterCount());
  }
  State.SetBytesProcessed(State.iterations() * L.Rtf.size());
}
BENCHMARK(BM_ReadRtf1MB)->Unit(benchmark::kMillisecond);

// Printing: pagination and painting of every page into a PDF in memory.
void BM_PdfPages1MB(benchmark::State& State) {
  const TLargeDocument& L = Large();
  int Pages = 0;
  for (auto _ : State) {
    QByteArray Pdf;
    QBuffer Buf(&Pdf);
    Buf.open(QIODevice::WriteOnly);
    QPdfWriter Writer(&Buf);
    Writer.setResolution(300);
    Writer.setPageSize(QPageSize(QPageSize::A4));
    Pages = PrintDocument(L.Doc, Writer);
  }
  State.counters["pages"] = Pages;
}
BENCHMARK(BM_PdfPages1MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, TQtApp::Painting);
}

// libFuzzer entry for the RTF reader: any bytes must be read without a crash, a hang or
// unbounded memory, and what was read must write and read again the same way (compared
// through the normalised dump of both documents).
#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int Argc = 1;
  static char Name[] = "rtf_reader_fuzz";
  static char* Argv[] = {Name, nullptr};
  static QGuiApplication App(Argc, Argv);
  // Damaged pictures make Qt's image readers complain on every input; the output is the
  // fuzzer's own.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  // Load the image plugins and Qt's caches once, so that they do not count as leaks of the
  // first input that needs them.
  for (const char* Format : {"PNG", "JPEG", "BMP"}) {
    QImage Img(2, 2, QImage::Format_RGB32);
    Img.fill(Qt::red);
    QByteArray Bytes;
    QBuffer Buf(&Bytes);
    Buf.open(QIODevice::WriteOnly);
    Img.save(&Buf, Format);
    QImage Back;
    Back.loadFromData(Bytes, Format);
  }
  QTextDocument Doc;
  ReadRtf("{\\rtf1 {\\pict\\pngblip 00}}", Doc);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QTextDocument Doc;
  if (!ReadRtf(QByteArray::fromRawData(reinterpret_cast<const char*>(Data), qsizetype(Size)), Doc))
    return 0;
  const QByteArray Rtf = WriteRtf(Doc);
  QTextDocument Again;
  if (!ReadRtf(Rtf, Again)) {
    std::fputs("our writer wrote something that is not RTF\n", stderr);
    std::abort();
  }
  // What was read must come back alike: the normalised dumps of both reads are equal.
  const QString First = DumpDocument(Doc), Second = DumpDocument(Again);
  if (First != Second) {
    const QStringList A = First.split(u'\n'), B = Second.split(u'\n');
    qsizetype Line = 0;
    while (Line < A.size() && Line < B.size() && A[Line] == B[Line])
      ++Line;
    const auto Shown = [](const QString& S) { // invisible characters by their codes
      QString Out;
      for (const QChar C : S)
        Out += C.isPrint() && C.unicode() < 0x7F ? QString(C)
                                                 : QStringLiteral("<%1>").arg(C.unicode(), 0, 16);
      return Out.toStdString();
    };
    std::fprintf(stderr, "the document changed on writing and reading, line %lld:\n- %s\n+ %s\n",
                 static_cast<long long>(Line + 1), Shown(A.value(Line)).c_str(),
                 Shown(B.value(Line)).c_str());
    std::abort();
  }
  return 0;
}

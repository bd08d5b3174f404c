// RTF: any bytes are read without a crash, a hang or unbounded memory, and what was read
// writes and reads again the same way (compared through the normalised dump of both
// documents), on its own and in an editor that has its styles already.
#include "FuzzTargets.h"

#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QStringList>
#include <QTextDocument>

namespace {

// Invisible characters by their codes, so that a difference in them shows.
std::string Shown(const QString& S) {
  QString Out;
  for (const QChar C : S)
    Out += C.isPrint() && C.unicode() < 0x7F ? QString(C)
                                             : QStringLiteral("<%1>").arg(C.unicode(), 0, 16);
  return Out.toStdString();
}

// Reads Input into a fresh document with Sheet (as an editor has its styles before it reads),
// writes it and reads that again the same way: "" when both reads are alike.
std::string RoundTrip(const QByteArray& Input, const TRichTextStyleSheet& Sheet) {
  QTextDocument Doc;
  SetStyleSheet(Doc, Sheet);
  if (!ReadRtf(Input, Doc))
    return {};
  const QByteArray Rtf = WriteRtf(Doc);
  QTextDocument Again;
  Again.setDefaultFont(Doc.defaultFont());
  SetStyleSheet(Again, Sheet);
  if (!ReadRtf(Rtf, Again))
    return "our writer wrote something that is not RTF";
  const QString First = DumpDocument(Doc), Second = DumpDocument(Again);
  if (First == Second)
    return {};
  const QStringList A = First.split(u'\n'), B = Second.split(u'\n');
  qsizetype Line = 0;
  while (Line < A.size() && Line < B.size() && A[Line] == B[Line])
    ++Line;
  return "the document changed on writing and reading, line " + std::to_string(Line + 1) + ":\n- " +
         Shown(A.value(Line)) + "\n+ " + Shown(B.value(Line));
}

} // namespace

std::string FuzzRtf(std::string_view Input) {
  const QByteArray Rtf = QByteArray::fromRawData(Input.data(), qsizetype(Input.size()));
  // A document on its own, and one read into an editor of the conclusion, whose styles the
  // document's styles join.
  if (std::string Failure = RoundTrip(Rtf, {}); !Failure.empty())
    return Failure;
  if (std::string Failure = RoundTrip(Rtf, ConclusionStyleSheet()); !Failure.empty())
    return "in a conclusion editor: " + Failure;
  return {};
}

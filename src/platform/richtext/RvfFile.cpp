#include "platform/richtext/RvfFile.h"

#include "base/FileUtils.h"
#include "platform/QtText.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QTextDocument>

#include <string>
#include <system_error>

bool SaveRvfFile(const QTextDocument& Doc, const std::filesystem::path& Path, QString* Error) {
  const QByteArray Rtf = WriteRtf(Doc);
  try {
    WriteFileAtomic(Path, std::string_view(Rtf.constData(), std::size_t(Rtf.size())));
  } catch (const std::system_error& E) {
    if (Error)
      *Error = QStringLiteral("Не удалось сохранить документ %1: %2")
                   .arg(PathToQString(Path), QString::fromLocal8Bit(E.what()));
    return false;
  }
  return true;
}

bool LoadRvfFile(const std::filesystem::path& Path, QTextDocument& Doc, QString* Error) {
  std::string Bytes;
  switch (ReadWholeFile(Path, Bytes)) {
  case TReadResult::Ok:
    break;
  case TReadResult::NotFound:
    Doc.clear();
    if (Error)
      *Error = QStringLiteral("Документ %1 не найден.").arg(PathToQString(Path));
    return false;
  default:
    Doc.clear();
    if (Error)
      *Error = QStringLiteral("Не удалось прочитать документ %1.").arg(PathToQString(Path));
    return false;
  }
  QString ReadError;
  if (!ReadRtf(QByteArray::fromRawData(Bytes.data(), qsizetype(Bytes.size())), Doc, &ReadError)) {
    if (Error)
      *Error = QStringLiteral("Документ %1 повреждён или записан в другом формате.")
                   .arg(PathToQString(Path));
    return false;
  }
  return true;
}

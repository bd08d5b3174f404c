#include "platform/richtext/RvfFile.h"

#include "base/FileUtils.h"
#include "platform/QtText.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QLocale>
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

QString TooLargeDocumentText(const std::filesystem::path& Path, std::uintmax_t Bytes) {
  const QLocale Ru(QLocale::Russian, QLocale::Russia);
  const QString Paragraphs = Ru.toString(qulonglong(MaxEditorParagraphs));
  const QString What =
      Bytes > 0 ? QStringLiteral("%1 МБ").arg(Ru.toString(double(Bytes) / (1024 * 1024), 'f', 1))
                : QStringLiteral("больше %1 абзацев").arg(Paragraphs);
  return QStringLiteral("Документ слишком велик для редактора: %1 — %2 (редактор открывает "
                        "документы до %3 МБ и до %4 абзацев). Файл оставлен без изменений.")
      .arg(PathToQString(Path), What, QString::number(MaxEditorDocumentBytes / (1024 * 1024)),
           Paragraphs);
}

TRvfLoad ReadEditorFile(const std::filesystem::path& Path, std::string& Bytes, QString* Error) {
  Bytes.clear();
  std::error_code Ec;
  const std::uintmax_t Size = std::filesystem::file_size(Path, Ec);
  if (!Ec && Size > MaxEditorDocumentBytes) {
    if (Error)
      *Error = TooLargeDocumentText(Path, Size);
    return TRvfLoad::TooLarge;
  }
  switch (ReadWholeFile(Path, Bytes)) {
  case TReadResult::Ok:
    break;
  case TReadResult::NotFound:
    if (Error)
      *Error = QStringLiteral("Документ %1 не найден.").arg(PathToQString(Path));
    return TRvfLoad::NotFound;
  default:
    if (Error)
      *Error = QStringLiteral("Не удалось прочитать документ %1.").arg(PathToQString(Path));
    return TRvfLoad::Unreadable;
  }
  // It may have grown since it was measured.
  if (Bytes.size() > MaxEditorDocumentBytes) {
    if (Error)
      *Error = TooLargeDocumentText(Path, Bytes.size());
    Bytes.clear();
    return TRvfLoad::TooLarge;
  }
  return TRvfLoad::Ok;
}

TRvfLoad ReadEditorRtf(const std::filesystem::path& Path, const QByteArray& Rtf, QTextDocument& Doc,
                       QString* Error) {
  switch (ReadRtfUpTo(Rtf, Doc, MaxEditorParagraphs)) {
  case TRtfRead::Ok:
    return TRvfLoad::Ok;
  case TRtfRead::TooManyParagraphs:
    if (Error)
      *Error = TooLargeDocumentText(Path, 0);
    return TRvfLoad::TooLarge;
  case TRtfRead::NotRtf:
    break;
  }
  if (Error)
    *Error = QStringLiteral("Документ %1 повреждён или записан в другом формате.")
                 .arg(PathToQString(Path));
  return TRvfLoad::NotRtf;
}

TRvfLoad LoadRvfFile(const std::filesystem::path& Path, QTextDocument& Doc, QString* Error) {
  std::string Bytes;
  const TRvfLoad Read = ReadEditorFile(Path, Bytes, Error);
  if (Read != TRvfLoad::Ok) {
    Doc.clear();
    return Read;
  }
  return ReadEditorRtf(Path, QByteArray::fromRawData(Bytes.data(), qsizetype(Bytes.size())), Doc,
                       Error);
}

#include "shell/RemoteImport.h"

#include "base/AnsiText.h"
#include "base/FileUtils.h"
#include "shell/NewExamination.h"
#include "store/DBEngine.h"

#include <filesystem>

char TRemoteText::Sex() const {
  const std::string S = Value("SEX");
  return S == "M" || S == "W" ? S[0] : 0;
}

TRemoteTextCheck ReadRemoteText(std::string_view Text, TRemoteText& Out) {
  Out = TRemoteText();
  // Every character the record can hold takes at most three bytes in UTF-8, so a text this
  // long is refused before any conversion work.
  if (Text.size() > 3 * RemoteTextLimit)
    return TRemoteTextCheck::TooLarge;
  const std::string Ansi = Utf8ToCp1251(Text);
  // Characters outside the code page would be stored as "?": the record would no longer
  // say what was pasted.
  if (Cp1251ToUtf8(Ansi) != Text)
    return TRemoteTextCheck::NotAnsi;
  Out.Record.SetFileBytes(Ansi);
  Out.Bytes = Out.Record.FileBytes();
  if (Out.Bytes.size() > RemoteTextLimit) {
    Out = TRemoteText();
    return TRemoteTextCheck::TooLarge;
  }
  return TRemoteTextCheck::Ok;
}

std::string RemoteTextMessage(TRemoteTextCheck Check) {
  switch (Check) {
  case TRemoteTextCheck::Ok:
    break;
  case TRemoteTextCheck::TooLarge:
    return "Текст слишком велик для записи обследования (больше 4 МБ); ничего не изменено.";
  case TRemoteTextCheck::NotAnsi:
    return "Текст содержит знаки, которые нельзя сохранить в записи обследования (кодировка "
           "Windows-1251); ничего не изменено.";
  }
  return {};
}

std::string RemoteTargetExamination(TDBObject& Seance, const std::string& PatientID,
                                    const std::string& Date) {
  if (PatientID.empty())
    return {}; // an empty parent would list the participants themselves
  Seance.SetParentID(PatientID);
  if (Seance.First() && !Seance.IsEOF())
    return Seance.ID();
  return CreateExamination(Seance, PatientID, Date);
}

void SaveRemoteText(const std::string& ExaminationID, const TRemoteText& Text) {
  WriteFileAtomic(std::filesystem::path(ExaminationID) / "Info.txt", Text.Bytes);
}

#include "shell/RemoteImport.h"

#include "base/AnsiText.h"
#include "base/FileUtils.h"
#include "shell/NewExamination.h"
#include "store/DBEngine.h"

#include <filesystem>
#include <vector>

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

namespace {

bool IsKeyChar(char C) {
  return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '_';
}

// A value that holds another "key=" of its own: a Latin word right before an "=", standing at
// the start of the value or after a blank. Values such as the meridian text (";101=25") or a
// note with " = " in it do not look like that.
bool HoldsAnotherKey(std::string_view Value) {
  for (std::size_t Eq = Value.find('='); Eq != std::string_view::npos;
       Eq = Value.find('=', Eq + 1)) {
    std::size_t Start = Eq;
    while (Start > 0 && IsKeyChar(Value[Start - 1]))
      --Start;
    if (Start == Eq || (Value[Start] >= '0' && Value[Start] <= '9'))
      continue;
    if (Start == 0 || Value[Start - 1] == ' ' || Value[Start - 1] == '\t')
      return true;
  }
  return false;
}

std::string Shortened(const std::string& Line) {
  constexpr std::size_t Shown = 60;
  if (Utf8Length(Line) <= Shown)
    return Line;
  return Utf8Left(Line, Shown) + "…";
}

} // namespace

std::string RemoteTextSummary(const TRemoteText& Text) {
  std::vector<std::string> Keys, RunTogether;
  const auto& Lines = Text.Record.Lines;
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    const std::string& Line = Lines[i];
    const std::size_t Eq = Line.find('=');
    if (Eq == std::string::npos || Eq == 0)
      continue;
    const std::string Key = Line.substr(0, Eq);
    // A key given twice counts once: the record reads its first line.
    if (Text.Record.IndexOfKey(Key) == static_cast<int>(i))
      Keys.push_back(Key);
    if (HoldsAnotherKey(std::string_view(Line).substr(Eq + 1)))
      RunTogether.push_back(Line);
  }
  std::string S;
  if (Keys.empty()) {
    S = "В тексте нет ни одного ключа (строк вида ключ=значение).";
  } else {
    S = "Найдено ключей: " + std::to_string(Keys.size()) + " (";
    for (std::size_t i = 0; i < Keys.size(); ++i)
      S += (i ? ", " : "") + Keys[i];
    S += ").";
  }
  if (Text.Value("Status") == "1")
    S += "\nОбследование завершено (Status=1): его результаты будут показаны.";
  else
    S += "\nНет строки Status=1: обследование будет показано незавершённым, без результатов.";
  for (const std::string& Line : RunTogether)
    S += "\nПохоже, несколько ключей слились в одну строку: «" + Shortened(Line) +
         "». Каждый ключ должен стоять в своей строке.";
  return S;
}

std::string FirstExamination(TDBObject& Seance, const std::string& PatientID) {
  if (PatientID.empty())
    return {}; // an empty parent would list the participants themselves
  Seance.SetParentID(PatientID);
  if (Seance.First() && !Seance.IsEOF())
    return Seance.ID();
  return {};
}

std::string RemoteTargetExamination(TDBObject& Seance, const std::string& PatientID,
                                    const std::string& Date) {
  if (PatientID.empty())
    return {};
  const std::string First = FirstExamination(Seance, PatientID);
  return First.empty() ? CreateExamination(Seance, PatientID, Date) : First;
}

void SaveRemoteText(const std::string& ExaminationID, const TRemoteText& Text) {
  WriteFileAtomic(std::filesystem::path(ExaminationID) / "Info.txt", Text.Bytes);
}

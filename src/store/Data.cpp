#include "store/Data.h"

#include "base/AnsiText.h"
#include "base/FileUtils.h"

#include <cerrno>
#include <system_error>

namespace {

const char* const kDocumentKeys[] = {"Epicrisis", "General Info", "Objective Research",
                                     "Additional Research"};

std::string ReadOpaque(const std::string& Path) {
  std::string Bytes;
  switch (ReadWholeFile(Path, Bytes)) {
  case TReadResult::Ok:
    return Bytes;
  case TReadResult::NotFound:
    return {};
  case TReadResult::Failed:
    break;
  }
  throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot read " + Path);
}

} // namespace

TPatientDBObject::TPatientDBObject(TDB* AOwner) : TDBObject(AOwner) {
  IDPrefix = "Student";
  IDNewName = "Новый";
  IDNumDigits = 4;
  IDFullLength = 40;
  SmartNum = true;
}

bool TPatientDBObject::IsDocumentKey(const std::string& Key) {
  for (const char* K : kDocumentKeys)
    if (Key == K)
      return true;
  return false;
}

std::string TPatientDBObject::GetValue(const std::string& Key) const {
  // With no current record there is no folder to read from.
  if (IsDocumentKey(Key))
    return FID.empty() ? std::string() : ReadOpaque(FID + Key + ".rtf");
  if (SameText(Key, PatientKey::Options))
    return FID.empty() ? std::string() : ReadOpaque(FID + "Options.txt");
  return TDBObject::GetValue(Key);
}

void TPatientDBObject::SetValue(const std::string& Key, const std::string& Value) {
  if (IsDocumentKey(Key)) {
    if (!FID.empty())
      WriteFileAtomic(FID + Key + ".rtf", Value);
    return;
  }
  if (SameText(Key, PatientKey::Options)) {
    if (!FID.empty())
      WriteFileAtomic(FID + "Options.txt", Value);
    return;
  }
  TDBObject::SetValue(Key, Value);
}

TSeanceDBObject::TSeanceDBObject(TDB* AOwner) : TDBObject(AOwner) {
  IDPrefix = "Testblock";
  IDNewName = "";
  IDNumDigits = 2;
  IDFullLength = 32;
  SmartNum = false;
}

std::string TSeanceDBObject::GetValue(const std::string& Key) const {
  std::string V = TDBObject::GetValue(Key);
  return SameText(Key, SeanceKey::Description) ? UnescapeValue(V) : V;
}

void TSeanceDBObject::SetValue(const std::string& Key, const std::string& Value) {
  if (SameText(Key, SeanceKey::Description))
    TDBObject::SetValue(Key, EscapeValue(Value));
  else
    TDBObject::SetValue(Key, Value);
}

std::string ParticipantNameProblem(const std::string& Name) {
  std::string Missing;
  bool Control = false;
  for (std::size_t Pos = 0; Pos < Name.size();) {
    const std::size_t Start = Pos;
    const char32_t C = NextCodePoint(Name, Pos);
    if (C < 32 || C == 127) {
      Control = true;
      continue;
    }
    const std::string One = Name.substr(Start, Pos - Start);
    if (Cp1251ToUtf8(Utf8ToCp1251(One)) != One && Missing.find(One) == std::string::npos)
      Missing += (Missing.empty() ? "" : " ") + One;
  }
  if (Control)
    return "Имя участника не может содержать перевод строки, табуляцию или другие управляющие "
           "знаки.";
  if (!Missing.empty())
    return "Имя участника содержит знаки, которые нельзя сохранить в записи (их нет в кодировке "
           "Windows-1251): " +
           Missing;
  return {};
}

bool ReadCurrentPatient(TPatientData& PatientData, const TDBObject& Cursor) {
  PatientData.ID = Cursor.ID();
  PatientData.Caption = Cursor.GetValue(PatientKey::Name);
  return true;
}

bool ReadSeanceRecord(TSeanceData& SeanceData, const TDBObject& Cursor) {
  SeanceData.ID = Cursor.ID();
  SeanceData.Date = Cursor.GetValue(SeanceKey::Date);
  SeanceData.Status = Cursor.GetValue(SeanceKey::Status);
  SeanceData.Aborted = Cursor.GetValue(SeanceKey::Aborted) == "1";
  SeanceData.Caption = Cursor.GetValue(SeanceKey::Name);
  SeanceData.DataType = StrToIntDef(Cursor.GetValue(SeanceKey::DataType), 0);
  return true;
}

bool AddSeanceRecord(const std::string& PatientID, TSeanceData& SeanceData, TDBObject& Cursor) {
  if (PatientID.empty())
    return false; // an examination always lies under a participant
  Cursor.SetParentID(PatientID);
  if (!Cursor.Add(""))
    return false;
  try {
    Cursor.SetValue(SeanceKey::Date, SeanceData.Date);
    Cursor.SetValue(SeanceKey::Status, SeanceData.Status);
    Cursor.SetValue(SeanceKey::Name, SeanceData.Caption);
    SeanceData.ID = Cursor.ID();
    Cursor.Update();
  } catch (...) {
    // An examination without its date would be listed as an empty, incomplete one: the
    // folder just made goes again.
    Cursor.Delete();
    SeanceData.ID.clear();
    throw;
  }
  return true;
}

#include "results/ParticipantCard.h"

#include "base/NumberFormat.h"
#include "store/Data.h"

#include <charconv>

TAnthropometry ReadAnthropometry(const TDBObject& Patient) {
  return {Patient.GetValue(PatientKey::Antro1),   Patient.GetValue(PatientKey::Antro2),
          Patient.GetValue(PatientKey::Antro3_M), Patient.GetValue(PatientKey::Antro3_W),
          Patient.GetValue(PatientKey::Antro4),   Patient.GetValue(PatientKey::Antro5)};
}

std::string ReadPatientSex(const TDBObject& Patient) {
  const std::string G = Patient.GetValue(PatientKey::Gender);
  return G == "M" || G == "W" ? G : std::string();
}

std::string WholeMeasurement(const std::string& Text) {
  const auto First = Text.find_first_not_of(" \t");
  if (First == std::string::npos)
    return Text;
  const auto Last = Text.find_last_not_of(" \t");
  std::string Number = Text.substr(First, Last - First + 1);
  int Separators = 0, Digits = 0;
  for (char& C : Number) {
    if (C == ',' || C == '.') {
      C = '.';
      ++Separators;
    } else if (C >= '0' && C <= '9') {
      ++Digits;
    } else {
      return Text;
    }
  }
  if (Separators != 1 || Digits == 0)
    return Text;
  double V = 0;
  const auto R = std::from_chars(Number.data(), Number.data() + Number.size(), V);
  if (R.ec != std::errc() || R.ptr != Number.data() + Number.size())
    return Text;
  return std::to_string(RoundHalfEven(V));
}

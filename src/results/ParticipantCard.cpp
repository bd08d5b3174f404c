#include "results/ParticipantCard.h"

#include "store/Data.h"

TAnthropometry ReadAnthropometry(const TDBObject& Patient) {
  return {Patient.GetValue(PatientKey::Antro1),   Patient.GetValue(PatientKey::Antro2),
          Patient.GetValue(PatientKey::Antro3_M), Patient.GetValue(PatientKey::Antro3_W),
          Patient.GetValue(PatientKey::Antro4),   Patient.GetValue(PatientKey::Antro5)};
}

std::string ReadPatientSex(const TDBObject& Patient) {
  const std::string G = Patient.GetValue(PatientKey::Gender);
  return G == "M" || G == "W" ? G : std::string();
}

/*
 * Translates between a participant's stored sensor setting and a TSensorChoice, and reads and
 * writes the two record keys that hold it. SensorChoiceOf and SensorSettingText are inverses for a
 * non-empty address, so their prefixes must change together.
 */
#include "acquisition/SensorChoice.h"

#include "store/Data.h"

TSensorChoice SensorChoiceOf(const std::string& Setting, const std::string& Name) {
  TSensorChoice C;
  auto After = [&](const char* Prefix) -> std::string {
    const std::string P(Prefix);
    // The prefix counts only at the very start; a bare "ble:" yields an empty string, the same as
    // no match, and leaves the default.
    return Setting.rfind(P, 0) == 0 ? Setting.substr(P.size()) : std::string();
  };
  if (const std::string A = After("ble:"); !A.empty())
    C = {TSensorKind::Bluetooth, A, Name};
  else if (const std::string F = After("capture:"); !F.empty())
    C = {TSensorKind::Capture, F, Name};
  return C;
}

std::string SensorSettingText(const TSensorChoice& C) {
  switch (C.Kind) {
  case TSensorKind::Bluetooth:
    return "ble:" + C.Address;
  case TSensorKind::Capture:
    return "capture:" + C.Address;
  case TSensorKind::Library:
    break;
  }
  return "hrvlink";
}

TSensorChoice LoadSensorChoice(TDBObject& Patient) {
  return SensorChoiceOf(Patient.GetValue(PatientKey::Sensor),
                        Patient.GetValue(PatientKey::SensorName));
}

void StoreSensorChoice(TDBObject& Patient, const TSensorChoice& C) {
  Patient.SetValue(PatientKey::Sensor, SensorSettingText(C));
  // Clears the name so that an earlier strap's does not stay beside the library setting.
  Patient.SetValue(PatientKey::SensorName, C.Kind == TSensorKind::Library ? "" : C.Name);
}

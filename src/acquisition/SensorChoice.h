#pragma once
// Which sensor a participant is recorded from, remembered in the participant's record with the
// other recording settings: the sensor library, a Bluetooth strap by address, or a capture
// file of a strap's session played back as the strap.
#include <string>

class TDBObject;

enum class TSensorKind { Library, Bluetooth, Capture };

struct TSensorChoice {
  TSensorKind Kind = TSensorKind::Library;
  std::string Address; // Bluetooth: the device's address; Capture: the file
  std::string Name;    // as shown: the device's name, or the file's
  bool operator==(const TSensorChoice&) const = default;
};

// "hrvlink", "ble:<address>", "capture:<file>"; anything else (an empty or unknown value, an
// empty address) is the sensor library.
TSensorChoice SensorChoiceOf(const std::string& Setting, const std::string& Name);
std::string SensorSettingText(const TSensorChoice& Choice);

TSensorChoice LoadSensorChoice(TDBObject& Patient);
// Sets the two keys in the record under the cursor (the caller saves it).
void StoreSensorChoice(TDBObject& Patient, const TSensorChoice& Choice);

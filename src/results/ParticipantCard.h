#pragma once
// The participant's values that the analysis and the profile read from the participant
// record, as the card shows them.
#include <string>

class TDBObject;

// The participant's body measurements (texts of the record's keys).
struct TAnthropometry {
  std::string Height;        // "Antro1", cm
  std::string ArmSpan;       // "Antro2", cm
  std::string ShoulderWidth; // "Antro3_M", cm (participants who are not women)
  std::string ClothingSize;  // "Antro3_W", 44..54 (women)
  std::string PupilDistance; // "Antro4", mm
  std::string Weight;        // "Antro5", kg
  bool operator==(const TAnthropometry&) const = default;
};

// The card's values of the participant under the participant cursor.
TAnthropometry ReadAnthropometry(const TDBObject& Patient);
// A stored body measurement as the card shows it: the card takes whole numbers only, and a
// value with a decimal ("." or ",", from an older record or an import) is the whole number
// rounded half to even ("165.5" gives "166", "164.5" gives "164"), not a missing value. Any
// other text stays as it is.
std::string WholeMeasurement(const std::string& Text);
// "M", "W" or empty, as the card's sex buttons give it.
std::string ReadPatientSex(const TDBObject& Patient);

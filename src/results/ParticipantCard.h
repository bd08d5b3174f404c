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
};

// The card's values of the participant under the participant cursor.
TAnthropometry ReadAnthropometry(const TDBObject& Patient);
// "M", "W" or empty, as the card's sex buttons give it.
std::string ReadPatientSex(const TDBObject& Patient);

#pragma once
// What the find window looks for: the participant whose identifier the typed text begins
// with (the list's own rule, tried first), else one whose surname, examination date or phone
// the text gives. Window-free: the main window collects the participants and focuses the one
// found.
#include <string>
#include <string_view>
#include <vector>

// One participant of the list as the find window compares it.
struct TFindCandidate {
  std::string Caption;            // the identifier, as the list shows it
  std::string Surname;            // "Surname" of the participant's record
  std::string Phone;              // "Phone" of the participant's record
  std::vector<std::string> Dates; // "Date" of each of its examinations, "dd-mm-yyyy hh:nn"
};

enum class TFindMatch { None, Identifier, Surname, Date, Phone };

struct TFindResult {
  int Index = -1; // into the candidates; -1 when nobody is found
  TFindMatch Match = TFindMatch::None;
};

// Tries each rule in turn over all candidates in list order, and takes the first candidate
// the first successful rule finds:
// 1. the identifier: CaptionStartsTyped (the caption stands at the beginning of the text);
// 2. the surname: the text, trimmed, begins the surname, case folded (Latin and Cyrillic);
// 3. an examination date: a text such as "19.11", "19-11-2026" or "9/11/2026" (day, month,
//    and the year or its beginning; ".", "-" or "/" between them) begins one of the dates;
// 4. the phone: a text of at least three digits, with nothing else but blanks and "+-()",
//    whose digits occur among the phone's digits ("1234" finds "+7 (912) 555-12-34").
// An empty or blank text finds nobody.
TFindResult FindParticipant(const std::vector<TFindCandidate>& Candidates, std::string_view Typed);

// The date text "dd-mm-yyyy" (or its beginning) a typed date stands for, or empty when the
// text is not a date: "9.11" -> "09-11", "19/11/20" -> "19-11-20".
std::string TypedDate(std::string_view Typed);

// Fills Surname, Phone and Dates from the participant folder PatientID (its Info.txt and the
// Info.txt of each examination folder in it). Only reads; what cannot be read stays empty.
void ReadFindDetails(const std::string& PatientID, TFindCandidate& Candidate);

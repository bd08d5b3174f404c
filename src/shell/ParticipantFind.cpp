#include "shell/ParticipantFind.h"

#include "base/AnsiText.h"
#include "shell/ListRules.h"
#include "store/Data.h"
#include "store/RecordText.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}

bool StartsWith(std::string_view Text, std::string_view Start) {
  return Text.substr(0, Start.size()) == Start;
}

// The digits of a typed phone, or empty when the text holds anything a phone number is not
// written with, or fewer than three digits (too few to tell anybody apart).
std::string TypedPhoneDigits(std::string_view Typed) {
  std::string Digits;
  for (char C : Typed) {
    if (IsDigit(C))
      Digits += C;
    else if (C != ' ' && C != '+' && C != '-' && C != '(' && C != ')')
      return {};
  }
  return Digits.size() >= 3 ? Digits : std::string();
}

std::string DigitsOf(std::string_view Text) {
  std::string Digits;
  for (char C : Text)
    if (IsDigit(C))
      Digits += C;
  return Digits;
}

bool Matches(const TFindCandidate& C, TFindMatch Rule, std::string_view Typed,
             const std::string& Folded, const std::string& Date, const std::string& Phone) {
  switch (Rule) {
  case TFindMatch::Identifier:
    return CaptionStartsTyped(C.Caption, Typed);
  case TFindMatch::Surname:
    return !Folded.empty() && StartsWith(FoldText(TrimText(C.Surname)), Folded);
  case TFindMatch::Date:
    if (!Date.empty())
      for (const auto& D : C.Dates)
        if (StartsWith(TrimText(D), Date))
          return true;
    return false;
  case TFindMatch::Phone:
    return !Phone.empty() && DigitsOf(C.Phone).find(Phone) != std::string::npos;
  case TFindMatch::None:
    break;
  }
  return false;
}

} // namespace

std::string TypedDate(std::string_view Typed) {
  const std::string Text = TrimText(Typed);
  // Up to three groups of digits: day and month of one or two digits, the year of up to four.
  std::vector<std::string> Groups(1);
  for (char C : Text) {
    if (IsDigit(C))
      Groups.back() += C;
    else if (C == '.' || C == '-' || C == '/')
      Groups.emplace_back();
    else
      return {};
  }
  // A date needs a separator after the day; a text of digits alone may be a phone.
  if (Groups.size() < 2 || Groups.size() > 3)
    return {};
  const std::size_t Limit[] = {2, 2, 4};
  for (std::size_t i = 0; i < Groups.size(); ++i) {
    const bool Last = i + 1 == Groups.size();
    if (Groups[i].size() > Limit[i] || (!Last && Groups[i].empty()))
      return {};
    // A day or month followed by a separator is complete: "9." is the ninth.
    if (!Last && Groups[i].size() == 1)
      Groups[i] = "0" + Groups[i];
  }
  std::string Date = Groups[0];
  for (std::size_t i = 1; i < Groups.size(); ++i)
    Date += "-" + Groups[i];
  return Date;
}

TFindResult FindParticipant(const std::vector<TFindCandidate>& Candidates, std::string_view Typed) {
  if (TrimText(Typed).empty())
    return {};
  const std::string Folded = FoldText(TrimText(Typed));
  const std::string Date = TypedDate(Typed);
  const std::string Phone = TypedPhoneDigits(Typed);
  for (auto Rule :
       {TFindMatch::Identifier, TFindMatch::Surname, TFindMatch::Date, TFindMatch::Phone})
    for (std::size_t i = 0; i < Candidates.size(); ++i)
      if (Matches(Candidates[i], Rule, Typed, Folded, Date, Phone))
        return {static_cast<int>(i), Rule};
  return {};
}

void ReadFindDetails(const std::string& PatientID, TFindCandidate& Candidate) {
  const fs::path Folder(PatientID);
  TRecordText Record;
  Record.LoadFromFile(Folder / "Info.txt");
  Candidate.Surname = Record.Read(PatientKey::Surname);
  Candidate.Phone = Record.Read(PatientKey::Phone);
  Candidate.Dates.clear();
  std::error_code Ec;
  for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code DirEc;
    if (!It->is_directory(DirEc))
      continue;
    TRecordText Seance;
    if (Seance.LoadFromFile(It->path() / "Info.txt")) {
      const std::string Date = Seance.Read(SeanceKey::Date);
      if (!Date.empty())
        Candidate.Dates.push_back(Date);
    }
  }
}

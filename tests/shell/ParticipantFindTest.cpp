#include "shell/ParticipantFind.h"

#include "TempDir.h"
#include "store/RecordText.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::vector<TFindCandidate> kList = {
    {"Иванов", "Сидорова", "+7 (912) 555-12-34", {"19-11-2026 09:35", "02-12-2026 10:10"}},
    {"IVANOV", "Ivanova", "8 900 111 22 33", {"01-02-2025 08:00"}},
    {"Пётр", "Сидоров", "", {}},
    {"", "Юрьев", "555", {"09-11-2026 12:00"}},
};

} // namespace

TEST(ParticipantFind, RulesInTurnFirstCandidateInListOrder) {
  struct TCase {
    const char* Typed;
    int Index;
    TFindMatch Match;
  } Cases[] = {
      // The identifier first: the caption begins the typed text.
      {"Иванов Сергей", 0, TFindMatch::Identifier},
      {"ivanov", 1, TFindMatch::Identifier},
      // Surname: the text begins it, case folded; the first in list order wins.
      {"сидор", 0, TFindMatch::Surname},
      {"Сидоров", 0, TFindMatch::Surname},
      {"  IVANOVA ", 1, TFindMatch::Surname},
      {"юр", 3, TFindMatch::Surname},
      // A caption that begins the text outranks a surname that the text begins.
      {"Пётр Сидоров", 2, TFindMatch::Identifier},
      // Dates, with any of the three separators and a day or month of one digit.
      {"19.11", 0, TFindMatch::Date},
      {"2/12/2026", 0, TFindMatch::Date},
      {"1-2-20", 1, TFindMatch::Date},
      {"9.11.2026", 3, TFindMatch::Date},
      // Phones: digits anywhere among the phone's, written with blanks, dashes or brackets.
      {"555-12", 0, TFindMatch::Phone},
      {"(900) 111", 1, TFindMatch::Phone},
      {"555", 0, TFindMatch::Phone},
      // Nobody.
      {"12", -1, TFindMatch::None},         // too few digits for a phone
      {"19.11.2025", -1, TFindMatch::None}, // no examination that day
      {"32.11", -1, TFindMatch::None},
      {"Смирнов", -1, TFindMatch::None},
      {"   ", -1, TFindMatch::None},
      {"", -1, TFindMatch::None},
  };
  for (const auto& C : Cases) {
    const TFindResult R = FindParticipant(kList, C.Typed);
    EXPECT_EQ(R.Index, C.Index) << C.Typed;
    EXPECT_EQ(R.Match, C.Match) << C.Typed;
  }
}

TEST(ParticipantFind, TypedDates) {
  const std::pair<const char*, const char*> Cases[] = {
      {"9.11", "09-11"},    {"19/11/20", "19-11-20"},
      {"1.2.", "01-02-"},   {"19.", "19-"},
      {"19", ""},           {"123.11", ""},
      {"19.11.20261", ""},  {"19..2026", ""},
      {"19.11.2026 9", ""}, {"a.b", ""},
  };
  for (const auto& [Typed, Date] : Cases)
    EXPECT_EQ(TypedDate(Typed), Date) << Typed;
}

TEST(ParticipantFind, DetailsComeFromTheRecordsAndTheirExaminations) {
  TTempDir Dir;
  const auto Patient = Dir.Path() / "Student0001_Иванов";
  std::filesystem::create_directories(Patient / "Testblock01");
  std::filesystem::create_directories(Patient / "Testblock02");
  std::filesystem::create_directories(Patient / "Empty");
  TRecordText R;
  R.Write("Name", "Иванов");
  R.Write("Surname", "Сидорова");
  R.Write("Phone", "555-12-34");
  R.SaveToFile(Patient / "Info.txt");
  TRecordText S;
  S.Write("Date", "19-11-2026 09:35");
  S.SaveToFile(Patient / "Testblock02" / "Info.txt");

  TFindCandidate C;
  C.Dates = {"old"};
  ReadFindDetails(Patient.string() + "/", C);
  EXPECT_EQ(C.Surname, "Сидорова");
  EXPECT_EQ(C.Phone, "555-12-34");
  EXPECT_EQ(C.Dates, std::vector<std::string>{"19-11-2026 09:35"});

  TFindCandidate Missing;
  ReadFindDetails((Dir.Path() / "nobody").string() + "/", Missing);
  EXPECT_TRUE(Missing.Surname.empty() && Missing.Phone.empty() && Missing.Dates.empty());
}

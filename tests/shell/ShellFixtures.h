#pragma once
// A small database for the shell's tests: participants with examinations whose RR.bfd holds
// a rhythm with a breathing and a slower wave, so every index has a value.
#include "SignalFixtures.h"
#include "TempDir.h"
#include "store/Data.h"

#include <cmath>
#include <string>
#include <vector>

struct TFixtureExam {
  std::string Date = "05-03-2010 14:07";
  std::string Status = "1";
  int Beats = 300;      // beats in RR.bfd; 0: no signal files
  double MeanRR = 0.85; // s
};

struct TFixturePatient {
  std::string Name;
  std::string Gender; // "M", "W" or ""
  std::vector<TFixtureExam> Exams;
  std::vector<std::pair<std::string, std::string>> Values; // further keys of Info.txt
};

// Writes RR.bfd (and a short ECG.bfd) into ExamDir.
inline void WriteFixtureSignals(const std::string& ExamDir, const TFixtureExam& E) {
  std::vector<std::pair<float, float>> RR, ECG;
  double T = 0;
  for (int i = 0; i < E.Beats; ++i) {
    RR.emplace_back(float(T), 700.0f);
    T += E.MeanRR + 0.06 * std::sin(2 * M_PI * 0.25 * T) + 0.04 * std::sin(2 * M_PI * 0.1 * T);
  }
  for (int i = 0; i < 512 * 2; ++i)
    ECG.emplace_back(float(i / 512.0), float(300 * std::sin(i / 20.0)));
  WriteSignalRecords(ExamDir + "RR.bfd", RR, "test");
  WriteSignalRecords(ExamDir + "ECG.bfd", ECG, "test");
}

// Creates the participants (in the given order) under DbDir/DATA and returns their IDs.
inline std::vector<std::string> MakeFixtureDatabase(const std::string& DbDir,
                                                    const std::vector<TFixturePatient>& Patients) {
  TDB Db;
  Db.Open(DbDir);
  std::vector<std::string> IDs;
  for (const auto& P : Patients) {
    Db.Patient->SetParentID("");
    Db.Patient->Add(P.Name);
    if (!P.Gender.empty())
      Db.Patient->SetValue(PatientKey::Gender, P.Gender);
    for (const auto& [K, V] : P.Values)
      Db.Patient->SetValue(K, V);
    Db.Patient->Update();
    const std::string PID = Db.Patient->ID();
    IDs.push_back(PID);
    for (const auto& E : P.Exams) {
      TSeanceData S;
      S.Date = E.Date;
      S.Status = E.Status;
      AddSeanceRecord(PID, S, *Db.Seance);
      if (E.Beats > 0)
        WriteFixtureSignals(S.ID, E);
    }
  }
  return IDs;
}

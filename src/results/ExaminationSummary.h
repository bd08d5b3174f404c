#pragma once
// What the one-page report of an examination says, as texts: the participant, the
// recording, the main indices with their verdicts and the meridians outside the norm. The
// charts of the page are drawn from the examination's result by the page itself.
#include "results/ExaminationAnalysis.h"

#include <string>
#include <vector>

// The participant as the card shows it.
struct TSummaryParticipant {
  std::string Name;    // identifier
  std::string Surname; // the card's "Фамилия": the full name as the practitioner wrote it
  std::string Sex;     // "M", "W" or empty
  std::string Age;
};

struct TSummaryIndex {
  std::string Caption; // with the unit, as in the index tables
  std::string Value;   // as the index record prints it
  std::string Verdict; // a sentence, capitalised; empty for an index without one
};

struct TSummaryMeridians {
  std::string Zone;                   // the zone's name
  std::vector<std::string> Meridians; // "Лёгкого (I, P) — 12 %"
};

struct TExaminationSummary {
  TSummaryParticipant Participant;
  std::string SexText;  // "мужской", "женский" or empty
  std::string Date;     // "dd.mm.yyyy hh:mm"
  std::string Duration; // "5 мин. 00 сек. (300 сек.)"
  int Intervals = 0;    // between the beat markers
  int Used = 0;         // taken by the analysis (the record's N)
  int AutoExcluded = 0; // excluded by the interval classification
  std::vector<TSummaryIndex> Indices;
  std::vector<TSummaryMeridians> Meridians; // zones outside the norm, in the zones' order
};

// "мужской" for "M", "женский" for "W", else empty (the card's two radio buttons).
std::string SexText(const std::string& Sex);

// The summary of an analysed examination; RecordDate is its record's "Date" value.
TExaminationSummary SummariseExamination(const TExaminationResult& Result,
                                         const TSummaryParticipant& Participant,
                                         const std::string& RecordDate);

// The participant record PatientID as the card shows it (all empty when there is none).
TSummaryParticipant ReadSummaryParticipant(const std::string& PatientID);
// The record's "Date" value of the examination ExamID, empty when there is no such record.
std::string ExaminationRecordDate(const std::string& ExamID);

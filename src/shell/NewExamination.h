#pragma once
// The record side of "Новое обследование": the examination is created before it is
// recorded (so a recording that fails or is interrupted leaves an examination to record
// again), and marked by how the recording ended.
#include "acquisition/RecordingLoop.h"

#include <string>

class TDBObject;

// A recording with fewer intervals than this is no result, whatever its length.
inline constexpr int kMinimumRecordedIntervals = 3;

// Creates an examination under PatientID dated Date ("dd-mm-yyyy hh:nn"), with no status.
// Returns its ID, or "" when it cannot be created.
std::string CreateExamination(TDBObject& Seance, const std::string& PatientID,
                              const std::string& Date);

enum class TExaminationMark {
  Unchanged,  // nothing was written: the record is as it was
  Incomplete, // a signal file failed: not complete, to be recorded again
  Aborted,    // cut short or too few intervals: complete ("Status=1") and flagged "Aborted=1"
  Complete,   // ran to its duration: complete, no flag
};

// How a recording that ended with Result marks its examination.
TExaminationMark ExaminationMarkOf(const TRecordingResult& Result);
// After a recording into ExaminationID: stores the mark of Result in its record and returns
// it (Unchanged, without touching the record, also when the examination is not found).
// Throws when the record cannot be saved. A complete or aborted examination then gets its
// intervals classified and the automatic exclusions stored as its corrections.
TExaminationMark FinishExamination(TDBObject& Seance, const std::string& ExaminationID,
                                   const TRecordingResult& Result);
// Removes an examination created for a recording that never began (the sensor could not be
// opened), with its folder. False when it is not found or cannot be removed.
bool DiscardExamination(TDBObject& Seance, const std::string& ExaminationID);

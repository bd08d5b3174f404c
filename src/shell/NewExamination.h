#pragma once
// The record side of "Новое обследование": the examination is created before it is
// recorded (so a recording that fails or is interrupted leaves an incomplete examination to
// resume), and marked complete only when the recording wrote samples.
#include <string>

class TDBObject;

// Creates an examination under PatientID dated Date ("dd-mm-yyyy hh:nn"), with no status.
// Returns its ID, or "" when it cannot be created.
std::string CreateExamination(TDBObject& Seance, const std::string& PatientID,
                              const std::string& Date);
// After a recording: an examination into which ECGRecords samples were written becomes
// complete (Status "1"); with none it keeps its status. Returns whether it is now marked.
// Throws when the record cannot be saved. The intervals are then classified and the automatic
// exclusions stored as the examination's corrections.
bool FinishExamination(TDBObject& Seance, const std::string& ExaminationID, int ECGRecords);

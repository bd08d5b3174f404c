#include "shell/NewExamination.h"

#include "results/MarkerEdits.h"
#include "store/DBEngine.h"
#include "store/Data.h"

std::string CreateExamination(TDBObject& Seance, const std::string& PatientID,
                              const std::string& Date) {
  TSeanceData S;
  S.Date = Date;
  try {
    if (AddSeanceRecord(PatientID, S, Seance))
      return S.ID;
  } catch (const std::exception&) {
  }
  return {};
}

TExaminationMark ExaminationMarkOf(const TRecordingResult& Result) {
  if ((Result.WithoutECG ? Result.RRRecords : Result.ECGRecords) <= 0)
    return TExaminationMark::Unchanged;
  if (Result.WriteError != 0)
    return TExaminationMark::Incomplete;
  if (!Result.DurationReached || Result.RRRecords < kMinimumRecordedIntervals)
    return TExaminationMark::Aborted;
  return TExaminationMark::Complete;
}

namespace {

bool FindExamination(TDBObject& Seance, const std::string& ExaminationID) {
  Seance.SetParentID(TDB::GetParentIDFromID(ExaminationID));
  return Seance.Find(ExaminationID);
}

} // namespace

TExaminationMark FinishExamination(TDBObject& Seance, const std::string& ExaminationID,
                                   const TRecordingResult& Result) {
  const TExaminationMark Mark = ExaminationMarkOf(Result);
  if (Mark == TExaminationMark::Unchanged || !FindExamination(Seance, ExaminationID))
    return TExaminationMark::Unchanged;
  // An empty value removes the key.
  Seance.SetValue(SeanceKey::Status, Mark == TExaminationMark::Incomplete ? "" : "1");
  Seance.SetValue(SeanceKey::Aborted, Mark == TExaminationMark::Aborted ? "1" : "");
  Seance.Update();
  // The intervals of what was recorded are classified and the automatic exclusions stored as
  // the examination's corrections. Not storing them loses nothing: the analysis classifies an
  // examination without them.
  if (Mark != TExaminationMark::Incomplete) {
    std::string Error;
    StoreAutomaticCorrections(ExaminationID, Error);
  }
  return Mark;
}

bool DiscardExamination(TDBObject& Seance, const std::string& ExaminationID) {
  return FindExamination(Seance, ExaminationID) && Seance.Delete();
}

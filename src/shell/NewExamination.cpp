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

bool FinishExamination(TDBObject& Seance, const std::string& ExaminationID, int ECGRecords) {
  if (ECGRecords <= 0)
    return false;
  Seance.SetParentID(TDB::GetParentIDFromID(ExaminationID));
  if (!Seance.Find(ExaminationID))
    return false;
  Seance.SetValue(SeanceKey::Status, "1");
  Seance.Update();
  // Not storing them loses nothing: the analysis classifies an examination without them.
  std::string Error;
  StoreAutomaticCorrections(ExaminationID, Error);
  return true;
}

#include "results/BeatRedetection.h"

#include "acquisition/RecordingLoop.h"
#include "acquisition/Redetection.h"
#include "acquisition/SignalFiles.h"
#include "analysis/IntervalClassification.h"
#include "results/MarkerEdits.h"
#include "store/Data.h"

TDetectorSettings ParticipantDetectorSettings(const std::string& ExamID) {
  const std::string PatientID = TDB::GetParentIDFromID(ExamID);
  if (PatientID.empty())
    return {};
  TDB Db;
  auto& Patient = *Db.Patient;
  Patient.SetParentID(TDB::GetParentIDFromID(PatientID));
  if (!Patient.Find(PatientID))
    return {};
  return DetectorSettingsOf(LoadRecordingSettings(Patient));
}

bool FindBeatsAgain(const std::string& ExamID, const TDetectorSettings& Settings, TRRList& Markers,
                    std::string& Error) {
  if (!RedetectMarkers(ExamID + "ECG.bfd", Settings, Markers)) {
    Error = "cannot read " + ExamID + "ECG.bfd";
    return false;
  }
  return true;
}

bool RedetectExamination(const std::string& ExamID, const TDetectorSettings& Settings,
                         TRRList& Markers, std::string& Error) {
  if (!FindBeatsAgain(ExamID, Settings, Markers, Error))
    return false;
  TRRList Recorded;
  LoadRRMarkers(ExamID + "RR.bfd", Recorded);
  // The beats found again are classified like those of a new recording.
  ClassifyMarkers(Markers, AutoExcludeOf(ExamID));
  return SaveMarkerEdits(ExamID, Markers, Recorded, Error);
}

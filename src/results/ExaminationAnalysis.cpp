#include "results/ExaminationAnalysis.h"

#include "acquisition/SignalFiles.h"
#include "base/AnsiText.h"
#include "store/Data.h"

#include <cmath>
#include <filesystem>

namespace {

int LastSampleSeconds(const std::string& ECGFile, bool& Readable) {
  // Only the last record is read: the rest of a long file stays on disk.
  TSignalFileHolder View(OpenSignalFileMapped(ECGFile, false));
  Readable = View != nullptr;
  if (!View || View->Count == 0)
    return 0;
  const float T = SignalRecordAt(*View, View->Count - 1).First;
  return std::isfinite(T) && T > 0 && T < 1e9f ? static_cast<int>(T) : 0;
}

} // namespace

int LastBeatSeconds(const TRRList& Markers) {
  if (Markers.empty())
    return 0;
  const float T = Markers.back().Rtime / 1000;
  return std::isfinite(T) && T > 0 && T < 1e9f ? static_cast<int>(T) : 0;
}

void ReanalyseMarkers(TExaminationResult& R) {
  R.HRV = CalcHRVIndices(R.Markers, R.Options);
  R.Index = TIndexRecord(R.HRV.Record().Lines);
  R.Factors = CalcConstitutionFactors(R.Index);
  R.Meridians = CalcMeridians(R.Index);
  R.MeridianText = GetMeridiansStr(R.Meridians);
}

TExaminationResult AnalyseSignals(const std::string& ExamDir) {
  TExaminationResult R;
  R.ExamID = AddTrailingBackslash(ExamDir);
  R.PatientID = TDB::GetParentIDFromID(R.ExamID);
  TBeatTimeFault Fault;
  R.HasRR = LoadRRMarkers(R.ExamID + "RR.bfd", R.Markers, &Fault);
  if (Fault)
    R.BadBeatTimes = BeatTimeFaultText(R.ExamID + "RR.bfd", Fault);
  R.RealSessionDuration = LastSampleSeconds(R.ExamID + "ECG.bfd", R.HasECG);
  if (IsRROnly(R))
    R.RealSessionDuration = LastBeatSeconds(R.Markers);
  ReanalyseMarkers(R);
  return R;
}

TExaminationResult AnalyseExamination(const std::string& ExamDir) {
  TExaminationResult R = AnalyseSignals(ExamDir);

  // The participant card: the examination's parent folder.
  TDB Db;
  if (!R.PatientID.empty()) {
    auto& Patient = *Db.Patient;
    Patient.SetParentID(TDB::GetParentIDFromID(R.PatientID));
    R.HasPatient = Patient.Find(R.PatientID);
    if (R.HasPatient) {
      R.Sex = ReadPatientSex(Patient);
      R.Age = Patient.GetValue(PatientKey::Age);
      R.Surname = Patient.GetValue(PatientKey::Surname);
      R.Body = ReadAnthropometry(Patient);
    }
    Db.Seance->SetParentID(R.PatientID);
    R.HasSeance = Db.Seance->Find(R.ExamID);
    if (R.HasSeance)
      R.Date = Db.Seance->GetValue(SeanceKey::Date);
  }
  return R;
}

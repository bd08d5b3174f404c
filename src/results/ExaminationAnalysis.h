#pragma once
// The analysis that selecting an examination runs, without any window: the signal files,
// the index record, the spectral factors, the meridian profile, and the participant and
// examination records they belong to. The blended constitution profile, which also weighs
// the examination record's questionnaire, is the step after it (BlendProfile in
// recommend/ConstitutionProfile.h). The command line and the window-free results view call
// both.
#include "analysis/Algorithm_VKM.h"
#include "results/ConstitutionFactors.h"
#include "results/IndexRecord.h"
#include "results/MeridianProfile.h"
#include "results/ParticipantCard.h"

#include <string>

// What every view that needs the ECG shows for an examination of RR intervals only.
inline constexpr const char* kNoECGText = "Запись без ЭКГ: только RR-интервалы";

struct TExaminationResult {
  std::string ExamID;          // examination folder, with a trailing "/"
  std::string PatientID;       // its participant's folder
  bool HasRR = false;          // RR.bfd could be read
  bool HasECG = false;         // ECG.bfd could be read
  bool HasPatient = false;     // the parent folder is a participant record
  bool HasSeance = false;      // the folder is an examination record of that participant
  TRRList Markers;             // beat markers from RR.bfd (the results frame edits them)
  THRVOptions Options;         // of the analysis; the original one unless the default
                               // pipeline (ApplyMarkerEdits) set them
  int RealSessionDuration = 0; // s, the last ECG sample's time truncated (without an ECG,
                               // the last beat's)

  // Set when RR.bfd (or the corrections applied to it) holds beat times that cannot be
  // analysed (BeatTimes.h): the message naming the file and record. HasRR is then false, the
  // markers empty, and no command reports results.
  std::string BadBeatTimes;

  THRVResult HRV;               // the index record and the arrays behind it
  TIndexRecord Index;           // keyed view of HRV.Record()
  TConstitutionFactors Factors; // spectral V, P, K and their charts' data
  TMeridians Meridians{};       // percent, I..XII
  std::string MeridianText;     // ";101=25;..."

  // The participant as the card shows it.
  std::string Sex; // "M", "W" or empty
  std::string Age;
  std::string Surname; // the card's "Фамилия", the full name as written there
  std::string Date;    // the examination record's "Date", "dd-mm-yyyy hh:nn"
  TAnthropometry Body;

  // The blended constitution profile, 0, 0, 0 until BlendProfile fills it.
  TVPK Profile;
  std::string FactorOrder; // "ВПК", ...
  std::string Dominant;    // "V", "P" or "K"
};

// Loads and analyses the examination in ExamDir and reads its participant's card. Missing
// signal files give an empty analysis (the small-sample record), and so does a damaged
// RR.bfd, with BadBeatTimes set; an unknown participant or examination leaves HasPatient or
// HasSeance false.
TExaminationResult AnalyseExamination(const std::string& ExamDir);
// Only the signal files of ExamDir and their analysis (index record, factors, meridians);
// the participant and examination records are not read.
TExaminationResult AnalyseSignals(const std::string& ExamDir);

// Intervals without their ECG (an imported interval file): RR.bfd and no ECG.bfd.
inline bool IsRROnly(const TExaminationResult& R) {
  return R.HasRR && !R.HasECG;
}
// The duration of an examination without ECG: its last beat's time truncated to whole
// seconds (0 without beats).
int LastBeatSeconds(const TRRList& Markers);

// Re-runs the analysis part of the chain after the markers were edited.
void ReanalyseMarkers(TExaminationResult& Result);

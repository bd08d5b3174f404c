#include "results/BeatRedetection.h"

#include "acquisition/Redetection.h"
#include "acquisition/SignalFiles.h"
#include "analysis/IntervalClassification.h"
#include "results/MarkerEdits.h"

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

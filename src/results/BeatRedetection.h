#pragma once
// Repairing an examination recorded with unsuitable detector settings: its beats are found
// again in ECG.bfd and kept as the examination's corrected markers (RRedit.txt), so RR.bfd
// stays as recorded and "Вернуть исходные маркеры" goes back to it.
#include "acquisition/BeatDetector.h"
#include "analysis/RRData.h"

#include <string>

// The detector of the recording settings of ExamID's participant (the examination's parent
// folder); a new participant's when its record cannot be read.
TDetectorSettings ParticipantDetectorSettings(const std::string& ExamID);

// The beats of ExamID's ECG.bfd (ExamID: folder with a trailing "/"). False, with Error set,
// when the ECG cannot be read.
bool FindBeatsAgain(const std::string& ExamID, const TDetectorSettings& Settings, TRRList& Markers,
                    std::string& Error);

// FindBeatsAgain, then stores the markers as the examination's corrections. False, with Error
// set, when the ECG cannot be read or the corrections cannot be stored (RR.bfd unreadable, a
// write failure); stored corrections are then left as they were.
bool RedetectExamination(const std::string& ExamID, const TDetectorSettings& Settings,
                         TRRList& Markers, std::string& Error);

#pragma once
// "Найти R-зубцы заново": the detector and its settings for the stored ECG, with a preview of
// the count of beats they find.
#include "acquisition/BeatDetector.h"

#include <optional>
#include <string>

class QWidget;

// The settings chosen for the examination ExamID (folder with a trailing "/"), starting from
// its participant's detector; nothing when cancelled.
std::optional<TDetectorSettings> AskDetectorSettings(QWidget* Parent, const std::string& ExamID);

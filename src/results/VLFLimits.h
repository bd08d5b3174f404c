#pragma once
// What the length of a recording lets its spectrum say. The VLF band reaches down to
// 0.003 Hz, a period of more than five minutes: a shorter stretch of intervals holds less
// than one such wave, so its VLF power (and every share and index built on it) is no
// estimate of the person's very-low-frequency rhythm.
#include "analysis/Algorithm_VKM.h"

#include <string_view>

inline constexpr double MinVLFSeconds = 300;
inline constexpr std::string_view VLFNotAssessedText = "VLF не оценивается: запись короче 5 минут";

// Seconds covered by the intervals the analysis took (after the exclusions and the artefact
// filter).
double AnalysedSeconds(const THRVResult& HRV);
// True when the analysis gave indices but over less than MinVLFSeconds of intervals. A
// sample too small for any index says so in its own way.
bool VLFNotAssessed(const THRVResult& HRV);

#pragma once
// Verdict sentences and small texts of an examination's results, woven into the conclusion.
#include "results/IndexRecord.h"

#include <string>

std::string GetHeartRateVerdict(const TIndexRecord& Index);  // "Pulse"
std::string GetAdaptationVerdict(const TIndexRecord& Index); // "TP", total power, ms²
std::string GetLFVerdict(const TIndexRecord& Index);
std::string GetHFVerdict(const TIndexRecord& Index);
std::string GetVLFVerdict(const TIndexRecord& Index);
std::string GetBalanceVerdict(const TIndexRecord& Index); // "HF" against "LF"
// Centralisation index: autonomous regulation above 1, central at 1 and below; when "IC" holds
// no number (a recording without VLF power, or no analysis) ICNotAvailableVerdict.
std::string GetICVerdict(const TIndexRecord& Index);
inline constexpr const char* ICNotAvailableVerdict =
    "преобладание центральных или автономных влияний в регуляции оценить нельзя: мощность "
    "очень низкочастотного диапазона (VLF) равна нулю, индекс не определён (запись слишком "
    "коротка)";
std::string GetINVerdict(const TIndexRecord& Index); // stress index

// Body-mass-index class of a weight (kg) and height (cm): "22.9 (Норма)"; empty for a
// height of 0 or less.
std::string GetBMIText(int Weight, int Height);
// "5 мин. 05 сек. (305 сек.)" for a recording of RealSessionDuration whole seconds.
std::string GetDurationText(int RealSessionDuration);
// A time in ms as seconds: one decimal above 1 s, three otherwise ("0.825", "1.0").
std::string FormatSeconds(double Milliseconds);

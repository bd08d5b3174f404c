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
std::string GetICVerdict(const TIndexRecord& Index);      // centralisation index
std::string GetINVerdict(const TIndexRecord& Index);      // stress index

// Body-mass-index class of a weight (kg) and height (cm): "22.9 (Норма)"; empty for a
// height of 0 or less.
std::string GetBMIText(int Weight, int Height);
// "5 мин. 05 сек. (305 сек.)" for a recording of RealSessionDuration whole seconds.
std::string GetDurationText(int RealSessionDuration);
// A time in ms as seconds: one decimal above 1 s, three otherwise ("0.825", "1.0").
std::string FormatSeconds(double Milliseconds);

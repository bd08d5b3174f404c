#pragma once
// The check every reader of beat markers makes before the markers reach the analysis: an
// RR.bfd or RRedit.txt whose beat times are not numbers, or do not follow one another, is
// damaged. Left alone, a time that is not a number would join two intervals into one that
// the analysis takes, and beats out of order give negative intervals that the artefact filter
// throws away wholesale, so a damaged file would pass for a "small sample" or a real result.
//
// The rule, for markers 1 .. n in list order (record n of RR.bfd gives marker n, line n of
// RRedit.txt's marker lines gives marker n):
//   - every time must be a finite number (not NaN, not ±infinity);
//   - every marker after the first must be strictly later than the marker before it.
// The first marker is only checked for being finite: it may be negative (an R peak just before
// the first recorded ECG sample) and has no predecessor. Equal neighbours are damage too: a
// zero-length interval is not a heartbeat. The first marker that breaks the rule is reported,
// so "all times equal" is reported at marker 2. A list of no markers, or of one finite marker,
// is sound (it simply has no intervals).
#include "analysis/RRData.h"

#include <cstddef>
#include <string>

enum class TBeatTimeProblem {
  None,
  NotANumber,    // NaN
  Infinite,      // +inf or -inf
  NotIncreasing, // not later than the marker before it
};

struct TBeatTimeFault {
  TBeatTimeProblem Problem = TBeatTimeProblem::None;
  std::size_t Record = 0; // 1-based number of the first bad marker; 0 when there is none
  explicit operator bool() const { return Problem != TBeatTimeProblem::None; }
};

// The first marker of Markers that breaks the rule above, or no fault.
TBeatTimeFault CheckBeatTimes(const TRRList& Markers);

// What is wrong, in Russian: "время удара в записи N не является числом", "… бесконечно",
// "… не больше, чем в записи N − 1"; "" for no fault.
std::string BeatTimeProblemText(const TBeatTimeFault& Fault);

// The practitioner's message for a fault of the file File (its path as it should be shown):
// "Файл F повреждён: время удара в записи N …. Обследование не обработано."
std::string BeatTimeFaultText(const std::string& File, const TBeatTimeFault& Fault);

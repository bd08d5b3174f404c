#pragma once
// One beat marker (R peak) of an examination.
#include <memory>
#include <vector>

struct TRRData {
  float Rtime = 0;    // ms since the start of the recording (32-bit, as stored)
  bool IsBad = false; // the interval that starts at this marker is excluded
  int XPos = 0;       // pixel column of the marker on the ECG chart; 0 until painted
};

// The marker list of an examination, in time order. Interval i runs from marker i to
// marker i + 1.
using TRRList = std::vector<TRRData>;

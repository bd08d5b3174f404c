#pragma once
// One beat marker (R peak) of an examination.
#include <cstdint>
#include <memory>
#include <vector>

// What the interval classification (IntervalClassification.h) made of an interval.
enum class TIntervalClass : std::uint8_t {
  Normal,       // a sinus interval, or not classified
  Premature,    // ends at an ectopic beat: shorter than the rhythm
  Compensatory, // follows an ectopic beat: the pause after it
  Missed,       // holds a beat the detector missed (about two ordinary intervals)
  Extra,        // cut by a marker that is not a beat (with its neighbour, one interval)
  Long,         // longer than the rhythm allows, of no other kind
  Short,        // shorter than the rhythm allows, of no other kind
};

struct TRRData {
  float Rtime = 0;    // ms since the start of the recording (32-bit, as stored)
  bool IsBad = false; // the interval that starts at this marker is excluded
  int XPos = 0;       // pixel column of the marker on the ECG chart; 0 until painted
  // The automatic classification of the interval starting here, and whether IsBad was set
  // by it (false: by the practitioner, or not excluded). An interval of another class than
  // Normal that is not excluded was accepted by the practitioner.
  TIntervalClass Class = TIntervalClass::Normal;
  bool AutoBad = false;
};

// The marker list of an examination, in time order. Interval i runs from marker i to
// marker i + 1.
using TRRList = std::vector<TRRData>;

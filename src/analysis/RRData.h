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

// TRRData::Sample of a marker whose time is known only as the float Rtime.
inline constexpr std::int64_t NoSample = INT64_MIN;

struct TRRData {
  float Rtime = 0;    // ms since the start of the recording (32-bit, as stored)
  bool IsBad = false; // the interval that starts at this marker is excluded
  int XPos = 0;       // pixel column of the marker on the ECG chart; 0 until painted
  // The automatic classification of the interval starting here, and whether IsBad was set
  // by it (false: by the practitioner, or not excluded). An interval of another class than
  // Normal that is not excluded was accepted by the practitioner.
  TIntervalClass Class = TIntervalClass::Normal;
  bool AutoBad = false;
  // The beat's sample index at 512 samples/s, when the recording keeps its beats exactly
  // (RR.times): a float holds times of a long recording only to a few ms. Rtime is then
  // this time rounded to float. NoSample for every other marker.
  std::int64_t Sample = NoSample;
};

// The marker's time in ms: exact from Sample when known, else Rtime. Intervals are formed from
// it, so a day-long recording measures its intervals as exactly as an hour-long one, while a
// marker without Sample gives the same double as Rtime always did.
inline double MarkerTime(const TRRData& M) {
  return M.Sample != NoSample ? double(M.Sample) * 1000 / 512 : double(M.Rtime);
}

// The marker list of an examination, in time order. Interval i runs from marker i to
// marker i + 1.
using TRRList = std::vector<TRRData>;

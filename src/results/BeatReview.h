#pragma once
// Beats that look wrong against their neighbours, for the practitioner to review: an
// interval much shorter or longer than the local median, a beat inside the T wave of the one
// before it, a beat whose height is far from that of its neighbours. Nothing is changed
// here; each suspect comes with the action that would most likely repair it. The artefact
// filter and the exclusions of the analysis are untouched by this.
#include "analysis/RRData.h"

#include <string>
#include <vector>

enum class TSuspectKind {
  InTWave,   // the beat follows the previous one within that one's T wave
  Doubled,   // a short interval that, with the next, makes one ordinary interval
  Short,     // shorter than 70 % of the local median (a premature beat)
  Long,      // longer than 130 % of the local median (a missed beat or a pause)
  Amplitude, // the beat's height is far from its neighbours'
};

enum class TSuspectAction {
  DeleteMarker,    // the beat is not one: remove its marker
  ExcludeInterval, // the beat is real but its interval is not a sinus one: exclude it
  Accept,          // nothing to repair
};

struct TSuspectBeat {
  int Marker = 0; // the suspect marker
  TSuspectKind Kind = TSuspectKind::Short;
  TSuspectAction Suggestion = TSuspectAction::Accept;
  // The interval ending at the marker, numbered by the marker that starts it: Marker − 1, or
  // earlier when the markers between are themselves to be deleted.
  int Interval = 0;
};

struct TSuspectRules {
  int Neighbours = 8;            // intervals on each side in the local median
  double ShortShare = 0.7;       // of the local median
  double LongShare = 1.3;        // of the local median
  double DoubledTolerance = 0.2; // two short intervals within 20 % of the median make one
  double QTSeconds = 0.42;       // T wave ends by QTSeconds × sqrt(RR in s) after the R peak
  double LowAmplitude = 0.4;     // of the local median height
  double HighAmplitude = 2.5;
  double RealBeatHeight = 0.6; // a short beat at least this tall is kept (its interval excluded)
};

// Markers in time order; Amplitudes: the ECG value (µV) at each marker, or empty to leave
// the height out. Excluded intervals are not reported (they are handled already), nor are
// intervals in Accepted (indices of markers the practitioner accepted as they are). One
// entry per suspect marker, in marker order.
std::vector<TSuspectBeat> FindSuspectBeats(const TRRList& Markers,
                                           const std::vector<float>& Amplitudes,
                                           const std::vector<int>& Accepted = {},
                                           const TSuspectRules& Rules = {});

// Every suggestion carried out at once (deletions from the back, so indices stay valid).
TRRList ApplySuspectSuggestions(TRRList Markers, const std::vector<TSuspectBeat>& Suspects);

// "Подозрительных: N".
std::string SuspectCountText(int Count);
// "Текущий: K из N" for the suspect of index Current (0-based) of Count.
std::string CurrentSuspectText(int Current, int Count);

#pragma once
// Classification of RR intervals after Lipponen & Tarvainen, "A robust algorithm for heart
// rate variability time series artefact correction using novel beat classification",
// J Med Eng Technol 43 (2019) 173-181.
//
// Two series describe each interval: dRR, its difference to the previous one (the first
// interval: to the local median), and mRR, its difference to the median of the 11 intervals
// around it (doubled when it is shorter, since a short interval is the likelier fault). Each
// is divided by a threshold that follows the recording: 5.2 times the quartile deviation of
// the series' magnitude over the 91 intervals around it. An interval whose dRR crosses 1 with
// its neighbours' dRR in the ectopic region of the (S11, S12) plane marks an ectopic beat:
// it and the interval before it are the early interval and the pause. Otherwise an interval
// with |dRR| > 1 or |mRR| > 3 is long or short when dRR and the next two differences say so
// (S21, S22) or when |mRR| > 3, and such an interval is a missed beat when half of it is an
// ordinary interval, an extra beat when it and the next make one.
//
// Beyond the paper: the thresholds are kept within 3 % and 25 % of the local median (see
// TClassificationRules), and the intervals between an early interval and the pause that
// follows it within a few beats are one run of ectopic beats (couplets, triplets), which the
// differences alone do not show.
//
// Linear in the number of intervals (the rolling windows are of fixed width).
#include "analysis/RRData.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

struct TClassificationRules {
  int ThresholdWindow = 91; // intervals over which the quartile deviation is taken
  int MedianWindow = 11;    // intervals of the local median
  double Alpha = 5.2;       // threshold = Alpha x quartile deviation
  double C1 = 0.13;         // the ectopic region's slope in the (S11, S12) plane
  double C2 = 0.17;         // and its offset
  // A threshold is never below this share of the local median interval: on a nearly
  // constant rhythm the quartile deviation tends to 0, and the detector's few milliseconds
  // of jitter would otherwise read as artefacts.
  double MinThresholdShare = 0.03;
  // Nor above this share: where ectopic beats are frequent (bigeminy, runs) they fill the
  // 91-interval window and the quartile deviation grows with them until none stands out.
  // A change of more than 20 % from one interval to the next is the classic limit of a
  // sinus rhythm (Malik et al., Eur Heart J 10 (1989) 1060-1074); 25 % leaves room for the
  // strong respiratory arrhythmia of the young and of athletes, which 20 % would cut.
  double MaxThresholdShare = 0.25;
  // Intervals between a premature interval and the pause that follows it taken as one run of
  // ectopic beats (a triplet has two).
  int MaxEctopicRun = 4;
};

// The class of every interval (ms), in order. Fewer than three intervals, or intervals that
// are not positive finite numbers, cannot be set against a rhythm: the former stay Normal,
// the latter are Long or Short.
std::vector<TIntervalClass> ClassifyIntervals(std::span<const float> RR,
                                              const TClassificationRules& Rules = {});

// Classifies the intervals of Markers (Class of each marker but the last). With AutoExclude
// every interval that is not Normal is excluded (IsBad and AutoBad), except where the
// practitioner decided: an interval the practitioner excluded stays excluded, and one that
// was already of another class than Normal and included (accepted) stays included. Without
// AutoExclude the classes are all Normal and only the practitioner's exclusions remain.
void ClassifyMarkers(TRRList& Markers, bool AutoExclude);

// Intervals excluded by the classification, and intervals in all.
struct TAutoExclusionCount {
  int Excluded = 0;
  int Intervals = 0;
};
TAutoExclusionCount CountAutoExclusions(const TRRList& Markers);

// "Исключено автоматически: N из M интервалов".
std::string AutoExclusionText(const TAutoExclusionCount& Count);

// A marker correction the classification offers the practitioner: a missed beat is inserted
// in the middle of its interval, an extra beat's marker is deleted.
struct TOfferedCorrection {
  int Interval = 0;    // the interval it repairs (the first of an extra beat's two)
  bool Insert = false; // true: insert at Rtime; false: delete marker Marker
  float Rtime = 0;     // ms, for an insertion
  int Marker = 0;      // for a deletion
};
std::vector<TOfferedCorrection> OfferedCorrections(const TRRList& Markers);
// The correction offered for interval Interval (either interval of an extra beat), if any.
std::optional<TOfferedCorrection> OfferedCorrectionFor(const TRRList& Markers, int Interval);

// The compensatory interval that follows the premature interval Interval, or -1.
int CompensatoryIntervalOf(const TRRList& Markers, int Interval);

// What the practitioner is told when pointing at interval Interval: its number and length,
// its class, whether and by whom it is excluded, and the marker correction offered for it;
// "" for a normal interval that is taken.
std::string IntervalExplanation(const TRRList& Markers, int Interval);

// The class in words, for the practitioner ("экстрасистола: преждевременный интервал", ...).
std::string IntervalClassText(TIntervalClass Class);

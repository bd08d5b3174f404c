#pragma once
// Beat-by-beat scoring of a detector against reference beats, as ANSI/AAMI EC57 does: a
// detection within the match window of a reference beat is a true positive, each reference
// beat is matched at most once, and the edges of the record are left out.
#include <vector>

struct TBeatScore {
  int TruePositives = 0;
  int FalseNegatives = 0; // reference beats without a detection
  int FalsePositives = 0; // detections without a reference beat
  // Percent; 100 when there is nothing to find (or nothing was found).
  double Sensitivity() const;
  double Predictivity() const;
  TBeatScore& operator+=(const TBeatScore& Other);
};

struct TBeatScoreRule {
  double WindowSec = 0.15; // s, largest distance of a match
  double EdgeSec = 2;      // s left out at the start and the end
};

// Which reference beats and which detections were matched (in time order, each detection
// takes the earliest unmatched reference beat within WindowSec: as many pairs as possible).
struct TBeatMatch {
  std::vector<bool> Reference, Detected;
};
TBeatMatch MatchBeats(const std::vector<double>& Reference, const std::vector<double>& Detected,
                      double WindowSec);

// Reference and Detected: beat times in s on one time base, each in ascending order;
// RecordEndSec: the record's length, s. Beats outside [EdgeSec, RecordEndSec − EdgeSec] are
// not counted; a detection just inside may still match a reference beat just outside (and
// the other way round) so the edge does not create errors of its own.
TBeatScore ScoreBeats(const std::vector<double>& Reference, const std::vector<double>& Detected,
                      double RecordEndSec, const TBeatScoreRule& Rule = {});

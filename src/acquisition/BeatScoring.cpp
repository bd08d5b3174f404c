#include "acquisition/BeatScoring.h"

#include <cmath>
#include <cstddef>

double TBeatScore::Sensitivity() const {
  const int All = TruePositives + FalseNegatives;
  return All == 0 ? 100 : 100.0 * TruePositives / All;
}

double TBeatScore::Predictivity() const {
  const int All = TruePositives + FalsePositives;
  return All == 0 ? 100 : 100.0 * TruePositives / All;
}

TBeatScore& TBeatScore::operator+=(const TBeatScore& O) {
  TruePositives += O.TruePositives;
  FalseNegatives += O.FalseNegatives;
  FalsePositives += O.FalsePositives;
  return *this;
}

TBeatMatch MatchBeats(const std::vector<double>& Reference, const std::vector<double>& Detected,
                      double WindowSec) {
  // Both lists are sorted: in time order each detection takes the earliest reference beat
  // still free within the window. Taking the nearest instead can leave the next detection
  // without its beat (a detection nearer the later of two beats takes that one, and the
  // detection of the later beat finds nothing left); the earliest-first sweep pairs as many
  // as any matching can.
  TBeatMatch M{std::vector<bool>(Reference.size(), false),
               std::vector<bool>(Detected.size(), false)};
  std::size_t First = 0;
  for (std::size_t D = 0; D < Detected.size(); ++D) {
    const double T = Detected[D];
    while (First < Reference.size() && (Reference[First] < T - WindowSec || M.Reference[First]))
      ++First;
    if (First < Reference.size() && Reference[First] <= T + WindowSec) {
      M.Reference[First] = true;
      M.Detected[D] = true;
    }
  }
  return M;
}

TBeatScore ScoreBeats(const std::vector<double>& Reference, const std::vector<double>& Detected,
                      double RecordEndSec, const TBeatScoreRule& Rule) {
  const double From = Rule.EdgeSec, To = RecordEndSec - Rule.EdgeSec;
  const auto Inside = [&](double T) { return T >= From && T <= To; };
  const TBeatMatch M = MatchBeats(Reference, Detected, Rule.WindowSec);
  TBeatScore S;
  for (std::size_t R = 0; R < Reference.size(); ++R)
    if (Inside(Reference[R]))
      (M.Reference[R] ? S.TruePositives : S.FalseNegatives)++;
  for (std::size_t D = 0; D < Detected.size(); ++D)
    if (Inside(Detected[D]) && !M.Detected[D])
      ++S.FalsePositives;
  return S;
}

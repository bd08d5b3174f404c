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

TBeatScore ScoreBeats(const std::vector<double>& Reference, const std::vector<double>& Detected,
                      double RecordEndSec, const TBeatScoreRule& Rule) {
  const double From = Rule.EdgeSec, To = RecordEndSec - Rule.EdgeSec;
  const auto Inside = [&](double T) { return T >= From && T <= To; };
  // Greedy in time order: every detection takes the nearest unmatched reference beat within
  // the window; both lists are sorted, so one sweep suffices.
  std::vector<bool> RefUsed(Reference.size(), false), DetUsed(Detected.size(), false);
  std::size_t First = 0;
  for (std::size_t D = 0; D < Detected.size(); ++D) {
    const double T = Detected[D];
    while (First < Reference.size() && Reference[First] < T - Rule.WindowSec)
      ++First;
    std::size_t Best = Reference.size();
    double BestDistance = 0;
    for (std::size_t R = First; R < Reference.size() && Reference[R] <= T + Rule.WindowSec; ++R) {
      const double Distance = std::fabs(Reference[R] - T);
      if (!RefUsed[R] && (Best == Reference.size() || Distance < BestDistance)) {
        Best = R;
        BestDistance = Distance;
      }
    }
    if (Best != Reference.size()) {
      RefUsed[Best] = true;
      DetUsed[D] = true;
    }
  }
  TBeatScore S;
  for (std::size_t R = 0; R < Reference.size(); ++R)
    if (Inside(Reference[R]))
      (RefUsed[R] ? S.TruePositives : S.FalseNegatives)++;
  for (std::size_t D = 0; D < Detected.size(); ++D)
    if (Inside(Detected[D]) && !DetUsed[D])
      ++S.FalsePositives;
  return S;
}

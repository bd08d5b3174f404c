#include "results/BeatReview.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

double MedianOf(std::vector<double>& V) {
  if (V.empty())
    return 0;
  const auto Mid = V.begin() + static_cast<std::ptrdiff_t>(V.size() / 2);
  std::nth_element(V.begin(), Mid, V.end());
  double M = *Mid;
  if (V.size() % 2 == 0)
    M = (M + *std::max_element(V.begin(), Mid)) / 2;
  return M;
}

// Median of Values[From, To) leaving out Skip.
double LocalMedian(const std::vector<double>& Values, int Centre, int Neighbours) {
  const int N = static_cast<int>(Values.size());
  const int From = std::max(0, Centre - Neighbours), To = std::min(N, Centre + Neighbours + 1);
  std::vector<double> Window;
  for (int J = From; J < To; ++J)
    if (J != Centre && Values[static_cast<std::size_t>(J)] > 0)
      Window.push_back(Values[static_cast<std::size_t>(J)]);
  return MedianOf(Window);
}

} // namespace

std::vector<TSuspectBeat> FindSuspectBeats(const TRRList& Markers,
                                           const std::vector<float>& Amplitudes,
                                           const std::vector<int>& Accepted,
                                           const TSuspectRules& Rules) {
  std::vector<TSuspectBeat> Out;
  const int Count = static_cast<int>(Markers.size());
  if (Count < 3)
    return Out;
  std::vector<double> Intervals(static_cast<std::size_t>(Count - 1));
  for (int I = 0; I + 1 < Count; ++I)
    Intervals[static_cast<std::size_t>(I)] = MarkerTime(Markers[static_cast<std::size_t>(I) + 1]) -
                                             MarkerTime(Markers[static_cast<std::size_t>(I)]);
  const bool HaveHeights = Amplitudes.size() == Markers.size();
  std::vector<double> Heights;
  if (HaveHeights)
    for (float A : Amplitudes)
      Heights.push_back(std::fabs(static_cast<double>(A)));

  // A marker to be deleted no longer starts an interval: the next beat is measured from the
  // last one kept, so a doubled beat is reported once, not again as a short interval after it.
  int Kept = 0;
  for (int M = 1; M < Count; ++M) {
    const int I = M - 1; // the interval ending at marker M
    const int Prev = Kept;
    Kept = M;
    if (Markers[static_cast<std::size_t>(Prev)].IsBad ||
        std::find(Accepted.begin(), Accepted.end(), M) != Accepted.end())
      continue;
    const double RR = MarkerTime(Markers[static_cast<std::size_t>(M)]) -
                      MarkerTime(Markers[static_cast<std::size_t>(Prev)]);
    const double Median = LocalMedian(Intervals, I, Rules.Neighbours);
    if (!(Median > 0))
      continue;
    TSuspectBeat S;
    S.Marker = M;
    S.Interval = Prev;
    bool Found = true;
    const double QTms = 1000 * Rules.QTSeconds * std::sqrt(Median / 1000);
    const double Next = M + 1 < Count ? Intervals[static_cast<std::size_t>(M)] : 0;
    if (RR < Rules.ShortShare * Median && RR <= QTms) {
      S.Kind = TSuspectKind::InTWave;
      S.Suggestion = TSuspectAction::DeleteMarker;
    } else if (RR < Rules.ShortShare * Median && Next > 0 &&
               std::fabs(RR + Next - Median) <= Rules.DoubledTolerance * Median) {
      S.Kind = TSuspectKind::Doubled;
      S.Suggestion = TSuspectAction::DeleteMarker;
    } else if (RR < Rules.ShortShare * Median) {
      S.Kind = TSuspectKind::Short;
      S.Suggestion = TSuspectAction::ExcludeInterval;
    } else if (RR > Rules.LongShare * Median) {
      S.Kind = TSuspectKind::Long;
      S.Suggestion = TSuspectAction::ExcludeInterval;
    } else if (HaveHeights) {
      const double H = Heights[static_cast<std::size_t>(M)];
      const double Typical = LocalMedian(Heights, M, Rules.Neighbours);
      Found =
          Typical > 0 && (H < Rules.LowAmplitude * Typical || H > Rules.HighAmplitude * Typical);
      S.Kind = TSuspectKind::Amplitude;
      S.Suggestion = TSuspectAction::Accept; // its timing is ordinary: most likely a real beat
    } else {
      Found = false;
    }
    // A beat as tall as its neighbours is a real (premature) beat, not a T wave or a spike:
    // its interval is excluded rather than its marker deleted.
    if (Found && S.Suggestion == TSuspectAction::DeleteMarker && HaveHeights) {
      const double Typical = LocalMedian(Heights, M, Rules.Neighbours);
      if (Typical > 0 && Heights[static_cast<std::size_t>(M)] >= Rules.RealBeatHeight * Typical)
        S.Suggestion = TSuspectAction::ExcludeInterval;
    }
    if (Found) {
      Out.push_back(S);
      if (S.Suggestion == TSuspectAction::DeleteMarker)
        Kept = Prev;
    }
  }
  return Out;
}

TRRList ApplySuspectSuggestions(TRRList Markers, const std::vector<TSuspectBeat>& Suspects) {
  for (const TSuspectBeat& S : Suspects)
    if (S.Suggestion == TSuspectAction::ExcludeInterval && S.Interval >= 0 &&
        S.Interval + 1 < static_cast<int>(Markers.size()))
      Markers[static_cast<std::size_t>(S.Interval)].IsBad = true;
  for (auto It = Suspects.rbegin(); It != Suspects.rend(); ++It)
    if (It->Suggestion == TSuspectAction::DeleteMarker && It->Marker >= 0 &&
        It->Marker < static_cast<int>(Markers.size())) {
      // The joined interval keeps the exclusion of the one before, as a deletion by hand does.
      Markers.erase(Markers.begin() + It->Marker);
    }
  return Markers;
}

std::string SuspectCountText(int Count) {
  return "Подозрительных: " + std::to_string(Count);
}

std::string CurrentSuspectText(int Current, int Count) {
  return "Текущий: " + std::to_string(Current + 1) + " из " + std::to_string(Count);
}

#include "acquisition/StrapBeats.h"

#include <algorithm>

namespace {

constexpr std::size_t kLagWindow = 60; // notifications, about a minute

} // namespace

void TStrapBeats::Add(double Seconds, const THeartRateMeasurement& M,
                      const std::vector<std::uint8_t>& Bytes, std::vector<TStrapBeat>& Out) {
  double Sum = 0;
  for (const std::uint16_t R : M.RR)
    Sum += R * StrapRRUnit;
  if (M.RR.empty())
    return;
  // The same bytes again long before their intervals could have passed: a repeat.
  if (FStarted && !FReanchor && Bytes == FLastBytes && Seconds - FLastArrival < Sum / 2) {
    ++FDroppedRepeats;
    return;
  }
  double Start = FLastBeat; // where this notification's beats begin
  if (!FStarted) {
    FStarted = true;
    FOrigin = Seconds - Sum;
    Out.push_back({0, 0});
  } else {
    const double Lag = Seconds - (FOrigin + FLastBeat + Sum);
    const double UsualLag =
        FRecentLags.empty() ? 0 : *std::min_element(FRecentLags.begin(), FRecentLags.end());
    if (FReanchor || Lag - UsualLag > LossTolerance) {
      // Beats are missing before this notification's: they took the time by which it came
      // later than usual, so its beats start that much later and the gap stays a gap.
      const double Shift = std::max(0.0, Lag - UsualLag);
      if (Shift > 0)
        ++FGaps;
      Start += Shift;
      FRecentLags.clear();
    }
  }
  FReanchor = false;
  double Time = Start, Previous = FLastBeat;
  for (const std::uint16_t R : M.RR) {
    Time += R * StrapRRUnit;
    Out.push_back({Time, Time - Previous});
    Previous = Time;
  }
  FLastBeat = Time;
  FLastArrival = Seconds;
  FLastBytes = Bytes;
  FRecentLags.push_back(Seconds - (FOrigin + FLastBeat));
  if (FRecentLags.size() > kLagWindow)
    FRecentLags.pop_front();
}

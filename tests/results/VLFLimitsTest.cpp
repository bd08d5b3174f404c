#include "results/VLFLimits.h"

#include <gtest/gtest.h>

namespace {

// Beats every Step ms for Seconds; Excluded: the intervals from that many beats on are
// excluded.
TRRList Beats(double Seconds, float Step, int ExcludedFrom = -1) {
  TRRList M;
  for (float T = 0; T <= Seconds * 1000; T += Step)
    M.push_back({T, ExcludedFrom >= 0 && int(M.size()) >= ExcludedFrom, 0});
  return M;
}

} // namespace

// The rule counts what the analysis took, not how long the recording ran.
TEST(VLFLimits, VLFNeedsFiveMinutesOfAnalysedIntervals) {
  struct TCase {
    const char* Name;
    TRRList Markers;
    bool NotAssessed;
  };
  const TCase Cases[] = {
      {"3 minutes", Beats(180, 800), true},
      {"6 minutes", Beats(360, 800), false},
      {"exactly 5 minutes", Beats(300, 1000), false},
      {"6 minutes with the last 2 excluded", Beats(360, 800, 300), true},
      {"too few intervals for any index", Beats(2, 800), false},
      {"no markers", {}, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(VLFNotAssessed(CalcHRVIndices(C.Markers)), C.NotAssessed);
  }
  EXPECT_NEAR(AnalysedSeconds(CalcHRVIndices(Beats(180, 800))), 180, 0.01);
}

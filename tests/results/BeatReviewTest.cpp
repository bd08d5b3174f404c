#include "results/BeatReview.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Markers of a steady rhythm with a gentle sway: 800 ± 40 ms.
TRRList Rhythm(int Count) {
  TRRList M;
  float T = 500;
  for (int I = 0; I < Count; ++I) {
    M.push_back({T, false, 0});
    T += 800 + 40 * static_cast<float>(std::sin(I * 0.7));
  }
  return M;
}

void InsertAt(TRRList& M, float Rtime) {
  auto It = M.begin();
  while (It != M.end() && It->Rtime < Rtime)
    ++It;
  M.insert(It, {Rtime, false, 0});
}

} // namespace

// Each injected error is found at its marker with the repair it needs, and nothing else is
// flagged; carrying out the suggestions gives back the true beats.
TEST(SuspectBeats, InjectedErrorsAreFoundWithTheirRepair) {
  struct TCase {
    const char* Name;
    void (*Inject)(TRRList&);
    int Marker; // the suspect marker after the injection
    TSuspectKind Kind;
    TSuspectAction Suggestion;
  };
  const TCase Cases[] = {
      {"T wave taken for a beat", [](TRRList& M) { InsertAt(M, M[20].Rtime + 300); }, 21,
       TSuspectKind::InTWave, TSuspectAction::DeleteMarker},
      {"doubled beat", [](TRRList& M) { InsertAt(M, M[20].Rtime + 450); }, 21,
       TSuspectKind::Doubled, TSuspectAction::DeleteMarker},
      {"missed beat", [](TRRList& M) { M.erase(M.begin() + 20); }, 20, TSuspectKind::Long,
       TSuspectAction::ExcludeInterval},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TRRList Truth = Rhythm(40);
    TRRList M = Truth;
    C.Inject(M);
    const auto Found = FindSuspectBeats(M, {});
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0].Marker, C.Marker);
    EXPECT_EQ(Found[0].Kind, C.Kind);
    EXPECT_EQ(Found[0].Suggestion, C.Suggestion);
    const TRRList Repaired = ApplySuspectSuggestions(M, Found);
    if (C.Suggestion == TSuspectAction::DeleteMarker) {
      ASSERT_EQ(Repaired.size(), Truth.size());
      for (std::size_t K = 0; K < Truth.size(); ++K)
        EXPECT_EQ(Repaired[K].Rtime, Truth[K].Rtime);
    } else { // the long interval is kept out of the analysis
      EXPECT_TRUE(Repaired[std::size_t(C.Marker - 1)].IsBad);
    }
  }
}

TEST(SuspectBeats, PrematureBeatAndItsPauseAreExcludedNotDeleted) {
  TRRList M = Rhythm(40);
  // A premature beat at 60 % of the interval with a full compensatory pause.
  M[20].Rtime = M[19].Rtime + 0.6f * (M[20].Rtime - M[19].Rtime);
  M[21].Rtime = M[19].Rtime + 2 * 800;
  const auto Found = FindSuspectBeats(M, {});
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(Found[0].Marker, 20);
  EXPECT_EQ(Found[0].Kind, TSuspectKind::Short);
  EXPECT_EQ(Found[1].Marker, 21);
  EXPECT_EQ(Found[1].Kind, TSuspectKind::Long);
  const TRRList Repaired = ApplySuspectSuggestions(M, Found);
  ASSERT_EQ(Repaired.size(), M.size());
  EXPECT_TRUE(Repaired[19].IsBad);
  EXPECT_TRUE(Repaired[20].IsBad);
  EXPECT_FALSE(Repaired[21].IsBad);
}

TEST(SuspectBeats, HeightFarFromItsNeighboursIsFlagged) {
  const TRRList M = Rhythm(30);
  std::vector<float> Heights(M.size(), 1000);
  Heights[10] = 3000; // a spike of noise on time, or a ventricular beat
  Heights[15] = 200;
  const auto Found = FindSuspectBeats(M, Heights);
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(Found[0].Marker, 10);
  EXPECT_EQ(Found[1].Marker, 15);
  EXPECT_EQ(Found[0].Kind, TSuspectKind::Amplitude);
  // Heights of another length than the markers are left out.
  EXPECT_TRUE(FindSuspectBeats(M, {1000, 1000}).empty());
}

// What the practitioner has dealt with is not asked again; a steady rhythm has no suspects.
TEST(SuspectBeats, HandledIntervalsAndSteadyRhythmsStayQuiet) {
  TRRList M = Rhythm(40);
  EXPECT_TRUE(FindSuspectBeats(M, {}).empty());
  EXPECT_TRUE(FindSuspectBeats(TRRList(M.begin(), M.begin() + 2), {}).empty());
  M.erase(M.begin() + 20);
  ASSERT_EQ(FindSuspectBeats(M, {}).size(), 1u);
  EXPECT_TRUE(FindSuspectBeats(M, {}, {20}).empty()); // accepted as it is
  M[19].IsBad = true;                                 // excluded
  EXPECT_TRUE(FindSuspectBeats(M, {}).empty());
  EXPECT_EQ(SuspectCountText(3), "Подозрительных: 3");
}

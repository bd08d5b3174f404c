#include "acquisition/PulseFinder.h"

#include "acquisition/BeatScoring.h"
#include "acquisition/RecordingFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr float Rate = 512; // samples/s

float TimeOf(int Sample) {
  return Sample / Rate;
} // s, exact in float

// The recording loop's finder: 80 ms window, 100 µV threshold, 400 ms refractory time.
TPulseFinder RecordingFinder() {
  TPulseFinder P(Rate, 0.08f);
  P.ECGThreshold = 100;
  P.ECGSkipTime = 0.4f;
  return P;
}

TEST(PulseFinder, WindowSize) {
  const struct {
    float Rate, Length;
    int N, H;
  } Cases[] = {
      {512, 0.08f, 41, 20}, // 40.96 samples
      {4, 0.625f, 2, 1},    // 2.5 rounds to even
      {4, 0.875f, 4, 2},    // 3.5 rounds to even
      {512, 0, 1, 0},       // degenerate lengths still give a usable window
      {512, -1, 1, 0},      {512, NAN, 1, 0},
  };
  for (const auto& C : Cases) {
    TPulseFinder P(C.Rate, C.Length);
    EXPECT_EQ(P.BufSize(), C.N) << C.Rate << " x " << C.Length;
    EXPECT_EQ(P.Half(), C.H);
    EXPECT_EQ(P.OstrelFrequency(), C.Rate);
    for (int K = 0; K < 200; ++K) // must not fault, whatever the size
      P.Put(K % 7 == 0 ? 1000.0f : 0.0f, TimeOf(K));
  }
  TPulseFinder P(512, 0.08f);
  EXPECT_EQ(P.ECGThreshold, 50);
  EXPECT_EQ(P.PulseTime, 0);
  EXPECT_EQ(P.PulseValue, 0);
  EXPECT_EQ(P.ECGValue, -1);
}

// After a Reset the window holds zeros until the ring has passed over every slot; a steady
// offset must not be taken for a rise against them.
TEST(PulseFinder, SteadySignalNeverTriggers) {
  for (float Level : {0.0f, 300.0f, -300.0f, 5000.0f, -5000.0f}) {
    TPulseFinder P = RecordingFinder();
    for (int Round = 0; Round < 2; ++Round) { // also after a Reset in mid-stream
      for (int K = 0; K < 3 * 512; ++K) {
        P.Put(Level, 100 + TimeOf(K));
        ASSERT_FALSE(P.IsFound()) << "level " << Level << ", sample " << K;
        ASSERT_EQ(P.ECGValue, -1);
      }
      P.Reset();
    }
  }
}

// A ramp rises by the same amount across the window on every sample, so every sample outside
// the refractory time qualifies and the timing of the detections is exact.
TEST(PulseFinder, RefractoryTimeAndStrictThreshold) {
  TPulseFinder P = RecordingFinder();
  P.ECGThreshold = 190;  // the ramp's rise is exactly 19 samples x 10 µV = 190
  P.ECGSkipTime = 0.25f; // 128 samples
  for (int K = 0; K < 2000; ++K)
    ASSERT_FALSE(P.Put(10.0f * K, TimeOf(K)) || P.IsFound()) << "sample " << K;

  P.Reset();
  P.ECGThreshold = 189.99f;
  std::vector<int> Found, Reported;
  for (int K = 0; K < 500; ++K) {
    const bool Beat = P.Put(10.0f * K, TimeOf(K));
    EXPECT_EQ(P.CanRecord, Beat);
    if (P.IsFound() && (Found.empty() || P.PulseTime != TimeOf(Found.back())))
      Found.push_back(static_cast<int>(std::lround(P.PulseTime * Rate)));
    if (Beat) {
      Reported.push_back(K);
      EXPECT_EQ(P.ECGValue, 10.0f * K); // the newest sample is the largest
    } else {
      EXPECT_EQ(P.ECGValue, -1);
    }
  }
  // First test once every slot has been filled (2N - 1 = 81 samples, index 80). At 128
  // samples after the peak T - PulseTime equals the skip time: still refractory. Sample 129
  // ends it without being tested; sample 130 detects.
  ASSERT_EQ(Found, (std::vector<int>{80, 210, 340, 470}));
  EXPECT_EQ(Reported, (std::vector<int>{210, 340, 470})); // the first only sets the reference
  EXPECT_FLOAT_EQ(P.PulseValue, 130 / Rate);
}

// A refractory time shorter than the window leaves the last peak in the window when the next
// detection is tried: it is never reported again, so beats stay in time order.
TEST(PulseFinder, ShortRefractoryTimeNeverReportsAPeakAgain) {
  for (float Skip : {0.0f, 0.02f, 0.05f}) {
    SCOPED_TRACE(Skip);
    TPulseFinder P = RecordingFinder();
    P.ECGSkipTime = Skip;
    int Beats = 0;
    float Last = -1;
    for (int K = 0; K < 10 * 512; ++K) {
      const double T = TimeOf(K);
      const double Phase = std::fmod(T, 0.8) - 0.4; // an R peak every 0.8 s
      if (!P.Put(float(600 * std::exp(-std::pow(Phase / 0.012, 2))), TimeOf(K)))
        continue;
      ++Beats;
      EXPECT_GT(P.PulseValue, 0) << "sample " << K;
      EXPECT_GT(P.PulseTime, Last) << "sample " << K;
      Last = P.PulseTime;
    }
    EXPECT_GE(Beats, 11); // the peaks are found (with late echoes on their falling side)
  }
}

TEST(PulseFinder, EqualMaximaTakeTheLowestSlot) {
  // With a fresh finder the first 40 samples go to slot 0, sample 40 to slot 40 and sample s
  // after that to slot (s - 41) mod 41. A plateau starting at sample 112 fills slots 30 ... 40
  // and then wraps to 0 ... 10; it is detected when its start is 21 samples old.
  TPulseFinder P = RecordingFinder();
  const int Start = 112;
  bool Found = false;
  for (int K = 0; K <= Start + 21 && !Found; ++K) {
    P.Put(K >= Start ? 500.0f : 0.0f, TimeOf(K));
    Found = P.IsFound();
    if (Found) {
      EXPECT_EQ(K, Start + 21);
      // Slot 0 holds the plateau's 12th sample, newer than slot 30's first one.
      EXPECT_EQ(P.PulseTime, TimeOf(Start + 11));
    }
  }
  EXPECT_TRUE(Found);
}

// ---- Synthetic ECG ------------------------------------------------------------------------

double Wave(double T, double Centre, double Amplitude, double Sigma) {
  const double X = (T - Centre) / Sigma;
  return Amplitude * std::exp(-X * X / 2);
}

struct TSynthetic {
  std::vector<float> Samples; // µV, 512 samples/s
  std::vector<double> RTimes; // s, reference R peaks
};

// P-QRS-T complexes (R 1200 µV) at a rate that drifts between about 50 and 110 beats/min,
// with baseline wander, mains hum, noise and an electrode offset.
TSynthetic MakeEcg(double Seconds, unsigned Seed) {
  TSynthetic S;
  std::mt19937 Rng(Seed);
  std::normal_distribution<double> Noise(0, 15);
  std::uniform_real_distribution<double> Jitter(-0.04, 0.04);
  for (double T = 0.5; T < Seconds - 1;) {
    S.RTimes.push_back(T);
    T += 0.9 + 0.35 * std::sin(2 * std::numbers::pi * T / 40) + Jitter(Rng);
  }
  const int N = static_cast<int>(Seconds * Rate);
  S.Samples.resize(N);
  for (int K = 0; K < N; ++K) {
    const double T = K / static_cast<double>(Rate);
    double V = 800 + 250 * std::sin(2 * std::numbers::pi * 0.25 * T) +
               80 * std::sin(2 * std::numbers::pi * 50 * T) + Noise(Rng);
    for (double R : S.RTimes) {
      if (std::fabs(T - R) > 0.6)
        continue;
      V += Wave(T, R - 0.16, 80, 0.03) + Wave(T, R - 0.03, -120, 0.01) + Wave(T, R, 1200, 0.011) +
           Wave(T, R + 0.03, -300, 0.012) + Wave(T, R + 0.28, 250, 0.05);
    }
    S.Samples[K] = static_cast<float>(V);
  }
  return S;
}

// The largest error of a detected interval (s) against the reference interval it stands for:
// pairs of the beat-by-beat match, in time order, whose reference beat and the one before
// it were both found.
double WorstIntervalError(const std::vector<double>& Reference, const TBeatMatch& Match,
                          const std::vector<double>& Intervals) {
  std::vector<size_t> Found;
  for (size_t R = 0; R < Reference.size(); ++R)
    if (Match.Reference[R])
      Found.push_back(R);
  double Worst = 0;
  size_t Pair = 0;
  for (size_t D = 0; D < Match.Detected.size(); ++D) {
    if (!Match.Detected[D])
      continue;
    const size_t R = Found[Pair++];
    if (R > 0 && Match.Reference[R - 1] && !std::isnan(Intervals[D]))
      Worst = std::max(Worst, std::fabs(Intervals[D] - (Reference[R] - Reference[R - 1])));
  }
  return Worst;
}

TEST(PulseFinder, ScoresSyntheticEcgThroughRecordingFilters) {
  for (unsigned Seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    const TSynthetic Ecg = MakeEcg(120, Seed);
    TRecordingFilters Filters = MakeRecordingFilters();
    TPulseFinder P = RecordingFinder();
    std::vector<double> Detected, Intervals;
    bool First = true;
    for (size_t K = 0; K < Ecg.Samples.size(); ++K) {
      const float V = Filters.Filter(Ecg.Samples[K]);
      const bool Beat = P.Put(V, TimeOf(static_cast<int>(K)));
      // The first beat only sets the reference time; its peak is still a detection.
      if (Beat || (First && P.IsFound())) {
        Detected.push_back(P.PulseTime);
        Intervals.push_back(Beat ? P.PulseValue : NAN);
        First = false;
      }
    }
    // The filters delay the R peak by about 10 ms; the whole record is scored.
    for (double& T : Detected)
      T -= 0.010;
    const TBeatScoreRule Rule{.WindowSec = 0.015, .EdgeSec = 0};
    const TBeatScore S = ScoreBeats(Ecg.RTimes, Detected, 120, Rule);
    EXPECT_EQ(S.Sensitivity(), 100) << S.FalseNegatives << " missed of " << Ecg.RTimes.size();
    EXPECT_EQ(S.Predictivity(), 100) << S.FalsePositives << " false detections";
    EXPECT_LT(
        WorstIntervalError(Ecg.RTimes, MatchBeats(Ecg.RTimes, Detected, Rule.WindowSec), Intervals),
        0.004); // within two samples
  }
}

TEST(PulseFinder, BeatsOneByOne) {
  // Clean R spikes: the detected peak is the sample of the spike itself.
  TPulseFinder P = RecordingFinder();
  const int Spikes[] = {300, 700, 850, 1300}; // 850 is 293 ms after 700: refractory
  std::vector<int> Found;
  bool SawFirst = false;
  for (int K = 0; K < 1600; ++K) {
    float V = 0;
    for (int S : Spikes)
      V += 900 * std::exp(-0.5f * ((K - S) / 5.0f) * ((K - S) / 5.0f));
    const bool WasFound = P.IsFound();
    const bool Beat = P.Put(V, 2 + TimeOf(K));
    if (!WasFound && P.IsFound() && !SawFirst) { // the first peak's detection reports nothing
      SawFirst = true;
      EXPECT_FALSE(Beat);
      EXPECT_EQ(P.PulseTime, 2 + TimeOf(300));
    }
    if (Beat) {
      Found.push_back(static_cast<int>(std::lround((P.PulseTime - 2) * Rate)));
      EXPECT_FLOAT_EQ(P.ECGValue, 900);
    }
  }
  EXPECT_EQ(Found, (std::vector<int>{700, 1300}));
  EXPECT_FLOAT_EQ(P.PulseValue, 600 / Rate);

  // After a Reset the next beat is again only a reference.
  P.Reset();
  EXPECT_EQ(P.PulseTime, 0);
  EXPECT_EQ(P.PulseValue, 0);
  EXPECT_EQ(P.ECGValue, -1);
  int Reported = 0;
  for (int K = 0; K < 800; ++K)
    Reported += P.Put(900 * std::exp(-0.5f * ((K - 400) / 5.0f) * ((K - 400) / 5.0f)), TimeOf(K));
  EXPECT_EQ(Reported, 0);
  EXPECT_EQ(P.PulseTime, TimeOf(400));
}

} // namespace

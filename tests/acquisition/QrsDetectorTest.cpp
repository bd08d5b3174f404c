#include "acquisition/QrsDetector.h"

#include "acquisition/BeatScoring.h"
#include "acquisition/RecordingFilters.h"
#include "acquisition/Redetection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double Rate = 512;

// A synthetic one-lead ECG, µV before the recording filters: beats at the given times, each a
// P wave, an R wave and an S wave and a T wave (Gaussians).
struct TBeatShape {
  double R = 1000, S = 300, T = 300, P = 100; // µV
  double Width = 0.008;                       // s, SD of R and S
};

void AddBeat(std::vector<float>& Uv, double At, const TBeatShape& B) {
  const auto Wave = [&](double Centre, double Height, double Sd) {
    const long From = std::max(0L, std::lround((Centre - 4 * Sd) * Rate));
    const long To =
        std::min(static_cast<long>(Uv.size()) - 1, std::lround((Centre + 4 * Sd) * Rate));
    for (long K = From; K <= To; ++K) {
      const double D = K / Rate - Centre;
      Uv[static_cast<std::size_t>(K)] +=
          static_cast<float>(Height * std::exp(-D * D / (2 * Sd * Sd)));
    }
  };
  Wave(At - 0.16, B.P, 0.025);
  Wave(At, B.R, B.Width);
  Wave(At + 3 * B.Width, -B.S, B.Width);
  Wave(At + 0.28, B.T, 0.05);
}

struct TSignal {
  std::vector<float> Filtered, Times;
  std::vector<double> Beats; // true R times, s
};

// Beats every 60 / Bpm s from FirstBeat on, white noise of NoiseUv RMS, through the recording
// filters.
TSignal Ecg(double Seconds, double Bpm, double FirstBeat = 0.4, double NoiseUv = 5,
            const TBeatShape& Shape = {}) {
  TSignal S;
  std::vector<float> Uv(static_cast<std::size_t>(Seconds * Rate), 0.0f);
  for (double T = FirstBeat; T < Seconds - 0.5; T += 60 / Bpm) {
    AddBeat(Uv, T, Shape);
    S.Beats.push_back(T);
  }
  std::mt19937 Rng(5);
  std::normal_distribution<double> Noise(0, NoiseUv);
  TRecordingFilters F = MakeRecordingFilters();
  for (std::size_t K = 0; K < Uv.size(); ++K) {
    S.Filtered.push_back(F.Filter(Uv[K] + static_cast<float>(Noise(Rng))));
    S.Times.push_back(static_cast<float>(K / Rate));
  }
  return S;
}

std::vector<double> Detect(const TSignal& S) {
  const std::vector<float> B =
      DetectBeatTimes(S.Filtered.data(), S.Times.data(), S.Filtered.size(), TDetectorSettings{});
  return {B.begin(), B.end()};
}

int CountWithin(const std::vector<double>& Beats, double From, double To) {
  return static_cast<int>(
      std::count_if(Beats.begin(), Beats.end(), [&](double T) { return T > From && T < To; }));
}

} // namespace

// Inputs that hold no beats, or break off, or come at the ends of the rate range: nothing is
// made up where there is no heart signal, the beats around are found, and the detector ends.
TEST(QrsDetector, BadInputs) {
  struct TCase {
    const char* Name;
    TSignal Signal;
    double QuietFrom = 0, QuietTo = 0; // s: no beat may lie here
    double MinSensitivity = 0;         // % of the true beats found (0: nothing to find)
  };
  std::vector<TCase> Cases;
  {
    TSignal Flat = Ecg(60, 60, 0, 0);
    Flat.Beats.clear();
    std::fill(Flat.Filtered.begin(), Flat.Filtered.end(), 0.0f);
    Cases.push_back({"flat", Flat, 0, 60});
  }
  {
    // A floating lead: broadband noise of 30 µV RMS, no heart.
    TSignal Noise;
    std::mt19937 Rng(11);
    std::normal_distribution<double> G(0, 30);
    TRecordingFilters F = MakeRecordingFilters();
    for (int K = 0; K < 300 * 512; ++K) {
      Noise.Filtered.push_back(F.Filter(static_cast<float>(G(Rng))));
      Noise.Times.push_back(static_cast<float>(K / Rate));
    }
    Cases.push_back({"noise only", Noise, 0, 300});
  }
  {
    // The lead comes off for 30 s: the input sits on its rail, then the ECG comes back.
    TSignal Rail;
    std::vector<float> Uv(70 * 512, 0.0f);
    for (double T = 0.4; T < 69.5; T += 0.8)
      if (T < 19.5 || T > 50.5) {
        AddBeat(Uv, T, {});
        Rail.Beats.push_back(T);
      }
    TRecordingFilters F = MakeRecordingFilters();
    for (std::size_t K = 0; K < Uv.size(); ++K) {
      const double T = K / Rate;
      Rail.Filtered.push_back(F.Filter(T >= 20 && T < 50 ? 16000.0f : Uv[K]));
      Rail.Times.push_back(static_cast<float>(T));
    }
    // The filters take a second to settle after the step back: a beat or two is lost there.
    Cases.push_back({"rail", Rail, 19.9, 50, 95});
  }
  {
    // Ten minutes without samples (a lost link): the time base jumps.
    TSignal Gap = Ecg(60, 70);
    for (std::size_t K = Gap.Times.size() / 2; K < Gap.Times.size(); ++K)
      Gap.Times[K] += 600;
    for (double& B : Gap.Beats)
      if (B >= 30)
        B += 600;
    Cases.push_back({"10-minute gap", Gap, 30, 630, 98});
  }
  {
    TSignal Nan = Ecg(60, 70);
    for (std::size_t K = 100; K < Nan.Filtered.size(); K += 997)
      Nan.Filtered[K] = K % 2 ? NAN : INFINITY;
    Cases.push_back({"NaN samples", Nan, 0, 0, 99});
  }
  TBeatShape Narrow;
  Narrow.Width = 0.006;
  Narrow.T = 150;
  Cases.push_back({"250 beats/min", Ecg(60, 250, 0.4, 5, Narrow), 0, 0, 90});
  Cases.push_back({"30 beats/min", Ecg(120, 30), 0, 0, 100});

  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::vector<double> Found = Detect(C.Signal);
    for (double T : Found)
      ASSERT_TRUE(std::isfinite(T));
    EXPECT_TRUE(std::is_sorted(Found.begin(), Found.end()));
    EXPECT_EQ(CountWithin(Found, C.QuietFrom, C.QuietTo), 0);
    if (C.MinSensitivity > 0) {
      const double End = C.Signal.Times.back();
      const TBeatScore Score = ScoreBeats(C.Signal.Beats, Found, End, {0.15, 0});
      EXPECT_GE(Score.Sensitivity(), C.MinSensitivity);
      EXPECT_GE(Score.Predictivity(), C.MinSensitivity);
    } else {
      EXPECT_TRUE(Found.empty()) << Found.size() << " beats, the first at " << Found.front();
    }
  }
}

// The squared slope does not see the direction of the complex, and the marker takes the
// deflection the recent beats point to: the inverted signal gives the same beats, within a
// sample or two, also when R and S are about as large and alternate a little.
TEST(QrsDetector, InvertedSignalGivesTheSameBeats) {
  TSignal S;
  std::vector<float> Uv(120 * 512, 0.0f);
  std::mt19937 Rng(3);
  std::uniform_real_distribution<double> Ratio(0.8, 1.2), Jitter(-0.08, 0.08);
  for (double T = 0.5; T < 119; T += 0.85 + Jitter(Rng)) {
    TBeatShape B;
    B.S = B.R * Ratio(Rng);
    AddBeat(Uv, T, B);
  }
  std::normal_distribution<double> Noise(0, 15);
  for (float& V : Uv)
    V += static_cast<float>(Noise(Rng));
  TRecordingFilters F = MakeRecordingFilters(), G = MakeRecordingFilters();
  TSignal Minus;
  for (std::size_t K = 0; K < Uv.size(); ++K) {
    S.Filtered.push_back(F.Filter(Uv[K]));
    Minus.Filtered.push_back(G.Filter(-Uv[K]));
    S.Times.push_back(static_cast<float>(K / Rate));
  }
  Minus.Times = S.Times;
  const std::vector<double> Up = Detect(S), Down = Detect(Minus);
  ASSERT_GT(Up.size(), 130u);
  ASSERT_EQ(Up.size(), Down.size());
  for (std::size_t K = 0; K < Up.size(); ++K)
    EXPECT_NEAR(Up[K], Down[K], 2.5 / Rate) << K;
}

// The first seconds are learnt and then looked at again: the first beat is found, at its R
// wave, and no beat is reported twice or out of order although the first ones come late.
TEST(QrsDetector, FindsTheFirstBeatAndReportsEachOnceInOrder) {
  for (const double First : {0.3, 0.9}) {
    SCOPED_TRACE(First);
    const TSignal S = Ecg(20, 75, First);
    TQrsDetector D;
    std::vector<double> Found;
    std::size_t FirstReportAt = 0;
    TQrsBeat B;
    for (std::size_t K = 0; K < S.Filtered.size(); ++K) {
      D.Put(S.Filtered[K], S.Times[K]);
      while (D.NextBeat(B)) {
        if (Found.empty())
          FirstReportAt = K;
        if (!Found.empty()) {
          EXPECT_NEAR(B.Interval, B.Time - Found.back(), 1e-5);
        }
        Found.push_back(B.Time);
      }
    }
    D.Flush();
    while (D.NextBeat(B))
      Found.push_back(B.Time);
    ASSERT_EQ(Found.size(), S.Beats.size());
    for (std::size_t K = 0; K < Found.size(); ++K) { // the R peak of the filtered signal
      const auto From = static_cast<std::size_t>(S.Beats[K] * Rate);
      const auto Peak = std::max_element(S.Filtered.begin() + From, S.Filtered.begin() + From + 20);
      EXPECT_NEAR(Found[K], S.Times[static_cast<std::size_t>(Peak - S.Filtered.begin())],
                  0.5 / Rate)
          << K;
    }
    // Live, the first beats wait for the learning seconds.
    EXPECT_GE(FirstReportAt, static_cast<std::size_t>(TQrsDetector::kLearnSamples - 1));
  }
}

// A candidate within 360 ms of a beat that climbs at less than half its slope is a T wave, and
// a large P wave is not a beat either: tall, steep T waves and P waves give no extra beats.
TEST(QrsDetector, TallTAndPWavesAreNotBeats) {
  TBeatShape Tall;
  Tall.T = 900;
  Tall.P = 400;
  const TSignal S = Ecg(120, 70, 0.4, 10, Tall);
  const TBeatScore Score = ScoreBeats(S.Beats, Detect(S), 120, {0.15, 0});
  EXPECT_EQ(Score.FalsePositives, 0);
  EXPECT_EQ(Score.FalseNegatives, 0);
}

#include "acquisition/QrsDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kRate = TQrsDetector::kRate;
constexpr int Ms(int Milliseconds) {
  return Milliseconds * kRate / 1000;
}

constexpr double kLowHz = 5, kHighHz = 15; // pass band of the QRS
constexpr int kWindow = Ms(150);           // moving integration, about the widest QRS
constexpr int kRefractory = Ms(200);       // no second beat within it
constexpr int kPeakHold = Ms(95);          // an integral peak is taken after this fall time
constexpr int kTWaveLimit = Ms(360);       // a later candidate cannot be a T wave
constexpr double kMissedShare = 1.66;      // search back after this share of the mean RR
constexpr int kMaxRR = 3 * kRate;          // longer gaps are not a rhythm
constexpr int kStartBlank = Ms(100);       // the filters settle after a (re)start
// The complex is looked for in the signal before the integral's peak, which lags the QRS by
// the filters' delay and up to the integration window.
constexpr int kSearchFrom = Ms(300), kSearchTo = Ms(10);
// A beat stands this far above the quiet integral (its lower fifth over the last seconds):
// stationary noise, whose integral has few degrees of freedom, does not reach it in many
// minutes. A candidate where the rhythm puts the next beat needs half of it, so the beats of a
// fast rhythm, whose integral never falls quite back between them, are kept.
constexpr double kQuietFactor = 16, kRhythmQuietFactor = 8;
constexpr double kMinIntegral = 1; // µV²: below it there is no signal at all
// µV: a smaller complex is not one the practitioner could read either; a lead that has come
// off or floats shows noise below it.
constexpr double kMinDeflection = 50;
constexpr int kQuietEvery = 16; // samples between the quiet integral's samples
constexpr int kSlopeLag = Ms(10);

TQrsDetector::TBiquad Butterworth2(double Hz, bool High) {
  const double K = std::tan(std::numbers::pi * Hz / kRate);
  const double Q = std::numbers::sqrt2 / 2;
  const double Norm = 1 / (1 + K / Q + K * K);
  TQrsDetector::TBiquad B;
  if (High) {
    B.B0 = Norm;
    B.B1 = -2 * Norm;
  } else {
    B.B0 = K * K * Norm;
    B.B1 = 2 * B.B0;
  }
  B.B2 = B.B0;
  B.A1 = 2 * (K * K - 1) * Norm;
  B.A2 = (1 - K / Q + K * K) * Norm;
  return B;
}

} // namespace

TQrsDetector::TQrsDetector() {
  FLearnV.reserve(kLearnSamples);
  FLearnT.reserve(kLearnSamples);
  FOut.reserve(64);
  Reset();
}

void TQrsDetector::Reset() {
  L = TLevels{};
  FLearnV.clear();
  FLearnT.clear();
  FLearning = true;
  FHeld = 0;
  FPrevT = 0;
  FAny = false;
  FOut.clear();
  FOutPos = 0;
  FLastEmitted = 0;
  FEmittedAny = false;
  FMode = TMode::Detect;
  Restart();
}

void TQrsDetector::Restart() {
  S = TSignalState{};
  S.High = Butterworth2(kLowHz, true);
  S.Low = Butterworth2(kHighHz, false);
}

bool TQrsDetector::NextBeat(TQrsBeat& Beat) {
  if (FOutPos >= FOut.size())
    return false;
  Beat = FOut[FOutPos++];
  return true;
}

void TQrsDetector::Put(float V, float T) {
  if (FOutPos >= FOut.size()) {
    FOut.clear();
    FOutPos = 0;
  }
  if (std::isfinite(V))
    FHeld = V;
  if (!std::isfinite(T))
    return;
  // A gap in the time base: what was before cannot be joined to what follows.
  if (FAny && (T < FPrevT || T - FPrevT > 1)) {
    if (FLearning)
      Learn();
    Finish();
    Restart();
  }
  FAny = true;
  FPrevT = T;
  if (FLearning) {
    FLearnV.push_back(FHeld);
    FLearnT.push_back(T);
    if (static_cast<int>(FLearnV.size()) >= kLearnSamples)
      Learn();
    return;
  }
  Process(FHeld, T);
}

void TQrsDetector::Flush() {
  if (FOutPos >= FOut.size()) {
    FOut.clear();
    FOutPos = 0;
  }
  if (FLearning)
    Learn();
  Finish();
}

void TQrsDetector::Finish() {
  if (S.MaxAt >= 0) {
    PeakFound(S.MaxAt, S.Max);
    S.MaxAt = -1;
    S.Max = 0;
  }
  if (S.Pending.Peak >= 0) {
    TCandidate C = S.Pending;
    S.Pending = {};
    Decide(C);
  }
}

void TQrsDetector::Learn() {
  FLearning = false;
  const std::size_t Count = FLearnV.size();
  // First the size of the integral, for the starting levels...
  Restart();
  FMode = TMode::Measure;
  double Max = 0, Sum = 0;
  for (std::size_t K = 0; K < Count; ++K) {
    Process(FLearnV[K], FLearnT[K]);
    if (S.N > kStartBlank) {
      Max = std::max(Max, S.Integral);
      Sum += S.Integral;
    }
  }
  L.Signal = Max / 3;
  L.Noise = Count > 0 ? Sum / static_cast<double>(Count) / 2 : 0;
  // ...then a run that learns the levels, the rhythm and the beats' direction...
  Restart();
  FMode = TMode::Silent;
  for (std::size_t K = 0; K < Count; ++K)
    Process(FLearnV[K], FLearnT[K]);
  Finish();
  // ...and the run that reports the beats, from the first one.
  Restart();
  FMode = TMode::Detect;
  for (std::size_t K = 0; K < Count; ++K)
    Process(FLearnV[K], FLearnT[K]);
  FLearnV.clear();
  FLearnT.clear();
}

void TQrsDetector::Process(float V, float T) {
  if (!S.Started) {
    S.Offset = V;
    S.Started = true;
  }
  const std::int64_t N = S.N;
  const double Band = S.Low.Step(S.High.Step(V - S.Offset));
  S.Band[static_cast<std::size_t>(N % 9)] = Band;
  double Energy = 0;
  if (N >= 8) {
    const auto At = [&](int Back) { return S.Band[static_cast<std::size_t>((N - Back) % 9)]; };
    const double Slope = (2 * At(0) + At(2) - At(6) - 2 * At(8)) / 8;
    Energy = Slope * Slope;
  }
  auto& Slot = S.Energy[static_cast<std::size_t>(N % kWindow)];
  S.Integral += Energy - Slot;
  Slot = Energy;
  if (S.Integral < 0)
    S.Integral = 0;
  const auto Ring = static_cast<std::size_t>(N % kRing);
  FInput[Ring] = V;
  FTimes[Ring] = T;
  FSlope[Ring] = static_cast<float>(Energy);
  S.N = N + 1;
  if (FMode == TMode::Measure)
    return;
  if (N % kQuietEvery == 0)
    UpdateQuiet(S.Integral);

  // An integral peak: the maximum of a rise, once the integral has fallen to half of it or
  // stayed below it for 95 ms.
  const double I = S.Integral;
  if (I > S.Last && I > S.Max && I > kMinIntegral && N >= kStartBlank + kWindow) {
    S.Max = I;
    S.MaxAt = N;
  } else if (S.MaxAt >= 0 && (I < S.Max / 2 || N - S.MaxAt > kPeakHold)) {
    PeakFound(S.MaxAt, S.Max);
    S.Max = 0;
    S.MaxAt = -1;
  }
  S.Last = I;

  if (S.Pending.Peak >= 0 && N - S.Pending.Peak > kRefractory) {
    TCandidate C = S.Pending;
    S.Pending = {};
    Decide(C);
  }
  // Search-back: a beat was due long ago; the largest candidate since then is taken.
  if (S.LastBeat >= 0 && L.RRMean > 0 && S.Back.Peak >= 0 &&
      static_cast<double>(N - S.LastBeat) > kMissedShare * L.RRMean &&
      S.Back.Height > SearchBackThreshold(S.Back)) {
    const TCandidate C = S.Back;
    Accept(C, true);
  }
  // Nothing like a beat for long: the beats' level may have dropped (a new electrode
  // position, a smaller signal), so it is lowered step by step.
  if (N - S.DecayFrom > std::max<double>(kMaxRR, 2 * L.RRMean)) {
    L.Signal = std::max(L.Noise, L.Signal / 2);
    S.DecayFrom = N;
  }
}

void TQrsDetector::UpdateQuiet(double Integral) {
  L.Quiet[static_cast<std::size_t>(L.QuietPos)] = static_cast<float>(Integral);
  L.QuietPos = (L.QuietPos + 1) % static_cast<int>(L.Quiet.size());
  L.QuietCount = std::min(L.QuietCount + 1, static_cast<int>(L.Quiet.size()));
  if (L.QuietCount >= 16 && (L.QuietPos % 16 == 0 || L.QuietCount < 64)) {
    // The lower fifth of the integral over the last 8 s: the stretches between the complexes,
    // so it stands for the noise and not for the beats.
    std::copy(L.Quiet.begin(), L.Quiet.begin() + L.QuietCount, FScratch.begin());
    const auto Mid = FScratch.begin() + L.QuietCount / 5;
    std::nth_element(FScratch.begin(), Mid, FScratch.begin() + L.QuietCount);
    L.QuietLevel = *Mid;
  }
}

double TQrsDetector::QuietThreshold(const TCandidate& C) const {
  // One interval after the latest beat, or two when one beat was lost.
  bool InRhythm = false;
  if (L.RRMean > 0 && S.LastBeat >= 0) {
    const double Beats = static_cast<double>(C.Peak - S.LastBeat) / L.RRMean;
    InRhythm = std::fabs(Beats - 1) < 0.3 || std::fabs(Beats - 2) < 0.3;
  }
  return std::max((InRhythm ? kRhythmQuietFactor : kQuietFactor) * L.QuietLevel, kMinIntegral);
}

double TQrsDetector::Threshold(const TCandidate& C) const {
  return std::max(L.Noise + 0.25 * (L.Signal - L.Noise), QuietThreshold(C));
}

double TQrsDetector::SearchBackThreshold(const TCandidate& C) const {
  return std::max(0.5 * (L.Noise + 0.25 * (L.Signal - L.Noise)), QuietThreshold(C));
}

void TQrsDetector::PeakFound(std::int64_t At, double Height) {
  TCandidate C;
  C.Peak = At;
  C.Height = Height;
  // The steepest part of the complex: within the integration window of the peak.
  double Slope = 0;
  for (std::int64_t K = std::max<std::int64_t>(0, At - kWindow + 1); K <= At; ++K)
    Slope = std::max(Slope, static_cast<double>(FSlope[static_cast<std::size_t>(K % kRing)]));
  C.Slope = Slope;
  Locate(C);
  if (C.R < 0)
    return; // a step of the signal, not a complex
  if (S.Pending.Peak >= 0) {
    // Within 200 ms of the waiting peak the larger one stands for the complex.
    if (Height > S.Pending.Height)
      S.Pending = C;
    return;
  }
  S.Pending = C;
}

void TQrsDetector::Decide(TCandidate& C) {
  if (S.LastBeat >= 0 && C.Peak - S.LastBeat < kRefractory)
    return;
  const bool TWave =
      S.LastBeat >= 0 && C.Peak - S.LastBeat < kTWaveLimit && C.Slope < 0.5 * S.LastSlope;
  if (C.Height > Threshold(C) && !TWave) {
    Accept(C, false);
    return;
  }
  L.Noise = 0.125 * C.Height + 0.875 * L.Noise;
  if (!TWave && C.Height > S.Back.Height)
    S.Back = C;
}

void TQrsDetector::Accept(const TCandidate& C, bool SearchBack) {
  L.Signal = SearchBack ? 0.25 * C.Height + 0.75 * L.Signal : 0.125 * C.Height + 0.875 * L.Signal;
  if (S.LastBeat >= 0) {
    const auto RR = static_cast<int>(C.Peak - S.LastBeat);
    if (RR < kMaxRR) {
      L.RR[static_cast<std::size_t>(L.RRPos)] = RR;
      L.RRPos = (L.RRPos + 1) % static_cast<int>(L.RR.size());
      L.RRCount = std::min(L.RRCount + 1, static_cast<int>(L.RR.size()));
      double Sum = 0;
      for (int K = 0; K < L.RRCount; ++K)
        Sum += L.RR[static_cast<std::size_t>(K)];
      L.RRMean = Sum / L.RRCount;
    }
  }
  L.Polarity = 0.9 * L.Polarity + (C.Up ? 0.1 : -0.1);
  S.LastBeat = C.Peak;
  S.LastSlope = C.Slope;
  S.LastR = C.R;
  S.DecayFrom = C.Peak;
  S.Back = {};
  if (FMode == TMode::Detect)
    Emit(C);
}

void TQrsDetector::Locate(TCandidate& C) {
  C.R = -1;
  std::int64_t From = std::max<std::int64_t>({0, C.Peak - kSearchFrom, S.N - kRing});
  if (S.LastR >= 0)
    From = std::max(From, S.LastR + kRefractory);
  const std::int64_t To = std::min(C.Peak - kSearchTo, S.N - 1);
  if (To < From)
    return;
  const auto X = [&](std::int64_t K) { return FInput[static_cast<std::size_t>(K % kRing)]; };
  // The local baseline: the median of the stretch, most of which lies outside the complex.
  const auto Count = static_cast<std::size_t>(To - From + 1);
  for (std::size_t K = 0; K < Count; ++K)
    FScratch[K] = X(From + static_cast<std::int64_t>(K));
  const auto Mid = FScratch.begin() + static_cast<std::ptrdiff_t>(Count / 2);
  std::nth_element(FScratch.begin(), Mid, FScratch.begin() + static_cast<std::ptrdiff_t>(Count));
  const double Base = *Mid;
  std::int64_t UpAt = From, DownAt = From;
  double Up = 0, Down = 0;
  for (std::int64_t K = From; K <= To; ++K) {
    const double D = X(K) - Base;
    if (D > Up) {
      Up = D;
      UpAt = K;
    }
    if (-D > Down) {
      Down = -D;
      DownAt = K;
    }
  }
  // The direction of the recent beats is kept unless the other one is clearly larger, so a
  // complex whose R and S are alike gets its marker on the same wave every time.
  const double Bias = 1 + 0.5 * std::fabs(L.Polarity);
  const bool ChooseUp = L.Polarity >= 0 ? Up * Bias >= Down : Up > Down * Bias;
  const std::int64_t R = ChooseUp ? UpAt : DownAt;
  const double Deflection = ChooseUp ? Up : Down;
  if (!(Deflection >= kMinDeflection))
    return;
  // A complex has a steep rise and a steep fall close together, and comes back to its
  // baseline; a step of the signal (an electrode lifting, the input hitting its rail) moves
  // one way only, apart from the ringing of the recording filters, and stays there (Hamilton's
  // check for baseline shifts, on the slope over 10 ms, with the level after the complex).
  double Rise = 0, Fall = 0;
  std::int64_t RiseAt = From, FallAt = From;
  for (std::int64_t K = std::max(From, S.N - kRing + kSlopeLag) + kSlopeLag; K <= To; ++K) {
    const double D = X(K) - X(K - kSlopeLag);
    if (D > Rise) {
      Rise = D;
      RiseAt = K;
    } else if (-D > Fall) {
      Fall = -D;
      FallAt = K;
    }
  }
  const bool BothWays = Rise > Fall / 4 && Fall > Rise / 4 && std::llabs(RiseAt - FallAt) < Ms(150);
  const auto Level = [&](std::int64_t A, std::int64_t B) {
    A = std::max<std::int64_t>(A, std::max<std::int64_t>(0, S.N - kRing));
    B = std::min<std::int64_t>(B, S.N - 1);
    if (B < A)
      return Base;
    double Sum = 0;
    for (std::int64_t K = A; K <= B; ++K)
      Sum += X(K);
    return Sum / static_cast<double>(B - A + 1);
  };
  const double Before = Level(R - Ms(140), R - Ms(80));
  if (!BothWays && std::fabs(Level(R + Ms(100), R + Ms(160)) - Before) > 0.5 * Deflection)
    return;
  // Even the widest complex is back within 180 ms of its peak; the filters' ringing after a
  // step swings around the new level.
  const double Sign = ChooseUp ? 1 : -1;
  const std::int64_t StayTo = std::min(R + Ms(180), S.N - 1);
  int Away = 0;
  for (std::int64_t K = R; K <= StayTo; ++K)
    Away += Sign * (X(K) - Before) >= 0.6 * Deflection ? 1 : 0;
  if (StayTo - R >= Ms(100) && Away > 0.9 * static_cast<double>(StayTo - R + 1))
    return;
  C.R = R;
  C.Up = ChooseUp;
  C.Time = FTimes[static_cast<std::size_t>(R % kRing)];
  C.Value = X(R);
}

void TQrsDetector::Emit(const TCandidate& C) {
  TQrsBeat B;
  B.Time = C.Time;
  B.Value = C.Value;
  B.Interval = FEmittedAny ? C.Time - FLastEmitted : 0;
  FLastEmitted = C.Time;
  FEmittedAny = true;
  FOut.push_back(B);
}

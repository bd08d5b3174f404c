#include "EcgModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hrvlink {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;
constexpr int SubSteps = 2;    // integration steps per sample (1024 per second)
constexpr double PrimeSec = 4; // the model runs this long before the first sample
constexpr double MinRR = 0.25; // s; no interval is shorter
constexpr double MinQuietShare = 0.2;

// PRNG streams: each use of the seed draws from its own.
enum : std::uint64_t {
  StreamRhythm = 1,
  StreamVlf,
  StreamLf,
  StreamHf,
  StreamDrift,
  StreamEctopic,
  StreamNoise,
  StreamMains,
  StreamBursts,
  StreamBurstNoise,
  StreamInvert,
};

// Waves of a normal beat: the paper's table 1, adapted to the mean rate as in the authors'
// ECGSYN (widths times f = sqrt(HR/60); positions of Q and S times f, of P times sqrt(f)).
// The P wave is a third of the paper's height: about 110 µV, as a one-lead sensor shows it,
// which also keeps its rise below the beat detector's threshold.
// The T wave's height and width follow the shape settings; its area grows with the width, so
// the height is kept by scaling the amplitude of the derivative term with 1 / width.
TWaveSet NormalWaves(double HeartRate, const TBeatShape& Shape) {
  const double F = std::sqrt(HeartRate / 60);
  const double F2 = std::sqrt(F);
  return {{{-Pi / 3 * F2, 0.4 * Shape.PAmplitude, 0.25 * F},
           {-Pi / 12 * F, -5.0, 0.1 * F},
           {0.0, 30.0, 0.1 * F},
           {Pi / 12 * F, -7.5, 0.1 * F},
           {Pi / 2 * Shape.TDelay, 0.75 * Shape.TAmplitude / (Shape.TWidth * Shape.TWidth),
            0.4 * F * Shape.TWidth}}};
}

// A premature ventricular beat: no P wave, a wide QRS of about the normal height with a deep S,
// and a T wave of the opposite direction.
// Widening the QRS by W keeps its height when the amplitudes shrink by W² (each wave is the
// derivative of a Gaussian of width B, so its contribution to z scales with A·B²).
TWaveSet EctopicWaves(double HeartRate, const TBeatShape& Shape) {
  const double F = std::sqrt(HeartRate / 60);
  const double W = Shape.EctopicWidth, W2 = W * W;
  return {{{-Pi / 3, 0.0, 0.25 * F},
           {-Pi / 8 * F * W, -1.0 / W2, 0.15 * F * W},
           {0.0, 9.0 / W2, 0.2 * F * W},
           {Pi / 7 * F * W, -3.2 / W2, 0.2 * F * W},
           {Pi / 2 + 0.1, -0.5, 0.4 * F}}};
}

void AddLogUniform(TSpectralProcess& Process, TPrng& Rng, int Count, double LowHz, double HighHz) {
  for (int I = 0; I < Count; ++I) {
    const double F = LowHz * std::pow(HighHz / LowHz, Rng.Uniform());
    Process.Add(F, Rng.Uniform(0, TwoPi));
  }
}

} // namespace

double TSpectralProcess::operator()(double TimeSec) const {
  if (FParts.empty())
    return 0;
  double Sum = 0;
  for (const TPart& P : FParts)
    Sum += std::cos(TwoPi * P.FreqHz * TimeSec + P.Phase);
  // Each unit cosine has variance 1/2.
  return Sum * std::sqrt(2.0 / static_cast<double>(FParts.size()));
}

double TSpectralProcess::Integral(double TimeSec) const {
  if (FParts.empty())
    return 0;
  double Sum = 0;
  for (const TPart& P : FParts)
    Sum += std::sin(TwoPi * P.FreqHz * TimeSec + P.Phase) / (TwoPi * P.FreqHz);
  return Sum * std::sqrt(2.0 / static_cast<double>(FParts.size()));
}

TLobeOscillator::TLobeOscillator(TPrng& Rng, double CentreHz, double SdHz)
    : FCentreHz(CentreHz), FSdHz(SdHz), FPhase(Rng.Uniform(0, TwoPi)) {
  // Wandering over tens of seconds to minutes: slow against the oscillation itself, so the
  // spectrum follows the spread of the momentary frequency.
  AddLogUniform(FFrequency, Rng, 6, 0.004, 0.03);
  AddLogUniform(FDepth, Rng, 6, 0.004, 0.03);
}

double TLobeOscillator::operator()(double TimeSec) const {
  const double Angle = TwoPi * (FCentreHz * TimeSec + FSdHz * FFrequency.Integral(TimeSec));
  // Depth^2 = 1 + 0.25 w with w of mean 0 and at most 3.5 in size: mean square 1, never 0.
  const double Depth = std::sqrt(1 + 0.25 * FDepth(TimeSec));
  return std::numbers::sqrt2 * Depth * std::cos(Angle + FPhase);
}

// --- THeart ---------------------------------------------------------------------------------

THeart::THeart(double HeartRate, TPlanner Planner, double FirstRTime, std::int64_t FirstSample,
               const TBeatShape& Shape)
    : FPlanner(std::move(Planner)), FNormal(NormalWaves(HeartRate, Shape)),
      FEctopic(EctopicWaves(HeartRate, Shape)), FOmega(TwoPi * HeartRate / 60),
      FSample(FirstSample) {
  const TWave& P = FNormal[0];
  const TWave& T = FNormal[4];
  FQuietFrom = T.Theta + 2.5 * T.B;
  FQuietTo = TwoPi + P.Theta - 2.5 * P.B;
  if (FQuietTo - FQuietFrom < 0.4) {
    // At high rates T and P meet; keep a short stretch between them all the same.
    const double Mid = 0.5 * (FQuietFrom + FQuietTo);
    FQuietFrom = Mid - 0.2;
    FQuietTo = Mid + 0.2;
  }
  FSwitch = 0.5 * (FQuietFrom + FQuietTo);
  BeginCycle(FirstRTime, false, false, nullptr);
}

void THeart::BeginCycle(double TStart, bool Ectopic, bool Inverted, std::vector<double>* Beats) {
  if (Beats)
    Beats->push_back(TStart);
  const TCyclePlan Plan = FPlanner(TStart, Ectopic);
  TCycle C;
  C.TStart = TStart;
  C.RR = std::max(MinRR, Plan.RR);
  C.Ectopic = Ectopic;
  C.NextEctopic = Plan.NextEctopic;
  C.Inverted = Inverted;
  C.NextInverted = Plan.NextInverted;

  const double Quiet = FQuietTo - FQuietFrom;
  double T1 = FQuietFrom / FOmega;         // R to the end of T at the mean speed
  double T3 = (TwoPi - FQuietTo) / FOmega; // start of P to the next R at the mean speed
  const double MinQuiet = MinQuietShare * Quiet / FOmega;
  double D = C.RR - T1 - T3;
  if (D < MinQuiet) {
    // Too short even for the waves: squeeze them as well.
    D = MinQuiet;
    const double Avail = C.RR - MinQuiet;
    if (C.NextEctopic) {
      // A premature ventricular beat has no P wave: take the time from its onset first and
      // leave the repolarisation of the beat before it alone while possible.
      const double NewT3 = std::max(0.4 * T3, Avail - T1);
      T3 = std::min(NewT3, 0.5 * Avail);
      T1 = Avail - T3;
    } else {
      const double S = Avail / (T1 + T3);
      T1 *= S;
      T3 *= S;
    }
  }
  C.T1 = T1;
  C.D = D;
  C.W1 = FQuietFrom / T1;
  C.WQuiet = Quiet / D;
  C.W3 = (TwoPi - FQuietTo) / T3;
  FCycle = C;
}

double THeart::Derivative(double T, double Z, std::vector<double>* Beats) {
  while (T >= FCycle.TStart + FCycle.RR)
    BeginCycle(FCycle.TStart + FCycle.RR, FCycle.NextEctopic, FCycle.NextInverted, Beats);

  const double Tau = T - FCycle.TStart;
  double Theta, Omega;
  if (Tau < FCycle.T1) {
    Omega = FCycle.W1;
    Theta = Omega * Tau;
  } else if (Tau < FCycle.T1 + FCycle.D) {
    Omega = FCycle.WQuiet;
    Theta = FQuietFrom + Omega * (Tau - FCycle.T1);
  } else {
    Omega = FCycle.W3;
    Theta = FQuietTo + Omega * (Tau - FCycle.T1 - FCycle.D);
  }

  // Up to the middle of the quiet interval the waves are this beat's; after it, the next one's.
  const bool Next = Theta >= FSwitch;
  const TWaveSet& Waves = (Next ? FCycle.NextEctopic : FCycle.Ectopic) ? FEctopic : FNormal;
  const double Offset = Next ? TwoPi : 0;
  // An inverted beat: Q, R and S point the other way (a lead that sees the depolarisation
  // move away from it); P and T stay.
  const bool Inverted = Next ? FCycle.NextInverted : FCycle.Inverted;
  double Sum = 0;
  for (std::size_t I = 0; I < Waves.size(); ++I) {
    const TWave& W = Waves[I];
    const double D = Theta - Offset - W.Theta;
    const double A = Inverted && I >= 1 && I <= 3 ? -W.A : W.A;
    Sum += A * D * std::exp(-D * D / (2 * W.B * W.B));
  }
  return -(Omega / FOmega) * Sum - Z;
}

double THeart::Step(std::vector<double>& Beats) {
  // Classic fourth-order Runge-Kutta; the evaluation times never go back, so the cycle can be
  // advanced lazily inside Derivative.
  const double H = 1.0 / (SampleRate * SubSteps);
  for (int S = 0; S < SubSteps; ++S) {
    const double T =
        (static_cast<double>(FSample) + static_cast<double>(S) / SubSteps) / SampleRate;
    const double K1 = Derivative(T, FZ, &Beats);
    const double K2 = Derivative(T + H / 2, FZ + H / 2 * K1, &Beats);
    const double K3 = Derivative(T + H / 2, FZ + H / 2 * K2, &Beats);
    const double K4 = Derivative(T + H, FZ + H * K3, &Beats);
    FZ += H / 6 * (K1 + 2 * K2 + 2 * K3 + K4);
  }
  ++FSample;
  return FZ;
}

// --- TEcgModel ------------------------------------------------------------------------------

namespace {

// Height of the R wave above the T-P baseline, in units of z, for regular beats at the mean
// rate: the gain to µV follows from it.
double CalibrateRHeight(double HeartRate, const TBeatShape& Shape) {
  const double RR = 60 / HeartRate;
  THeart Heart(
      HeartRate,
      [RR](double, bool) {
        return THeart::TCyclePlan{RR, false};
      },
      -0.5 * RR, 0, Shape);
  std::vector<double> Beats;
  std::vector<double> Z;
  const int Count = static_cast<int>(8 * SampleRate);
  for (int I = 0; I < Count; ++I)
    Z.push_back(Heart.Step(Beats));
  // Z[I] is the value at time (I + 1) / SampleRate.
  const auto ZAt = [&](double Time) {
    const long I = std::lround(Time * SampleRate) - 1;
    return Z[static_cast<std::size_t>(std::clamp<long>(I, 0, Count - 1))];
  };
  const double R = Beats.back() > 7.5 ? Beats[Beats.size() - 2] : Beats.back();
  double Peak = ZAt(R);
  for (double Dt = -0.03; Dt <= 0.03; Dt += 1 / SampleRate)
    Peak = std::max(Peak, ZAt(R + Dt));
  const double Base = ZAt(R - (TwoPi - Heart.BaselinePhase()) / Heart.MeanOmega());
  return Peak - Base;
}

} // namespace

TEcgModel::TEcgModel(const TEcgModelParams& Params, std::uint64_t Seed)
    : FP(Params), FMeanRR(60 / Params.HeartRate), FEctopicRng(Seed, StreamEctopic),
      FNoiseRng(Seed, StreamNoise), FInvertRng(Seed, StreamInvert), FBurstRng(Seed, StreamBursts),
      FBurstNoiseRng(Seed, StreamBurstNoise) {
  const double Sd = FP.RRSdMs / 1000;
  const double Periodic = 1 - FP.VlfShare;
  FSdVlf = Sd * std::sqrt(FP.VlfShare);
  FSdLf = Sd * std::sqrt(Periodic * FP.LfHf / (1 + FP.LfHf));
  FSdHf = Sd * std::sqrt(Periodic / (1 + FP.LfHf));

  TPrng VlfRng(Seed, StreamVlf), LfRng(Seed, StreamLf), HfRng(Seed, StreamHf),
      DriftRng(Seed, StreamDrift), MainsRng(Seed, StreamMains), RhythmRng(Seed, StreamRhythm);
  AddLogUniform(FVlf, VlfRng, 16, 0.003, 0.04);
  FLf.emplace(LfRng, 0.1, 0.01);              // Mayer waves
  FHf.emplace(HfRng, FP.RespRate / 60, 0.01); // breathing
  AddLogUniform(FDrift, DriftRng, 8, 0.01, 0.1);
  FMainsPhase = MainsRng.Uniform(0, TwoPi);
  FMainsPhase3 = MainsRng.Uniform(0, TwoPi);
  FMainsWobblePhase = MainsRng.Uniform(0, TwoPi);

  const TBeatShape Shape{FP.TAmplitude, FP.TWidth, FP.TDelay, FP.EctopicWidth, FP.PAmplitude};
  FGain = FP.RAmplitudeUv / CalibrateRHeight(FP.HeartRate, Shape);
  FBurstStart = -1; // none drawn yet

  // The model starts a little before the first sample, at a random point of a beat, and
  // settles, so the first sample already shows an ordinary beat.
  const auto FirstSample = -static_cast<std::int64_t>(PrimeSec * SampleRate) - 1;
  FHeart.emplace(
      FP.HeartRate,
      [this](double RTime, bool Ectopic) {
        THeart::TCyclePlan P = Plan(RTime, Ectopic);
        P.NextInverted = DrawInverted();
        return P;
      },
      static_cast<double>(FirstSample) / SampleRate - RhythmRng.Uniform() * FMeanRR, FirstSample,
      Shape);
  while (FHeart->Time() < -1.5 / SampleRate) // up to the sample before the first
    FHeart->Step(FScratch);
  FScratch.clear();
}

double TEcgModel::SinusRR(double Time) const {
  const double RR = FMeanRR + FSdVlf * FVlf(Time) + FSdLf * (*FLf)(Time) + FSdHf * (*FHf)(Time);
  return std::clamp(RR, std::max(MinRR, 0.5 * FMeanRR), 2 * FMeanRR);
}

THeart::TCyclePlan TEcgModel::Plan(double RTime, bool Ectopic) {
  const double Sinus = SinusRR(RTime);
  if (Ectopic) // the full compensatory pause: the sinus node was not reset
    return {FPendingRR, false};
  if (FP.EctopicPerMin > 0) {
    const double Chance = std::min(0.5, FP.EctopicPerMin * Sinus / 60);
    if (FEctopicRng.Uniform() < Chance) {
      const double Premature = std::max(MinRR, FEctopicRng.Uniform(0.6, 0.72) * Sinus);
      FPendingRR = 2 * Sinus - Premature;
      return {Premature, true};
    }
  }
  return {Sinus, false};
}

bool TEcgModel::DrawInverted() {
  // No draw unless asked for, so the signal without inverted beats stays as it was.
  if (FP.InvertedShare <= 0)
    return false;
  if (FP.InvertedShare >= 1)
    return true;
  return FInvertRng.Uniform() < FP.InvertedShare;
}

double TEcgModel::Next(std::vector<double>& Beats) {
  FScratch.clear();
  const double Z = FHeart->Step(FScratch);
  const double T = FHeart->Time();
  for (double B : FScratch)
    if (B >= -0.5 / SampleRate) // the sample nearest to it is one we deliver
      Beats.push_back(B);

  const double Breath = (*FHf)(T); // the breathing that drives the HF part of the rhythm
  const double Heart = FGain * Z * std::max(0.0, 1 + FP.RespModulation * Breath);
  const double Wander = FP.WanderUv * (Breath + FDrift(T)) * std::numbers::sqrt2 / 2;
  const double MainsAngle = TwoPi * FP.MainsHz * T;
  const double Mains = FP.MainsUv * ((1 + 0.1 * std::sin(TwoPi * 0.05 * T + FMainsWobblePhase)) *
                                         std::sin(MainsAngle + FMainsPhase) +
                                     0.1 * std::sin(3 * MainsAngle + FMainsPhase3));
  const double Noise = FP.NoiseUv * FNoiseRng.Gauss();
  return Heart + Wander + Mains + Noise + Burst(T);
}

double TEcgModel::Burst(double Time) {
  if (FP.BurstsPerMin <= 0)
    return 0;
  // The next burst after the gap: exponential gaps, 1 to 4 s long, an electrode swinging at
  // 0.5-3 Hz.
  while (FBurstStart < 0 || Time >= FBurstStart + FBurstLength) {
    const double From = FBurstStart < 0 ? Time : FBurstStart + FBurstLength;
    FBurstStart = From - std::log(1 - FBurstRng.Uniform()) * 60 / FP.BurstsPerMin;
    FBurstLength = FBurstRng.Uniform(1, 4);
    FMotionHz = FBurstRng.Uniform(0.5, 3);
    FMotionPhase = FBurstRng.Uniform(0, TwoPi);
  }
  if (Time < FBurstStart)
    return 0;
  // A smooth rise and fall over the burst (Hann window), so it starts and ends without a step.
  const double X = (Time - FBurstStart) / FBurstLength;
  const double Envelope = 0.5 - 0.5 * std::cos(TwoPi * X);
  const double Muscle = FP.BurstUv * FBurstNoiseRng.Gauss();
  const double Motion =
      3 * FP.BurstUv * std::sin(TwoPi * FMotionHz * (Time - FBurstStart) + FMotionPhase);
  return Envelope * (Muscle + Motion);
}

} // namespace hrvlink

#pragma once
// Synthetic one-lead ECG after McSharry et al. (2003), "A dynamical model for generating
// synthetic electrocardiogram signals": P, Q, R, S, T as Gaussian waves on a limit cycle, RR
// intervals from their bimodal (Mayer wave + breathing) spectrum.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Prng.h"

namespace hrvlink {

constexpr double SampleRate = 512; // samples/s

// The physiological and recording settings of the model, in the units of TDriverConfig.
struct TEcgModelParams {
  double HeartRate = 70;       // beats/min
  double RRSdMs = 50;          // SD of the sinus RR intervals, ms
  double LfHf = 1.5;           // LF / HF power of the RR series
  double VlfShare = 0.3;       // share of the RR variance below 0.04 Hz
  double RespRate = 15;        // breaths/min
  double EctopicPerMin = 0;    // premature ventricular beats per minute
  double RAmplitudeUv = 1200;  // R height above the T-P baseline, µV
  double NoiseUv = 10;         // RMS, µV
  double MainsUv = 20;         // peak, µV
  double MainsHz = 50;         // Hz
  double WanderUv = 80;        // RMS, µV
  double RespModulation = 0.1; // RMS relative change of the ECG amplitude
  double TAmplitude = 1;       // T-wave height, times the usual
  double TWidth = 1;           // T-wave width, times the usual (below 1: steeper)
  double TDelay = 1;           // distance from R to the T wave, times the usual
  double EctopicWidth = 1;     // QRS width of the ventricular beats, times the usual
  double BurstsPerMin = 0;     // bursts of muscle noise and electrode motion per minute
  double BurstUv = 150;        // RMS of the muscle noise in a burst, µV
  double PAmplitude = 1;       // P-wave height, times the usual
  double InvertedShare = 0;    // share of beats whose QRS points down (0 … 1)
};

// The shape settings of the beats.
struct TBeatShape {
  double TAmplitude = 1, TWidth = 1, TDelay = 1, EctopicWidth = 1, PAmplitude = 1;
};

// One Gaussian wave of the model: position Theta (rad, R at 0), height A, width B (rad).
struct TWave {
  double Theta, A, B;
};
using TWaveSet = std::array<TWave, 5>; // P, Q, R, S, T

// A stationary random process of unit variance: equal sinusoids with random phases at
// frequencies drawn from the wanted spectrum (a random-phase spectral representation), so it
// runs without end and its value at any time needs no history.
class TSpectralProcess {
public:
  void Add(double FreqHz, double Phase) { FParts.push_back({FreqHz, Phase}); }
  double operator()(double TimeSec) const;
  // The integral from 0 to TimeSec, up to a constant.
  double Integral(double TimeSec) const;

private:
  struct TPart {
    double FreqHz, Phase;
  };
  std::vector<TPart> FParts;
};

// One lobe of the RR spectrum (Mayer waves, breathing): an oscillation of mean square 1 whose
// frequency wanders slowly around the centre with the given SD, so its spectrum is a Gaussian
// lobe like the paper's, and whose depth varies a little. With a nearly steady depth the power
// of any few minutes of it is close to the configured one, unlike a sum of independent random
// sinusoids, whose power over a short recording can be off by a factor of two.
class TLobeOscillator {
public:
  TLobeOscillator(TPrng& Rng, double CentreHz, double SdHz);
  double operator()(double TimeSec) const;

private:
  double FCentreHz, FSdHz, FPhase;
  TSpectralProcess FFrequency; // unit variance, slow
  TSpectralProcess FDepth;     // unit variance, slow
};

// The limit cycle and the z equation of the model, stepped one sample at a time.
//
// The phase runs at the mean rate's angular velocity across the waves; a beat's longer or
// shorter RR interval is taken up in the T-P interval, so the waves keep physiological widths
// at any RR (with one speed for the whole cycle, as in the paper, a premature beat would
// squeeze the T wave before it). The wave term is weighted by the local angular velocity over
// the mean one, which leaves the paper's equation unchanged wherever the phase runs at the
// mean speed.
class THeart {
public:
  struct TCyclePlan {
    double RR;                 // s, from this R peak to the next
    bool NextEctopic;          // the next beat is a premature ventricular one
    bool NextInverted = false; // the next beat's QRS points down
  };
  // Called at every R peak with its time (s) and whether that beat is ectopic.
  using TPlanner = std::function<TCyclePlan(double RTime, bool Ectopic)>;

  THeart(double HeartRate, TPlanner Planner, double FirstRTime, std::int64_t FirstSample,
         const TBeatShape& Shape = {});

  // Advances to the next sample and returns z there; R-peak times passed on the way are
  // appended to Beats.
  double Step(std::vector<double>& Beats);
  double Time() const { return static_cast<double>(FSample) / SampleRate; }
  // Phase position between the T wave and the next P wave (rad), the quiet T-P baseline.
  double BaselinePhase() const { return 0.5 * (FQuietFrom + FQuietTo); }
  double MeanOmega() const { return FOmega; }

private:
  struct TCycle {
    double TStart = 0, RR = 1;
    bool Ectopic = false, NextEctopic = false;
    bool Inverted = false, NextInverted = false;
    double T1 = 0, D = 0; // s: start to the quiet interval, length of the quiet interval
    double W1 = 0, WQuiet = 0, W3 = 0; // rad/s in the three parts
  };

  void BeginCycle(double TStart, bool Ectopic, bool Inverted, std::vector<double>* Beats);
  double Derivative(double T, double Z, std::vector<double>* Beats);

  TPlanner FPlanner;
  TWaveSet FNormal{}, FEctopic{};
  double FOmega = 0;                   // rad/s at the mean rate
  double FQuietFrom = 0, FQuietTo = 0; // phases bounding the quiet interval
  double FSwitch = 0;                  // phase where the next beat's waves take over
  TCycle FCycle;
  std::int64_t FSample = 0;
  double FZ = 0;
};

class TEcgModel {
public:
  TEcgModel(const TEcgModelParams& Params, std::uint64_t Seed);
  TEcgModel(const TEcgModel&) = delete; // the heart calls back into this object
  TEcgModel& operator=(const TEcgModel&) = delete;

  // The next sample in µV. R-peak times (s since the first sample) reached by this sample are
  // appended to Beats.
  double Next(std::vector<double>& Beats);

  double Gain() const { return FGain; } // µV per unit of z

private:
  double SinusRR(double Time) const;
  THeart::TCyclePlan Plan(double RTime, bool Ectopic);
  bool DrawInverted();

  TEcgModelParams FP;
  double FMeanRR = 0;
  double FSdVlf = 0, FSdLf = 0, FSdHf = 0; // s
  TSpectralProcess FVlf, FDrift;
  std::optional<TLobeOscillator> FLf, FHf;
  TPrng FEctopicRng, FNoiseRng, FInvertRng;
  double FPendingRR = 0; // the compensatory interval after a premature beat
  double FMainsPhase = 0, FMainsPhase3 = 0, FMainsWobblePhase = 0;
  // Bursts of artefact: muscle noise and an electrode's movement, drawn one after the other.
  double Burst(double Time);
  TPrng FBurstRng, FBurstNoiseRng;
  double FBurstStart = 0, FBurstLength = 0; // s
  double FMotionHz = 0, FMotionPhase = 0;
  double FGain = 1;
  std::vector<double> FScratch;
  std::optional<THeart> FHeart; // made once the rhythm's spectra exist
};

} // namespace hrvlink

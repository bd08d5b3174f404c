#pragma once
// Settings of the simulated sensor, read from the HRVLINK_* environment variables when a device
// is opened. Every setting has a realistic default; a value that cannot be read or lies outside
// its range is reported on stderr and replaced by the default.
#include <cstdint>
#include <string>
#include <vector>

namespace hrvlink {

enum class TReplayFormat { Text, Float32 };

// A stretch of device time, seconds from the first sample.
struct TFaultSpan {
  double AtSec = 0;
  double LengthSec = 0;
};

struct TDriverConfig {
  // Signal
  std::uint64_t Seed = 0;      // HRVLINK_SEED; taken from the clock when not given
  double HeartRate = 70;       // HRVLINK_HR, mean rate, beats/min
  double RRSdMs = 50;          // HRVLINK_HRV, SD of the RR intervals, ms
  double LfHf = 1.5;           // HRVLINK_LFHF, LF (0.1 Hz) to HF (breathing) power ratio
  double VlfShare = 0.3;       // HRVLINK_VLF, share of the RR variance below 0.04 Hz, 0..0.9
  double RespRate = 15;        // HRVLINK_RESP_RATE, breaths/min
  double EctopicPerMin = 0;    // HRVLINK_ECTOPIC, premature ventricular beats per minute
  double RAmplitudeUv = 1200;  // HRVLINK_R_AMP, R wave height above the baseline, µV
  double NoiseUv = 10;         // HRVLINK_NOISE, RMS of the broadband noise, µV
  double MainsUv = 20;         // HRVLINK_MAINS, peak amplitude of the mains hum, µV
  double MainsHz = 50;         // HRVLINK_MAINS_HZ, mains frequency, Hz
  double WanderUv = 80;        // HRVLINK_WANDER, RMS of the baseline wander, µV
  double RespModulation = 0.1; // HRVLINK_RESP_MOD, RMS relative change of the ECG with breathing
  double TAmplitude = 1;       // HRVLINK_T_AMP, T-wave height, times the usual
  double TWidth = 1;           // HRVLINK_T_WIDTH, T-wave width, times the usual (< 1: steeper)
  double TDelay = 1;           // HRVLINK_T_DELAY, distance from R to T, times the usual
  double EctopicWidth = 1;     // HRVLINK_ECTOPIC_WIDTH, QRS width of ventricular beats, times
  double BurstsPerMin = 0;     // HRVLINK_BURSTS, bursts of muscle noise and electrode motion
  double BurstUv = 150;        // HRVLINK_BURST_UV, RMS of the muscle noise in a burst, µV
  double PAmplitude = 1;       // HRVLINK_P_AMP, P-wave height, times the usual
  double InvertedShare = 0;    // HRVLINK_QRS_INVERT, share of beats whose QRS points down

  // Delivery
  double Speed = 1;               // HRVLINK_SPEED; 0: a sample is always due
  std::uint32_t CounterStart = 0; // HRVLINK_COUNTER, counter of the first sample

  std::string ReplayPath; // HRVLINK_REPLAY: play this file of µV samples instead
  TReplayFormat ReplayFormat = TReplayFormat::Text;
  bool ReplayLoop = true; // HRVLINK_REPLAY_LOOP
  std::string TruthPath;  // HRVLINK_TRUTH: write the true R-peak times here

  // Faults (HRVLINK_FAULT)
  bool FailOpen = false;
  bool FailStart = false;
  std::vector<TFaultSpan> Gaps;   // samples lost, the counter jumps over them
  std::vector<TFaultSpan> Stalls; // no samples, the counter resumes where it stood
  double NonFinitePerMin = 0;     // NaN / +Inf / -Inf samples per minute
};

TDriverConfig ReadDriverConfig();

} // namespace hrvlink

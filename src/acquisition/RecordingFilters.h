#pragma once
// The filter chain every recorded sample passes through, and the units of the sensor's
// samples. One definition for the recording loop, re-detection, the tests and the benchmarks,
// so none of them checks a copy that could drift from what is recorded.
#include "acquisition/dspIIRFilters.h"

inline constexpr float RecordingSampleRate = 512;                     // samples/s
inline constexpr float kSamplePeriodSec = 1.0f / RecordingSampleRate; // s, exact in float
inline constexpr float kMicrovoltsPerDeviceUnit = 0.5f; // the sensor counts 2 units per µV

// The three filters of the recording: low-pass, then mains band-stop, then baseline high-pass.
struct TRecordingFilters {
  TdspIIRFilter dspIIRFilter1; // Butterworth band-stop, order 2, 44–56 Hz (mains)
  TdspIIRFilter dspIIRFilter2; // Butterworth high-pass, order 1, 0.2 Hz (baseline)
  TdspIIRFilter dspIIRFilter3; // Butterworth low-pass, order 4, 36 Hz

  // V in µV; low-pass first, then the band-stop, then the high-pass.
  float Filter(float V) {
    return static_cast<float>(dspIIRFilter2.Filter(dspIIRFilter1.Filter(dspIIRFilter3.Filter(V))));
  }
  void Reset();
  void SetSampleRate(float SampleRate); // samples/s, redesigns all three
};

// The chain designed for SampleRate (samples/s), with empty memories.
TRecordingFilters MakeRecordingFilters(float SampleRate = RecordingSampleRate);

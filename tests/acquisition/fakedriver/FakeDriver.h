#pragma once
// A scriptable stand-in for the sensor driver: the five entry points of libhrvlink.so plus
// FakeDriver(), through which a test sets what the next calls return and reads what was
// called. A test reaches FakeDriver() by dlopen-ing the same file the device loaded.
#include <cstdint>

struct TFakeStep {
  bool HasSample;        // false: "Read" returns null for this call
  float Value;           // SampleValue, device units
  std::uint32_t Counter; // SampleCounter
};

struct TFakeDriver {
  std::int32_t OpenResult;  // what "Open" returns
  std::uint8_t StartResult; // what "Start" returns
  int StepCount;            // Read calls beyond the script return null
  int NextStep;
  TFakeStep Steps[4096];
  char Log[4096]; // "Open(0);Start(7,3);Stop(7);Close(7);" ... (reads are not logged)
};

extern "C" using TFakeDriverAccess = TFakeDriver * (*)();

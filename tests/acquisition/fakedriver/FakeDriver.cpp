// Test double of the sensor driver library. Built twice: complete, and without "Stop" to
// stand for a library that lacks an entry point.
#include "FakeDriver.h"

#include <cstdio>
#include <cstring>

namespace {

TFakeDriver Driver = {7, 1, 0, 0, {}, {}};

// The record "Read" hands out: the value at offset 0, the counter at offset 128, and filler
// in between that the program must not read.
struct {
  float SampleValue;
  std::uint8_t Filler[124];
  std::uint32_t SampleCounter;
} Sample;

void Note(const char* Format, long A, long B = 0) {
  const std::size_t Used = std::strlen(Driver.Log);
  if (Used + 32 < sizeof Driver.Log)
    std::snprintf(Driver.Log + Used, sizeof Driver.Log - Used, Format, A, B);
}

} // namespace

extern "C" {

TFakeDriver* FakeDriver() {
  return &Driver;
}

std::int32_t Open(std::int32_t Reserved) {
  Note("Open(%ld);", Reserved);
  return Driver.OpenResult;
}

std::uint8_t Start(std::int32_t Handle, std::int32_t Mode) {
  Note("Start(%ld,%ld);", Handle, Mode);
  return Driver.StartResult;
}

#ifndef FAKE_DRIVER_WITHOUT_STOP
void Stop(std::int32_t Handle) {
  Note("Stop(%ld);", Handle);
}
#endif

void Close(std::int32_t Handle) {
  Note("Close(%ld);", Handle);
}

const void* Read(std::int32_t Handle) {
  (void)Handle;
  if (Driver.NextStep >= Driver.StepCount)
    return nullptr;
  const TFakeStep& Step = Driver.Steps[Driver.NextStep++];
  if (!Step.HasSample)
    return nullptr;
  std::memset(&Sample, 0xAB, sizeof Sample);
  Sample.SampleValue = Step.Value;
  Sample.SampleCounter = Step.Counter;
  return &Sample;
}

} // extern "C"

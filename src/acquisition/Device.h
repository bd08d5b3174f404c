#pragma once
// The heart-signal sensor, reached through its driver library libhrvlink.so in the program
// folder (loaded with dlopen on the first recording). The library exports five C entry
// points: "Open", "Start", "Stop", "Close" and "Read"; "Read" hands out one sample record
// per call, 512 per second, or null when no new sample is waiting.
#include <cstddef>
#include <cstdint>
#include <string>

class TMessageSink;

// File name of the driver library inside the program folder.
inline constexpr const char* DriverFileName = "libhrvlink.so";

// The record "Read" points to. It belongs to the driver: copy what is needed at once.
struct TDeviceSample {
  float SampleValue;           // the signal sample, device units (× 0.5 gives µV)
  std::uint8_t Unused[124];    // not read by the program
  std::uint32_t SampleCounter; // running sample number, +1 per sample at 512 samples/s
};
static_assert(offsetof(TDeviceSample, SampleCounter) == 128);

// The C entry points of the driver (the caller removes the arguments).
extern "C" {
using TDriverOpen = std::int32_t (*)(std::int32_t Reserved);                   // -1: failure
using TDriverStart = std::uint8_t (*)(std::int32_t Handle, std::int32_t Mode); // 0: failure
using TDriverStop = void (*)(std::int32_t Handle);
using TDriverClose = void (*)(std::int32_t Handle);
using TDriverRead = const void* (*)(std::int32_t Handle); // TDeviceSample* or null
}

// Where a recording takes its samples from: the sensor library, or a Bluetooth strap (live or
// replayed) whose signal arrives as the library's would, 512 samples/s with a running counter
// in device units (× 0.5 gives µV); a gap in the counter is a gap in the signal.
class TSensorSource {
public:
  virtual ~TSensorSource() = default;
  // Opens and starts the source; false when it cannot (the source shows its own messages).
  virtual bool DeviceOpen() = 0;
  virtual bool DeviceClose() = 0;
  // The next sample, or false when none is waiting.
  virtual bool DeviceRead(float& Value, std::uint32_t& Counter) = 0;
  // The connection to the sensor is lost (a Bluetooth strap); the recording window says so
  // at once instead of waiting for the samples to stop.
  virtual bool ConnectionLost() const { return false; }
  // The source has nothing more to give (a replayed capture has ended).
  virtual bool Exhausted() const { return false; }
};

// One sensor and its driver library. The program uses one (see the free functions below);
// tests create as many as they like, each looking in its own folder.
class TDevice : public TSensorSource {
public:
  // Messages: where the error texts go (shown with the error icon and a Cancel button).
  // Folder: where the library is looked for, with a trailing "/"; empty means AppPath() at
  // the time of loading.
  explicit TDevice(TMessageSink& Messages, std::string Folder = {});
  // Stops and closes an open device and releases the library.
  ~TDevice() override;
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;

  // Releases any loaded library, then loads Folder + "libhrvlink.so" and resolves the five
  // entry points. A missing file or entry point is reported; a file that is not a loadable
  // library fails silently. On failure no library stays loaded.
  bool LoadDriver();
  // Loads the driver when needed, closes a device left open, opens the device and starts
  // it. False when the library, "Open" or "Start" fails (only the library's failures show a
  // message). A device whose start failed stays open until the next DeviceOpen or
  // DeviceClose.
  bool DeviceOpen() override;
  // Stops and closes the device when one is open. Always true.
  bool DeviceClose() override;
  // The next sample: Value in device units (the 32 bits unchanged, so also NaN or infinity
  // if the sensor sends them), Time = sample counter / 512 in s. False, with both outputs
  // untouched, when no device is open or no new sample is waiting.
  bool DeviceRead(float& Value, float& Time);
  // The same sample with its raw running counter (wraps at 2^32). A recording measures its
  // time from counter differences: counter / 512 as a 32-bit float loses whole samples once
  // the counter is large, and jumps back when it wraps.
  bool DeviceRead(float& Value, std::uint32_t& Counter) override;

  bool DriverLoaded() const { return FLibrary != nullptr; }
  std::int32_t DeviceHandle() const { return FHandle; }
  // The file LoadDriver looks for.
  std::string DriverPath() const;

private:
  void ReleaseDriver();

  TMessageSink& FMessages;
  std::string FFolder;
  void* FLibrary = nullptr;  // dlopen handle
  std::int32_t FHandle = -1; // device handle; -1 when no device is open
  TDriverOpen FOpen = nullptr;
  TDriverClose FClose = nullptr;
  TDriverStart FStart = nullptr;
  TDriverStop FStop = nullptr;
  TDriverRead FRead = nullptr;
};

// The program's one sensor, looked for in AppPath(). Its messages go to the sink set here
// (none: they are dropped). Used from the user-interface thread only.
void SetDeviceMessageSink(TMessageSink* Sink);
TDevice& ProgramDevice();
bool LoadDriver();
bool DeviceOpen();
bool DeviceClose();
bool DeviceRead(float& Value, float& Time);

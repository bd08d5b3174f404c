#pragma once
// A capture of Bluetooth notifications played back as a strap: for an ECG strap a sample
// source the recording loop reads as it reads the sensor library, and for a heart-rate strap
// the notifications handed to a TStrapRecording. Played back unpaced (as fast as the reader
// takes it: the command line and the tests) or paced by a clock (the recording window, where
// it stands for a live strap).
#include "acquisition/Device.h"
#include "acquisition/NotificationCapture.h"
#include "acquisition/StrapEcgStream.h"

#include <cstddef>
#include <functional>
#include <string>

class TStrapRecording;

// What kind of strap a capture is of: an ECG strap when it holds ECG frames.
enum class TStrapKind { HeartRate, Ecg };
TStrapKind StrapKindOf(const TCapture& Capture);

class TCaptureEcgSource : public TSampleSource {
public:
  // Warning: called once for every notification that cannot be decoded ("строка N: …").
  TCaptureEcgSource(TCapture Capture, std::function<void(const std::string&)> Warning);

  // Paced playback: Now gives the seconds since DeviceOpen, and only the notifications up to
  // then are given out. Unpaced when not set.
  void SetClock(std::function<double()> Now) { FNow = std::move(Now); }

  bool DeviceOpen() override;
  bool DeviceClose() override;
  // A disconnect in the capture ends a run of reads (false once, with ConnectionLost), so
  // that even unpaced the reader sees the connection lost before the samples after it.
  bool DeviceRead(float& Value, std::uint32_t& Counter) override;
  bool ConnectionLost() const override { return FLost; }
  bool Exhausted() const override { return FExhausted; }

  int BatteryLevel() const { return FBattery; }

private:
  // Takes the next event when it is due; false when none is.
  bool TakeEvent();

  TCapture FCapture;
  std::function<void(const std::string&)> FWarning;
  std::function<double()> FNow;
  TStrapEcgStream FStream;
  std::size_t FNext = 0;
  bool FOpen = false;
  bool FLost = false;
  bool FExhausted = false;
  bool FFinished = false;
  bool FPause = false; // a disconnect was taken: DeviceRead stops there once
  int FBattery = -1;
};

// Plays the whole capture (unpaced) into Recording, from its first notification, until the
// recording's duration is reached or the capture ends. Warning as above.
void ReplayIntoStrapRecording(const TCapture& Capture, TStrapRecording& Recording,
                              const std::function<void(const std::string&)>& Warning);

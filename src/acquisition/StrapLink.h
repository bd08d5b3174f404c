#pragma once
// A chest strap's notifications as they arrive, from a live Bluetooth connection or played
// back from a capture, and what a recording makes of them: for an ECG strap a sample source
// that the recording loop reads as it reads the sensor library, for a heart-rate strap the
// beats of a TStrapRecording.
#include "acquisition/Device.h"
#include "acquisition/NotificationCapture.h"
#include "acquisition/StrapEcgStream.h"

#include <cstddef>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

class TStrapRecording;

class TStrapLink {
public:
  virtual ~TStrapLink() = default;
  // Connects and starts the streams; false (after saying why) when it cannot.
  virtual bool Open() = 0;
  virtual void Close() = 0;
  // The next event that has arrived, Seconds counted from Open; false when none is waiting.
  virtual bool NextEvent(TCaptureEvent& Event) = 0;
  // Nothing more will come: a capture has been played to its end.
  virtual bool Ended() const { return false; }
};

// What kind of strap a capture is of: an ECG strap when it holds ECG frames.
enum class TStrapKind { HeartRate, Ecg };
TStrapKind StrapKindOf(const TCapture& Capture);

// A capture played back: unpaced (every event at once: the command line, the tests), or paced
// by a clock giving the seconds since Open (the recording window, where it stands for a strap).
class TCaptureLink : public TStrapLink {
public:
  explicit TCaptureLink(TCapture Capture) : FCapture(std::move(Capture)) {}
  void SetClock(std::function<double()> Now) { FNow = std::move(Now); }
  bool Open() override;
  void Close() override {}
  bool NextEvent(TCaptureEvent& Event) override;
  bool Ended() const override { return FNext >= FCapture.Events.size(); }

private:
  TCapture FCapture;
  std::function<double()> FNow;
  std::size_t FNext = 0;
};

// Passes on the events of another link and writes each to a capture file as it comes, so a
// live session can be played back (for a fault report).
class TCaptureWriter : public TStrapLink {
public:
  TCaptureWriter(std::unique_ptr<TStrapLink> Inner, const std::string& File);
  bool Open() override { return FInner->Open(); }
  void Close() override;
  bool NextEvent(TCaptureEvent& Event) override;
  bool Ended() const override { return FInner->Ended(); }
  bool Writing() const { return FOut.good(); }

private:
  std::unique_ptr<TStrapLink> FInner;
  std::ofstream FOut;
};

// An ECG strap as the recording loop's sensor.
class TStrapEcgSource : public TSampleSource {
public:
  // Warning: called for every notification that cannot be decoded.
  TStrapEcgSource(std::unique_ptr<TStrapLink> Link,
                  std::function<void(const std::string&)> Warning);

  bool DeviceOpen() override;
  bool DeviceClose() override;
  // A disconnect ends a run of reads (false once, with ConnectionLost), so that even a capture
  // played unpaced shows the connection lost before the samples after it.
  bool DeviceRead(float& Value, std::uint32_t& Counter) override;
  bool ConnectionLost() const override { return FLost; }
  bool Exhausted() const override { return FExhausted; }
  int BatteryLevel() const { return FBattery; }

private:
  // Takes the next event that has arrived; false when none has.
  bool TakeEvent();

  std::unique_ptr<TStrapLink> FLink;
  std::function<void(const std::string&)> FWarning;
  TStrapEcgStream FStream;
  bool FOpen = false;
  bool FLost = false;
  bool FExhausted = false;
  bool FFinished = false;
  bool FPause = false;
  int FBattery = -1;
};

// Hands Recording every event that has arrived on Link (all of a capture played unpaced),
// until the recording's duration is reached. Warning as above.
void PumpStrapRecording(TStrapLink& Link, TStrapRecording& Recording,
                        const std::function<void(const std::string&)>& Warning);

// "строка N: …" for a capture's event, the reason alone for a live one.
std::string EventWarning(const TCaptureEvent& Event, const std::string& Error);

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
#include <optional>
#include <string>

class TStrapRecording;

// What kind of strap a link is of: an ECG strap streams its ECG, a heart-rate strap RR
// intervals only.
enum class TStrapKind { HeartRate, Ecg };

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
  // The strap's kind; nothing while a live strap is still being connected and asked which
  // services it has.
  virtual std::optional<TStrapKind> Kind() const = 0;
  // Why the connection failed for good (then Ended is true); empty otherwise.
  virtual std::string Failure() const { return {}; }
};

// A capture is of an ECG strap when it holds ECG frames.
TStrapKind StrapKindOf(const TCapture& Capture);

// A strap found nearby.
struct TFoundStrap {
  std::string Name;
  std::string Address;
  bool operator==(const TFoundStrap&) const = default;
};

// Looking for straps nearby and connecting to one. The program's is Qt Bluetooth's; tests
// give a fake, so that no test needs an adapter.
class TStrapDiscovery {
public:
  virtual ~TStrapDiscovery() = default;
  virtual bool AdapterPresent() const = 0;
  // Starts a search: Found for every device that offers the heart-rate or the ECG service,
  // Finished at its end with an empty text or the reason it failed.
  virtual void Start(std::function<void(const TFoundStrap&)> Found,
                     std::function<void(const std::string&)> Finished) = 0;
  virtual void Stop() = 0;
  // A link to the strap at Address; it connects on Open.
  virtual std::unique_ptr<TStrapLink> Connect(const std::string& Address) = 0;
};

// A capture played back: unpaced (every event at once: the command line, the tests), or paced
// by a clock giving the seconds since Open (the recording window, where it stands for a strap).
class TCaptureLink : public TStrapLink {
public:
  explicit TCaptureLink(TCapture Capture)
      : FCapture(std::move(Capture)), FKind(StrapKindOf(FCapture)) {}
  void SetClock(std::function<double()> Now) { FNow = std::move(Now); }
  bool Open() override;
  void Close() override {}
  bool NextEvent(TCaptureEvent& Event) override;
  bool Ended() const override { return FNext >= FCapture.Events.size(); }
  std::optional<TStrapKind> Kind() const override { return FKind; }

private:
  TCapture FCapture;
  TStrapKind FKind;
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
  std::optional<TStrapKind> Kind() const override { return FInner->Kind(); }
  std::string Failure() const override { return FInner->Failure(); }
  bool Writing() const { return FOut.good(); }

private:
  std::unique_ptr<TStrapLink> FInner;
  std::ofstream FOut;
};

// An ECG strap as the recording loop's sensor.
class TStrapEcgSource : public TSensorSource {
public:
  // Warning: called for every notification that cannot be decoded. LinkOpen: the link was
  // opened already (a live strap connected before it was known to be an ECG strap).
  TStrapEcgSource(std::unique_ptr<TStrapLink> Link, std::function<void(const std::string&)> Warning,
                  bool LinkOpen = false);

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
  bool FLinkOpen = false;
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

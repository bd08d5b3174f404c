/*
 * Turns a strap's events, live or replayed from a capture, into what the recordings take. Links
 * hand out events one at a time through NextEvent, and the capture writer wraps another link,
 * noting each event as it passes. For ECG, DeviceRead pulls: it empties the sample stream first
 * and takes further events from the link when no sample is ready. PumpStrapRecording instead
 * pushes events into a recording until the link has none to give or the duration is reached.
 */
#include "acquisition/StrapLink.h"

#include "acquisition/StrapRecording.h"

// A single ECG notification anywhere decides for Ecg; a capture without one, even an empty one,
// counts as HeartRate.
TStrapKind StrapKindOf(const TCapture& Capture) {
  for (const TCaptureEvent& E : Capture.Events)
    if (E.Kind == TCaptureEvent::TKind::Notification && E.Uuid == StrapUuid::EcgData)
      return TStrapKind::Ecg;
  return TStrapKind::HeartRate;
}

std::string EventWarning(const TCaptureEvent& E, const std::string& Error) {
  return E.Line > 0 ? "строка " + std::to_string(E.Line) + ": " + Error : Error;
}

bool TCaptureLink::Open() {
  FNext = 0;
  return true;
}

bool TCaptureLink::NextEvent(TCaptureEvent& Event) {
  if (FNext >= FCapture.Events.size())
    return false;
  const TCaptureEvent& E = FCapture.Events[FNext];
  // Seconds from the capture's first event, as from the start of a live session.
  const double Seconds = E.Seconds - FCapture.Events.front().Seconds;
  // With a clock set, an event still in the future stays unconsumed and is offered again at the
  // next call: events at 100.0 and 101.5 become 0 and 1.5, and the second waits until FNow reaches
  // 1.5.
  if (FNow && Seconds > FNow())
    return false;
  ++FNext;
  Event = E;
  Event.Seconds = Seconds;
  return true;
}

TCaptureWriter::TCaptureWriter(std::unique_ptr<TStrapLink> Inner, const std::string& File)
    : FInner(std::move(Inner)), FOut(File, std::ios::binary | std::ios::trunc) {
  FOut << "# Кесан-Ритм: запись сеанса датчика Bluetooth\n";
}

void TCaptureWriter::Close() {
  FInner->Close();
  FOut.flush();
}

bool TCaptureWriter::NextEvent(TCaptureEvent& Event) {
  if (!FInner->NextEvent(Event))
    return false;
  // A failed output file does not stop the session: the event is still passed on.
  if (FOut)
    FOut << CaptureLine(Event) << '\n';
  return true;
}

TStrapEcgSource::TStrapEcgSource(std::unique_ptr<TStrapLink> Link,
                                 std::function<void(const std::string&)> Warning, bool LinkOpen)
    : FLink(std::move(Link)), FWarning(std::move(Warning)), FLinkOpen(LinkOpen) {}

bool TStrapEcgSource::DeviceOpen() {
  FOpen = FLinkOpen || FLink->Open();
  FLinkOpen = FOpen;
  return FOpen;
}

bool TStrapEcgSource::DeviceClose() {
  if (FLinkOpen)
    FLink->Close();
  FLinkOpen = FOpen = false;
  return true;
}

// True means something was consumed, even if it gave no samples, so DeviceRead looks at the stream
// again.
bool TStrapEcgSource::TakeEvent() {
  TCaptureEvent E;
  if (!FLink->NextEvent(E)) {
    if (FLink->Ended() && !FFinished) {
      FFinished = true;
      FStream.Finish();
      return true;
    }
    return false;
  }
  switch (E.Kind) {
  case TCaptureEvent::TKind::Disconnect:
    FLost = true;
    FStream.Disconnected();
    FPause = true; // the reader hears of it before the samples after it
    return true;
  case TCaptureEvent::TKind::Connect:
    FLost = false;
    return true;
  case TCaptureEvent::TKind::Notification:
    break;
  }
  std::string Error;
  if (E.Uuid == StrapUuid::EcgData) {
    FLost = false; // frames flow again
    if (const auto Frame = ParseStrapEcgFrame(E.Payload, Error))
      FStream.AddFrame(*Frame);
    else if (FWarning)
      FWarning(EventWarning(E, Error));
  } else if (E.Uuid == StrapUuid::BatteryLevel) {
    if (const auto Level = ParseBatteryLevel(E.Payload, Error))
      FBattery = *Level;
    else if (FWarning)
      FWarning(EventWarning(E, Error));
  }
  return true;
}

bool TStrapEcgSource::DeviceRead(float& Value, std::uint32_t& Counter) {
  if (!FOpen)
    return false;
  while (!FStream.Next(Value, Counter)) {
    // Samples flushed by the disconnect go out first; then one false marks the break, and the next
    // call reads on.
    if (FPause) {
      FPause = false;
      return false;
    }
    if (!TakeEvent()) {
      FExhausted = FFinished;
      return false;
    }
  }
  return true;
}

void PumpStrapRecording(TStrapLink& Link, TStrapRecording& Recording,
                        const std::function<void(const std::string&)>& Warning) {
  TCaptureEvent E;
  // The duration is tested first, so no event is taken from the link and then lost.
  while (!Recording.DurationReached() && Link.NextEvent(E)) {
    switch (E.Kind) {
    case TCaptureEvent::TKind::Disconnect:
      Recording.Disconnected();
      break;
    case TCaptureEvent::TKind::Connect:
      Recording.Connected();
      break;
    case TCaptureEvent::TKind::Notification: {
      std::string Error;
      if (!Recording.Notification(E.Seconds, E.Uuid, E.Payload, Error) && Warning)
        Warning(EventWarning(E, Error));
      break;
    }
    }
  }
}

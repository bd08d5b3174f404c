/*
 * Plays captured strap events back along two paths. The pull path keeps a position in the event
 * list: DeviceRead drains decoded samples from FStream and calls TakeEvent for more only when the
 * stream has none ready. The push path walks the list once and hands the events straight to the
 * recording. A payload that cannot be decoded goes to the optional warning callback, and playback
 * goes on.
 */
#include "acquisition/CaptureSource.h"

#include "acquisition/StrapRecording.h"

TStrapKind StrapKindOf(const TCapture& Capture) {
  for (const TCaptureEvent& E : Capture.Events)
    if (E.Kind == TCaptureEvent::TKind::Notification && E.Uuid == StrapUuid::EcgData)
      return TStrapKind::Ecg;
  return TStrapKind::HeartRate;
}

namespace {

std::string LineWarning(const TCaptureEvent& E, const std::string& Error) {
  return "строка " + std::to_string(E.Line) + ": " + Error;
}

} // namespace

TCaptureEcgSource::TCaptureEcgSource(TCapture Capture,
                                     std::function<void(const std::string&)> Warning)
    : FCapture(std::move(Capture)), FWarning(std::move(Warning)) {}

bool TCaptureEcgSource::DeviceOpen() {
  FOpen = true;
  return true;
}

bool TCaptureEcgSource::DeviceClose() {
  FOpen = false;
  return true;
}

bool TCaptureEcgSource::TakeEvent() {
  if (FNext >= FCapture.Events.size()) {
    // The end takes two calls: the first one past the last event finishes the stream and returns
    // true, so that DeviceRead asks the stream once more for samples; the next one returns false.
    if (!FFinished) {
      FFinished = true;
      FStream.Finish();
      return true;
    }
    return false;
  }
  const TCaptureEvent& E = FCapture.Events[FNext];
  // Times count from the first event: with events at 100.0 s and 102.5 s the second is held back
  // until the clock reaches 2.5. The list is not empty here, so front() is valid.
  if (FNow && E.Seconds - FCapture.Events.front().Seconds > FNow())
    return false;
  ++FNext;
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
      FWarning(LineWarning(E, Error));
  } else if (E.Uuid == StrapUuid::BatteryLevel) {
    if (const auto Level = ParseBatteryLevel(E.Payload, Error))
      FBattery = *Level;
    else if (FWarning)
      FWarning(LineWarning(E, Error));
  }
  return true;
}

bool TCaptureEcgSource::DeviceRead(float& Value, std::uint32_t& Counter) {
  if (!FOpen)
    return false;
  while (!FStream.Next(Value, Counter)) {
    if (FPause) {
      FPause = false;
      return false;
    }
    if (!TakeEvent()) {
      // TakeEvent also returns false while the clock holds the next event back; FFinished tells
      // that pause from the real end.
      FExhausted = FFinished;
      return false;
    }
  }
  return true;
}

void ReplayIntoStrapRecording(const TCapture& Capture, TStrapRecording& Recording,
                              const std::function<void(const std::string&)>& Warning) {
  for (const TCaptureEvent& E : Capture.Events) {
    if (Recording.DurationReached())
      break;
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
        Warning(LineWarning(E, Error));
      break;
    }
    }
  }
}

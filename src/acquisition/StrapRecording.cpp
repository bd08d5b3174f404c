/*
 * Turns a heart-rate strap's notifications into a beat file while keeping the view up to date.
 * Begin sets up a session, and from StartRecording on Notification derives beats through
 * FBeatTimes and passes them to WriteBeat. Close finishes the file and reports the result; the
 * destructor calls it too.
 */
#include "acquisition/StrapRecording.h"

#include "acquisition/SignalFiles.h"
#include "base/NumberFormat.h"
#include "store/Data.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

TStrapRecording::TStrapRecording(TDBObject& Patient, TStrapRecordingView& View)
    : FPatient(Patient), FView(View) {}

TStrapRecording::~TStrapRecording() {
  Close();
}

void TStrapRecording::Begin(const std::string& SessionID, int DurationSeconds) {
  FSessionID = SessionID;
  FDuration = DurationSeconds;
  FBeatTimes = {};
  FRecording = false;
  FFirstSeconds.reset();
  FDurationReached = false;
  FBeats = 0;
  FWriteError = 0;
}

void TStrapRecording::StartRecording() {
  FRecording = true;
  FBeatTimes = {}; // the recording's time starts at its own first beat
}

bool TStrapRecording::Notification(double Seconds, std::string_view Uuid,
                                   const std::vector<std::uint8_t>& Payload, std::string& Error) {
  if (Uuid == StrapUuid::BatteryLevel) {
    const auto Level = ParseBatteryLevel(Payload, Error);
    if (Level)
      FView.SetBattery(*Level);
    return Level.has_value();
  }
  if (Uuid != StrapUuid::HeartRateMeasurement)
    return true;
  const auto M = ParseHeartRateMeasurement(Payload, Error);
  if (!M)
    return false;
  // The rate is shown while merely watching and after the duration as well; only the beats depend
  // on FRecording.
  FView.SetHeartRate(M->HeartRate);
  if (!FRecording || FDurationReached)
    return true;
  if (!FFirstSeconds)
    FFirstSeconds = Seconds;
  const double Elapsed = Seconds - *FFirstSeconds;
  std::vector<TStrapBeat> Beats;
  FBeatTimes.Add(Seconds, *M, Payload, Beats);
  for (const TStrapBeat& B : Beats) {
    // The last beat written is the last one within the duration.
    if (B.Time > FDuration) {
      FDurationReached = true;
      break;
    }
    if (!WriteBeat(B))
      break;
  }
  // Arrival time also ends the recording, so notifications without RR values cannot keep it
  // running.
  if (Elapsed >= FDuration)
    FDurationReached = true;
  FView.SetElapsed(static_cast<int>(RoundHalfEven(std::min<double>(Elapsed, FDuration))),
                   FDuration);
  return true;
}

// The file is created with the first beat, so a recording without beats creates none. After one
// error no further beat is written.
bool TStrapRecording::WriteBeat(const TStrapBeat& Beat) {
  if (FWriteError != 0)
    return false;
  if (FFile.Handle() < 0 && !FFile.Create(FPatient, FSessionID)) {
    // Zero means "no error" in FWriteError, so EIO stands in when errno was not set.
    FWriteError = errno != 0 ? errno : EIO;
    return false;
  }
  if (!FFile.Append(Beat.Time, static_cast<float>(Beat.Interval))) {
    FWriteError = errno != 0 ? errno : EIO;
    return false;
  }
  ++FBeats;
  FLastBeatTime = Beat.Time;
  FView.AddBeat(Beat.Time, Beat.Interval);
  return true;
}

void TStrapRecording::Disconnected() {
  FBeatTimes.Disconnected();
  FView.SetConnectionLost(true);
}

void TStrapRecording::Connected() {
  FView.SetConnectionLost(false);
}

TRecordingResult TStrapRecording::Close() {
  // The last beat's time is passed in 1/512 s: 10.5 s gives 5376.
  if (FFile.Handle() >= 0)
    FFile.Finish(std::llround(FLastBeatTime * 512));
  TRecordingResult R;
  R.RRRecords = FBeats;
  R.DurationReached = FDurationReached;
  R.WriteError = FWriteError;
  R.WithoutECG = true;
  return R;
}

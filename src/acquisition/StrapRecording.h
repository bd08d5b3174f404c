#pragma once
// The recording of an examination from a heart-rate strap, which gives beats and no ECG: the
// RR values of its notifications become the beats of RR.bfd (no ECG.bfd is written), timed
// by the strap (see TStrapBeats). Window-free: the recording window and the command line feed
// it the strap's notifications, live or from a capture, and show what it reports.
#include "acquisition/RecordingLoop.h"
#include "acquisition/SignalFiles.h"
#include "acquisition/StrapBeats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TDBObject;

class TStrapRecordingView {
public:
  virtual ~TStrapRecordingView() = default;
  // A beat recorded (or seen while watching): s since the recording's first beat, and the
  // interval ending there.
  virtual void AddBeat(double /*Time*/, double /*Interval*/) {}
  virtual void SetHeartRate(int /*BeatsPerMinute*/) {}
  virtual void SetBattery(int /*Percent*/) {}
  virtual void SetConnectionLost(bool /*Lost*/) {}
  // Elapsed seconds of the recording out of its duration.
  virtual void SetElapsed(int /*Seconds*/, int /*Duration*/) {}
};

class TStrapRecording {
public:
  TStrapRecording(TDBObject& Patient, TStrapRecordingView& View);
  ~TStrapRecording();
  TStrapRecording(const TStrapRecording&) = delete;
  TStrapRecording& operator=(const TStrapRecording&) = delete;

  // Watching the strap for a recording into SessionID (folder path ending with "/") of the
  // participant under the participant cursor, of DurationSeconds.
  void Begin(const std::string& SessionID, int DurationSeconds);
  // From the next notification on, beats are written. The duration counts from it.
  void StartRecording();
  // One notification of the strap (Uuid in 36-character lower-case form). A payload that
  // cannot be decoded is skipped: false with Error. Notifications of other characteristics
  // are ignored.
  bool Notification(double Seconds, std::string_view Uuid, const std::vector<std::uint8_t>& Payload,
                    std::string& Error);
  void Disconnected();
  void Connected();
  // The duration has passed since the first recorded notification.
  bool DurationReached() const { return FDurationReached; }
  bool IsRecording() const { return FRecording; }
  int BeatsWritten() const { return FBeats; }
  // Ends the recording: RR.bfd closed. WithoutECG is set in the result.
  TRecordingResult Close();

private:
  bool WriteBeat(const TStrapBeat& Beat);

  TDBObject& FPatient;
  TStrapRecordingView& FView;
  std::string FSessionID;
  int FDuration = 0;
  TStrapBeats FBeatTimes;
  bool FRecording = false;
  std::optional<double> FFirstSeconds; // host time of the first recorded notification
  bool FDurationReached = false;
  TRRFileWriter FFile;
  double FLastBeatTime = 0;
  int FBeats = 0;
  int FWriteError = 0;
};

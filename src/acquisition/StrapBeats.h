#pragma once
// Beat times from the RR values of a heart-rate strap's notifications. The strap times the
// intervals with its own clock in 1/1024 s, so the beats are laid end to end: the first
// notification's first interval starts the recording at time 0, and every value ends a
// beat one interval after the previous one. The host's arrival times only place the beats
// again after something was lost:
// - a notification that never arrived (its beats are missing: the beats after it would sit too
//   early) shows as an arrival later than the laid beats allow; the beats are moved to where
//   the arrival puts them, and the interval over the gap is as long as the gap;
// - a disconnect does the same at the next notification;
// - a notification delivered twice (the same bytes again, long before its intervals could
//   have passed) is dropped.
#include "acquisition/StrapProtocol.h"

#include <cstdint>
#include <deque>
#include <vector>

struct TStrapBeat {
  double Time = 0;     // s since the recording's first beat
  double Interval = 0; // s, the interval ending at this beat; 0 for the first beat
};

class TStrapBeats {
public:
  // A gap of this much beyond what the laid beats explain counts as lost beats, s. A strap
  // sends about once a second; clocks drift far less than this within a recording.
  static constexpr double LossTolerance = 2.0;

  // The notification Bytes (already decoded as M) arrived at Seconds on the host's clock;
  // the beats it completes are appended to Out.
  void Add(double Seconds, const THeartRateMeasurement& M, const std::vector<std::uint8_t>& Bytes,
           std::vector<TStrapBeat>& Out);
  // The connection was lost: the next notification's beats are placed by its arrival.
  void Disconnected() { FReanchor = true; }

  int DroppedRepeats() const { return FDroppedRepeats; }
  int Gaps() const { return FGaps; }

private:
  bool FStarted = false;
  bool FReanchor = false;
  double FLastBeat = 0;    // s since the first beat
  double FOrigin = 0;      // host time of the first beat
  double FLastArrival = 0; // host time of the previous notification
  std::vector<std::uint8_t> FLastBytes;
  // How late the recent notifications came after their last beat; the smallest is the strap's
  // usual delay, against which a loss is measured.
  std::deque<double> FRecentLags;
  int FDroppedRepeats = 0;
  int FGaps = 0;
};

#pragma once
// The ECG of a chest strap as the recording takes a sensor's signal: the strap's frames of
// 130 samples/s in µV become samples at 512 samples/s in device units (µV × 2, as the sensor
// library gives them) with a running counter. The frames' timestamps (the strap's clock at
// each frame's last sample) tell lost frames from late ones: a gap in them is a gap in the
// counter, so the recording shows it as a gap, as it shows a sensor's lost samples. A frame
// delivered twice is dropped; a lost connection ends the stream's current piece, and the
// next frame begins a new one at its own time.
#include "acquisition/Resampler.h"
#include "acquisition/StrapProtocol.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

class TStrapEcgStream {
public:
  TStrapEcgStream();
  ~TStrapEcgStream();

  void AddFrame(const TStrapEcgFrame& Frame);
  // The connection was lost: what the resampler holds is given out now.
  void Disconnected();
  // No more frames will come.
  void Finish() { Disconnected(); }
  // The next sample at 512 samples/s, or false when none is ready.
  bool Next(float& Value, std::uint32_t& Counter);

  int Gaps() const { return FGaps; }
  int DroppedRepeats() const { return FDroppedRepeats; }

private:
  void Drain(const std::vector<float>& Out);

  std::unique_ptr<TResampler> FResampler; // the current piece; null between pieces
  // Strap time of the first sample; before the clock's zero when the first frame's
  // timestamp is smaller than the frame's length.
  std::optional<double> FOriginNs;
  std::uint64_t FLastNs = 0;   // strap time of the latest sample taken
  std::int64_t FNextIndex = 0; // 512-Hz index of the next output sample
  std::deque<std::pair<float, std::uint32_t>> FReady;
  int FGaps = 0;
  int FDroppedRepeats = 0;
};

#include "acquisition/PulseFinder.h"

#include <cmath>

namespace {
// Far more than any sensible window (over 30 s at 512 samples/s).
constexpr double MaxBufSize = 1 << 14;
} // namespace

TPulseFinder::TPulseFinder(float AOstrelFrequency, float BufLength)
    : FOstrelFrequency(AOstrelFrequency) {
  // Rounded half to even, like the rest of the program's roundings.
  double N = std::nearbyint(static_cast<double>(AOstrelFrequency) * BufLength);
  if (!(N >= 1))
    N = 1;
  if (N > MaxBufSize)
    N = MaxBufSize;
  FBufSize = static_cast<int>(N);
  FHalf = FBufSize / 2;
  FBuf.resize(FBufSize);
  Reset();
}

void TPulseFinder::Reset() {
  PulseTime = 0;
  PulseValue = 0;
  ECGValue = -1;
  FCnt = 0;
  FHead = 0;
  FIsFound = false;
  FLastTime = -1;
  // FLast, FMiddle and ActualV keep their values: the next samples refill the window anyway.
  for (TECGData& Slot : FBuf) {
    Slot.V = 0;
    Slot.T = 0;
  }
}

void TPulseFinder::AddSample(float V, float T) {
  if (FCnt < 2 * FBufSize) // the count only matters until the window is valid
    ++FCnt;
  // Until N samples are in, every sample lands in slot 0; then the ring runs.
  FHead = FCnt < FBufSize ? 0 : FLast;
  FLast = (FLast + 1) % FBufSize;
  FMiddle = (FHead + FHalf) % FBufSize;
  FBuf[FHead] = {V, V, T};
}

bool TPulseFinder::Put(float V, float T) {
  AddSample(V, T);
  ECGValue = -1;
  bool Result = false;
  // Differences of floats are exact in double, as they were in the extended arithmetic.
  const double Rise = static_cast<double>(FBuf[FMiddle].V) - FBuf[FLast].V;
  // After a Reset every slot still holds a zero until the ring has passed over it once (2N - 1
  // samples); a rise measured against those zeros, or a peak taken from them, would be
  // made up.
  const bool WindowValid = FCnt >= 2 * FBufSize - 1;
  if (FIsFound) {
    if (static_cast<double>(T) - PulseTime > ECGSkipTime)
      FIsFound = false;
  } else if (WindowValid && Rise > ECGThreshold) {
    int A = 0;
    for (int i = 1; i < FBufSize; ++i)
      if (FBuf[i].V > FBuf[A].V)
        A = i;
    // With a refractory time shorter than the window the window may still hold the previous
    // beat's peak (or an older sample): that is no new beat, and reporting it would give a
    // zero or negative interval and beat times out of order in RR.bfd.
    if (FLastTime != -1 && !(FBuf[A].T > FLastTime)) {
      CanRecord = false;
      return false;
    }
    FIsFound = true;
    if (FLastTime != -1) {
      ECGValue = FBuf[A].ActualV;
      PulseValue = FBuf[A].T - FLastTime;
      Result = true;
    }
    PulseTime = FBuf[A].T;
    FLastTime = FBuf[A].T;
  }
  CanRecord = Result;
  return Result;
}

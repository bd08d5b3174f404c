#pragma once
// R-peak detector run one sample at a time: a rise threshold across a short sliding window
// (about 80 ms), then the largest sample of that window as the peak, then a refractory time.
#include <vector>

// One slot of the detector's ring buffer.
struct TECGData {
  float ActualV = 0; // sample value as put (µV in the recording loop)
  float V = 0;       // value the detector works on (the same value)
  float T = 0;       // sample time, s
};

class TPulseFinder {
public:
  // AOstrelFrequency: samples/s; BufLength: window length, s (at least one slot).
  TPulseFinder(float AOstrelFrequency, float BufLength);
  virtual ~TPulseFinder() = default;

  // Forgets all beats and samples; the window fills again from the next Put.
  void Reset();
  // Adds sample V (µV) taken at time T (s). True when a beat is reported: a peak was found, an
  // earlier beat exists since the last Reset and the peak is later than it (so intervals are
  // always positive, whatever the refractory time); PulseTime, PulseValue and ECGValue then
  // describe it.
  bool Put(float V, float T);

  float PulseTime = 0;     // time of the latest beat's peak, s
  float PulseValue = 0;    // interval between the latest two beats, s
  float ECGValue = -1;     // sample value at the reported peak, µV; -1 when Put reported nothing
  bool CanRecord = false;  // result of the latest Put
  float ECGThreshold = 50; // rise that triggers a detection, in the unit of V (µV)
  // Refractory time after a peak, in the unit of T (s). 400 ms: the recording settings'
  // default, and an upper bound of 150 beats/min.
  float ECGSkipTime = 0.4f;

  float OstrelFrequency() const { return FOstrelFrequency; } // samples/s
  int BufSize() const { return FBufSize; }                   // N, slots in the window
  int Half() const { return FHalf; }                         // N div 2
  const std::vector<TECGData>& Buffer() const { return FBuf; }
  int Head() const { return FHead; } // slot of the newest sample
  bool IsFound() const { return FIsFound; }

private:
  void AddSample(float V, float T);

  int FCnt = 0;    // samples put since the last Reset
  int FHead = 0;   // slot that received the newest sample
  int FMiddle = 0; // slot N - H samples older than the newest (once the window is full)
  int FLast = 0;   // slot after FHead: the oldest sample once the window is full
  std::vector<TECGData> FBuf;
  int FBufSize = 1;       // N
  int FHalf = 0;          // H = N div 2
  bool FIsFound = false;  // inside the refractory time after a detection
  float FLastTime = -1;   // time of the previous beat, s; -1: none since the Reset
  float FOstrelFrequency; // samples/s
};

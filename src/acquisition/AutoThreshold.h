#pragma once
// The detector's threshold and refractory time taken from the participant's own signal. The
// rise the detector tests (the filtered signal's climb over about 37 ms) is followed sample by
// sample; the largest rise of every 2-second stretch stands for the R wave of that stretch
// (each holds at least one beat down to 30 beats/min). The median of the last stretches
// ignores a burst of noise or a pause that spoils a few of them, and a fraction of it lies
// above the T wave's and P wave's climb, which is slower, while staying well below that of
// an R wave, so smaller and wider beats still cross it. The refractory time follows the
// median interval between sure beats (those that climb like the usual R wave), long enough to
// pass over the T wave and short enough for a premature beat. Taking only sure beats keeps a
// T wave taken for a beat from shortening the refractory time and so letting the next T waves
// in as well.
#include <array>
#include <vector>

struct TAutoThresholdParams {
  int RiseLag = 19;             // samples: the detector's rise spans 19 samples at 512/s
  int StretchSamples = 1024;    // samples per stretch (2 s at 512/s)
  int Stretches = 9;            // stretches in the median (18 s)
  float Fraction = 0.3f;        // threshold = Fraction × median largest rise
  float FloorUv = 20;           // µV: never lower, so a flat or unplugged lead stays quiet
  float SkipShare = 0.6f;       // refractory time = SkipShare × median interval
  float SkipMinSec = 0.3f;      // s: past the T wave's peak even at high rates
  float SkipMaxSec = 0.5f;      // s
  float InitialSkipSec = 0.35f; // s, until intervals are known
  int Intervals = 9;            // intervals in the median
  float SureShare = 0.6f;       // a sure beat climbs at least this share of the median rise
  int PeakLookBack = 48;        // samples of rise looked back over at a detection
  float MaxIntervalSec = 3;     // s: longer gaps between sure beats are not a rhythm
  // Noise: the median size of the rise over short blocks; inside a burst of noise the
  // threshold stays NoiseFactor times above the noise, so the burst's climbs are not beats.
  int NoiseBlockSamples = 128; // samples per block (0.25 s)
  int NoiseBlocks = 4;         // the median of the last blocks counts
  float NoiseFactor = 3;       // 0: off
};

class TAutoThreshold {
public:
  explicit TAutoThreshold(const TAutoThresholdParams& Params = {});
  void Reset();
  // One filtered sample, µV.
  void Put(float V);
  // What was learnt stays; the signal starts again (the rise and the current stretch and
  // noise block are forgotten). A stored signal is learnt from its first seconds this way
  // before the beats are found in it from its start.
  void RestartSignal();
  // The detector found a peak at Time (s), just after the latest Put.
  void PutPeak(float Time);

  // The first stretch is complete: until then nothing is known of the signal, and the
  // detector waits rather than take the first P wave or burst for a beat.
  bool Ready() const { return FMaximaCount > 0; }
  float Threshold() const { return FThreshold; } // µV
  float SkipTime() const { return FSkipTime; }   // s
  const TAutoThresholdParams& Params() const { return FP; }

private:
  void Update();

  TAutoThresholdParams FP;
  std::vector<float> FHistory; // last RiseLag + 1 samples, ring
  int FPos = 0, FCount = 0;
  float FStretchMax = 0;      // largest rise of the current stretch
  int FStretchFill = 0;       // samples in the current stretch
  float FSinceResetMax = 0;   // largest rise since the reset, before the first stretch ends
  std::vector<float> FMaxima; // the last stretches' largest rises, ring
  int FMaximaPos = 0, FMaximaCount = 0;
  std::vector<float> FBlock; // |rise| of the current noise block
  std::vector<float> FNoise; // medians of the last blocks, ring
  int FNoisePos = 0;
  float FReference = 0;            // µV, the median largest rise
  std::vector<float> FRecentRises; // ring of the last PeakLookBack rises
  int FRecentPos = 0;
  float FLastSure = 0; // s, time of the latest sure beat
  bool FHaveSure = false;
  std::vector<float> FRR; // last intervals, ring
  int FRRPos = 0, FRRCount = 0;
  float FThreshold = 0, FSkipTime = 0;
};

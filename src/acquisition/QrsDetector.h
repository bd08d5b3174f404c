#pragma once
// QRS detection after Pan & Tompkins (1985) and Hamilton & Tompkins (1986), run one sample at
// a time on the recording's filtered ECG.
//
// The signal is band-passed (5–15 Hz, where the QRS holds most of its energy and P and T waves,
// baseline and mains little), differentiated and squared (so a downward complex counts as much
// as an upward one) and integrated over 150 ms, about the widest QRS. Peaks of that
// integral are QRS candidates. A candidate is a beat when it stands above the adaptive
// threshold between the running levels of the beats' peaks and the other peaks, and well above
// the integral's quiet level; a beat missed while the rhythm says one was due is taken back
// from the largest candidate over half the threshold (search-back); a candidate within 360 ms
// of a beat whose slope is less than half that beat's is a T wave; nothing is taken within
// 200 ms of a beat. The beat's time is the sample of the complex that deviates most from the
// local baseline, in the dominant direction of the recent beats unless the other one is clearly
// larger, so the marker sits on the wave the practitioner reads as R.
//
// The levels are learnt over the first seconds, which are kept and then run through the
// detector again with what was learnt, so the first beats are found too: beats come out with a
// delay (of up to those seconds at the start), in time order and each once.
#include <array>
#include <cstdint>
#include <vector>

struct TQrsBeat {
  float Time = 0;     // s, time of the R sample
  float Interval = 0; // s since the previous beat; 0 for the first one after a Reset
  float Value = 0;    // µV, the filtered sample at R
};

class TQrsDetector {
public:
  TQrsDetector();
  // Forgets signal, levels and beats.
  void Reset();
  // Filtered sample V (µV) taken at T (s). A value that is not a finite number holds the
  // previous one; a jump of T backwards or by more than a second restarts the signal (the
  // levels learnt so far stay).
  void Put(float V, float T);
  // The end of the signal: decides the beats still waiting (those of the last fraction of a
  // second, or all of a signal shorter than the learning time).
  void Flush();
  // The next beat found by the latest Put or Flush, in time order; false when there is none.
  bool NextBeat(TQrsBeat& Beat);
  bool HasBeats() const { return FOutPos < FOut.size(); }

  static constexpr int kRate = 512;               // samples/s
  static constexpr int kLearnSamples = 4 * kRate; // the first 4 s teach the levels

  // A second-order section, direct form II transposed.
  struct TBiquad {
    double B0 = 0, B1 = 0, B2 = 0, A1 = 0, A2 = 0, S1 = 0, S2 = 0;
    double Step(double X) {
      const double Y = B0 * X + S1;
      S1 = B1 * X - A1 * Y + S2;
      S2 = B2 * X - A2 * Y;
      return Y;
    }
  };

private:
  struct TCandidate {
    std::int64_t Peak = -1; // sample of the integral's peak
    double Height = 0;      // integral at the peak
    double Slope = 0;       // largest squared slope within the integration window
    std::int64_t R = -1;    // sample of the R wave, -1 when the shape is not a QRS
    bool Up = true;         // R points upwards
    float Time = 0, Value = 0;
  };
  // Everything that follows the signal sample by sample; cleared when the signal restarts.
  struct TSignalState {
    TBiquad High, Low;
    double Offset = 0; // the first sample, so the filters start settled
    bool Started = false;
    std::array<double, 9> Band{}; // band-passed, newest at N % 9
    std::array<double, 80> Energy{};
    double Integral = 0;
    std::int64_t N = 0; // samples since the start
    // Peak search on the integral.
    double Max = 0, Last = 0;
    std::int64_t MaxAt = -1;
    TCandidate Pending;         // a peak waiting 200 ms for a larger one
    TCandidate Back;            // the largest rejected peak since the latest beat (search-back)
    std::int64_t LastBeat = -1; // integral peak of the latest beat
    std::int64_t LastR = -1;    // its R sample
    double LastSlope = 0;
    std::int64_t DecayFrom = 0; // the beats' level was last lowered or confirmed here
  };
  // What the detector has learnt of the participant's signal.
  struct TLevels {
    double Signal = 0, Noise = 0; // running levels of beat and non-beat peaks
    std::array<int, 8> RR{};      // the latest intervals, samples
    int RRCount = 0, RRPos = 0;
    double RRMean = 0;              // samples, 0 while unknown
    double Polarity = 0;            // > 0: the beats point up
    std::array<float, 256> Quiet{}; // integral every 16 samples over 8 s
    int QuietCount = 0, QuietPos = 0;
    double QuietLevel = 0;
    bool Ready = false;
  };

  // Measure: the filters and the integral only; Silent: detection without reporting (the
  // learning run); Detect: detection.
  enum class TMode { Measure, Silent, Detect };

  void Process(float V, float T);
  void Restart();
  void Learn();
  // Decides the peak in progress and the waiting one (the signal ends or breaks off).
  void Finish();
  void PeakFound(std::int64_t At, double Height);
  void Decide(TCandidate& C);
  void Accept(const TCandidate& C, bool SearchBack);
  void Locate(TCandidate& C);
  void Emit(const TCandidate& C);
  // What an integral peak must exceed: against the quiet integral, and then the dual
  // thresholds between the beats' and the other peaks' levels.
  double QuietThreshold(const TCandidate& C) const;
  double Threshold(const TCandidate& C) const;
  double SearchBackThreshold(const TCandidate& C) const;
  void UpdateQuiet(double Integral);

  TSignalState S;
  TLevels L;
  // The last two seconds of input, by sample number.
  static constexpr int kRing = 1024;
  std::array<float, kRing> FInput{}, FTimes{};
  std::array<float, kRing> FSlope{}; // squared slope, aligned with the input
  std::array<float, 256> FScratch{}; // for medians
  std::vector<float> FLearnV, FLearnT;
  bool FLearning = true;
  TMode FMode = TMode::Detect;
  float FHeld = 0; // the latest finite sample
  float FPrevT = 0;
  bool FAny = false;
  std::vector<TQrsBeat> FOut;
  std::size_t FOutPos = 0;
  float FLastEmitted = 0;
  bool FEmittedAny = false;
};

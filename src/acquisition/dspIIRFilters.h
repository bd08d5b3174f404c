#pragma once
// Recursive (IIR) digital filters, designed by the s-plane method of A. J. Fisher's mkfilter:
// analog prototype poles -> response transform with prewarped band edges -> bilinear
// transform -> polynomial coefficients, normalised at the response's characteristic frequency.
// A designed filter is a small value type that runs one sample at a time with no allocation.
#include <complex>
#include <string>

// Extended precision for the design and the filter's histories.
using Extended = long double;

enum TdspIIRFilterKind : int { fkButterworth, fkChebyshev, fkBessel };
enum TdspIIRFilterResponse : int { ftLowpass, ftHighpass, ftBandpass, ftBandstop };
using TdspIIRFilterOrder = int; // 1 ... 8

// Sums, differences and products are std::complex's own; a quotient is dsp::Divide (below),
// never std::complex's operator /, which scales its operands and rounds differently.
using TdspComplex = std::complex<Extended>;

// Room for the poles, zeros, coefficients and histories of every design up to order 8 (band
// filters reach 16 poles and 17 coefficients), with room to spare.
inline constexpr int dspMaxPoles = 33;
inline constexpr int dspMinOrder = 1;
inline constexpr int dspMaxOrder = 8;

struct TdspPoles {
  TdspComplex Poles[dspMaxPoles];
  TdspComplex Zeros[dspMaxPoles];
  int NumPoles = 0;
  int NumZeros = 0;
};

namespace dsp {
// A / B as (A · conj B) / |B|², every step rounded to extended precision.
TdspComplex Divide(TdspComplex A, TdspComplex B);
inline TdspComplex Conj(TdspComplex A) {
  return std::conj(A);
}
inline TdspComplex Sqr(TdspComplex A) {
  return A * A;
}
TdspComplex Expj(Extended Theta); // (cos θ, sin θ)
Extended Modulus(TdspComplex A);  // hypot
Extended Argument(TdspComplex A); // atan2(Im, Re)
// Principal square root; the imaginary part takes the sign of the input's imaginary part.
TdspComplex Sqrt(TdspComplex A);
// Σ Coeffs[i]·z^i for i = 0 ... Degree, by Horner's rule.
TdspComplex Evaluate(const TdspComplex* Coeffs, int Degree, TdspComplex Z);
// Top(z) / Bottom(z).
TdspComplex EvaluateRatio(const TdspComplex* Top, int TopDegree, const TdspComplex* Bottom,
                          int BottomDegree, TdspComplex Z);

// The design path, step by step. Alpha1 and Alpha2 are edges as fractions of the sample rate.
struct TdspNormalisedEdges {
  Extended Alpha1 = 0;
  Extended Alpha2 = 0;
};
TdspNormalisedEdges NormaliseEdges(TdspIIRFilterResponse Response, int Order, Extended Frequency1,
                                   Extended Frequency2, Extended SampleRate);
// Left-half-plane poles of the unit analog prototype (Chebyshev ripple in dB).
TdspPoles PrototypePoles(TdspIIRFilterKind Kind, int Order, Extended Ripple);
// 2·tan(π·Alpha): the analog edge that the bilinear transform maps onto Alpha.
Extended Prewarp(Extended Alpha);
// Moves the prototype to the requested response with analog edges W1 <= W2 (rad/s, for a
// unit sampling interval).
void TransformResponse(TdspPoles& SPlane, TdspIIRFilterResponse Response, int Order, Extended W1,
                       Extended W2);
// z = (2 + s) / (2 - s), then zeros at -1 until there are as many zeros as poles.
TdspPoles BilinearTransform(const TdspPoles& SPlane);
// Coefficients c0 ... cCount of Π (z - Roots[i]); c_Count = 1. Appends one line to Error for
// every coefficient that is not real (the roots were not conjugate pairs).
void ExpandPolynomial(const TdspComplex* Roots, int Count, TdspComplex* Coeffs, std::string& Error);
} // namespace dsp

// A filter's settings in one struct: the plain way to set up a filter in one step, and what
// Params() reads back.
struct TdspIIRFilterParams {
  TdspIIRFilterKind Kind = fkButterworth;
  TdspIIRFilterResponse Response = ftLowpass;
  TdspIIRFilterOrder Order = 1;
  Extended Frequency1 = 300;   // Hz; the only edge of low- and high-pass
  Extended Frequency2 = 3000;  // Hz; second edge of band filters
  Extended SampleRate = 44100; // samples/s
  Extended Ripple = 0.1L;      // dB, Chebyshev pass-band ripple
  bool ManualReset = false;    // a new design keeps the filter state
};

// Tag for setting a filter up one property at a time and in any order, as saved settings are
// read: setters only store (an edge is not clamped to a sample rate that is not set yet),
// nothing is designed, and Filter passes samples through until Loaded() designs once.
struct TdspStreaming {};
inline constexpr TdspStreaming dspStreaming{};

class TdspCustomIIRFilter {
public:
  using TdspIIRFilterProc = Extended (TdspCustomIIRFilter::*)(Extended);

  TdspCustomIIRFilter();
  explicit TdspCustomIIRFilter(TdspStreaming);

  // The next filtered sample. Allocation-free; the only call the recording loop makes per
  // sample.
  Extended Filter(Extended X) { return (this->*FFilter)(X); }
  // Clears both histories.
  void Reset();
  // Streaming finished: design with the stored values.
  void Loaded();
  bool Loading() const { return FLoading; }

  // |H| × gain at Frequency (Hz).
  float GetFrequencyResponse(float Frequency) const;
  // arg(H) / 2π + 0.5 (0 ... 1) at Frequency (Hz); -1 where the gain is negligible.
  float GetPhaseResponse(float Frequency) const;
  // Gain and coefficients as text, CR LF line ends.
  std::string Info() const;
  const std::string& LastError() const { return FLastError; }
  Extended Gain() const { return FGain; } // applied to every input sample

  // Design results and filter state.
  TdspPoles SPlane;
  TdspPoles ZPlane;
  Extended InputValues[dspMaxPoles] = {};        // last inputs after the gain, oldest first
  Extended OutputValues[dspMaxPoles] = {};       // last outputs, oldest first
  Extended InputCoefficients[dspMaxPoles] = {};  // a0 ... an (numerator)
  Extended OutputCoefficients[dspMaxPoles] = {}; // b0 ... bn (feedback, bn = -1)
  int NumberOfCoefficients = 0;                  // n, the number of z-plane poles

protected:
  TdspIIRFilterKind GetKind() const { return FKind; }
  void SetKind(TdspIIRFilterKind Value);
  TdspIIRFilterResponse GetResponse() const { return FResponse; }
  void SetResponse(TdspIIRFilterResponse Value);
  TdspIIRFilterOrder GetOrder() const { return FOrder; }
  void SetOrder(TdspIIRFilterOrder Value); // values outside 1 ... 8 are ignored
  Extended GetFrequency1() const { return FFrequency1; }
  void SetFrequency1(Extended Value);
  // Low- and high-pass filters have one edge: their second edge reads as the first.
  Extended GetFrequency2() const;
  void SetFrequency2(Extended Value);
  Extended GetSampleRate() const { return FSampleRate; }
  void SetSampleRate(Extended Value); // values <= 0 are ignored
  Extended GetRipple() const { return FRipple; }
  void SetRipple(Extended Value); // |Value|, at least 0.1 dB
  bool GetManualReset() const { return FManualReset; }
  void SetManualReset(bool Value) { FManualReset = Value; }

private:
  void Design();
  Extended ClampFrequency(Extended Value) const;
  Extended Identity(Extended X) { return X; }
  Extended FilterStep(Extended X);

  TdspIIRFilterKind FKind = fkButterworth;
  TdspIIRFilterResponse FResponse = ftLowpass;
  TdspIIRFilterOrder FOrder = 1;
  Extended FFrequency1 = 300;   // Hz
  Extended FFrequency2 = 3000;  // Hz
  Extended FSampleRate = 44100; // samples/s
  Extended FRipple = 0.1L;      // dB
  Extended FGain = 1;
  std::string FLastError;
  bool FManualReset = false;
  bool FLoading = false;
  TdspIIRFilterProc FFilter = &TdspCustomIIRFilter::Identity;
};

class TdspIIRFilter : public TdspCustomIIRFilter {
public:
  TdspIIRFilter() = default;
  explicit TdspIIRFilter(TdspStreaming S) : TdspCustomIIRFilter(S) {}
  // Every setting stored as given (as with dspStreaming), then designed once.
  explicit TdspIIRFilter(const TdspIIRFilterParams& Params);

  // The settings as they read (the second edge of low-/high-pass is the first).
  TdspIIRFilterParams Params() const;

  TdspIIRFilterKind Kind() const { return GetKind(); }
  using TdspCustomIIRFilter::SetKind;
  TdspIIRFilterResponse Response() const { return GetResponse(); }
  using TdspCustomIIRFilter::SetResponse;
  TdspIIRFilterOrder Order() const { return GetOrder(); }
  using TdspCustomIIRFilter::SetOrder;
  Extended Frequency1() const { return GetFrequency1(); }
  using TdspCustomIIRFilter::SetFrequency1;
  Extended Frequency2() const { return GetFrequency2(); }
  using TdspCustomIIRFilter::SetFrequency2;
  Extended SampleRate() const { return GetSampleRate(); }
  using TdspCustomIIRFilter::SetSampleRate;
  Extended Ripple() const { return GetRipple(); }
  using TdspCustomIIRFilter::SetRipple;
  bool ManualReset() const { return GetManualReset(); }
  using TdspCustomIIRFilter::SetManualReset;
};

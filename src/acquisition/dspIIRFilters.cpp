#include "acquisition/dspIIRFilters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

namespace {

constexpr Extended Pi = std::numbers::pi_v<Extended>;
// Added and taken away again around every accumulation so that decaying values reach 0
// instead of lingering as slow denormals.
constexpr Extended AntiDenormal = 1e-20L;

// Left-half-plane Bessel poles normalised to -3 dB at 1 rad/s, orders 1 ... 8 (entry
// order² / 4 starts order's set; the real pole of an odd order comes first).
constexpr TdspComplex BesselPoles[20] = {
    {-1.00000000000L, 0},
    {-1.10160133059L, 0.636009824757L},
    {-1.32267579991L, 0},
    {-1.04740916101L, 0.999264436281L},
    {-1.37006783055L, 0.410249717494L},
    {-0.995208764350L, 1.25710573945L},
    {-1.50231627145L, 0},
    {-1.38087732586L, 0.717909587627L},
    {-0.957676548563L, 1.47112432073L},
    {-1.57149040362L, 0.320896374221L},
    {-1.38185809760L, 0.971471890712L},
    {-0.930656522947L, 1.66186326894L},
    {-1.68436817927L, 0},
    {-1.61203876622L, 0.589244506931L},
    {-1.37890321680L, 1.19156677780L},
    {-0.909867780623L, 1.83645135304L},
    {-1.75740840040L, 0.272867575103L},
    {-1.63693941813L, 0.822795625139L},
    {-1.37384121764L, 1.38835657588L},
    {-0.892869718847L, 1.99832584364L},
};

bool IsBand(TdspIIRFilterResponse Response) {
  return Response == ftBandpass || Response == ftBandstop;
}

// Locale-independent number text; a negative zero prints as "0".
void AppendNumber(std::string& Out, Extended Value, std::chars_format Format, int Precision) {
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, Value + 0.0L, Format, Precision);
  Out.append(Buf, R.ptr);
}

} // namespace

namespace dsp {

TdspComplex Divide(TdspComplex A, TdspComplex B) {
  const Extended Mag = B.real() * B.real() + B.imag() * B.imag();
  return {(A.real() * B.real() + A.imag() * B.imag()) / Mag,
          (A.imag() * B.real() - A.real() * B.imag()) / Mag};
}

TdspComplex Expj(Extended Theta) {
  return {std::cos(Theta), std::sin(Theta)};
}

Extended Modulus(TdspComplex A) {
  return std::hypot(A.real(), A.imag());
}

Extended Argument(TdspComplex A) {
  return std::atan2(A.imag(), A.real());
}

TdspComplex Sqrt(TdspComplex A) {
  const Extended R = Modulus(A);
  const Extended Re = std::sqrt(std::max<Extended>(0, (R + A.real()) / 2));
  const Extended Im = std::sqrt(std::max<Extended>(0, (R - A.real()) / 2));
  return {Re, A.imag() < 0 ? -Im : Im};
}

TdspComplex Evaluate(const TdspComplex* Coeffs, int Degree, TdspComplex Z) {
  TdspComplex Sum{};
  for (int i = Degree; i >= 0; --i)
    Sum = Sum * Z + Coeffs[i];
  return Sum;
}

TdspComplex EvaluateRatio(const TdspComplex* Top, int TopDegree, const TdspComplex* Bottom,
                          int BottomDegree, TdspComplex Z) {
  return Divide(Evaluate(Top, TopDegree, Z), Evaluate(Bottom, BottomDegree, Z));
}

TdspNormalisedEdges NormaliseEdges(TdspIIRFilterResponse Response, int Order, Extended Frequency1,
                                   Extended Frequency2, Extended SampleRate) {
  const Extended E = Order * 0.0001L;
  const auto Clamp = [E](Extended Alpha) {
    if (!(Alpha >= E)) // also catches NaN
      Alpha = E;
    if (Alpha > 0.5L - 2 * E)
      Alpha = 0.5L - 2 * E;
    return Alpha;
  };
  TdspNormalisedEdges Edges;
  Edges.Alpha1 = Clamp(Frequency1 / SampleRate);
  Edges.Alpha2 = Clamp((IsBand(Response) ? Frequency2 : Frequency1) / SampleRate);
  if (Edges.Alpha2 < Edges.Alpha1)
    std::swap(Edges.Alpha1, Edges.Alpha2);
  if (!IsBand(Response))
    Edges.Alpha2 = Edges.Alpha1;
  else if (Edges.Alpha2 - Edges.Alpha1 < E)
    Edges.Alpha2 += E;
  return Edges;
}

TdspPoles PrototypePoles(TdspIIRFilterKind Kind, int Order, Extended Ripple) {
  TdspPoles P;
  const auto Accept = [&P](TdspComplex Pole) {
    if (Pole.real() < 0)
      P.Poles[P.NumPoles++] = Pole;
  };
  if (Kind == fkBessel) {
    int p = Order * Order / 4;
    if (Order % 2 == 1)
      Accept(BesselPoles[p++]);
    for (int k = 0; k < Order / 2; ++k, ++p) {
      Accept(BesselPoles[p]);
      Accept(Conj(BesselPoles[p]));
    }
    return P;
  }
  for (int i = 0; i < 2 * Order; ++i) {
    const Extended Theta = (Order % 2 == 1 ? i : i + 0.5L) * Pi / Order;
    Accept(Expj(Theta));
  }
  if (Kind == fkChebyshev) {
    Extended Eps = std::sqrt(std::pow(10.0L, Ripple / 10) - 1);
    if (!(Eps >= 1e-10L))
      Eps = 1e-10L;
    const Extended Y = std::asinh(1 / Eps) / Order;
    const Extended Sh = std::sinh(Y), Ch = std::cosh(Y);
    for (int i = 0; i < P.NumPoles; ++i) {
      P.Poles[i] = {P.Poles[i].real() * Sh, P.Poles[i].imag() * Ch};
    }
  }
  return P;
}

Extended Prewarp(Extended Alpha) {
  return 2 * std::tan(Pi * Alpha);
}

void TransformResponse(TdspPoles& SPlane, TdspIIRFilterResponse Response, int Order, Extended W1,
                       Extended W2) {
  const int M = SPlane.NumPoles;
  switch (Response) {
  case ftLowpass:
    for (int i = 0; i < M; ++i)
      SPlane.Poles[i] = SPlane.Poles[i] * W1;
    break;
  case ftHighpass:
    for (int i = 0; i < M; ++i) {
      SPlane.Poles[i] = Divide({W1, 0}, SPlane.Poles[i]);
      SPlane.Zeros[i] = {};
    }
    SPlane.NumZeros = M;
    break;
  case ftBandpass:
  case ftBandstop: {
    const Extended W0 = std::sqrt(W1 * W2);
    const Extended MinWidth = Order * 0.0001L;
    Extended Bw = W2 - W1;
    if (!(Bw > MinWidth))
      Bw = MinWidth;
    const TdspComplex One{1, 0};
    for (int i = 0; i < M; ++i) {
      const TdspComplex Pole = SPlane.Poles[i];
      const TdspComplex H = Response == ftBandpass ? Pole * (Bw / 2) : Divide({Bw / 2, 0}, Pole);
      const TdspComplex T = Sqrt(One - Sqr(Divide({W0, 0}, H)));
      SPlane.Poles[i] = H * (One + T);
      SPlane.Poles[M + i] = H * (One - T);
      if (Response == ftBandpass) {
        SPlane.Zeros[i] = {};
      } else {
        SPlane.Zeros[i] = {0, W0};
        SPlane.Zeros[M + i] = {0, -W0};
      }
    }
    SPlane.NumPoles = 2 * M;
    // A band-pass has M zeros at dc and M at infinity (the latter land on z = -1 in the
    // bilinear step); M more at dc would turn its upper stop band into a shelf.
    SPlane.NumZeros = Response == ftBandpass ? M : 2 * M;
    break;
  }
  }
}

TdspPoles BilinearTransform(const TdspPoles& SPlane) {
  const TdspComplex Two{2, 0};
  TdspPoles Z;
  Z.NumPoles = SPlane.NumPoles;
  Z.NumZeros = SPlane.NumZeros;
  for (int i = 0; i < SPlane.NumPoles; ++i)
    Z.Poles[i] = Divide(Two + SPlane.Poles[i], Two - SPlane.Poles[i]);
  for (int i = 0; i < SPlane.NumZeros; ++i)
    Z.Zeros[i] = Divide(Two + SPlane.Zeros[i], Two - SPlane.Zeros[i]);
  while (Z.NumZeros < Z.NumPoles)
    Z.Zeros[Z.NumZeros++] = {-1, 0};
  return Z;
}

void ExpandPolynomial(const TdspComplex* Roots, int Count, TdspComplex* Coeffs,
                      std::string& Error) {
  Count = std::clamp(Count, 0, dspMaxPoles - 1);
  Coeffs[0] = {1, 0};
  for (int i = 1; i <= Count; ++i)
    Coeffs[i] = {};
  for (int r = 0; r < Count; ++r) {
    const TdspComplex NegRoot = -Roots[r];
    for (int i = Count; i >= 1; --i)
      Coeffs[i] = NegRoot * Coeffs[i] + Coeffs[i - 1];
    Coeffs[0] = NegRoot * Coeffs[0];
  }
  for (int i = 0; i <= Count; ++i) {
    if (std::fabs(Coeffs[i].imag()) > 1e-10L) {
      char Line[96];
      std::snprintf(Line, sizeof Line,
                    "Coeff of z^%d is not real; poles/zeros are not complex conjugates\r\n", i);
      Error += Line;
    }
  }
}

} // namespace dsp

TdspCustomIIRFilter::TdspCustomIIRFilter() {
  Design();
  Reset();
}

TdspCustomIIRFilter::TdspCustomIIRFilter(TdspStreaming) : FLoading(true) {
  Reset();
}

void TdspCustomIIRFilter::Loaded() {
  FLoading = false;
  Design();
}

void TdspCustomIIRFilter::Reset() {
  std::fill(std::begin(InputValues), std::end(InputValues), 0.0L);
  std::fill(std::begin(OutputValues), std::end(OutputValues), 0.0L);
}

Extended TdspCustomIIRFilter::FilterStep(Extended X) {
  const int N = NumberOfCoefficients;
  for (int i = 0; i < N; ++i) {
    InputValues[i] = InputValues[i + 1];
    OutputValues[i] = OutputValues[i + 1];
  }
  const Extended S = ((X + AntiDenormal) - AntiDenormal) * FGain;
  InputValues[N] = S;
  // The newest input enters with weight an = 1.
  Extended Acc = S;
  for (int i = 0; i < N; ++i)
    Acc = ((Acc + InputValues[i] * InputCoefficients[i]) + OutputValues[i] * OutputCoefficients[i] +
           AntiDenormal) -
          AntiDenormal;
  OutputValues[N] = Acc;
  return Acc;
}

void TdspCustomIIRFilter::Design() {
  if (FLoading)
    return;
  const dsp::TdspNormalisedEdges Edges =
      dsp::NormaliseEdges(FResponse, FOrder, FFrequency1, FFrequency2, FSampleRate);

  SPlane = dsp::PrototypePoles(FKind, FOrder, FRipple);
  dsp::TransformResponse(SPlane, FResponse, FOrder, dsp::Prewarp(Edges.Alpha1),
                         dsp::Prewarp(Edges.Alpha2));
  ZPlane = dsp::BilinearTransform(SPlane);
  const int N = ZPlane.NumPoles;
  NumberOfCoefficients = N;

  TdspComplex Top[dspMaxPoles], Bottom[dspMaxPoles];
  std::string ZeroError, PoleError;
  dsp::ExpandPolynomial(ZPlane.Zeros, ZPlane.NumZeros, Top, ZeroError);
  dsp::ExpandPolynomial(ZPlane.Poles, N, Bottom, PoleError);
  if (!ZeroError.empty())
    FLastError = ZeroError;
  if (!PoleError.empty())
    FLastError = PoleError;

  // Normalise to unit gain where the response passes: dc, Nyquist, the band centre, or for a
  // band-stop the geometric mean of both pass-bands.
  const TdspComplex DcGain = dsp::EvaluateRatio(Top, N, Bottom, N, {1, 0});
  const TdspComplex CentreGain =
      dsp::EvaluateRatio(Top, N, Bottom, N, dsp::Expj(Pi * (Edges.Alpha1 + Edges.Alpha2)));
  const TdspComplex HfGain = dsp::EvaluateRatio(Top, N, Bottom, N, {-1, 0});
  TdspComplex Characteristic;
  switch (FResponse) {
  case ftLowpass:
    Characteristic = DcGain;
    break;
  case ftHighpass:
    Characteristic = HfGain;
    break;
  case ftBandpass:
    Characteristic = CentreGain;
    break;
  case ftBandstop:
    Characteristic = dsp::Sqrt(DcGain * HfGain);
    break;
  }
  FGain = 1 / dsp::Modulus(Characteristic);

  std::fill(std::begin(InputCoefficients), std::end(InputCoefficients), 0.0L);
  std::fill(std::begin(OutputCoefficients), std::end(OutputCoefficients), 0.0L);
  for (int i = 0; i <= N; ++i) {
    InputCoefficients[i] = Top[i].real() / Bottom[N].real();
    OutputCoefficients[i] = -Bottom[i].real() / Bottom[N].real();
  }

  FFilter = &TdspCustomIIRFilter::FilterStep;
  if (!FManualReset)
    Reset();
}

float TdspCustomIIRFilter::GetFrequencyResponse(float Frequency) const {
  const int N = NumberOfCoefficients;
  const TdspComplex W = dsp::Expj(2 * Pi * Frequency / FSampleRate);
  TdspComplex Top{1, 0}, Bottom{1, 0}, Wq{1, 0};
  for (int q = 1; q <= N; ++q) {
    Wq = Wq * W;
    Top = Top + Wq * InputCoefficients[N - q];
    Bottom = Bottom - Wq * OutputCoefficients[N - q];
  }
  return static_cast<float>(dsp::Modulus(dsp::Divide(Top, Bottom)) * FGain);
}

float TdspCustomIIRFilter::GetPhaseResponse(float Frequency) const {
  const int N = NumberOfCoefficients;
  const TdspComplex W = dsp::Expj(2 * Pi * Frequency / FSampleRate);
  TdspComplex Top{}, Bottom{};
  for (int p = N; p >= 0; --p) {
    Top = Top * W + TdspComplex{InputCoefficients[p], 0};
    Bottom = Bottom * W + TdspComplex{-OutputCoefficients[p], 0};
  }
  const TdspComplex G = dsp::Divide(Top, Bottom);
  if (!(dsp::Modulus(G) * FGain > 1e-20L))
    return -1;
  return static_cast<float>(dsp::Argument(G) / (2 * Pi) + 0.5L);
}

std::string TdspCustomIIRFilter::Info() const {
  std::string S = "Gain: ";
  AppendNumber(S, FGain, std::chars_format::scientific, 6); // as printf "%e"
  S += "\r\nInput coefficients:\r\n\r\n";
  for (int i = 0; i <= NumberOfCoefficients; ++i) {
    S += "    ";
    AppendNumber(S, InputCoefficients[i], std::chars_format::general, 15);
    S += "\r\n";
  }
  S += "\r\nOutput coefficients:\r\n\r\n";
  for (int i = 0; i <= NumberOfCoefficients; ++i) {
    S += "    ";
    AppendNumber(S, OutputCoefficients[i], std::chars_format::general, 15);
    S += "\r\n";
  }
  return S;
}

Extended TdspCustomIIRFilter::ClampFrequency(Extended Value) const {
  Value = std::min(Value, FSampleRate / 2 - 0.0001L);
  return std::max(Value, 1e-10L);
}

void TdspCustomIIRFilter::SetKind(TdspIIRFilterKind Value) {
  if (Value == FKind || Value < fkButterworth || Value > fkBessel)
    return;
  FKind = Value;
  Design();
}

void TdspCustomIIRFilter::SetResponse(TdspIIRFilterResponse Value) {
  if (Value == FResponse || Value < ftLowpass || Value > ftBandstop)
    return;
  FResponse = Value;
  if (FLoading)
    return;
  Design();
  Reset();
}

void TdspCustomIIRFilter::SetOrder(TdspIIRFilterOrder Value) {
  if (Value == FOrder || Value < dspMinOrder || Value > dspMaxOrder)
    return;
  FOrder = Value;
  if (FLoading)
    return;
  Design();
  Reset();
}

void TdspCustomIIRFilter::SetFrequency1(Extended Value) {
  if (!std::isfinite(Value))
    return;
  if (!FLoading)
    Value = ClampFrequency(Value);
  if (Value == FFrequency1)
    return;
  FFrequency1 = Value;
  Design();
}

Extended TdspCustomIIRFilter::GetFrequency2() const {
  return IsBand(FResponse) ? FFrequency2 : FFrequency1;
}

void TdspCustomIIRFilter::SetFrequency2(Extended Value) {
  if (!std::isfinite(Value))
    return;
  if (!FLoading)
    Value = ClampFrequency(Value);
  if (Value == FFrequency2)
    return;
  FFrequency2 = Value;
  Design();
}

void TdspCustomIIRFilter::SetSampleRate(Extended Value) {
  if (!(Value > 0) || !std::isfinite(Value) || Value == FSampleRate)
    return;
  FSampleRate = Value;
  if (FLoading)
    return;
  const Extended Highest = FSampleRate / 2 - 0.0001L;
  FFrequency1 = std::min(FFrequency1, Highest);
  FFrequency2 = std::min(FFrequency2, Highest);
  Design();
}

void TdspCustomIIRFilter::SetRipple(Extended Value) {
  if (!std::isfinite(Value))
    return;
  Value = std::max(std::fabs(Value), 0.1L);
  if (Value == FRipple)
    return;
  FRipple = Value;
  if (FKind == fkChebyshev)
    Design();
}

TdspIIRFilter::TdspIIRFilter(const TdspIIRFilterParams& P) : TdspCustomIIRFilter(dspStreaming) {
  SetKind(P.Kind);
  SetResponse(P.Response);
  SetOrder(P.Order);
  SetFrequency1(P.Frequency1);
  SetFrequency2(P.Frequency2);
  SetSampleRate(P.SampleRate);
  SetRipple(P.Ripple);
  SetManualReset(P.ManualReset);
  Loaded();
}

TdspIIRFilterParams TdspIIRFilter::Params() const {
  TdspIIRFilterParams P;
  P.Kind = Kind();
  P.Response = Response();
  P.Order = Order();
  P.Frequency1 = Frequency1();
  P.Frequency2 = Frequency2();
  P.SampleRate = SampleRate();
  P.Ripple = Ripple();
  P.ManualReset = ManualReset();
  return P;
}

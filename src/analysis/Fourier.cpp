#include "analysis/Fourier.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <system_error>
#include <thread>

namespace {

// Four lanes of doubles, floats and 64-bit integers (GCC vector extensions: one AVX register,
// or two SSE2 registers on the baseline target), and eight (one AVX-512 register). A cast
// between two of the same width keeps the bits.
using TV4d = double __attribute__((vector_size(32)));
using TV4f = float __attribute__((vector_size(16)));
using TV4u = unsigned long long __attribute__((vector_size(32)));
using TV8d = double __attribute__((vector_size(64)));
using TV8f = float __attribute__((vector_size(32)));
using TV8u = unsigned long long __attribute__((vector_size(64)));

// Sine and cosine of the lanes of T (non-negative arguments below FastArgLimit), to within
// about one unit in the last place of a double, without branches or calls. Every lane is
// computed alone, so four or eight lanes give the same bits.
//
// Reduction by pi/2 in three parts (33 + 33 + 53 bits, as in fdlibm): q * P1 and q * P2 are
// exact for q < 2^20, so the reduced argument keeps full relative precision.
constexpr double FastArgLimit = 1.5e6; // q = round(t * 2/pi) stays below 2^20

template <class TVd, class TVu>
__attribute__((always_inline)) inline void SinCos(const TVd& T, TVd& Sin, TVd& Cos) {
  constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;
  constexpr double Shift = 0x1.8p52; // adding it leaves round(x) in the low mantissa bits
  constexpr double P1 = 0x1.921fb544p+0;
  constexpr double P2 = 0x1.0b4611a6p-34;
  constexpr double P3 = 0x1.3198a2e037073p-69;
  const TVd QShifted = T * TwoOverPi + Shift;
  const TVd Q = QShifted - Shift;
  const TVu QBits = (TVu)QShifted;
  const TVd R = ((T - Q * P1) - Q * P2) - Q * P3; // |R| <= pi/4 (plus rounding)
  const TVd Z = R * R;

  // fdlibm kernels on [-pi/4, pi/4].
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                   S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                   S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const TVd SinPoly = S2 + Z * (S3 + Z * (S4 + Z * (S5 + Z * S6)));
  const TVd SinR = R + (Z * R) * (S1 + Z * SinPoly);
  const TVd CosPoly = Z * (C1 + Z * (C2 + Z * (C3 + Z * (C4 + Z * (C5 + Z * C6)))));
  const TVd CosR = 1.0 - (0.5 * Z - Z * CosPoly);

  // Quadrant q mod 4: sin = s, c, -s, -c and cos = c, -s, -c, s.
  const TVu Swap = 0 - (QBits & 1);
  const TVu SBits = (TVu)SinR;
  const TVu CBits = (TVu)CosR;
  const TVu SinBits = ((SBits & ~Swap) | (CBits & Swap)) ^ ((QBits & 2) << 62);
  const TVu CosBits = ((CBits & ~Swap) | (SBits & Swap)) ^ (((QBits + 1) & 2) << 62);
  Sin = (TVd)SinBits;
  Cos = (TVd)CosBits;
}

// Adds every sample to every bin: for bin k and sample j, t = j * Angle[k] rounded to float,
// Re[k] += cos(t) * Data[j] and Im[k] -= sin(t) * Data[j], each sum rounded to float.
// The loops are swapped (samples outside, bins inside, four bins at a time) so that the
// independent bins fill the vector lanes; each bin still sums its samples in the order
// j = 0 .. N - 1. The arrays hold M4 entries, a multiple of 4.
__attribute__((target_clones("avx2", "default"))) void
AccumulateFast(const float* __restrict Angle, float* __restrict Re, float* __restrict Im, int M4,
               const float* __restrict Data, int N) {
  for (int j = 0; j < N; ++j) {
    const float J = static_cast<float>(j); // exact: j < 2^24
    const TV4f Jv = {J, J, J, J};
    const double Sample = Data[j];
    for (int k = 0; k < M4; k += 4) {
      TV4f A, Rf, If;
      std::memcpy(&A, Angle + k, sizeof A);
      std::memcpy(&Rf, Re + k, sizeof Rf);
      std::memcpy(&If, Im + k, sizeof If);
      const TV4f T = Jv * A; // the products correctly rounded to float
      TV4d S, C;
      SinCos<TV4d, TV4u>(__builtin_convertvector(T, TV4d), S, C);
      Rf = __builtin_convertvector(__builtin_convertvector(Rf, TV4d) + C * Sample, TV4f);
      If = __builtin_convertvector(__builtin_convertvector(If, TV4d) - S * Sample, TV4f);
      std::memcpy(Re + k, &Rf, sizeof Rf);
      std::memcpy(Im + k, &If, sizeof If);
    }
  }
}

// AccumulateFast eight bins at a time, for processors with AVX-512 (M8 a multiple of 8).
__attribute__((target("arch=x86-64-v4"))) void
AccumulateFast8(const float* __restrict Angle, float* __restrict Re, float* __restrict Im, int M8,
                const float* __restrict Data, int N) {
  for (int j = 0; j < N; ++j) {
    const float J = static_cast<float>(j);
    const TV8f Jv = {J, J, J, J, J, J, J, J};
    const double Sample = Data[j];
    for (int k = 0; k < M8; k += 8) {
      TV8f A, Rf, If;
      std::memcpy(&A, Angle + k, sizeof A);
      std::memcpy(&Rf, Re + k, sizeof Rf);
      std::memcpy(&If, Im + k, sizeof If);
      const TV8f T = Jv * A;
      TV8d S, C;
      SinCos<TV8d, TV8u>(__builtin_convertvector(T, TV8d), S, C);
      Rf = __builtin_convertvector(__builtin_convertvector(Rf, TV8d) + C * Sample, TV8f);
      If = __builtin_convertvector(__builtin_convertvector(If, TV8d) - S * Sample, TV8f);
      std::memcpy(Re + k, &Rf, sizeof Rf);
      std::memcpy(Im + k, &If, sizeof If);
    }
  }
}

// Whether the processor has every AVX-512 part that x86-64-v4 code may use.
bool HasAvx512() {
  static const bool Has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512cd");
  return Has;
}

// The same sums bin after bin (four bins at a time, one per lane), each bin's samples in
// the order j = 0 .. N - 1: the plain arrangement, with exactly the arithmetic of
// AccumulateFast, that the interchanged and parallel one must match bit for bit. It keeps
// to four lanes and AVX2, so that check also covers the eight-lane AVX-512 evaluation.
__attribute__((target_clones("avx2", "default"))) void
AccumulatePlain(const float* __restrict Angle, float* __restrict Re, float* __restrict Im, int M4,
                const float* __restrict Data, int N) {
  for (int k = 0; k < M4; k += 4) {
    TV4f A, Rf = {0, 0, 0, 0}, If = {0, 0, 0, 0};
    std::memcpy(&A, Angle + k, sizeof A);
    for (int j = 0; j < N; ++j) {
      const float J = static_cast<float>(j);
      const TV4f Jv = {J, J, J, J};
      const double Sample = Data[j];
      const TV4f T = Jv * A;
      TV4d S, C;
      SinCos<TV4d, TV4u>(__builtin_convertvector(T, TV4d), S, C);
      Rf = __builtin_convertvector(__builtin_convertvector(Rf, TV4d) + C * Sample, TV4f);
      If = __builtin_convertvector(__builtin_convertvector(If, TV4d) - S * Sample, TV4f);
    }
    std::memcpy(Re + k, &Rf, sizeof Rf);
    std::memcpy(Im + k, &If, sizeof If);
  }
}

// The same with the library's sine and cosine, for arguments beyond the fast reduction.
void AccumulateLibm(const float* Angle, float* Re, float* Im, int M, const float* Data, int N) {
  for (int k = 0; k < M; ++k) {
    float SumRe = 0, SumIm = 0;
    for (int j = 0; j < N; ++j) {
      const float T = static_cast<float>(static_cast<double>(j) * Angle[k]);
      const double Sample = Data[j];
      SumRe = static_cast<float>(SumRe + std::cos(static_cast<double>(T)) * Sample);
      SumIm = static_cast<float>(SumIm - std::sin(static_cast<double>(T)) * Sample);
    }
    Re[k] = SumRe;
    Im[k] = SumIm;
  }
}

// Below this many sine-cosine pairs a second thread costs more than it saves (starting one
// takes tens of microseconds; a pair takes a few nanoseconds).
constexpr long long ParallelWork = 1 << 20;

// Runs Part(First, Count) over the bins [0, M): on two threads for large transforms, the
// split on a whole cache line of both arrays so the threads never write the same line.
template <class TPart> void OverBins(int M, long long Work, TPart Part) {
  constexpr int Line = 16; // floats per 64-byte line
  const int Split = M / 2 / Line * Line;
  if (Work < ParallelWork || Split == 0 || std::thread::hardware_concurrency() < 2) {
    Part(0, M);
    return;
  }
  std::thread Upper;
  try {
    Upper = std::thread(Part, Split, M - Split);
  } catch (const std::system_error&) { // no thread to be had: all of it here
    Part(0, M);
    return;
  }
  Part(0, Split);
  Upper.join();
}

} // namespace

int FourierSpectrum(float* Data, float* Spectrum, int N, bool Amplitude, int Window,
                    TFourierEvaluation How) {
  if (N < 2 || !Data || !Spectrum)
    return 0;
  constexpr long double TwoPi = 2 * std::numbers::pi_v<long double>;

  if (Window == 1) {
    const float C = static_cast<float>(TwoPi / N);
    for (int i = 0; i < N; ++i) {
      const double Hann = 0.5 - 0.5 * std::cos(static_cast<double>(C) * i);
      Data[i] = static_cast<float>(Hann * (Data[i] * 1.633));
    }
  }

  const int M = N / 2;
  const float Step = static_cast<float>(TwoPi / N);
  const double Scale =
      Amplitude ? 2.0 / N : 2.0 / (static_cast<double>(N) * static_cast<double>(N));

  // Padded to whole vectors of eight; the extra bins (angle 0) are computed and dropped.
  const int M4 = (M + 7) / 8 * 8;
  std::vector<float> Angle(M4, 0.0f), Re(M4, 0.0f), Im(M4, 0.0f);
  for (int k = 0; k < M; ++k)
    Angle[k] = static_cast<float>(static_cast<double>(k) * Step);
  // The largest argument is (N - 1) * Angle[M - 1], rounded to float.
  const float MaxArg = static_cast<float>(N - 1) * Angle[M - 1];
  const long long Work = static_cast<long long>(M4) * N;
  if (MaxArg >= FastArgLimit)
    OverBins(M, Work, [&](int First, int Count) {
      AccumulateLibm(Angle.data() + First, Re.data() + First, Im.data() + First, Count, Data, N);
    });
  else if (How == TFourierEvaluation::Plain)
    AccumulatePlain(Angle.data(), Re.data(), Im.data(), M4, Data, N);
  else
    OverBins(M4, Work, [&](int First, int Count) { // both parts whole vectors of eight
      (HasAvx512() ? AccumulateFast8 : AccumulateFast)(Angle.data() + First, Re.data() + First,
                                                       Im.data() + First, Count, Data, N);
    });

  for (int k = 0; k < M; ++k) {
    const double Sq = static_cast<double>(Re[k]) * Re[k] + static_cast<double>(Im[k]) * Im[k];
    Spectrum[k] = static_cast<float>((Amplitude ? std::sqrt(Sq) : Sq) * Scale);
  }
  Spectrum[0] = Spectrum[0] / 2;
  return M;
}

std::vector<float> FourierSpectrum(std::vector<float>& Data, bool Amplitude, int Window,
                                   TFourierEvaluation How) {
  const int N = static_cast<int>(Data.size());
  std::vector<float> Spectrum(N >= 2 ? N / 2 : 0);
  FourierSpectrum(Data.data(), Spectrum.data(), N, Amplitude, Window, How);
  return Spectrum;
}

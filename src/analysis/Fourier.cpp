#include "analysis/Fourier.h"

#include "analysis/WorkerPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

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

// Sine and cosine of non-negative arguments below FastArgLimit, lane by lane, to within
// about one unit in the last place of a double, without branches or calls. Every lane is
// computed alone, so four or eight lanes give the same bits.
//
// Reduction by pi/2 in three parts (33 + 33 + 53 bits, as in fdlibm): q * P1 and q * P2 are
// exact for q < 2^20, so the reduced argument keeps full relative precision. Then fdlibm's
// kernels on [-pi/4, pi/4], and the quadrant q mod 4 picks and signs the two.
constexpr double FastArgLimit = 1.5e6; // q = round(t * 2/pi) stays below 2^20

constexpr double TwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double Shift = 0x1.8p52; // adding it leaves round(x) in the low mantissa bits
constexpr double P1 = 0x1.921fb544p+0;
constexpr double P2 = 0x1.0b4611a6p-34;
constexpr double P3 = 0x1.3198a2e037073p-69;

constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                 S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                 S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                 C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                 C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;

// Quadrant q mod 4: sin = s, c, -s, -c and cos = c, -s, -c, s.
template <class TVd, class TVu>
__attribute__((always_inline)) inline void ToQuadrant(const TVd& SinR, const TVd& CosR,
                                                      const TVu& QBits, TVd& Sin, TVd& Cos) {
  const TVu Swap = 0 - (QBits & 1);
  const TVu SBits = (TVu)SinR;
  const TVu CBits = (TVu)CosR;
  const TVu SinBits = ((SBits & ~Swap) | (CBits & Swap)) ^ ((QBits & 2) << 62);
  const TVu CosBits = ((CBits & ~Swap) | (SBits & Swap)) ^ (((QBits + 1) & 2) << 62);
  Sin = (TVd)SinBits;
  Cos = (TVd)CosBits;
}

// Exact conversion of float lanes to double lanes. Written lane by lane: the compiler makes
// one conversion instruction of it, where a whole-vector conversion becomes several.
template <class TVd, class TVf>
__attribute__((always_inline)) inline void Widen(const TVf& X, TVd& R) {
  R = TVd{};
  for (int i = 0; i < static_cast<int>(sizeof(TVd) / sizeof(double)); ++i)
    R[i] = X[i];
}

// A - Q * P for a product Q * P that is exact in double (so one rounding either way): fused
// where the instruction set has it, which leaves every bit of the result as it is.
template <bool Fused, class TVd>
__attribute__((always_inline)) inline void MinusExactProduct(TVd& A, const TVd& Q, double P) {
  if constexpr (Fused) {
    for (int i = 0; i < static_cast<int>(sizeof(TVd) / sizeof(double)); ++i)
      A[i] = __builtin_fma(-Q[i], P, A[i]);
  } else {
    A = A - Q * P;
  }
}

// The sums for one group of bins, one bin a lane: for sample j, t = j * Angle rounded to
// float, Re += cos(t) * Data[j] and Im -= sin(t) * Data[j], each sum rounded to float, the
// samples in the order j = 0 .. N - 1.
//
// The steps of one sample form a chain of some ninety cycles, and in program order the
// processor can only look a few samples ahead. So the loop is software-pipelined: each pass
// reduces the argument of sample j + 3, evaluates the first half of the polynomials of
// sample j + 2 and the second half of those of j + 1, and adds sample j to the sums; the
// four pieces are independent and run side by side. The arithmetic of every lane is exactly
// the one described above FastArgLimit.
template <class TVd, class TVu> struct TReduced {
  TVd R, Z;
  TVu Q; // the quadrant count, in the low bits
};
template <class TVd, class TVu> struct THalfDone {
  TVd R, Z, SinInner, CosInner;
  TVu Q;
};
template <class TVd, class TVu> struct TSinCosOf {
  TVd Sin, Cos; // of the reduced argument
  TVu Q;
};

template <bool Fused, class TVd, class TVu, class TVf>
__attribute__((always_inline)) inline TReduced<TVd, TVu> Reduce(const TVf& Angle, int j) {
  const float J = static_cast<float>(j); // exact: j < 2^24
  TVd T;
  Widen(J * Angle, T); // the products correctly rounded to float
  const TVd QShifted = T * TwoOverPi + Shift;
  const TVd Q = QShifted - Shift;
  // q < 2^20 and P1, P2 have 33 significant bits: q * P1 and q * P2 are exact.
  TVd R = T;
  MinusExactProduct<Fused>(R, Q, P1);
  MinusExactProduct<Fused>(R, Q, P2);
  R = R - Q * P3;
  return {R, R * R, (TVu)QShifted};
}

template <class TVd, class TVu>
__attribute__((always_inline)) inline THalfDone<TVd, TVu> FirstHalf(const TReduced<TVd, TVu>& X) {
  const TVd Z = X.Z;
  return {X.R, Z, S4 + Z * (S5 + Z * S6), C3 + Z * (C4 + Z * (C5 + Z * C6)), X.Q};
}

template <class TVd, class TVu>
__attribute__((always_inline)) inline TSinCosOf<TVd, TVu> SecondHalf(const THalfDone<TVd, TVu>& X) {
  const TVd Z = X.Z, R = X.R;
  const TVd SinPoly = S2 + Z * (S3 + Z * X.SinInner);
  const TVd SinR = R + (Z * R) * (S1 + Z * SinPoly);
  const TVd CosPoly = Z * (C1 + Z * (C2 + Z * X.CosInner));
  const TVd CosR = 1.0 - (0.5 * Z - Z * CosPoly);
  return {SinR, CosR, X.Q};
}

template <class TVd, class TVu, class TVf>
__attribute__((always_inline)) inline void AddSample(const TSinCosOf<TVd, TVu>& X, double Sample,
                                                     TVf& Re, TVf& Im) {
  TVd Sin, Cos;
  ToQuadrant<TVd, TVu>(X.Sin, X.Cos, X.Q, Sin, Cos);
  TVd WideRe, WideIm;
  Widen(Re, WideRe);
  Widen(Im, WideIm);
  Re = __builtin_convertvector(WideRe + Cos * Sample, TVf);
  Im = __builtin_convertvector(WideIm - Sin * Sample, TVf);
}

template <class TVd, class TVf, class TVu, bool Fused>
__attribute__((always_inline)) inline void SumBins(const float* __restrict Angle,
                                                   float* __restrict Re, float* __restrict Im,
                                                   int Count, const float* __restrict Data, int N) {
  constexpr int Lanes = sizeof(TVf) / sizeof(float);
  for (int k = 0; k < Count; k += Lanes) {
    TVf A, SumRe = {}, SumIm = {};
    std::memcpy(&A, Angle + k, sizeof A);
    auto Stage1 = Reduce<Fused, TVd, TVu>(A, 0);
    auto Stage2 = FirstHalf(Stage1);
    Stage1 = Reduce<Fused, TVd, TVu>(A, 1);
    auto Stage3 = SecondHalf(Stage2);
    Stage2 = FirstHalf(Stage1);
    Stage1 = Reduce<Fused, TVd, TVu>(A, 2);
    // The last three passes compute arguments past the end, unused.
    for (int j = 0; j < N; ++j) {
      AddSample(Stage3, Data[j], SumRe, SumIm);
      Stage3 = SecondHalf(Stage2);
      Stage2 = FirstHalf(Stage1);
      Stage1 = Reduce<Fused, TVd, TVu>(A, j + 3);
    }
    std::memcpy(Re + k, &SumRe, sizeof SumRe);
    std::memcpy(Im + k, &SumIm, sizeof SumIm);
  }
}

// One build of SumBins per instruction set, chosen once for the processor: plain x86-64
// (SSE2, the four lanes in two registers), x86-64-v3 (AVX2 and FMA, four lanes in one
// register) and x86-64-v4 (AVX-512, eight lanes in one register). Every lane computes the
// same operations in the same order, so all three give the same bits. The file is built
// without contraction of multiplies and adds (-ffp-contract=off): fused operations only where
// MinusExactProduct puts them.
using TSumBins = void (*)(const float*, float*, float*, int, const float*, int);

void SumBinsBaseline(const float* Angle, float* Re, float* Im, int Count, const float* Data,
                     int N) {
  SumBins<TV4d, TV4f, TV4u, false>(Angle, Re, Im, Count, Data, N);
}

__attribute__((target("arch=x86-64-v3"))) void SumBinsV3(const float* Angle, float* Re, float* Im,
                                                         int Count, const float* Data, int N) {
  SumBins<TV4d, TV4f, TV4u, true>(Angle, Re, Im, Count, Data, N);
}

__attribute__((target("arch=x86-64-v4"))) void SumBinsV4(const float* Angle, float* Re, float* Im,
                                                         int Count, const float* Data, int N) {
  SumBins<TV8d, TV8f, TV8u, true>(Angle, Re, Im, Count, Data, N);
}

// The levels by the features their code relies on, named as g++ and clang both know them
// (clang has no names for the levels themselves).
bool HasLevelV3() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
         __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
bool HasLevelV4() {
  return HasLevelV3() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

TSumBins BestSumBins() {
  static const TSumBins Best = HasLevelV4()   ? SumBinsV4
                               : HasLevelV3() ? SumBinsV3
                                              : SumBinsBaseline;
  return Best;
}

// The same sums with the library's sine and cosine, for arguments beyond the fast reduction.
void SumBinsLibm(const float* Angle, float* Re, float* Im, int Count, const float* Data, int N) {
  for (int k = 0; k < Count; ++k) {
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

// Runs Sum over the bins [0, M) in parts of whole cache lines of the three arrays (so no two
// threads write the same line, and every part is whole vectors): on as many of the pool's
// threads as the work keeps busy, about FourierWorkPerThread (bin, sample) pairs each at
// least. A few parts per thread, and none much longer than some ten milliseconds, so that a
// thread slowed by other programs does not hold up the rest at the end.
void OverBins(TWorkerPool& Pool, int M, int N, const TSumBins Sum, const float* Angle, float* Re,
              float* Im, const float* Data) {
  constexpr int Line = 16; // floats per 64-byte line
  const long long Work = static_cast<long long>(M) * N;
  const int Threads = static_cast<int>(
      std::min<long long>(Pool.Threads(), std::max<long long>(Work / FourierWorkPerThread, 1)));
  const int Lines = (M + Line - 1) / Line;
  constexpr long long LongestPart = 1 << 22; // pairs
  const int Parts = Threads == 1
                        ? 1
                        : static_cast<int>(std::min<long long>(
                              Lines, std::max<long long>(4 * Threads, Work / LongestPart)));
  if (Parts == 1) {
    Sum(Angle, Re, Im, M, Data, N);
    return;
  }
  Pool.Run(
      Parts,
      [&](int Part) {
        const int First = static_cast<int>(static_cast<long long>(Lines) * Part / Parts) * Line;
        const int Last = std::min(
            M, static_cast<int>(static_cast<long long>(Lines) * (Part + 1) / Parts) * Line);
        Sum(Angle + First, Re + First, Im + First, Last - First, Data, N);
      },
      Threads);
}

} // namespace

int FourierSpectrum(float* Data, float* Spectrum, int N, bool Amplitude, int Window,
                    TFourierEvaluation How, TWorkerPool* Pool) {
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
  const int M8 = (M + 7) / 8 * 8;
  std::vector<float> Angle(M8, 0.0f), Re(M8, 0.0f), Im(M8, 0.0f);
  for (int k = 0; k < M; ++k)
    Angle[k] = static_cast<float>(static_cast<double>(k) * Step);
  // The largest argument is (N - 1) * Angle[M - 1], rounded to float.
  const float MaxArg = static_cast<float>(N - 1) * Angle[M - 1];
  const bool Libm = MaxArg >= FastArgLimit;
  const TSumBins Sum = Libm                                  ? SumBinsLibm
                       : How == TFourierEvaluation::Baseline ? SumBinsBaseline
                                                             : BestSumBins();
  const int Bins = Libm ? M : M8;
  if (How == TFourierEvaluation::Fast)
    OverBins(Pool ? *Pool : TWorkerPool::Shared(), Bins, N, Sum, Angle.data(), Re.data(), Im.data(),
             Data);
  else
    Sum(Angle.data(), Re.data(), Im.data(), Bins, Data, N);

  for (int k = 0; k < M; ++k) {
    const double Sq = static_cast<double>(Re[k]) * Re[k] + static_cast<double>(Im[k]) * Im[k];
    Spectrum[k] = static_cast<float>((Amplitude ? std::sqrt(Sq) : Sq) * Scale);
  }
  Spectrum[0] = Spectrum[0] / 2;
  return M;
}

std::vector<float> FourierSpectrum(std::vector<float>& Data, bool Amplitude, int Window,
                                   TFourierEvaluation How, TWorkerPool* Pool) {
  const int N = static_cast<int>(Data.size());
  std::vector<float> Spectrum(N >= 2 ? N / 2 : 0);
  FourierSpectrum(Data.data(), Spectrum.data(), N, Amplitude, Window, How, Pool);
  return Spectrum;
}

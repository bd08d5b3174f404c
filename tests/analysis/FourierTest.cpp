#include "analysis/Fourier.h"
#include "analysis/WorkerPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

namespace {

// The transform exactly as defined, bin by bin, with the library's sine and cosine: the
// yardstick for the vectorised evaluation.
std::vector<float> DirectSpectrum(std::vector<float> Data, bool Amplitude, int Window) {
  const int N = static_cast<int>(Data.size());
  const long double TwoPi = 2 * std::numbers::pi_v<long double>;
  if (Window == 1) {
    const float C = static_cast<float>(TwoPi / N);
    for (int i = 0; i < N; ++i)
      Data[i] = static_cast<float>((0.5 - 0.5 * std::cos(static_cast<double>(C) * i)) *
                                   (Data[i] * 1.633));
  }
  const int M = N / 2;
  const float Step = static_cast<float>(TwoPi / N);
  const double D = Amplitude ? 2.0 / N : 2.0 / (double(N) * N);
  std::vector<float> S(M);
  for (int k = 0; k < M; ++k) {
    const float Angle = static_cast<float>(double(k) * Step);
    float Re = 0, Im = 0;
    for (int j = 0; j < N; ++j) {
      const float T = static_cast<float>(double(j) * Angle);
      Re = static_cast<float>(Re + std::cos(double(T)) * Data[j]);
      Im = static_cast<float>(Im - std::sin(double(T)) * Data[j]);
    }
    const double Sq = double(Re) * Re + double(Im) * Im;
    S[k] = static_cast<float>((Amplitude ? std::sqrt(Sq) : Sq) * D);
  }
  S[0] = S[0] / 2;
  return S;
}

std::int64_t UlpDistance(float A, float B) {
  std::int32_t IA, IB;
  std::memcpy(&IA, &A, 4);
  std::memcpy(&IB, &B, 4);
  if (IA < 0)
    IA = INT32_MIN - IA;
  if (IB < 0)
    IB = INT32_MIN - IB;
  return std::llabs(std::int64_t(IA) - IB);
}

} // namespace

TEST(FourierSpectrum, BinCountAndSmallCases) {
  struct TCase {
    int N;
    int M;
  };
  for (const TCase C : {TCase{2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {101, 50}}) {
    std::vector<float> Data(C.N, 1.0f);
    std::vector<float> Spectrum(C.M + 1, -7.0f);
    EXPECT_EQ(FourierSpectrum(Data.data(), Spectrum.data(), C.N, false, 0), C.M) << C.N;
    EXPECT_EQ(Spectrum[C.M], -7.0f) << "wrote past bin M - 1 for N = " << C.N;
  }
  // N = 2: only bin 0, halved: (2^2 * 2/4) / 2 = 1.
  std::vector<float> Two = {1, 1};
  EXPECT_EQ(FourierSpectrum(Two, false, 0), std::vector<float>{1.0f});
}

TEST(FourierSpectrum, ConstantInputWithoutWindow) {
  std::vector<float> Data = {1, 1, 1, 1};
  const std::vector<float> Power = FourierSpectrum(Data, false, 0);
  ASSERT_EQ(Power.size(), 2u);
  EXPECT_FLOAT_EQ(Power[0], 1.0f); // (4^2 * 2/16) / 2
  EXPECT_NEAR(Power[1], 0.0f, 1e-12f);
  EXPECT_EQ(Data, (std::vector<float>{1, 1, 1, 1})); // untouched without the window

  std::vector<float> Same = {1, 1, 1, 1};
  const std::vector<float> Amplitude = FourierSpectrum(Same, true, 0);
  EXPECT_FLOAT_EQ(Amplitude[0], 1.0f); // (4 * 2/4) / 2
  EXPECT_NEAR(Amplitude[1], 0.0f, 1e-6f);
}

TEST(FourierSpectrum, HannWindowOverwritesTheSamples) {
  std::vector<float> Data = {1, 1, 1, 1};
  FourierSpectrum(Data, false, 1);
  EXPECT_FLOAT_EQ(Data[0], 0.0f);
  EXPECT_NEAR(Data[1], 0.8165f, 5e-5f);
  EXPECT_NEAR(Data[2], 1.633f, 5e-5f);
  EXPECT_NEAR(Data[3], 0.8165f, 5e-5f);

  // Only Window == 1 applies it.
  for (int Window : {0, 2, -1}) {
    std::vector<float> Plain = {1, 2, 3, 4};
    FourierSpectrum(Plain, false, Window);
    EXPECT_EQ(Plain, (std::vector<float>{1, 2, 3, 4})) << Window;
  }
}

TEST(FourierSpectrum, TooFewSamplesTouchNothing) {
  float Data[1] = {5};
  float Spectrum[1] = {3};
  EXPECT_EQ(FourierSpectrum(Data, Spectrum, 1, false, 1), 0);
  EXPECT_EQ(FourierSpectrum(Data, Spectrum, 0, false, 1), 0);
  EXPECT_EQ(FourierSpectrum(Data, Spectrum, -4, false, 1), 0);
  EXPECT_EQ(FourierSpectrum(nullptr, Spectrum, 4, false, 1), 0);
  EXPECT_EQ(Data[0], 5.0f);
  EXPECT_EQ(Spectrum[0], 3.0f);
  std::vector<float> Empty;
  EXPECT_TRUE(FourierSpectrum(Empty, false, 1).empty());
}

TEST(FourierSpectrum, SineAtABinPeaksThereAndKeepsItsPower) {
  // A sine of amplitude A exactly at bin K0: the energy-corrected Hann window spreads it over
  // bins K0 - 1, K0, K0 + 1 in the ratio 1 : 4 : 1, and the three hold the variance A^2 / 2.
  const int N = 512, K0 = 100;
  const double A = 40;
  std::vector<float> Data(N);
  for (int i = 0; i < N; ++i)
    Data[i] = static_cast<float>(A * std::sin(2 * std::numbers::pi * K0 * i / N));
  const std::vector<float> P = FourierSpectrum(Data, false, 1);
  ASSERT_EQ(P.size(), 256u);
  EXPECT_EQ(std::max_element(P.begin(), P.end()) - P.begin(), K0);
  const double Variance = A * A / 2;
  EXPECT_NEAR(P[K0], Variance * 4 / 6, Variance * 1e-3);
  EXPECT_NEAR(P[K0 - 1], Variance / 6, Variance * 1e-3);
  EXPECT_NEAR(P[K0 + 1], Variance / 6, Variance * 1e-3);
  double Rest = 0;
  for (int k = 0; k < 256; ++k)
    if (std::abs(k - K0) > 1)
      Rest += P[k];
  EXPECT_LT(Rest, Variance * 1e-6);
}

TEST(FourierSpectrum, MatchesTheDirectSumBinByBin) {
  // Random samples of the size of real recordings (odd and even N, arguments up to ~N*pi):
  // the vectorised evaluation must give the direct sum's floats, barring a last-place
  // difference where the two sine routines round a product differently.
  std::mt19937 Rng(20240611);
  std::normal_distribution<float> Noise(0.0f, 60.0f);
  for (int N : {3, 64, 999, 3001}) {
    std::vector<float> Data(N);
    for (float& V : Data)
      V = Noise(Rng);
    for (bool Amplitude : {false, true}) {
      std::vector<float> A = Data, B = Data;
      const std::vector<float> Fast = FourierSpectrum(A, Amplitude, 1);
      const std::vector<float> Direct = DirectSpectrum(B, Amplitude, 1);
      ASSERT_EQ(Fast.size(), Direct.size());
      int Differ = 0;
      for (std::size_t k = 0; k < Fast.size(); ++k) {
        EXPECT_LE(UlpDistance(Fast[k], Direct[k]), 2) << "N " << N << " bin " << k;
        Differ += Fast[k] != Direct[k];
      }
      EXPECT_LE(Differ, static_cast<int>(Fast.size() / 100) + 1) << "N " << N;
    }
  }
}

TEST(FourierSpectrum, EveryEvaluationGivesTheSameBits) {
  // Sizes below and well above the threading cut-off, sizes right around it (the bins padded
  // to whole vectors of eight: the first N whose work reaches twice FourierWorkPerThread is
  // shared out, the one before is not), odd and even, bin counts that are and are not
  // multiples of the vector width and of the parts. Fast on the program's pool and on a pool
  // of three threads (other part boundaries), Plain on this thread, Baseline without AVX.
  auto Work = [](int N) { return static_cast<long long>((N / 2 + 7) / 8 * 8) * N; };
  int Cut = 2;
  while (Work(Cut) < 2 * FourierWorkPerThread)
    ++Cut;
  std::vector<int> Sizes = {2, 3, 9, 130, 1001, 4511};
  for (int N = Cut - 3; N <= Cut + 3; ++N)
    Sizes.push_back(N);
  TWorkerPool Three(3);
  std::mt19937 Rng(5);
  std::normal_distribution<float> Noise(0.0f, 45.0f);
  for (int N : Sizes) {
    std::vector<float> Data(N);
    for (float& V : Data)
      V = Noise(Rng);
    for (bool Amplitude : {false, true})
      for (int Window : {0, 1}) {
        std::vector<float> A = Data;
        const std::vector<float> Expected =
            FourierSpectrum(A, Amplitude, Window, TFourierEvaluation::Baseline);
        struct TOther {
          const char* Name;
          TFourierEvaluation How;
          TWorkerPool* Pool;
        };
        for (const TOther& O : {TOther{"fast", TFourierEvaluation::Fast, nullptr},
                                TOther{"fast on 3", TFourierEvaluation::Fast, &Three},
                                TOther{"plain", TFourierEvaluation::Plain, nullptr}}) {
          std::vector<float> B = Data;
          const std::vector<float> Got = FourierSpectrum(B, Amplitude, Window, O.How, O.Pool);
          ASSERT_EQ(Got.size(), Expected.size());
          EXPECT_EQ(std::memcmp(Got.data(), Expected.data(), Got.size() * sizeof(float)), 0)
              << O.Name << ", N " << N << (Amplitude ? " amplitude" : " power") << " window "
              << Window;
        }
      }
  }
}

TEST(FourierSpectrum, SameBitsAsEver) {
  // Fingerprints (FNV-1a of the bins' bit patterns) of spectra as this program has always
  // computed them: a change of the evaluation that moves any bin by a bit shows here, even
  // where it moves no printed digit.
  struct TCase {
    int N;
    bool Amplitude;
    std::uint64_t Hash;
  };
  for (const TCase C : {TCase{3, false, 0xdffeedcfadbd25dcull},
                        {3, true, 0x7ece036bc77bb79cull},
                        {64, false, 0x65e5ae2adf38bfd4ull},
                        {64, true, 0xd6382ecff5fa66c2ull},
                        {257, false, 0x14807a832423db64ull},
                        {257, true, 0xdd17f343b58ec2ebull},
                        {1001, false, 0xd7ed8593ca99a5a4ull},
                        {1001, true, 0x78cbaaf22244063eull},
                        {4511, false, 0x69aa007241c2677cull},
                        {4511, true, 0x375b7efb1be8da06ull}}) {
    std::mt19937 Rng(C.N);
    std::vector<float> Data(C.N);
    for (float& V : Data) // uniform on [-100, 100), the same on every platform
      V = static_cast<float>(static_cast<double>(Rng()) / 4294967296.0 * 200.0 - 100.0);
    for (TFourierEvaluation How : {TFourierEvaluation::Fast, TFourierEvaluation::Baseline}) {
      std::vector<float> D = Data;
      std::uint64_t Hash = 1469598103934665603ull;
      for (float V : FourierSpectrum(D, C.Amplitude, 1, How)) {
        std::uint32_t Bits;
        std::memcpy(&Bits, &V, 4);
        for (int i = 0; i < 4; ++i) {
          Hash ^= (Bits >> (8 * i)) & 0xff;
          Hash *= 1099511628211ull;
        }
      }
      EXPECT_EQ(Hash, C.Hash) << "N " << C.N << (C.Amplitude ? " amplitude" : " power")
                              << (How == TFourierEvaluation::Fast ? " fast" : " baseline");
    }
  }
}

#include "acquisition/dspIIRFilters.h"
#include "acquisition/RecordingFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using std::numbers::pi;
using Cx = std::complex<double>;

double Db(double Gain) {
  return 20 * std::log10(Gain);
}

TdspIIRFilterParams Design(TdspIIRFilterKind Kind, TdspIIRFilterResponse Response, int Order,
                           Extended F1, Extended F2, Extended SampleRate, Extended Ripple = 0.5L) {
  return {Kind, Response, Order, F1, F2, SampleRate, Ripple, false};
}

// ---- Reference magnitudes, from the analog prototypes' closed forms -----------------------
// Independent of the pole placement and polynomial expansion under test: the prototype is
// evaluated directly at the analog frequency that the bilinear transform maps f onto.

// Reverse Bessel polynomial θn(s) = Σ (2n-k)! / (2^(n-k) k! (n-k)!) s^k, monic.
std::vector<double> BesselPolynomial(int N) {
  std::vector<double> C(N + 1);
  for (int K = 0; K <= N; ++K)
    C[K] = std::tgamma(2 * N - K + 1) /
           (std::pow(2.0, N - K) * std::tgamma(K + 1) * std::tgamma(N - K + 1));
  return C;
}

Cx Horner(const std::vector<double>& C, Cx S) {
  Cx Sum = 0;
  for (int K = static_cast<int>(C.size()) - 1; K >= 0; --K)
    Sum = Sum * S + C[K];
  return Sum;
}

// Frequency (rad/s) where θn(0)/θn(jω) falls to -3 dB; the prototype is scaled by it.
double BesselCutoff(const std::vector<double>& C) {
  double Lo = 0.1, Hi = 10;
  for (int I = 0; I < 200; ++I) {
    const double Mid = (Lo + Hi) / 2;
    (std::abs(C[0] / Horner(C, Cx(0, Mid))) > std::sqrt(0.5) ? Lo : Hi) = Mid;
  }
  return Lo;
}

double Chebyshev(int N, double X) {
  X = std::fabs(X);
  return X <= 1 ? std::cos(N * std::acos(X)) : std::cosh(N * std::acosh(X));
}

// |H| of the unit low-pass prototype at the complex frequency S (on the imaginary axis).
double PrototypeGain(const TdspIIRFilterParams& P, Cx S) {
  const double X = std::abs(S);
  switch (P.Kind) {
  case fkButterworth:
    return 1 / std::sqrt(1 + std::pow(X, 2 * P.Order));
  case fkChebyshev: {
    const double Eps2 = std::pow(10.0, static_cast<double>(P.Ripple) / 10) - 1;
    const double T = Chebyshev(P.Order, X);
    return 1 / std::sqrt(1 + Eps2 * T * T);
  }
  case fkBessel: {
    const auto C = BesselPolynomial(P.Order);
    return std::abs(C[0] / Horner(C, S * BesselCutoff(C)));
  }
  }
  return 0;
}

// The prototype frequency that the response transform maps the digital frequency F onto.
Cx PrototypeFrequency(const TdspIIRFilterParams& P, double F) {
  const double Fs = static_cast<double>(P.SampleRate);
  const double W1 = 2 * std::tan(pi * static_cast<double>(P.Frequency1) / Fs);
  const double W2 = 2 * std::tan(pi * static_cast<double>(P.Frequency2) / Fs);
  const Cx S(0, 2 * std::tan(pi * F / Fs));
  const double W0Sq = W1 * W2, Bw = W2 - W1;
  switch (P.Response) {
  case ftLowpass:
    return S / W1;
  case ftHighpass:
    return W1 / S;
  case ftBandpass:
    return (S * S + W0Sq) / (S * Bw);
  case ftBandstop:
    return S * Bw / (S * S + W0Sq);
  }
  return 0;
}

// Gain normalised where the design normalises: dc, Nyquist, the arithmetic band centre, or
// (band-stop) dc and Nyquist together.
double ReferenceGain(const TdspIIRFilterParams& P, double F) {
  const double Centre =
      P.Response == ftBandpass ? static_cast<double>(P.Frequency1 + P.Frequency2) / 2 : 0;
  const Cx Norm = P.Response == ftBandpass ? PrototypeFrequency(P, Centre) : Cx(0, 0);
  return PrototypeGain(P, PrototypeFrequency(P, F)) / PrototypeGain(P, Norm);
}

// ---- Design correctness against the references --------------------------------------------

struct TResponseCase {
  TdspIIRFilterKind Kind;
  TdspIIRFilterResponse Response;
  Extended F1, F2, SampleRate;
};

void PrintTo(const TResponseCase& C, std::ostream* Os) {
  *Os << "kind " << C.Kind << ", response " << C.Response << ", " << static_cast<double>(C.F1)
      << "-" << static_cast<double>(C.F2) << " Hz at " << static_cast<double>(C.SampleRate);
}

class DesignMatchesPrototype : public ::testing::TestWithParam<TResponseCase> {};

TEST_P(DesignMatchesPrototype, AtEveryOrder) {
  const TResponseCase C = GetParam();
  const bool Band = C.Response == ftBandpass || C.Response == ftBandstop;
  for (int Order = dspMinOrder; Order <= dspMaxOrder; ++Order) {
    const TdspIIRFilterParams P = Design(C.Kind, C.Response, Order, C.F1, C.F2, C.SampleRate);
    SCOPED_TRACE("order " + std::to_string(Order));
    TdspIIRFilter F(P);
    EXPECT_EQ(F.NumberOfCoefficients, Band ? 2 * Order : Order);
    EXPECT_EQ(F.LastError(), "");
    EXPECT_EQ(F.OutputCoefficients[F.NumberOfCoefficients], -1);
    const double Fs = static_cast<double>(C.SampleRate);
    for (int K = 0; K < 250; ++K) {
      const double Freq = Fs * (K + 0.5) / 500; // avoids dc and Nyquist
      const double Want = ReferenceGain(P, Freq);
      if (Want < 1e-6) // deep stop band: rounding in the direct-form coefficients dominates
        continue;
      const double Got = F.GetFrequencyResponse(static_cast<float>(Freq));
      ASSERT_NEAR(Db(Got), Db(Want), Want > 0.1 ? 1e-3 : 0.05) << "at " << Freq << " Hz";
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<TResponseCase>& Info) {
  const char* Kinds[] = {"Butterworth", "Chebyshev", "Bessel"};
  const char* Responses[] = {"Lowpass", "Highpass", "Bandpass", "Bandstop"};
  return std::string(Kinds[Info.param.Kind]) + Responses[Info.param.Response] +
         std::to_string(Info.index);
}

INSTANTIATE_TEST_SUITE_P(IIR, DesignMatchesPrototype,
                         ::testing::Values(TResponseCase{fkButterworth, ftLowpass, 100, 100, 1000},
                                           TResponseCase{fkButterworth, ftLowpass, 5, 5, 512},
                                           TResponseCase{fkButterworth, ftHighpass, 200, 200, 512},
                                           TResponseCase{fkButterworth, ftBandpass, 44, 56, 512},
                                           TResponseCase{fkButterworth, ftBandstop, 100, 160, 1000},
                                           TResponseCase{fkChebyshev, ftLowpass, 36, 36, 512},
                                           TResponseCase{fkChebyshev, ftHighpass, 3, 3, 512},
                                           TResponseCase{fkChebyshev, ftBandpass, 40, 100, 512},
                                           TResponseCase{fkChebyshev, ftBandstop, 44, 56, 512},
                                           TResponseCase{fkBessel, ftLowpass, 100, 100, 1000},
                                           TResponseCase{fkBessel, ftHighpass, 20, 20, 512},
                                           TResponseCase{fkBessel, ftBandpass, 100, 200, 1000},
                                           TResponseCase{fkBessel, ftBandstop, 30, 70, 512}),
                         CaseName);

// Named figures of the classic designs, read off the response.
TEST(dspIIRFilter, CharacteristicPoints) {
  struct TPoint {
    TdspIIRFilterParams P;
    double Freq, WantDb;
  };
  const TPoint Points[] = {
      // Butterworth and (by its table) Bessel: -3 dB at the edge.
      {Design(fkButterworth, ftLowpass, 4, 36, 36, 512), 36, -3.0103},
      {Design(fkButterworth, ftHighpass, 3, 10, 10, 512), 10, -3.0103},
      {Design(fkBessel, ftLowpass, 5, 40, 40, 512), 40, -3.0103},
      // Odd-order Chebyshev: 0 dB at dc, -ripple at the edge.
      {Design(fkChebyshev, ftLowpass, 5, 40, 40, 512, 1), 0, 0},
      {Design(fkChebyshev, ftLowpass, 5, 40, 40, 512, 1), 40, -1},
      // Even order: dc is a ripple trough, so normalising there lifts the peaks to +ripple and
      // leaves the edge at 0 dB.
      {Design(fkChebyshev, ftLowpass, 4, 40, 40, 512, 1), 40, 0},
      // Band-stop: a zero right at the prewarped centre (√(w1·w2), 49.70 Hz for 44-56 Hz).
      {Design(fkButterworth, ftBandstop, 2, 44, 56, 512), 0, 0},
  };
  for (const TPoint& Pt : Points) {
    TdspIIRFilter F(Pt.P);
    EXPECT_NEAR(Db(F.GetFrequencyResponse(static_cast<float>(Pt.Freq))), Pt.WantDb, 1e-3)
        << "kind " << Pt.P.Kind << " response " << Pt.P.Response << " at " << Pt.Freq;
  }

  // Even-order Chebyshev pass band spans exactly 0 ... +ripple dB.
  TdspIIRFilter Cheb(Design(fkChebyshev, ftLowpass, 4, 40, 40, 512, 1));
  double Lo = 1e9, Hi = -1e9;
  for (double Freq = 0; Freq <= 40; Freq += 0.01) {
    Lo = std::min(Lo, Db(Cheb.GetFrequencyResponse(static_cast<float>(Freq))));
    Hi = std::max(Hi, Db(Cheb.GetFrequencyResponse(static_cast<float>(Freq))));
  }
  EXPECT_NEAR(Lo, 0, 1e-3);
  EXPECT_NEAR(Hi, 1, 1e-3);

  // Band-pass edges sit 3 dB below the analog peak, which is at the prewarped centre.
  TdspIIRFilter Bp(Design(fkButterworth, ftBandpass, 3, 44, 56, 512));
  const double W0 = std::sqrt(std::tan(pi * 44 / 512) * std::tan(pi * 56 / 512));
  const double Peak = Bp.GetFrequencyResponse(static_cast<float>(512 / pi * std::atan(W0)));
  EXPECT_NEAR(Db(Bp.GetFrequencyResponse(44) / Peak), -3.0103, 1e-3);
  EXPECT_NEAR(Db(Bp.GetFrequencyResponse(56) / Peak), -3.0103, 1e-3);

  TdspIIRFilter Bs(Design(fkButterworth, ftBandstop, 2, 44, 56, 512));
  EXPECT_LT(Bs.GetFrequencyResponse(static_cast<float>(512 / pi * std::atan(W0))), 1e-4);
}

// ---- Per-sample filtering -------------------------------------------------------------------

// Feeds a unit sine at Freq and measures the settled output's gain and phase shift (rad) over
// whole periods.
void MeasureSine(TdspIIRFilter& F, double Freq, int Settle, double& Gain, double& Phase) {
  const double Fs = static_cast<double>(F.SampleRate());
  const int Measure = static_cast<int>(Fs); // one second: whole periods at integer Hz
  double SinSum = 0, CosSum = 0;
  for (int K = 0; K < Settle + Measure; ++K) {
    const double W = 2 * pi * Freq * K / Fs;
    const double Y = static_cast<double>(F.Filter(std::sin(W)));
    if (K >= Settle) {
      SinSum += Y * std::sin(W);
      CosSum += Y * std::cos(W);
    }
  }
  Gain = 2 * std::hypot(SinSum, CosSum) / Measure;
  Phase = std::atan2(CosSum, SinSum);
}

TEST(dspIIRFilter, SinesFollowFrequencyAndPhaseResponse) {
  const TdspIIRFilterParams Designs[] = {
      Design(fkButterworth, ftLowpass, 4, 36, 36, 512),
      Design(fkChebyshev, ftHighpass, 3, 20, 20, 512, 1),
      Design(fkBessel, ftBandpass, 2, 30, 60, 512),
      Design(fkButterworth, ftBandstop, 2, 44, 56, 512),
      Design(fkChebyshev, ftBandpass, 8, 100, 130, 512, 0.5L),
  };
  for (const auto& P : Designs) {
    for (double Freq : {3.0, 17.0, 45.0, 50.0, 115.0, 200.0}) {
      SCOPED_TRACE("kind " + std::to_string(P.Kind) + " response " + std::to_string(P.Response) +
                   " at " + std::to_string(Freq) + " Hz");
      TdspIIRFilter F(P);
      double Gain, Phase;
      MeasureSine(F, Freq, 20 * 512, Gain, Phase);
      const double Want = F.GetFrequencyResponse(static_cast<float>(Freq));
      EXPECT_NEAR(Gain, Want, 1e-5 + 1e-4 * Want);
      const float P01 = F.GetPhaseResponse(static_cast<float>(Freq));
      if (Want > 1e-3) {
        ASSERT_GE(P01, 0);
        ASSERT_LE(P01, 1);
        const double WantPhase = 2 * pi * (P01 - 0.5);
        EXPECT_NEAR(std::remainder(Phase - WantPhase, 2 * pi), 0, 1e-3);
      }
    }
  }
}

// A 2nd-order Butterworth low-pass written out from the textbook bilinear formulas.
TEST(dspIIRFilter, MatchesTextbookBiquad) {
  const double Fs = 512, Fc = 36;
  const double K = std::tan(pi * Fc / Fs), Norm = 1 / (1 + std::sqrt(2.0) * K + K * K);
  const double A0 = K * K * Norm, A1 = 2 * A0, A2 = A0;
  const double B1 = 2 * (K * K - 1) * Norm, B2 = (1 - std::sqrt(2.0) * K + K * K) * Norm;

  TdspIIRFilter F(Design(fkButterworth, ftLowpass, 2, Fc, Fc, Fs));
  std::mt19937 Rng(7);
  std::uniform_real_distribution<double> U(-1000, 1000);
  double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  for (int I = 0; I < 5000; ++I) {
    const double X = U(Rng);
    const double Y = A0 * X + A1 * X1 + A2 * X2 - B1 * Y1 - B2 * Y2;
    ASSERT_NEAR(static_cast<double>(F.Filter(X)), Y, 1e-9) << "sample " << I;
    X2 = X1, X1 = X, Y2 = Y1, Y1 = Y;
  }
}

TEST(dspIIRFilter, FirstOrderQuarterRateLowpassAveragesNeighbours) {
  // The pole of this design lands on z = 0: y[k] = (x[k] + x[k-1]) / 2.
  TdspIIRFilter F(Design(fkButterworth, ftLowpass, 1, 250, 250, 1000));
  EXPECT_NEAR(static_cast<double>(F.Gain()), 0.5, 1e-15);
  const double In[] = {1, 0, 0, 4, -2, 6, 6};
  double Prev = 0;
  for (double X : In) {
    EXPECT_NEAR(static_cast<double>(F.Filter(X)), (X + Prev) / 2, 1e-15);
    Prev = X;
  }
}

// The three designs the recording loop runs, with their documented behaviour.
TEST(dspIIRFilter, RecordingDesignsOnConstantsAndMains) {
  TRecordingFilters R = MakeRecordingFilters();
  TdspIIRFilter& Low = R.dspIIRFilter3;
  TdspIIRFilter& Stop = R.dspIIRFilter1;
  TdspIIRFilter& High = R.dspIIRFilter2;
  EXPECT_EQ(Low.NumberOfCoefficients, 4);
  EXPECT_FLOAT_EQ(Low.GetFrequencyResponse(0), 1); // gain = 1 / |dc gain|
  EXPECT_EQ(Stop.NumberOfCoefficients, 4);
  Extended L = 0, S = 0, H = 0;
  for (int K = 0; K < 30 * 512; ++K) {
    L = Low.Filter(700);
    S = Stop.Filter(700);
    H = High.Filter(700);
  }
  EXPECT_NEAR(static_cast<double>(L), 700, 1e-9);
  EXPECT_NEAR(static_cast<double>(S), 700, 1e-9);
  EXPECT_NEAR(static_cast<double>(H), 0, 1e-9);

  double Gain, Phase;
  MeasureSine(Stop, 50, 10 * 512, Gain, Phase);
  EXPECT_LT(Gain, 0.003); // -51 dB
}

// ---- Properties, clamping, state ------------------------------------------------------------

TEST(dspIIRFilter, DefaultsAndStreamedValues) {
  TdspIIRFilter F;
  const TdspIIRFilterParams P = F.Params();
  EXPECT_EQ(P.Kind, fkButterworth);
  EXPECT_EQ(P.Response, ftLowpass);
  EXPECT_EQ(P.Order, 1);
  EXPECT_EQ(P.Frequency1, 300);
  EXPECT_EQ(P.Frequency2, 300); // a low-pass reads its one edge twice
  EXPECT_EQ(P.SampleRate, 44100);
  EXPECT_EQ(P.Ripple, 0.1L);
  EXPECT_FALSE(P.ManualReset);
  EXPECT_EQ(F.NumberOfCoefficients, 1);
  EXPECT_EQ(F.LastError(), "");

  F.SetFrequency2(5000); // kept, unused until the response becomes a band
  EXPECT_EQ(F.Frequency2(), 300);
  F.SetResponse(ftBandpass);
  EXPECT_EQ(F.Frequency2(), 5000);
  EXPECT_EQ(F.NumberOfCoefficients, 2);
}

TEST(dspIIRFilter, SettersClampOrIgnore) {
  TdspIIRFilter F(Design(fkButterworth, ftBandpass, 2, 44, 56, 512));
  const Extended Highest = 256 - 0.0001L;

  F.SetOrder(0);
  F.SetOrder(9);
  EXPECT_EQ(F.Order(), 2);
  F.SetFrequency1(1000);
  EXPECT_EQ(F.Frequency1(), Highest);
  F.SetFrequency1(-5);
  EXPECT_EQ(F.Frequency1(), 1e-10L);
  F.SetFrequency1(44);
  F.SetFrequency2(NAN);
  EXPECT_EQ(F.Frequency2(), 56);

  F.SetSampleRate(0);
  F.SetSampleRate(-512);
  EXPECT_EQ(F.SampleRate(), 512);
  F.SetSampleRate(80); // both edges drop below the new half rate
  EXPECT_EQ(F.SampleRate(), 80);
  EXPECT_EQ(F.Frequency1(), 40 - 0.0001L);
  EXPECT_EQ(F.Frequency2(), 40 - 0.0001L);
  F.SetSampleRate(1000); // and stay there when it rises again
  EXPECT_EQ(F.Frequency1(), 40 - 0.0001L);

  const struct {
    Extended In, Stored;
  } Ripples[] = {{-0.05L, 0.1L}, {0.02L, 0.1L}, {-3, 3}, {0.5L, 0.5L}};
  for (const auto& R : Ripples) {
    F.SetRipple(R.In);
    EXPECT_EQ(F.Ripple(), R.Stored) << static_cast<double>(R.In);
  }

  // A design with both edges clamped together still yields a valid band.
  TdspIIRFilter Narrow(Design(fkButterworth, ftBandpass, 2, 300, 300, 512));
  EXPECT_EQ(Narrow.NumberOfCoefficients, 4);
  EXPECT_TRUE(std::isfinite(static_cast<double>(Narrow.Gain())));
}

// Feeds a few samples so that the histories are not empty.
void Excite(TdspIIRFilter& F) {
  for (int K = 0; K < 10; ++K)
    F.Filter(100 * (K % 3));
}

bool StateIsClear(const TdspIIRFilter& F) {
  for (int I = 0; I < dspMaxPoles; ++I)
    if (F.InputValues[I] != 0 || F.OutputValues[I] != 0)
      return false;
  return true;
}

TEST(dspIIRFilter, WhichChangesClearTheState) {
  using TChange = void (*)(TdspIIRFilter&);
  const struct {
    const char* Name;
    TChange Change;
    bool ClearsWithAutoReset, ClearsWithManualReset;
  } Changes[] = {
      {"Reset", [](TdspIIRFilter& F) { F.Reset(); }, true, true},
      {"Kind", [](TdspIIRFilter& F) { F.SetKind(fkBessel); }, true, false},
      {"Response", [](TdspIIRFilter& F) { F.SetResponse(ftHighpass); }, true, true},
      {"Order", [](TdspIIRFilter& F) { F.SetOrder(3); }, true, true},
      {"Frequency1", [](TdspIIRFilter& F) { F.SetFrequency1(30); }, true, false},
      {"SampleRate", [](TdspIIRFilter& F) { F.SetSampleRate(500); }, true, false},
      // Ripple redesigns only a Chebyshev filter.
      {"Ripple", [](TdspIIRFilter& F) { F.SetRipple(2); }, false, false},
      {"Order out of range", [](TdspIIRFilter& F) { F.SetOrder(9); }, false, false},
      {"same value", [](TdspIIRFilter& F) { F.SetFrequency1(36); }, false, false},
  };
  for (bool Manual : {false, true}) {
    for (const auto& C : Changes) {
      SCOPED_TRACE(std::string(C.Name) + (Manual ? ", manual reset" : ""));
      TdspIIRFilter F(Design(fkButterworth, ftLowpass, 4, 36, 36, 512));
      F.SetManualReset(Manual);
      Excite(F);
      C.Change(F);
      EXPECT_EQ(StateIsClear(F), Manual ? C.ClearsWithManualReset : C.ClearsWithAutoReset);
    }
  }

  TdspIIRFilter Cheb(Design(fkChebyshev, ftLowpass, 4, 36, 36, 512));
  const Extended Before = Cheb.OutputCoefficients[0];
  Excite(Cheb);
  Cheb.SetRipple(2);
  EXPECT_TRUE(StateIsClear(Cheb));
  EXPECT_NE(Cheb.OutputCoefficients[0], Before);
}

TEST(dspIIRFilter, ResetRestartsTheSameOutput) {
  TdspIIRFilter F(Design(fkChebyshev, ftBandpass, 3, 10, 30, 512, 1));
  std::vector<Extended> First, Second;
  for (int K = 0; K < 200; ++K)
    First.push_back(F.Filter(K % 17 == 0 ? 1000 : -50));
  F.Reset();
  for (int K = 0; K < 200; ++K)
    Second.push_back(F.Filter(K % 17 == 0 ? 1000 : -50));
  EXPECT_EQ(First, Second);
}

TEST(dspIIRFilter, StreamingStoresUntilLoaded) {
  TdspIIRFilter F(dspStreaming);
  EXPECT_TRUE(F.Loading());
  EXPECT_EQ(F.Filter(123.5L), 123.5L); // nothing designed yet: samples pass unchanged
  F.SetResponse(ftHighpass);
  F.SetFrequency1(1000); // stored as given until Loaded()
  F.SetSampleRate(512);
  EXPECT_EQ(F.Frequency1(), 1000);
  EXPECT_EQ(F.NumberOfCoefficients, 0);
  EXPECT_EQ(F.Filter(7), 7);
  F.Loaded();
  EXPECT_FALSE(F.Loading());
  EXPECT_EQ(F.NumberOfCoefficients, 1);
  // The design itself keeps the edge below the half rate: a high-pass just under Nyquist.
  EXPECT_NEAR(F.GetFrequencyResponse(256), 1, 1e-6);
  EXPECT_LT(F.GetFrequencyResponse(250), 0.1);
  EXPECT_NE(F.Filter(7), 7);

  // The one-step form: the same as setting the properties on a running filter.
  TdspIIRFilter A(Design(fkBessel, ftBandstop, 3, 40, 60, 512));
  TdspIIRFilter B;
  B.SetSampleRate(512);
  B.SetKind(fkBessel);
  B.SetResponse(ftBandstop);
  B.SetOrder(3);
  B.SetFrequency1(40);
  B.SetFrequency2(60);
  for (int I = 0; I <= A.NumberOfCoefficients; ++I) {
    EXPECT_EQ(A.InputCoefficients[I], B.InputCoefficients[I]);
    EXPECT_EQ(A.OutputCoefficients[I], B.OutputCoefficients[I]);
  }
}

TEST(dspIIRFilter, PhaseOfNegligibleGainIsMinusOne) {
  TdspIIRFilter High(Design(fkButterworth, ftHighpass, 2, 10, 10, 512));
  EXPECT_EQ(High.GetPhaseResponse(0), -1); // zeros at z = 1
  TdspIIRFilter Low(Design(fkButterworth, ftLowpass, 2, 10, 10, 512));
  EXPECT_EQ(Low.GetPhaseResponse(256), -1); // zeros at z = -1
  EXPECT_NEAR(Low.GetPhaseResponse(0), 0.5, 1e-6);
}

// ---- Texts ------------------------------------------------------------------------------------

TEST(dspIIRFilter, ExpansionReportsNonConjugateRoots) {
  const std::string Tail = " is not real; poles/zeros are not complex conjugates\r\n";
  TdspComplex Coeffs[dspMaxPoles];
  const struct {
    std::vector<TdspComplex> Roots;
    std::string Error;
  } Cases[] = {
      {{{0.5L, 0.25L}, {0.5L, -0.25L}, {-1, 0}}, ""},
      {{{1, 1}}, "Coeff of z^0" + Tail},
      {{{0, 1}, {0, 1}}, "Coeff of z^1" + Tail}, // z² - 2jz - 1
      {{{0, 1}, {0, 1}, {0, 1}}, "Coeff of z^0" + Tail + "Coeff of z^2" + Tail},
  };
  for (const auto& C : Cases) {
    std::string Error;
    dsp::ExpandPolynomial(C.Roots.data(), static_cast<int>(C.Roots.size()), Coeffs, Error);
    EXPECT_EQ(Error, C.Error);
    EXPECT_EQ(Coeffs[C.Roots.size()].real(), 1); // monic
  }
  // (z - 0.5 - 0.25j)(z - 0.5 + 0.25j)(z + 1) = z³ + 0z² - 0.6875z + 0.3125
  std::string Error;
  const TdspComplex Roots[] = {{0.5L, 0.25L}, {0.5L, -0.25L}, {-1, 0}};
  dsp::ExpandPolynomial(Roots, 3, Coeffs, Error);
  EXPECT_NEAR(static_cast<double>(Coeffs[0].real()), 0.3125, 1e-18);
  EXPECT_NEAR(static_cast<double>(Coeffs[1].real()), -0.6875, 1e-18);
  EXPECT_NEAR(static_cast<double>(Coeffs[2].real()), 0, 1e-18);
}

TEST(dspIIRFilter, InfoListsGainAndCoefficients) {
  TdspIIRFilter F(Design(fkButterworth, ftLowpass, 4, 36, 36, 512));
  char Gain[32];
  std::snprintf(Gain, sizeof Gain, "%e", static_cast<double>(F.Gain()));
  const std::string Info = F.Info();
  const std::string Head = std::string("Gain: ") + Gain +
                           "\r\nInput coefficients:\r\n\r\n"
                           "    1\r\n    4\r\n    6\r\n    4\r\n    1\r\n"
                           "\r\nOutput coefficients:\r\n\r\n";
  ASSERT_EQ(Info.substr(0, Head.size()), Head);
  // Five lines of b0 ... b4, 15 significant digits, "." whatever the locale.
  std::string Rest = Info.substr(Head.size());
  for (int I = 0; I <= 4; ++I) {
    ASSERT_EQ(Rest.substr(0, 4), "    ");
    const size_t End = Rest.find("\r\n");
    ASSERT_NE(End, std::string::npos);
    const std::string Number = Rest.substr(4, End - 4);
    EXPECT_EQ(Number.find(','), std::string::npos);
    EXPECT_NEAR(std::strtod(Number.c_str(), nullptr), static_cast<double>(F.OutputCoefficients[I]),
                1e-14 * std::fabs(static_cast<double>(F.OutputCoefficients[I])));
    Rest = Rest.substr(End + 2);
  }
  EXPECT_EQ(Rest, "");
}

// ---- The recording loop's three filters -----------------------------------------------------

// The chain as it is recorded with: designed for 512 samples/s, or designed for another rate
// and switched to 512 samples/s before recording (as the recording window does with the
// high-pass that its form designs for 256 samples/s).
struct TChainSetup {
  const char* Name;
  TRecordingFilters (*Make)();
};
const TChainSetup ChainSetups[] = {
    {"designed at 512", [] { return MakeRecordingFilters(); }},
    {"switched from 256",
     [] {
       TRecordingFilters R = MakeRecordingFilters(256);
       R.Reset();
       R.SetSampleRate(512);
       return R;
     }},
};

double ChainResponse(const TRecordingFilters& R, double Freq) {
  const float F = static_cast<float>(Freq);
  return static_cast<double>(R.dspIIRFilter3.GetFrequencyResponse(F)) *
         R.dspIIRFilter1.GetFrequencyResponse(F) * R.dspIIRFilter2.GetFrequencyResponse(F);
}

TEST(RecordingFilters, MeetAccuracyFigures) {
  for (const TChainSetup& Setup : ChainSetups) {
    SCOPED_TRACE(Setup.Name);
    const TRecordingFilters R = Setup.Make();
    EXPECT_EQ(R.dspIIRFilter2.SampleRate(), 512);
    EXPECT_EQ(R.dspIIRFilter2.Frequency1(), 0.2L);

    // Pass band 5-20 Hz: within 0.1 dB of unity.
    for (double Freq = 5; Freq <= 20.0001; Freq += 0.05)
      ASSERT_LE(std::fabs(Db(ChainResponse(R, Freq))), 0.1) << Freq << " Hz";
    // Mains: at least 40 dB down.
    EXPECT_LE(Db(ChainResponse(R, 50)), -40);
  }
}

TEST(RecordingFilters, SignalsThroughTheChain) {
  const double Fs = 512, Amplitude = 1000; // µV
  for (const TChainSetup& Setup : ChainSetups) {
    SCOPED_TRACE(Setup.Name);
    auto Gain = [&](double Freq) {
      TRecordingFilters R = Setup.Make();
      const int Settle = 30 * 512, Measure = 512;
      double SinSum = 0, CosSum = 0;
      for (int K = 0; K < Settle + Measure; ++K) {
        const double W = 2 * pi * Freq * K / Fs;
        const double Y = R.Filter(static_cast<float>(Amplitude * std::sin(W)));
        if (K >= Settle) {
          SinSum += Y * std::sin(W);
          CosSum += Y * std::cos(W);
        }
      }
      return 2 * std::hypot(SinSum, CosSum) / Measure / Amplitude;
    };
    for (double Freq : {5.0, 8.0, 12.0, 16.0, 20.0})
      EXPECT_LE(std::fabs(Db(Gain(Freq))), 0.1) << Freq << " Hz";
    EXPECT_LE(Db(Gain(50)), -40);

    // A constant (electrode offset) disappears; only the high-pass's settling remains.
    TRecordingFilters R = Setup.Make();
    double Y = 0;
    for (int K = 0; K < 30 * 512; ++K)
      Y = R.Filter(5000);
    EXPECT_LT(std::fabs(Y), 1e-6);
  }
}

} // namespace

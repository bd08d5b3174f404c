#include "results/ConstitutionFactors.h"

#include "base/NumberFormat.h"

namespace {

const TColor kGreen{0, 255, 0};
const TColor kRed{255, 0, 0};
const TColor kSky{0, 191, 255};
const TColor kBlue{0, 0, 255};
const TColor kYellow{255, 255, 0};

// A zero share still gets a (tiny) slice; the label shows the real value.
TPieSlice Slice(const char* Name, float Value, TColor Color) {
  const double Size = Value <= 0.00001f ? 0.00001 : Value;
  return {std::string(Name) + ", " + FormatFixed(Value, 2, 4) + "%", Size, Color};
}

} // namespace

TConstitutionFactors CalcConstitutionFactors(const TIndexRecord& Index) {
  TConstitutionFactors F;
  float Value = 0;
  if (Index.TryFloat("%HFnu", Value))
    F.BalancePie.push_back(Slice("HFnu", Value, kGreen));
  if (Index.TryFloat("%LFnu", Value))
    F.BalancePie.push_back(Slice("LFnu", Value, kRed));

  const float Pulse = Index.Float("Pulse");
  const float IN = Index.Float("IN");
  int KScore = 0, PScore = 0, VScore = 0;
  if (IN < 30)
    KScore += 2;
  else if (IN < 60)
    KScore += 1;
  else if (IN < 90)
    PScore += 1;
  else if (IN < 120)
    PScore += 2;
  else if (IN < 200)
    VScore += 1;
  else
    VScore += 2;

  if (Pulse < 55)
    KScore += 3;
  else if (Pulse < 60)
    KScore += 2;
  else if (Pulse < 65)
    KScore += 1;
  else if (Pulse < 70)
    PScore += 1;
  else if (Pulse < 75)
    PScore += 2;
  else if (Pulse < 80)
    PScore += 1;
  else if (Pulse < 85)
    VScore += 1;
  else if (Pulse < 95)
    VScore += 2;
  else
    VScore += 3;

  // The factors are computed in extended precision and stored as single precision.
  if (Index.TryFloat("%HF", Value)) {
    F.K = static_cast<float>((Value * 0.1L + KScore) / 1.5L);
    F.BandPie.push_back(Slice("HF", Value, kGreen));
  }
  F.FactorBars.push_back({2, F.K, kBlue, "Фактор \"K\""});
  if (Index.TryFloat("%LF", Value)) {
    F.P = static_cast<float>((Value * 0.1L + PScore) / 1.4L);
    F.BandPie.push_back(Slice("LF", Value, kRed));
  }
  F.FactorBars.push_back({1, F.P, kRed, "Фактор \"P\""});
  if (Index.TryFloat("%VLF", Value)) {
    F.V = static_cast<float>((Value * 0.1L + VScore) / 1.5L);
    F.BandPie.push_back(Slice("VLF", Value, kSky));
  }
  F.FactorBars.push_back({0, F.V, kYellow, "Фактор \"V\""});
  return F;
}

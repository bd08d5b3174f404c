#pragma once
// The spectral constitution factors V, P, K of an examination (0..10 each), with the data of
// the band pie, the HF/LF pie and the factor bars.
#include "results/ChartData.h"
#include "results/IndexRecord.h"

// A constitution profile: the weights of Vata, Pitta and Kapha, 0..10 each. The spectral
// factors below are one; the examination's blended profile (recommend/ConstitutionProfile.h)
// is another.
struct TVPK {
  float V = 0, P = 0, K = 0;
};

struct TConstitutionFactors {
  float V = 0, P = 0, K = 0;
  std::vector<TPieSlice> BandPie; // "Спектральная мощность диапазонов": HF, LF, VLF shares
  std::vector<TPieSlice> BalancePie; // "HF/LF": normalised HF and LF
  std::vector<TBarPoint> FactorBars; // K at x = 2, P at x = 1, V at x = 0 (in this order)
};

TConstitutionFactors CalcConstitutionFactors(const TIndexRecord& Index);

// Titles of the three charts.
inline const char* const kBandPieTitle = "Спектральная мощность диапазонов";
inline const char* const kBalancePieTitle = "HF/LF";
inline const char* const kFactorBarsTitle1 = "Физиологические тенденции в ";
inline const char* const kFactorBarsTitle2 = "регуляции функций организма";

#include "analysis/Algorithm_VKM.h"

#include "analysis/DecimalSeparator.h"
#include "analysis/Fourier.h"
#include "base/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Stores a value computed in double as the 32-bit float the indices are kept in.
inline float F32(double V) {
  return static_cast<float>(V);
}

std::string LowerKey(std::string_view Key) {
  std::string Lower(Key);
  for (char& C : Lower)
    if (C >= 'A' && C <= 'Z')
      C = static_cast<char>(C - 'A' + 'a');
  return Lower;
}

std::string IntText(long long V) {
  char Buf[24];
  const auto End = std::to_chars(Buf, Buf + sizeof Buf, V).ptr;
  return std::string(Buf, End);
}

// "H1", "FF12", ...: a key with its decimal number.
std::string NumberedKey(std::string_view Prefix, int Number) {
  std::string Key(Prefix);
  Key += IntText(Number);
  return Key;
}

// Band of a spectral line (Hz).
enum class TBand { None, VLF, LF, HF };
TBand BandOf(float F) {
  if (F >= 0.15 && F <= 0.4)
    return TBand::HF;
  if (F >= 0.04 && F < 0.15)
    return TBand::LF;
  if (F >= 0.003 && F < 0.04)
    return TBand::VLF;
  return TBand::None;
}

} // namespace

std::string FormatIndex(float X) {
  // Halves of the float's exact value go away from zero; NaN and infinity never pass the
  // artefact filter, but would read "NAN" / "INF".
  return FormatFixed(X, X > 1 ? 1 : 3);
}

namespace {

// The included intervals (ms) and the number of the interval each one is in the list.
void IncludedIntervalsNumbered(const TRRList& RRList, std::vector<float>& Intervals,
                               std::vector<int>* Numbers) {
  if (RRList.size() < 2)
    return;
  Intervals.reserve(RRList.size() - 1);
  for (std::size_t i = 0; i + 1 < RRList.size(); ++i)
    if (!RRList[i].IsBad) {
      Intervals.push_back(F32(MarkerTime(RRList[i + 1]) - MarkerTime(RRList[i])));
      if (Numbers)
        Numbers->push_back(static_cast<int>(i));
    }
}

// Marks what the artefact filter drops (see RejectArtefacts).
std::vector<char> ArtefactMask(std::span<const float> Intervals, float Low, float High) {
  const std::size_t Count = Intervals.size();
  std::vector<char> Rejected(Count, 0);
  for (std::size_t c = 0; c < Count;) {
    const float V = Intervals[c];
    if (V >= Low && V <= High) { // false for NaN too
      ++c;
      continue;
    }
    Rejected[c] = 1;
    if (c > 0)
      Rejected[c - 1] = 1;
    if (c + 1 < Count)
      Rejected[c + 1] = 1;
    c += 2;
  }
  return Rejected;
}

} // namespace

std::vector<float> IncludedIntervals(const TRRList& RRList) {
  std::vector<float> Intervals;
  IncludedIntervalsNumbered(RRList, Intervals, nullptr);
  return Intervals;
}

std::vector<float> RejectArtefacts(std::span<const float> Intervals, float Low, float High) {
  const std::vector<char> Rejected = ArtefactMask(Intervals, Low, High);
  std::vector<float> Kept;
  Kept.reserve(Intervals.size());
  for (std::size_t i = 0; i < Intervals.size(); ++i)
    if (!Rejected[i])
      Kept.push_back(Intervals[i]);
  return Kept;
}

std::string THRVResult::Text() const {
  std::string Out;
  if (!Valid) {
    for (const auto& Line : FRecord.Lines)
      Out += Line;
    return Out;
  }
  std::size_t Size = 0;
  for (const auto& Line : FRecord.Lines)
    Size += Line.size() + 2;
  Out.reserve(Size);
  for (const auto& Line : FRecord.Lines) {
    Out += Line;
    Out += "\r\n";
  }
  return Out;
}

std::string_view THRVResult::Value(std::string_view Key) const {
  const auto It = FLineOfKey.find(LowerKey(Key));
  if (It == FLineOfKey.end())
    return {};
  const std::string& Line = FRecord.Lines[It->second];
  return std::string_view(Line).substr(Key.size() + 1);
}

bool THRVResult::HasKey(std::string_view Key) const {
  return FLineOfKey.count(LowerKey(Key)) != 0;
}

void THRVResult::Add(std::string Key, std::string_view ValueText) {
  FLineOfKey.emplace(LowerKey(Key), FRecord.Lines.size());
  Key += '=';
  Key += ValueText;
  FRecord.Lines.push_back(std::move(Key));
}

namespace {

// Mean, standard deviation, pulse, percentiles and their ratios, RMSSD. Numbers: the
// interval number of each x in the marker list, when only neighbours there make a pair.
void CalcTimeDomain(const std::vector<float>& X, const std::vector<int>* Numbers, THRVIndices& I) {
  const int N = static_cast<int>(X.size());
  float Sum = 0;
  for (float V : X)
    Sum = F32(static_cast<double>(Sum) + V);
  I.Mean = F32(static_cast<double>(Sum) / N);
  float SumSq = 0;
  for (float V : X) {
    const double D = static_cast<double>(V) - I.Mean;
    SumSq = F32(SumSq + D * D);
  }
  I.StdDev = F32(std::sqrt(static_cast<double>(SumSq) / N));
  I.Pulse = static_cast<int>(RoundHalfEven(60000.0 / I.Mean));

  std::vector<float> Sorted = X;
  std::sort(Sorted.begin(), Sorted.end());
  const int K = static_cast<int>(RoundHalfEven(N * 0.01));
  I.RMin = Sorted[K];
  I.RMax = Sorted[N - K - 1];
  I.X = F32(static_cast<double>(I.RMax) - I.RMin);
  if (I.X == 0)
    I.X = 1;
  I.CV = F32(static_cast<double>(I.StdDev) / I.Mean * 100);
  I.RMaxRMin = F32(static_cast<double>(I.RMax) / I.RMin);

  float SumDiffSq = 0;
  int Pairs = 0;
  for (int i = 0; i + 1 < N; ++i) {
    if (Numbers && (*Numbers)[std::size_t(i) + 1] != (*Numbers)[std::size_t(i)] + 1)
      continue;
    const double D = static_cast<double>(X[i]) - X[i + 1];
    SumDiffSq = F32(SumDiffSq + D * D);
    ++Pairs;
  }
  I.RMSSDPairs = Pairs;
  I.RMSSD = Pairs > 0 ? F32(std::sqrt(static_cast<double>(SumDiffSq) / Pairs)) : 0;
}

// Histogram and the variational-pulsometry indices (needs X, the variation range, first).
void CalcHistogram(const std::vector<float>& X, THRVIndices& I) {
  const int N = static_cast<int>(X.size());
  constexpr int Low = static_cast<int>(MinRRInterval);
  // MaxRRInterval itself goes to the last bin.
  for (float V : X) {
    const int Bin = (static_cast<int>(std::floor(V)) - Low) / HistogramBinWidth;
    ++I.Histogram[std::clamp(Bin, 0, HistogramBins - 1)];
  }
  const int Mode = static_cast<int>(std::max_element(I.Histogram.begin(), I.Histogram.end()) -
                                    I.Histogram.begin()); // first of equal counts
  I.Moda = static_cast<float>(Low + HistogramBinWidth / 2 + HistogramBinWidth * Mode);
  I.AModa = F32(static_cast<double>(I.Histogram[Mode]) / N * 100);
  I.IN = F32(static_cast<double>(I.AModa) * 1000000 / (2.0 * I.X * I.Moda));
  I.PAPR = F32(static_cast<double>(I.AModa) * 1000 / I.Moda);
  I.IVR = F32(static_cast<double>(I.AModa) * 1000 / I.X);
  I.VPR = F32(1000000.0 / (static_cast<double>(I.Moda) * I.X));
}

// Spectrum of the centred intervals, taken as samples every Mean ms (no resampling), its
// band powers and their ratios (needs Mean first).
void CalcSpectrum(const std::vector<float>& X, THRVResult& R) {
  THRVIndices& I = R.Indices;
  const int N = static_cast<int>(X.size());
  I.FourierCount = N / 2;
  I.FourierStep = F32(1000.0 / (static_cast<double>(N) * I.Mean));
  std::vector<float> Centred(N);
  for (int i = 0; i < N; ++i)
    Centred[i] = F32(static_cast<double>(X[i]) - I.Mean);
  R.Powers = FourierSpectrum(Centred, false, 1);
  R.Frequencies.resize(I.FourierCount);
  for (int k = 0; k < I.FourierCount; ++k) {
    const float F = F32(static_cast<double>(k) * I.FourierStep);
    R.Frequencies[k] = F;
    const float P = R.Powers[k];
    switch (BandOf(F)) {
    case TBand::HF:
      I.HF = F32(static_cast<double>(I.HF) + P);
      break;
    case TBand::LF:
      I.LF = F32(static_cast<double>(I.LF) + P);
      break;
    case TBand::VLF:
      I.VLF = F32(static_cast<double>(I.VLF) + P);
      break;
    case TBand::None:
      break;
    }
  }
  I.TP = F32(static_cast<double>(I.HF) + I.LF + I.VLF);
  // A zero divisor gives 0, so that every ratio is still a number for its readers; IC alone
  // is marked as missing, since its 0 would claim the opposite of what an empty VLF means.
  if (I.TP != 0) {
    I.PercentHF = F32(static_cast<double>(I.HF) / I.TP * 100);
    I.PercentLF = F32(static_cast<double>(I.LF) / I.TP * 100);
    I.PercentVLF = F32(static_cast<double>(I.VLF) / I.TP * 100);
  }
  if (I.TP != I.VLF) {
    const double Normal = static_cast<double>(I.TP) - I.VLF;
    I.PercentHFnu = F32(I.HF / Normal * 100);
    I.PercentLFnu = F32(I.LF / Normal * 100);
  }
  if (I.HF != 0)
    I.LFHF = F32(static_cast<double>(I.LF) / I.HF);
  I.ICAvailable = I.VLF != 0;
  if (I.ICAvailable)
    I.IC = F32((static_cast<double>(I.HF) + I.LF) / I.VLF);
}

} // namespace

void THRVResult::WriteRecord() {
  const THRVIndices& I = Indices;
  FRecord.Lines.reserve(80 + 2 * static_cast<std::size_t>(I.FourierCount));
  FLineOfKey.reserve(80 + 2 * static_cast<std::size_t>(I.FourierCount));
  Add("N", IntText(I.N));
  Add("Mean", FormatIndex(I.Mean));
  Add("StdDev", FormatIndex(I.StdDev));
  Add("Pulse", FormatIndex(static_cast<float>(I.Pulse)));
  Add("RMax", FormatIndex(I.RMax));
  Add("RMin", FormatIndex(I.RMin));
  Add("X", FormatIndex(I.X));
  Add("CV", FormatIndex(I.CV));
  Add("RMax/Rmin", FormatIndex(I.RMaxRMin));
  for (int b = 0; b < HistogramBins; ++b)
    Add(NumberedKey("H", b + 1), FormatIndex(static_cast<float>(I.Histogram[b])));
  Add("Moda", FormatIndex(I.Moda));
  Add("AModa", FormatIndex(I.AModa));
  Add("IN", FormatIndex(I.IN));
  Add("RMSSD", I.RMSSDPairs > 0 ? FormatIndex(I.RMSSD) : std::string(NotAvailableValue));
  Add("PAPR", FormatIndex(I.PAPR));
  Add("IVR", FormatIndex(I.IVR));
  Add("VPR", FormatIndex(I.VPR));
  Add("FourierCount", IntText(I.FourierCount));
  Add("FourierStep", FormatIndex(I.FourierStep));
  for (int k = 0; k < I.FourierCount; ++k) {
    Add(NumberedKey("FF", k), FormatIndex(Frequencies[k]));
    Add(NumberedKey("FA", k), FormatIndex(Powers[k]));
  }
  Add("HF", FormatIndex(I.HF));
  Add("LF", FormatIndex(I.LF));
  Add("VLF", FormatIndex(I.VLF));
  Add("TP", FormatIndex(I.TP));
  Add("%HF", FormatIndex(I.PercentHF));
  Add("%LF", FormatIndex(I.PercentLF));
  Add("%VLF", FormatIndex(I.PercentVLF));
  Add("%HFnu", FormatIndex(I.PercentHFnu));
  Add("%LFnu", FormatIndex(I.PercentLFnu));
  Add("LF/HF", FormatIndex(I.LFHF));
  Add("IC", I.ICAvailable ? FormatIndex(I.IC) : std::string(NotAvailableValue));
}

THRVResult CalcHRVIndices(const TRRList& RRList, const THRVOptions& Options) {
  SetDecimalSeparator('.');
  THRVResult R;
  std::vector<float> Included;
  std::vector<int> Numbers;
  IncludedIntervalsNumbered(RRList, Included, Options.AdjacentPairsRMSSD ? &Numbers : nullptr);
  const std::vector<char> Rejected = ArtefactMask(Included, MinRRInterval, MaxRRInterval);
  std::vector<int> KeptNumbers;
  R.Intervals.reserve(Included.size());
  for (std::size_t i = 0; i < Included.size(); ++i)
    if (!Rejected[i]) {
      R.Intervals.push_back(Included[i]);
      if (Options.AdjacentPairsRMSSD)
        KeptNumbers.push_back(Numbers[i]);
    }
  const int N = static_cast<int>(R.Intervals.size());
  R.Indices.N = N;
  if (N < 3) {
    R.Add("Error", SmallSampleError.substr(SmallSampleError.find('=') + 1));
    return R;
  }
  R.Valid = true;
  CalcTimeDomain(R.Intervals, Options.AdjacentPairsRMSSD ? &KeptNumbers : nullptr, R.Indices);
  CalcHistogram(R.Intervals, R.Indices);
  CalcSpectrum(R.Intervals, R);
  R.WriteRecord();
  return R;
}

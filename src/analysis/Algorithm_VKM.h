#pragma once
// Heart-rate-variability indices of a beat list: time-domain statistics, the RR histogram
// with Baevsky's variational-pulsometry indices (mode, amplitude of the mode, stress index),
// and the Fourier spectrum of the interval series with its VLF, LF and HF band powers.
// The result is the index record, key=value lines that the results views read by key.
//
// Every working value is a 32-bit float: each step is computed in double and rounded to
// float when stored, and the running sums are floats.
#include "analysis/RRData.h"
#include "store/RecordText.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The whole record when fewer than three intervals survive the artefact filter.
inline constexpr std::string_view SmallSampleError = "Error=Маленькая выборка";

inline constexpr float MinRRInterval = 300;  // ms; shorter intervals are artefacts
inline constexpr float MaxRRInterval = 1700; // ms; longer intervals are artefacts
inline constexpr int HistogramBinWidth = 50; // ms
inline constexpr int HistogramBins = 28;     // HistogramBinWidth wide, from MinRRInterval

// Value text of an index that the record cannot give a number for. IC = (HF + LF) / VLF has
// no value when VLF is 0 (recordings shorter than about 25 s reach no VLF line): writing 0
// would read as the strongest central regulation. Readers that take the value as a number
// get 0 from it (it does not parse), those that look closer see that it is missing.
inline constexpr std::string_view NotAvailableValue = "-";

// A number of the index record: X > 1 with 1 decimal, otherwise (negatives included) with
// 3 decimals; "." always, no blanks; halves (of the exact float value) away from zero.
// 72 -> "72.0", 1 -> "1.000", 0.5 -> "0.500", 1.25 -> "1.3".
std::string FormatIndex(float X);

// Lengths (ms, as floats) of the intervals whose starting marker is not excluded, in order.
// The marker that ends an interval may itself be excluded.
std::vector<float> IncludedIntervals(const TRRList& RRList);

// Drops artefacts: walking from the first length, one outside [Low, High] (or not a number)
// is dropped together with its two neighbours, and the walk continues two places further on
// (the successor is not examined itself). The survivors keep their order.
// Index record: ms with 300 and 1700; the scattergram uses the same rule on seconds.
std::vector<float> RejectArtefacts(std::span<const float> Intervals, float Low, float High);

// Which intervals the analysis takes beyond the exclusions of the marker list.
struct THRVOptions {
  // RMSSD over pairs of intervals that follow each other in the marker list and are both
  // kept. Off: the differences run over the kept intervals as if they were consecutive, so
  // an excluded interval joins its neighbours into a pair that never occurred.
  bool AdjacentPairsRMSSD = false;
};

// Scalar indices of the record, as stored before formatting.
struct THRVIndices {
  int N = 0;          // intervals after the artefact filter
  float Mean = 0;     // ms
  float StdDev = 0;   // ms, divided by N
  int Pulse = 0;      // beats per minute, 60000 / Mean rounded (halves to even)
  float RMax = 0;     // ms, 99th percentile
  float RMin = 0;     // ms, 1st percentile
  float X = 0;        // ms, RMax - RMin, 1 when they are equal
  float CV = 0;       // %
  float RMaxRMin = 0; // RMax / RMin
  std::array<int, HistogramBins> Histogram{}; // counts of [300 + 50b, 350 + 50b) ms
  float Moda = 0;                             // ms, centre of the first fullest bin
  float AModa = 0;                            // % of N in that bin
  float IN = 0;                               // stress index
  float RMSSD = 0;                            // ms
  int RMSSDPairs = 0;    // pairs of intervals behind RMSSD; with none RMSSD has no value
  float PAPR = 0;        // AModa / Moda (s)
  float IVR = 0;         // AModa / X (s)
  float VPR = 0;         // 1 / (Moda * X) (s)
  int FourierCount = 0;  // spectrum bins, N div 2
  float FourierStep = 0; // Hz between bins: the intervals taken as samples every Mean ms
  float HF = 0;          // ms², 0.15 <= f <= 0.4 Hz
  float LF = 0;          // ms², 0.04 <= f < 0.15 Hz
  float VLF = 0;         // ms², 0.003 <= f < 0.04 Hz
  float TP = 0;          // ms², HF + LF + VLF
  float PercentHF = 0, PercentLF = 0, PercentVLF = 0; // % of TP; 0 when TP is 0
  float PercentHFnu = 0, PercentLFnu = 0;             // % of TP - VLF; 0 when that is 0
  float LFHF = 0;                                     // LF / HF; 0 when HF is 0
  float IC = 0;             // (HF + LF) / VLF; 0 and ICAvailable false when VLF is 0
  bool ICAvailable = false; // the record then holds "IC=" NotAvailableValue
};

class THRVResult {
public:
  // False when the record is the single line SmallSampleError; the arrays are then empty
  // (apart from Intervals, which holds the few survivors) and Indices holds only N.
  bool Valid = false;
  std::vector<float> Intervals;   // ms, after the artefact filter: x0 .. x(N-1)
  std::vector<float> Frequencies; // Hz of bin k: k * FourierStep rounded to float
  std::vector<float> Powers;      // ms² of bin k
  THRVIndices Indices;

  // The index record: key=value lines in output order, without line ends.
  const TRecordText& Record() const { return FRecord; }
  // The record as one text: every line followed by CR LF, except the error text.
  std::string Text() const;
  // The value text of Key as a name/value list reads it (keys compared ignoring Latin case);
  // empty when the key is missing. Constant time, so walking FF0, FA0, FF1, ... stays linear.
  std::string_view Value(std::string_view Key) const;
  bool HasKey(std::string_view Key) const;

private:
  friend THRVResult CalcHRVIndices(const TRRList& RRList, const THRVOptions& Options);
  void Add(std::string Key, std::string_view ValueText);
  void WriteRecord(); // the record of Indices and the spectrum, in its fixed order

  TRecordText FRecord;
  std::unordered_map<std::string, std::size_t> FLineOfKey; // lower-case key -> line
};

// Computes the index record of a beat list (Rtime and IsBad are read). Sets the program-wide
// decimal separator to "." (it stays so); the record itself always uses ".".
// Without options (or with the defaults) the record is the original one, formula for formula.
THRVResult CalcHRVIndices(const TRRList& RRList, const THRVOptions& Options);
inline THRVResult CalcHRVIndices(const TRRList& RRList) {
  return CalcHRVIndices(RRList, THRVOptions{});
}

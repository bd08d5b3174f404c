#pragma once
// The ECG of an examination as the results frame holds it: one 32-bit amplitude a sample and,
// when the file's sample times are exactly those of a gapless recording at 512 samples/s,
// no times at all (sample i lies at i / 512 s). A file whose times are anything else (lost
// samples, an import, a Bluetooth gap) keeps its times, so a gap still shows as a gap. A
// 24-hour recording is 44 million samples: 177 MB held this way instead of 708 MB as two
// doubles a sample, and nothing is turned into chart points until it is on screen.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

inline constexpr double ECGSampleRate = 512; // samples/s

class TECGSignal {
public:
  std::int32_t Count() const { return static_cast<std::int32_t>(FSamples.size()); }
  bool Empty() const { return FSamples.empty(); }
  // µV
  float Amplitude(std::int32_t i) const { return FSamples[static_cast<std::size_t>(i)]; }
  // s since the first sample. Implied times are exact (i / 512), also where a 32-bit float
  // could no longer tell neighbouring samples apart (beyond about 9 hours).
  double Time(std::int32_t i) const {
    return FTimes.empty() ? i / ECGSampleRate : double(FTimes[static_cast<std::size_t>(i)]);
  }
  // The times are implied by the index (none stored).
  bool Uniform() const { return FTimes.empty(); }
  // Every time later than or equal to the one before (always so when Uniform).
  bool Ascending() const { return FAscending; }
  // The last sample's time truncated to whole seconds; 0 without samples.
  int RealSessionDuration() const { return FDuration; }

  // First index in [From, To) whose time is not below Seconds; needs Ascending.
  std::int32_t LowerIndex(double Seconds, std::int32_t From, std::int32_t To) const;
  // Lowest and highest amplitude of samples First..Last (inclusive); false when the range is
  // empty.
  bool MinMax(std::int32_t First, std::int32_t Last, float& Lo, float& Hi) const;

  // Bytes held (samples, times and the block extremes).
  std::size_t MemoryBytes() const;
  void Clear();

private:
  friend bool LoadECGSignal(const std::filesystem::path& FileName, TECGSignal& Signal);
  void BuildBlocks();

  std::vector<float> FSamples;
  std::vector<float> FTimes; // empty when the times are implied
  // Lowest and highest amplitude of each run of kBlock samples: a zoomed-out window needs a
  // handful of comparisons per pixel column.
  static constexpr std::int32_t kBlock = 64;
  std::vector<float> FBlockMin, FBlockMax;
  bool FAscending = true;
  int FDuration = 0;
};

// The time a gapless recording writes into record i of ECG.bfd (s, as a 32-bit float).
inline float RecordedSampleTime(std::int64_t i) {
  return static_cast<float>(static_cast<double>(i) / ECGSampleRate);
}

// Reads ECG.bfd into Signal, record by record as LoadECGPoints does (records whose time or
// amplitude is not a finite number are left out). The file is read front to back and let go
// of as it goes, so the peak is the signal held plus a few megabytes. False, with Signal
// empty, when the file cannot be opened.
bool LoadECGSignal(const std::filesystem::path& FileName, TECGSignal& Signal);

#include "acquisition/ECGSignal.h"

#include "acquisition/SignalFiles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sys/mman.h>
#include <unistd.h>

std::int32_t TECGSignal::LowerIndex(double Seconds, std::int32_t From, std::int32_t To) const {
  if (FTimes.empty()) {
    // The index of the time, then a step either way for the rounding of the product.
    const double Guess = std::ceil(Seconds * ECGSampleRate);
    std::int32_t i = Guess <= From ? From : Guess >= To ? To : static_cast<std::int32_t>(Guess);
    while (i > From && Time(i - 1) >= Seconds)
      --i;
    while (i < To && Time(i) < Seconds)
      ++i;
    return i;
  }
  const auto Begin = FTimes.begin() + From, End = FTimes.begin() + To;
  return static_cast<std::int32_t>(
      std::lower_bound(Begin, End, Seconds, [](float T, double S) { return double(T) < S; }) -
      FTimes.begin());
}

bool TECGSignal::MinMax(std::int32_t First, std::int32_t Last, float& Lo, float& Hi) const {
  First = std::max(First, 0);
  Last = std::min(Last, Count() - 1);
  if (Last < First)
    return false;
  Lo = Hi = FSamples[std::size_t(First)];
  auto Take = [&](float L, float H) {
    Lo = std::min(Lo, L);
    Hi = std::max(Hi, H);
  };
  std::int32_t i = First;
  for (; i <= Last && i % kBlock != 0; ++i)
    Take(FSamples[std::size_t(i)], FSamples[std::size_t(i)]);
  for (; i + kBlock - 1 <= Last; i += kBlock)
    Take(FBlockMin[std::size_t(i / kBlock)], FBlockMax[std::size_t(i / kBlock)]);
  for (; i <= Last; ++i)
    Take(FSamples[std::size_t(i)], FSamples[std::size_t(i)]);
  return true;
}

std::size_t TECGSignal::MemoryBytes() const {
  return (FSamples.capacity() + FTimes.capacity() + FBlockMin.capacity() + FBlockMax.capacity()) *
         sizeof(float);
}

void TECGSignal::Clear() {
  FSamples = {};
  FTimes = {};
  FBlockMin = {};
  FBlockMax = {};
  FAscending = true;
  FDuration = 0;
}

void TECGSignal::BuildBlocks() {
  const std::size_t N = FSamples.size();
  const std::size_t Blocks = (N + kBlock - 1) / kBlock;
  FBlockMin.assign(Blocks, 0);
  FBlockMax.assign(Blocks, 0);
  for (std::size_t b = 0; b < Blocks; ++b) {
    const std::size_t From = b * kBlock, To = std::min(N, From + kBlock);
    const auto [Lo, Hi] = std::minmax_element(FSamples.begin() + std::ptrdiff_t(From),
                                              FSamples.begin() + std::ptrdiff_t(To));
    FBlockMin[b] = *Lo;
    FBlockMax[b] = *Hi;
  }
}

bool LoadECGSignal(const std::filesystem::path& FileName, TECGSignal& Signal) {
  Signal.Clear();
  // Not populated: the pages are read as the loop reaches them and dropped once it is past
  // them, so the mapping never holds more than a chunk of the file.
  TSignalFileHolder View(OpenSignalFileMapped(FileName, false));
  if (!View)
    return false;
  const std::size_t Page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  ::madvise(const_cast<std::uint8_t*>(View->ViewBase), View->MappingSize, MADV_SEQUENTIAL);
  constexpr std::size_t kChunk = 4u << 20; // bytes
  const auto* Dropped = View->ViewBase;    // page-aligned start of what is still mapped in

  Signal.FSamples.reserve(static_cast<std::size_t>(View->Count));
  bool Uniform = true;
  float LastTime = 0, Previous = -INFINITY; // s
  const std::uint8_t* P = View->Records;
  for (std::int32_t i = 0; i < View->Count; ++i, P += SignalRecordSize) {
    if (static_cast<std::size_t>(P - Dropped) >= kChunk + Page) {
      const std::size_t Done = static_cast<std::size_t>(P - Dropped) / Page * Page;
      ::madvise(const_cast<std::uint8_t*>(Dropped), Done, MADV_DONTNEED);
      Dropped += Done;
    }
    const float Time = SignalFloatAt(P);          // s
    const float Amplitude = SignalFloatAt(P + 4); // µV
    if (!std::isfinite(Time) || !std::isfinite(Amplitude)) [[unlikely]]
      continue;
    const std::size_t K = Signal.FSamples.size();
    if (Uniform && Time != RecordedSampleTime(std::int64_t(K))) [[unlikely]] {
      // Not the times of a gapless recording: from here on they are kept.
      Uniform = false;
      Signal.FTimes.reserve(static_cast<std::size_t>(View->Count));
      for (std::size_t j = 0; j < K; ++j)
        Signal.FTimes.push_back(RecordedSampleTime(std::int64_t(j)));
    }
    if (!Uniform)
      Signal.FTimes.push_back(Time);
    Signal.FAscending = Signal.FAscending && Time >= Previous;
    Previous = Time;
    Signal.FSamples.push_back(Amplitude);
    LastTime = Time;
  }
  // Truncated towards zero; a damaged time outside the int range gives no duration.
  const double Whole = std::trunc(static_cast<double>(LastTime));
  Signal.FDuration = Whole >= INT_MIN && Whole <= INT_MAX ? static_cast<int>(Whole) : 0;
  Signal.BuildBlocks();
  return true;
}

// Per-sample cost of the recording loop's signal path: three filters and the beat detector.
#include "acquisition/PulseFinder.h"
#include "acquisition/RecordingFilters.h"
#include "acquisition/dspIIRFilters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int SampleRate = 512; // samples/s

// Ten seconds of a beat-like signal (µV) with hum and noise, so that the detector does its
// full work (rise test, peak search, refractory time).
std::vector<float> MakeSignal() {
  std::vector<float> S(10 * SampleRate);
  std::mt19937 Rng(1);
  std::normal_distribution<double> Noise(0, 15);
  for (size_t K = 0; K < S.size(); ++K) {
    const double T = static_cast<double>(K) / SampleRate;
    const double Phase = std::fmod(T, 0.8) - 0.4; // 75 beats/min
    S[K] = static_cast<float>(600 + 1200 * std::exp(-Phase * Phase / (2 * 0.011 * 0.011)) +
                              80 * std::sin(2 * std::numbers::pi * 50 * T) + Noise(Rng));
  }
  return S;
}

void SetRealTimeFactor(benchmark::State& State, size_t Samples) {
  // Samples per second of processing time, in units of the 512 samples/s the sensor delivers.
  State.counters["realtime_factor"] =
      benchmark::Counter(static_cast<double>(Samples) / SampleRate, benchmark::Counter::kIsRate);
  State.SetItemsProcessed(static_cast<int64_t>(Samples));
}

void BM_RecordingChain(benchmark::State& State) {
  const std::vector<float> Signal = MakeSignal();
  TRecordingFilters Filters = MakeRecordingFilters(SampleRate);
  TPulseFinder Finder(SampleRate, 0.08f);
  Finder.ECGThreshold = 100;
  Finder.ECGSkipTime = 0.4f;
  size_t Samples = 0;
  int Beats = 0;
  for (auto _ : State) {
    Finder.Reset(); // each pass starts the signal's time again
    for (size_t K = 0; K < Signal.size(); ++K) {
      const float V = Filters.Filter(Signal[K]);
      Beats += Finder.Put(V, static_cast<float>(K) / SampleRate);
    }
    Samples += Signal.size();
  }
  benchmark::DoNotOptimize(Beats);
  SetRealTimeFactor(State, Samples);
}
BENCHMARK(BM_RecordingChain);

// One filter alone, to see where the time goes.
void BM_Filter(benchmark::State& State) {
  const TRecordingFilters Chain = MakeRecordingFilters(SampleRate);
  const TdspIIRFilterParams Designs[] = {
      Chain.dspIIRFilter3.Params(),                    // low-pass
      Chain.dspIIRFilter1.Params(),                    // mains band-stop
      Chain.dspIIRFilter2.Params(),                    // baseline high-pass
      {fkChebyshev, ftBandpass, 8, 5, 40, SampleRate}, // the largest design: 16 poles
  };
  const std::vector<float> Signal = MakeSignal();
  TdspIIRFilter F(Designs[State.range(0)]);
  size_t Samples = 0;
  for (auto _ : State) {
    for (float X : Signal)
      benchmark::DoNotOptimize(F.Filter(X));
    Samples += Signal.size();
  }
  SetRealTimeFactor(State, Samples);
}
BENCHMARK(BM_Filter)->DenseRange(0, 3)->ArgName("design");

void BM_PulseFinder(benchmark::State& State) {
  const std::vector<float> Signal = MakeSignal();
  TPulseFinder Finder(SampleRate, 0.08f);
  Finder.ECGThreshold = 100;
  size_t Samples = 0;
  for (auto _ : State) {
    Finder.Reset();
    for (size_t K = 0; K < Signal.size(); ++K)
      benchmark::DoNotOptimize(Finder.Put(Signal[K], static_cast<float>(K) / SampleRate));
    Samples += Signal.size();
  }
  SetRealTimeFactor(State, Samples);
}
BENCHMARK(BM_PulseFinder);

// A design from scratch (the recording window redesigns when a property changes).
void BM_Design(benchmark::State& State) {
  const TdspIIRFilterParams BandStop = MakeRecordingFilters(SampleRate).dspIIRFilter1.Params();
  for (auto _ : State) {
    TdspIIRFilter F(BandStop);
    benchmark::DoNotOptimize(F.Gain());
  }
}
BENCHMARK(BM_Design);

} // namespace

// The folder's benchmark program gets its main() from bench_signal.cpp.

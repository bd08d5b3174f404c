// Speed of the analysis run that follows every beat-marker edit: the index record of a
// one-hour and of a 24-hour recording, and the spectrum alone (its direct transform dominates
// the cost), on every core, on one, and on pools of 1 .. all threads.
#include "analysis/Algorithm_VKM.h"
#include "analysis/Fourier.h"
#include "analysis/IntervalClassification.h"
#include "analysis/WorkerPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

namespace {

// An hour-like beat list: respiratory, Mayer and slow waves plus noise, and now and then an
// ectopic beat; Count beats at about 800 ms.
TRRList MakeRecording(int Count) {
  std::mt19937 Rng(7);
  std::normal_distribution<double> Noise(0.0, 12.0);
  TRRList List;
  List.reserve(Count);
  double T = 0;
  for (int i = 0; i < Count; ++i) {
    TRRData Beat;
    Beat.Rtime = static_cast<float>(T);
    List.push_back(Beat);
    const double S = T / 1000;
    double RR = 800 + 30 * std::sin(2 * std::numbers::pi * 0.25 * S) +
                40 * std::sin(2 * std::numbers::pi * 0.1 * S) +
                35 * std::sin(2 * std::numbers::pi * 0.02 * S) + Noise(Rng);
    if (i % 997 == 500)
      RR = 280; // ectopic beat
    T += RR;
  }
  return List;
}

void BM_CalcHRVIndices(benchmark::State& State) {
  const TRRList List = MakeRecording(static_cast<int>(State.range(0)));
  int N = 0;
  for (auto _ : State) {
    THRVResult R = CalcHRVIndices(List);
    N = R.Indices.N;
    benchmark::DoNotOptimize(R);
  }
  State.counters["intervals"] = N;
}
// 4500 beats at ~800 ms is one hour; 6000 is a fast hour (~100 per minute); 106,000 is a
// 24-hour (Holter) recording.
BENCHMARK(BM_CalcHRVIndices)
    ->Arg(1000)
    ->Arg(4500)
    ->Arg(6000)
    ->Arg(106000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The interval classification that runs at the end of a recording and after every marker
// edit: one hour (4500 beats), a fast hour and 24 hours (108000 beats).
void BM_ClassifyMarkers(benchmark::State& State) {
  const TRRList List = MakeRecording(static_cast<int>(State.range(0)));
  int Excluded = 0;
  for (auto _ : State) {
    TRRList M = List;
    ClassifyMarkers(M, true);
    Excluded = CountAutoExclusions(M).Excluded;
    benchmark::DoNotOptimize(M);
  }
  State.counters["excluded"] = Excluded;
}
BENCHMARK(BM_ClassifyMarkers)
    ->Arg(4500)
    ->Arg(6000)
    ->Arg(108000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::vector<float> NoiseSamples(int N) {
  std::mt19937 Rng(11);
  std::normal_distribution<float> Noise(0.0f, 50.0f);
  std::vector<float> Samples(N);
  for (float& V : Samples)
    V = Noise(Rng);
  return Samples;
}

// Time per (bin, sample) pair ("pair", in seconds): times the processor's clock it gives the
// cycles a pair costs (on one thread: the cost of one core; with threads: of the machine).
void PairCounters(benchmark::State& State, int N) {
  State.counters["pair"] =
      benchmark::Counter(double(N) * (N / 2), benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

// Range 1: 0 the fast evaluation (the bins shared over the program's pool, one thread per
// processor), 1 the plain one (the calling thread alone; the same floats).
void BM_FourierSpectrum(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TFourierEvaluation How =
      State.range(1) == 0 ? TFourierEvaluation::Fast : TFourierEvaluation::Plain;
  const std::vector<float> Samples = NoiseSamples(N);
  for (auto _ : State) {
    std::vector<float> Data = Samples;
    benchmark::DoNotOptimize(FourierSpectrum(Data, false, 1, How));
  }
  PairCounters(State, N);
  State.counters["threads"] = How == TFourierEvaluation::Fast ? TWorkerPool::Shared().Threads() : 1;
}
BENCHMARK(BM_FourierSpectrum)
    ->ArgNames({"N", "plain"})
    ->Args({4500, 0})
    ->Args({4500, 1})
    ->Args({106000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Scaling: the fast evaluation on a pool of Range 1 threads (1, 2, 4, ... up to one per
// processor).
void BM_FourierSpectrumThreads(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  TWorkerPool Pool(static_cast<int>(State.range(1)));
  const std::vector<float> Samples = NoiseSamples(N);
  for (auto _ : State) {
    std::vector<float> Data = Samples;
    benchmark::DoNotOptimize(FourierSpectrum(Data, false, 1, TFourierEvaluation::Fast, &Pool));
  }
  PairCounters(State, N);
}
BENCHMARK(BM_FourierSpectrumThreads)
    ->ArgNames({"N", "threads"})
    ->Apply([](benchmark::internal::Benchmark* B) {
      const int All = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
      for (int N : {4500, 20000}) {
        for (int T = 1; T < All; T *= 2)
          B->Args({N, T});
        B->Args({N, All});
      }
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// For comparison: the same sums bin by bin with the library's sine and cosine.
void BM_DirectSumLibm(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  std::mt19937 Rng(11);
  std::normal_distribution<float> Noise(0.0f, 50.0f);
  std::vector<float> Data(N);
  for (float& V : Data)
    V = Noise(Rng);
  const float Step = static_cast<float>(2 * std::numbers::pi / N);
  for (auto _ : State) {
    float Total = 0;
    for (int k = 0; k < N / 2; ++k) {
      const float Angle = static_cast<float>(double(k) * Step);
      float Re = 0, Im = 0;
      for (int j = 0; j < N; ++j) {
        const float T = static_cast<float>(double(j) * Angle);
        Re = static_cast<float>(Re + std::cos(double(T)) * Data[j]);
        Im = static_cast<float>(Im - std::sin(double(T)) * Data[j]);
      }
      Total += Re * Re + Im * Im;
    }
    benchmark::DoNotOptimize(Total);
  }
  State.counters["sincos/s"] =
      benchmark::Counter(double(N) * (N / 2), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DirectSumLibm)->Arg(4500)->Unit(benchmark::kMillisecond);

// The record's text and key index without the transform: what remains once the spectrum
// is done.
void BM_IndexRecordText(benchmark::State& State) {
  const THRVResult R = CalcHRVIndices(MakeRecording(4500));
  for (auto _ : State)
    benchmark::DoNotOptimize(R.Text());
}
BENCHMARK(BM_IndexRecordText)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

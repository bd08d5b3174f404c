// Finding the beats of a one-hour examination again: ECG.bfd of 1,843,200 filtered samples
// (a synthetic ECG at 70 beats/min run through the recording filters) read, detected with
// the QRS detector and with the threshold detector (automatic and fixed), and the suspect
// beats of the result; and the QRS detector's cost per sample, as the recording runs it
// (real time at 512 samples/s is 1953 ns per sample).
#include "acquisition/QrsDetector.h"
#include "acquisition/RecordingFilters.h"
#include "acquisition/Redetection.h"
#include "acquisition/SignalFiles.h"
#include "results/BeatReview.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <unistd.h>

namespace {

constexpr int OneHour = 3600 * 512; // samples

struct TBenchFile {
  std::filesystem::path Path;
  TBenchFile() {
    Path = std::filesystem::temp_directory_path() /
           ("kesan-bench-redetect-" + std::to_string(::getpid()) + ".bfd");
    const int H = CreateSignalFileAt(Path, "Bench");
    TRecordingFilters Filters = MakeRecordingFilters();
    std::mt19937 Rng(1);
    std::normal_distribution<double> Noise(0, 10);
    double NextBeat = 0.4;
    for (int K = 0; K < OneHour; ++K) {
      const double T = K / 512.0;
      if (T > NextBeat + 0.5)
        NextBeat += 0.857 + 0.05 * std::sin(2 * std::numbers::pi * 0.1 * T);
      const double D = T - NextBeat;
      const double V = 1200 * std::exp(-D * D / (2 * 0.01 * 0.01)) +
                       300 * std::exp(-(D - 0.3) * (D - 0.3) / (2 * 0.05 * 0.05)) + Noise(Rng);
      WriteSignalRecord(H, static_cast<float>(T), Filters.Filter(static_cast<float>(V)));
    }
    CloseSignalHandle(H);
  }
  ~TBenchFile() { std::filesystem::remove(Path); }
};

const TBenchFile& File() {
  static const TBenchFile F;
  return F;
}

// 0: the QRS detector; 1: the threshold detector, automatic; 2: fixed.
void BM_RedetectOneHour(benchmark::State& State) {
  TDetectorSettings S;
  if (State.range(0) > 0) {
    S.Kind = TDetectorKind::Threshold;
    S.Auto = State.range(0) == 1;
  }
  TRRList Markers;
  const std::filesystem::path& Path = File().Path; // written before the timing starts
  for (auto _ : State) {
    RedetectMarkers(Path, S, Markers);
    benchmark::DoNotOptimize(Markers.data());
  }
  State.counters["beats"] = static_cast<double>(Markers.size());
}
BENCHMARK(BM_RedetectOneHour)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("qrs0_auto1_fixed2")
    ->Unit(benchmark::kMillisecond);

// The live detector: one filtered sample in, the beats it has ready out.
void BM_QrsDetectorPerSample(benchmark::State& State) {
  TSignalFileHolder View(OpenSignalFile(File().Path));
  std::vector<float> Samples;
  for (std::int32_t K = 0; K < View->Count && K < 60 * 512; ++K)
    Samples.push_back(SignalRecordAt(*View, K).Second);
  TQrsDetector D;
  std::size_t K = 0;
  std::int64_t Beats = 0;
  TQrsBeat B;
  for (auto _ : State) {
    D.Put(Samples[K % Samples.size()], static_cast<float>(K) / 512);
    while (D.NextBeat(B))
      ++Beats;
    ++K;
  }
  State.counters["beats"] = static_cast<double>(Beats);
  State.counters["x_real_time"] = benchmark::Counter(static_cast<double>(State.iterations()) / 512,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QrsDetectorPerSample);

void BM_SuspectBeatsOneHour(benchmark::State& State) {
  TRRList Markers;
  RedetectMarkers(File().Path, TDetectorSettings{}, Markers);
  for (auto _ : State)
    benchmark::DoNotOptimize(FindSuspectBeats(Markers, {}).size());
  State.counters["beats"] = static_cast<double>(Markers.size());
}
BENCHMARK(BM_SuspectBeatsOneHour)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

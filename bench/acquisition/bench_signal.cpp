// Opening a one-hour ECG.bfd (1,843,200 records at 512 samples/s) and turning it into chart
// points, against the floor: a plain sequential read() of the same file into a buffer.
// Both run in the same process on the same file, which stays in the page cache; the
// chart benchmark also times the floor in every iteration and reports the ratio of the
// medians as "ratio_to_floor".
#include "acquisition/SignalFiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int OneHour = 3600 * 512; // records

// The one-hour file, written once per run and removed when the program ends.
struct TBenchFile {
  std::filesystem::path Path;
  TBenchFile() {
    Path = std::filesystem::temp_directory_path() /
           ("kesan-bench-ECG-" + std::to_string(::getpid()) + ".bfd");
    const int H = CreateSignalFileAt(Path, "Бенчмарк");
    if (H == -1) {
      std::fprintf(stderr, "cannot create %s\n", Path.c_str());
      std::exit(1);
    }
    // Written in one piece; the bytes are the same as record by record.
    std::string Records(static_cast<std::size_t>(OneHour) * 8, '\0');
    for (int i = 0; i < OneHour; ++i) {
      const float T = static_cast<float>(i) / 512;                   // s
      const float V = 400.0f * std::sin(6.2831853f * 1.2f * T) + 10; // µV
      std::memcpy(&Records[static_cast<std::size_t>(i) * 8], &T, 4);
      std::memcpy(&Records[static_cast<std::size_t>(i) * 8 + 4], &V, 4);
    }
    const bool Written =
        ::write(H, Records.data(), Records.size()) == static_cast<ssize_t>(Records.size());
    CloseSignalHandle(H);
    if (!Written) {
      std::fprintf(stderr, "cannot write %s\n", Path.c_str());
      std::filesystem::remove(Path);
      std::exit(1);
    }
  }
  ~TBenchFile() {
    std::error_code Ec;
    std::filesystem::remove(Path, Ec);
  }
};

const std::filesystem::path& BenchFile() {
  static const TBenchFile File;
  return File.Path;
}

// The floor: every byte of the file read once, sequentially, into one buffer.
double ReadWholeFileSeconds(std::vector<char>& Buffer) {
  const auto Start = std::chrono::steady_clock::now();
  const int Fd = ::open(BenchFile().c_str(), O_RDONLY | O_CLOEXEC);
  std::size_t Done = 0;
  for (;;) {
    if (Done == Buffer.size())
      Buffer.resize(Buffer.size() * 2 + 4096);
    const ssize_t N = ::read(Fd, Buffer.data() + Done, Buffer.size() - Done);
    if (N <= 0)
      break;
    Done += static_cast<std::size_t>(N);
  }
  ::close(Fd);
  benchmark::DoNotOptimize(Buffer.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

void BM_SequentialReadFloor(benchmark::State& State) {
  BenchFile(); // generated outside the timed part
  std::vector<char> Buffer;
  for (auto _ : State)
    State.SetIterationTime(ReadWholeFileSeconds(Buffer));
  State.SetBytesProcessed(State.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(BenchFile())));
}

// Each iteration times the floor and then the chart load, so both see the same machine
// load; the ratio is that of the two medians.
void BM_OpenECGToChartPoints(benchmark::State& State) {
  BenchFile();
  TECGChartData Data;
  std::vector<char> Buffer;
  std::vector<double> Chart, Floor;
  for (auto _ : State) {
    Floor.push_back(ReadWholeFileSeconds(Buffer));
    const auto Start = std::chrono::steady_clock::now();
    if (!LoadECGPoints(BenchFile(), Data) ||
        Data.Points.size() != static_cast<std::size_t>(OneHour)) {
      State.SkipWithError("the ECG file did not load");
      return;
    }
    benchmark::DoNotOptimize(Data.Points.data());
    Chart.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    State.SetIterationTime(Chart.back());
  }
  State.counters["records"] = static_cast<double>(Data.Points.size());
  State.counters["duration_s"] = Data.RealSessionDuration;
  State.counters["median_ms"] = Median(Chart) * 1e3;
  State.counters["floor_median_ms"] = Median(Floor) * 1e3;
  State.counters["ratio_to_floor"] = Median(Chart) / Median(Floor);
  State.SetBytesProcessed(State.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(BenchFile())));
}

BENCHMARK(BM_SequentialReadFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OpenECGToChartPoints)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();

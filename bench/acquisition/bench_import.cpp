// Importing a 24-hour Holter recording: an EDF+ file of one ECG channel at 256 samples/s
// (22 million samples, written once per run with EDFlib) becomes an examination: read,
// resampled to 512 samples/s, filtered into ECG.bfd (44 million records), beats found by the
// default detector into RR.bfd, corrections stored. Reported with the peak resident memory
// of the process after the import ("peak_MB"), which must stay far below the size of the
// signal held once (ECG.bfd alone is 354 MB).
#include "shell/ECGImport.h"
#include "store/Data.h"

#include "ECGFileWriters.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TBenchDir {
  fs::path Path;
  fs::path Holter;
  TBenchDir() {
    Path = fs::temp_directory_path() / ("kesan-bench-import-" + std::to_string(::getpid()));
    fs::create_directories(Path);
    Holter = Path / "holter24.edf";
    if (!WriteEdfFile(Holter, EDFLIB_FILETYPE_EDFPLUS, {TEdfChannel{"ECG", "uV", 256, 5000, {}}},
                      86400)) {
      std::fprintf(stderr, "cannot write %s\n", Holter.c_str());
      std::exit(1);
    }
  }
  ~TBenchDir() {
    std::error_code Ec;
    fs::remove_all(Path, Ec);
  }
};

void BM_ImportECG24h(benchmark::State& State) {
  static TBenchDir Dir;
  for (auto _ : State) {
    State.PauseTiming();
    const fs::path DbDir = Dir.Path / "DB";
    std::error_code Ec;
    fs::remove_all(DbDir, Ec);
    TDB Db;
    Db.Open(DbDir.string() + "/");
    Db.Patient->Add("Холтер");
    const std::string PatientID = Db.Patient->ID();
    TECGFileInfo Info;
    std::string Error;
    if (!ReadECGFileInfo(Dir.Holter, Info, Error)) {
      State.SkipWithError(Error.c_str());
      return;
    }
    State.ResumeTiming();
    TECGImportResult Result;
    if (ImportECGFile(Db, PatientID, Dir.Holter, Info, {}, nullptr, Result, Error) !=
        TECGReadResult::Done) {
      State.SkipWithError(Error.c_str());
      return;
    }
    State.counters["beats"] = Result.Beats;
    State.counters["records"] = static_cast<double>(Result.ECGRecords);
  }
  rusage Usage{};
  ::getrusage(RUSAGE_SELF, &Usage);
  State.counters["peak_MB"] = static_cast<double>(Usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_ImportECG24h)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// The participant list at start-up: Open plus a walk of all participants reading "Name",
// compared with the floor of reading the same Info.txt files plainly; and Find of random IDs.
#include "base/FileUtils.h"
#include "store/Data.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kParticipants = 10000;
constexpr int kExaminations = 3;

// Builds the database once per run through the program's own record operations.
const std::string& Database() {
  static const std::string Root = [] {
    std::string Dir = (fs::temp_directory_path() / "kesan-bench-store-XXXXXX").string();
    if (!::mkdtemp(Dir.data()))
      std::abort();
    Dir += "/";
    TDB Db;
    Db.Open(Dir);
    for (int i = 0; i < kParticipants; ++i) {
      Db.Patient->Add("Участник " + std::to_string(i));
      Db.Patient->SetValue("Age", std::to_string(20 + i % 60));
      Db.Patient->SetValue("Gender", i % 2 ? "M" : "W");
      const std::string PatientID = Db.Patient->ID();
      for (int k = 0; k < kExaminations; ++k) {
        TSeanceData S;
        S.Date = "05-03-2010 14:0" + std::to_string(k);
        S.Status = "1";
        AddSeanceRecord(PatientID, S, *Db.Seance);
      }
    }
    Db.Patient->Update();
    std::atexit([] {
      std::error_code Ec;
      fs::remove_all(Database(), Ec);
    });
    return Dir;
  }();
  return Root;
}

std::vector<std::string> ParticipantIDs() {
  std::vector<std::string> IDs;
  for (auto& E : fs::directory_iterator(Database() + "DATA"))
    IDs.push_back(E.path().string() + "/");
  return IDs;
}

void BM_OpenAndWalkNames(benchmark::State& State) {
  Database();
  std::size_t Total = 0;
  for (auto _ : State) {
    TDB Db;
    Db.Open(Database());
    for (bool On = Db.Patient->First(); On; On = Db.Patient->Next())
      Total += Db.Patient->GetValue("Name").size();
  }
  benchmark::DoNotOptimize(Total);
  State.counters["records"] = kParticipants;
}

// The floor: list the level and read every Info.txt, nothing else.
void BM_FloorReadInfoFiles(benchmark::State& State) {
  Database();
  std::string Bytes;
  std::size_t Total = 0;
  for (auto _ : State) {
    for (auto& E : fs::directory_iterator(Database() + "DATA")) {
      ReadWholeFile(E.path() / "Info.txt", Bytes);
      Total += Bytes.size();
    }
  }
  benchmark::DoNotOptimize(Total);
}

void BM_FindRandom(benchmark::State& State) {
  auto IDs = ParticipantIDs();
  std::mt19937 Rng(42);
  TDB Db;
  Db.Open(Database());
  for (auto _ : State) {
    const bool Found = Db.Patient->Find(IDs[Rng() % IDs.size()]);
    benchmark::DoNotOptimize(Found);
  }
}

} // namespace

BENCHMARK(BM_OpenAndWalkNames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FloorReadInfoFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FindRandom)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

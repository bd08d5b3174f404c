// Speed of the recommendation tables: opening the built-in workbook with every start-up
// table, and matching the four pages for one examination (what selecting an examination
// costs).
#include "base/SharedRoutines.h"
#include "recommend/RecommendationTables.h"

#include <benchmark/benchmark.h>

namespace {

// Resource 1 inflated, opened, start-up tables, filter boxes and the first supplier.
void BM_OpenWorkbookAndLoadTables(benchmark::State& State) {
  for (auto _ : State) {
    TRecommendationTables Tables;
    std::vector<std::uint8_t> Bytes;
    LoadPackedResource(1, Bytes);
    std::string Error;
    if (!Tables.Open(Bytes, Error)) {
      State.SkipWithError(Error.c_str());
      return;
    }
    Tables.Suppliers = DefaultSuppliers();
    TSilentMessageSink Silent;
    Tables.ChooseSupplier(0, nullptr, Silent);
    benchmark::DoNotOptimize(Tables.Aroma.Records.data());
  }
}
BENCHMARK(BM_OpenWorkbookAndLoadTables)->Unit(benchmark::kMillisecond);

// The four pages matched for one examination, filters reset, as on its selection.
void BM_MatchAllFourPages(benchmark::State& State) {
  TRecommendationTables Tables;
  std::vector<std::uint8_t> Bytes;
  LoadPackedResource(1, Bytes);
  std::string Error;
  if (!Tables.Open(Bytes, Error)) {
    State.SkipWithError(Error.c_str());
    return;
  }
  Tables.Suppliers = DefaultSuppliers();
  TSilentMessageSink Silent;
  Tables.ChooseSupplier(0, nullptr, Silent);
  const TExaminationInput Exam{{6.2f, 4.1f, 3.3f}, ";101=25;105=25;112=25", "W"};
  std::size_t Records = 0;
  for (auto P : kRecommendationPages)
    Records += Tables.Page(P).Records.size();
  for (auto _ : State) {
    Tables.SelectExamination(Exam);
    benchmark::DoNotOptimize(Tables.Diet.Lists.Ideal.data());
  }
  State.counters["records"] = static_cast<double>(Records);
}
BENCHMARK(BM_MatchAllFourPages)->Unit(benchmark::kMicrosecond);

// One page narrowed to an illness (the second-filter change of the aromatherapy page).
void BM_FilterChangeAroma(benchmark::State& State) {
  TRecommendationTables Tables;
  std::vector<std::uint8_t> Bytes;
  LoadPackedResource(1, Bytes);
  std::string Error;
  if (!Tables.Open(Bytes, Error) || Tables.Aroma.NF1.Entries.size() < 2) {
    State.SkipWithError("no workbook or no filter group");
    return;
  }
  const TExaminationInput Exam{{6.2f, 4.1f, 3.3f}, ";101=25;105=25", "M"};
  TSilentMessageSink Silent;
  Tables.SelectExamination(Exam);
  for (auto _ : State) {
    Tables.SelectFilterGroup(TRecommendationPage::Aroma, 1, &Exam, Silent);
    benchmark::DoNotOptimize(Tables.Aroma.Lists.Ideal.data());
  }
}
BENCHMARK(BM_FilterChangeAroma)->Unit(benchmark::kMicrosecond);

} // namespace

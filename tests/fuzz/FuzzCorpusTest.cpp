// Each reader on every file of its corpus: the seeds, and every input the fuzzer ever found
// failing, kept as regression cases.
#include "FuzzTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> CorpusOf(const char* Target) {
  std::vector<fs::path> Files;
  std::error_code Ec;
  for (const auto& Entry : fs::directory_iterator(fs::path(KESAN_FUZZ_CORPUS_DIR) / Target, Ec))
    if (Entry.is_regular_file() && Entry.path().filename() != "README.md")
      Files.push_back(Entry.path());
  std::sort(Files.begin(), Files.end());
  return Files;
}

std::string Contents(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

class FuzzCorpus : public ::testing::TestWithParam<TFuzzTarget> {};

TEST_P(FuzzCorpus, EveryInputReadsAndSurvivesAWriteAndARead) {
  const TFuzzTarget& Target = GetParam();
  const std::vector<fs::path> Files = CorpusOf(Target.Name);
  // A target without inputs would pass without testing anything.
  ASSERT_FALSE(Files.empty()) << "no corpus in fuzz/corpus/" << Target.Name;
  for (const fs::path& File : Files)
    EXPECT_EQ(Target.Run(Contents(File)), "") << File.filename().string();
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzCorpus, ::testing::ValuesIn(FuzzTargets()),
                         [](const ::testing::TestParamInfo<TFuzzTarget>& Info) {
                           std::string Name = Info.param.Name;
                           std::replace(Name.begin(), Name.end(), '-', '_');
                           return Name;
                         });

} // namespace

// record --bluetooth-replay: examinations recorded from captures of a heart-rate strap and of
// an ECG strap, made by hand from the published notification layouts.
#include "acquisition/SignalFiles.h"
#include "acquisition/StrapProtocol.h"

#include "StrapCaptures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

class CliStrapReplay : public ::testing::Test {
protected:
  TTempDir Dir;

  TRun Run(const std::string& Args) {
    const fs::path Out = Dir.Path() / "out.txt", Err = Dir.Path() / "err.txt";
    const std::string Command = "'" + std::string(KESAN_APP_DIR) + "/kesan-ritm-cli' " + Args +
                                " >'" + Out.string() + "' 2>'" + Err.string() + "'";
    const int Status = std::system(Command.c_str());
    TRun R;
    R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    auto Read = [](const fs::path& P) {
      std::ifstream In(P);
      std::stringstream S;
      S << In.rdbuf();
      return S.str();
    };
    R.Out = Read(Out);
    R.Err = Read(Err);
    if (!R.Out.empty() && R.Out.back() == '\n')
      R.Out.pop_back();
    return R;
  }

  std::string Record(const std::string& Capture, const std::string& Duration, TRun& R) {
    const fs::path File = Dir.Path() / "capture.txt";
    std::ofstream(File) << Capture;
    R = Run("record --db '" + Dir.Dir() + "db' --participant 'Проба' --duration " + Duration +
            " --bluetooth-replay '" + File.string() + "'");
    return R.Out;
  }
};

std::vector<TSignalRecord> Records(const fs::path& File) {
  std::vector<TSignalRecord> All;
  TSignalFileHolder View(OpenSignalFile(File));
  if (View)
    for (std::int32_t i = 0; i < View->Count; ++i)
      All.push_back(SignalRecordAt(*View, i));
  return All;
}

} // namespace

TEST_F(CliStrapReplay, AHeartRateStrapGivesItsIntervalsAsAnExaminationWithoutECG) {
  std::vector<int> RR;
  for (int i = 0; RR.size() < 200; ++i)
    RR.push_back(820 + static_cast<int>(std::lround(60 * std::sin(i / 4.0))));
  std::string Capture = HeartRateCapture(RR);
  Capture += "12.5 00002a37-0000-1000-8000-00805f9b34fb 1\n"; // odd hex: skipped
  Capture += "13 00002a37-0000-1000-8000-00805f9b34fb 10\n";  // no rate: skipped
  TRun R;
  const std::string Exam = Record(Capture, "02:00", R);
  ASSERT_EQ(R.Exit, 0) << R.Err;
  EXPECT_NE(R.Err.find("строка "), std::string::npos);
  EXPECT_FALSE(fs::exists(fs::path(Exam) / "ECG.bfd"));
  const auto Beats = Records(fs::path(Exam) / "RR.bfd");
  // The intervals within 120 s, each the capture's value to the 1/1024 s.
  ASSERT_GT(Beats.size(), 140u);
  ASSERT_LE(Beats.back().First, 120.0f);
  for (std::size_t i = 1; i < Beats.size(); ++i)
    ASSERT_NEAR((Beats[i].First - Beats[i - 1].First) * 1024, RR[i - 1], 0.05) << i;
  // Every result of an examination works without an ECG.
  EXPECT_EQ(Run("analyze '" + Exam + "'").Exit, 0);
  EXPECT_EQ(Run("profile '" + Exam + "'").Exit, 0);
}

TEST_F(CliStrapReplay, AnEcgStrapGivesA512HertzECGWhoseBeatsAreFound) {
  // 60 s of ECG, frame 40 lost on the way.
  std::string C = EcgStrapCapture(60, {40});
  C += "30 00002a19-0000-1000-8000-00805f9b34fb 64\n";
  TRun R;
  const std::string Exam = Record(C, "00:50", R);
  ASSERT_EQ(R.Exit, 0) << R.Err;
  const auto Ecg = Records(fs::path(Exam) / "ECG.bfd");
  const auto RRs = Records(fs::path(Exam) / "RR.bfd");
  // 50 s at 512 samples/s less the lost frame's 0.56 s.
  EXPECT_NEAR(static_cast<double>(Ecg.size()), 50 * 512 - 73 * 512 / 130.0, 3);
  EXPECT_FLOAT_EQ(Ecg[1].First - Ecg[0].First, 1.0f / 512);
  // The beats of 50 s, less the one or two lost with the frame.
  EXPECT_GE(RRs.size(), 59u);
  EXPECT_LE(RRs.size(), 63u);
  EXPECT_EQ(Run("analyze '" + Exam + "'").Exit, 0);
}

TEST_F(CliStrapReplay, RefusedAndShortCaptures) {
  TRun R;
  Record("", "01:00", R);
  EXPECT_EQ(R.Exit, 1); // no beat at all
  EXPECT_FALSE(fs::exists(Dir.Path() / "db" / "DATA" / "Student0001_Проба"));

  const std::string Short = Record(HeartRateCapture(std::vector<int>(30, 800)), "01:00", R);
  EXPECT_EQ(R.Exit, 0) << R.Err; // 24 s of a minute: kept, and marked aborted
  std::ifstream Info(fs::path(Short) / "Info.txt");
  std::stringstream S;
  S << Info.rdbuf();
  EXPECT_NE(S.str().find("Aborted=1"), std::string::npos) << S.str();

  R = Run("record --db '" + Dir.Dir() + "db' --participant X --duration 01:00 --driver " +
          Dir.Dir() + " --bluetooth-replay x");
  EXPECT_EQ(R.Exit, 1);
  EXPECT_NE(R.Err.find("--bluetooth-replay"), std::string::npos);
}

// Scores the recording's beat detector beat by beat (EC57 rule: 150 ms window, 2 s edges left
// out) on the development records of real ECG and on simulated recordings, for the fixed
// default settings and for the automatic threshold.
//
//   score_beats [--dev DIR] [--sim] [--driver FOLDER] [--seconds S]
//
// --dev: folder with NAME.512.f32 (µV at 512 samples/s) and NAME.beats.txt ("<s> <code>").
// --sim: recordings of the simulated sensor (libhrvlink.so in FOLDER, the build's program
// folder by default) with the natures that trouble a fixed threshold; the reference is the
// sensor's own list of R peaks.
#include "acquisition/BeatScoring.h"
#include "acquisition/Device.h"
#include "acquisition/RecordingFilters.h"
#include "acquisition/Redetection.h"
#include "shell/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TRecord {
  std::string Name;
  std::vector<float> Uv;         // µV as the sensor delivers them, 512 samples/s
  std::vector<double> Reference; // s
};

std::vector<TRecord> LoadDevSet(const fs::path& Dir) {
  std::vector<TRecord> Records;
  std::vector<fs::path> Files;
  for (const auto& E : fs::directory_iterator(Dir))
    if (E.path().string().ends_with(".512.f32"))
      Files.push_back(E.path());
  std::sort(Files.begin(), Files.end());
  for (const fs::path& F : Files) {
    TRecord R;
    R.Name = F.filename().string();
    R.Name.resize(R.Name.size() - 8);
    std::ifstream In(F, std::ios::binary);
    const auto Size = fs::file_size(F);
    R.Uv.resize(Size / 4);
    In.read(reinterpret_cast<char*>(R.Uv.data()), static_cast<std::streamsize>(R.Uv.size() * 4));
    std::ifstream Beats(Dir / (R.Name + ".beats.txt"));
    double T;
    std::string Code;
    while (Beats >> T >> Code)
      R.Reference.push_back(T);
    Records.push_back(std::move(R));
  }
  return Records;
}

struct TSimCase {
  std::string Name;
  std::map<std::string, std::string> Env;
};

// Samples and true beats of one simulated recording of Seconds.
TRecord Simulate(const TSimCase& C, const std::string& DriverFolder, double Seconds) {
  static const char* const Vars[] = {
      "HRVLINK_HR",       "HRVLINK_NOISE",         "HRVLINK_MAINS",   "HRVLINK_WANDER",
      "HRVLINK_ECTOPIC",  "HRVLINK_T_AMP",         "HRVLINK_T_WIDTH", "HRVLINK_BURSTS",
      "HRVLINK_BURST_UV", "HRVLINK_ECTOPIC_WIDTH", "HRVLINK_R_AMP",   "HRVLINK_T_DELAY"};
  for (const char* V : Vars)
    ::unsetenv(V);
  for (const auto& [K, V] : C.Env)
    ::setenv(K.c_str(), V.c_str(), 1);
  const fs::path Truth = fs::temp_directory_path() / "score_beats_truth.txt";
  ::setenv("HRVLINK_TRUTH", Truth.c_str(), 1);
  ::setenv("HRVLINK_SPEED", "0", 1);
  ::setenv("HRVLINK_SEED", std::getenv("SCORE_SEED") ? std::getenv("SCORE_SEED") : "1", 1);
  TSilentMessageSink Messages;
  TDevice Device(Messages, DriverFolder);
  TRecord R;
  R.Name = C.Name;
  if (!Device.DeviceOpen()) {
    std::fprintf(stderr, "cannot open the simulated sensor in %s\n", DriverFolder.c_str());
    std::exit(2);
  }
  const auto Count = static_cast<std::size_t>(Seconds * RecordingSampleRate);
  float V, T;
  while (R.Uv.size() < Count && Device.DeviceRead(V, T))
    R.Uv.push_back(V * kMicrovoltsPerDeviceUnit);
  Device.DeviceClose();
  std::ifstream In(Truth);
  for (double B; In >> B;)
    R.Reference.push_back(B);
  fs::remove(Truth);
  return R;
}

std::vector<double> Detect(const TRecord& R, const TDetectorSettings& S) {
  TRecordingFilters Filters = MakeRecordingFilters();
  std::vector<float> V(R.Uv.size()), T(R.Uv.size());
  for (std::size_t K = 0; K < R.Uv.size(); ++K) {
    V[K] = Filters.Filter(R.Uv[K]);
    T[K] = static_cast<float>(K) * kSamplePeriodSec;
  }
  const std::vector<float> Beats = DetectBeatTimes(V.data(), T.data(), V.size(), S);
  return {Beats.begin(), Beats.end()};
}

struct TMode {
  const char* Name;
  TDetectorSettings Settings;
};

// SCORE_AUTO="Fraction SkipShare SkipMax Stretches" tries other automatic settings.
TDetectorSettings AutoSettings() {
  TDetectorSettings S;
  if (const char* E = std::getenv("SCORE_AUTO"))
    std::sscanf(E, "%f %f %f %d %f", &S.AutoParams.Fraction, &S.AutoParams.SkipShare,
                &S.AutoParams.SkipMaxSec, &S.AutoParams.Stretches, &S.AutoParams.NoiseFactor);
  return S;
}

void ScoreSet(const char* Title, const std::vector<TRecord>& Records) {
  TDetectorSettings Fixed;
  Fixed.Auto = false;
  const TMode Modes[] = {{"fixed 100 uV / 400 ms", Fixed}, {"auto", AutoSettings()}};
  std::printf("\n== %s ==\n", Title);
  for (const TMode& M : Modes) {
    TBeatScore Gross;
    std::printf("-- %s\n%-28s %8s %6s %6s %8s %8s\n", M.Name, "record", "beats", "FN", "FP", "Se %",
                "+P %");
    for (const TRecord& R : Records) {
      const double End = static_cast<double>(R.Uv.size()) * kSamplePeriodSec;
      const std::vector<double> Found = Detect(R, M.Settings);
      const TBeatScore S = ScoreBeats(R.Reference, Found, End);
      if (std::getenv("SCORE_DEBUG") && R.Name == std::getenv("SCORE_DEBUG"))
        for (std::size_t K = 0; K < Found.size() && K < 40; ++K) {
          double Near = 1e9;
          for (double Ref : R.Reference)
            if (std::fabs(Found[K] - Ref) < std::fabs(Near))
              Near = Found[K] - Ref;
          std::printf("  %.3f %+.3f\n", Found[K], Near);
        }
      Gross += S;
      std::printf("%-28s %8d %6d %6d %8.2f %8.2f\n", R.Name.c_str(),
                  S.TruePositives + S.FalseNegatives, S.FalseNegatives, S.FalsePositives,
                  S.Sensitivity(), S.Predictivity());
    }
    std::printf("%-28s %8d %6d %6d %8.2f %8.2f\n", "gross",
                Gross.TruePositives + Gross.FalseNegatives, Gross.FalseNegatives,
                Gross.FalsePositives, Gross.Sensitivity(), Gross.Predictivity());
  }
}

std::vector<TSimCase> SimCases() {
  const std::map<std::string, std::string> Clean = {
      {"HRVLINK_NOISE", "0"}, {"HRVLINK_MAINS", "0"}, {"HRVLINK_WANDER", "0"}};
  std::vector<TSimCase> Cases;
  auto Add = [&](std::string Name, std::map<std::string, std::string> Env, bool IsClean) {
    if (IsClean)
      Env.insert(Clean.begin(), Clean.end());
    Cases.push_back({std::move(Name), std::move(Env)});
  };
  for (const char* Hr : {"50", "70", "100", "140"})
    Add(std::string("clean ") + Hr + "/min", {{"HRVLINK_HR", Hr}}, true);
  Add("default 70/min", {}, false);
  Add("tall T 60/min",
      {{"HRVLINK_HR", "60"},
       {"HRVLINK_T_AMP", "2"},
       {"HRVLINK_T_WIDTH", "0.7"},
       {"HRVLINK_T_DELAY", "1.6"}},
      false);
  Add("tall T 100/min",
      {{"HRVLINK_HR", "100"},
       {"HRVLINK_T_AMP", "2"},
       {"HRVLINK_T_WIDTH", "0.7"},
       {"HRVLINK_T_DELAY", "1.6"}},
      false);
  Add("low R 400 uV", {{"HRVLINK_R_AMP", "400"}}, false);
  Add("bursts 4/min", {{"HRVLINK_BURSTS", "4"}}, false);
  Add("wide PVC 6/min", {{"HRVLINK_ECTOPIC", "6"}, {"HRVLINK_ECTOPIC_WIDTH", "1.8"}}, false);
  Add("all natures",
      {{"HRVLINK_T_AMP", "2"},
       {"HRVLINK_T_WIDTH", "0.7"},
       {"HRVLINK_T_DELAY", "1.6"},
       {"HRVLINK_BURSTS", "3"},
       {"HRVLINK_ECTOPIC", "6"},
       {"HRVLINK_ECTOPIC_WIDTH", "1.8"}},
      false);
  return Cases;
}

} // namespace

int main(int Argc, char** Argv) {
  std::string Dev, Driver = std::string(KESAN_APP_DIR) + "/";
  bool Sim = false;
  double Seconds = 300;
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    if (A == "--dev" && I + 1 < Argc)
      Dev = Argv[++I];
    else if (A == "--sim")
      Sim = true;
    else if (A == "--driver" && I + 1 < Argc)
      Driver = std::string(Argv[++I]) + "/";
    else if (A == "--seconds" && I + 1 < Argc)
      Seconds = std::atof(Argv[++I]);
    else {
      std::fprintf(stderr, "usage: score_beats [--dev DIR] [--sim] [--driver FOLDER] "
                           "[--seconds S]\n");
      return 2;
    }
  }
  if (!Dev.empty())
    ScoreSet(("development set " + Dev).c_str(), LoadDevSet(Dev));
  if (Sim) {
    std::vector<TRecord> Records;
    for (const TSimCase& C : SimCases())
      Records.push_back(Simulate(C, Driver, Seconds));
    ScoreSet("simulated sensor", Records);
  }
  return 0;
}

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
//
// Modes: (a) the fixed default of a new participant, (b) the automatic threshold, (c) (b)
// with every suspect-beat suggestion carried out. Then how the suspect flags on (b) point at
// its errors, and RMSSD, SDNN, LF and HF of each record against those of the reference beats.
#include "acquisition/BeatScoring.h"
#include "acquisition/Device.h"
#include "acquisition/RecordingFilters.h"
#include "acquisition/Redetection.h"
#include "analysis/Algorithm_VKM.h"
#include "results/BeatReview.h"
#include "shell/Messages.h"

#include <algorithm>
#include <array>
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

struct TDetection {
  std::vector<double> Times;   // s
  std::vector<float> Filtered; // µV, the signal the detector saw
};

TDetection Detect(const TRecord& R, const TDetectorSettings& S) {
  TRecordingFilters Filters = MakeRecordingFilters();
  TDetection D;
  std::vector<float> T(R.Uv.size());
  D.Filtered.resize(R.Uv.size());
  for (std::size_t K = 0; K < R.Uv.size(); ++K) {
    D.Filtered[K] = Filters.Filter(R.Uv[K]);
    T[K] = static_cast<float>(K) * kSamplePeriodSec;
  }
  const std::vector<float> Beats = DetectBeatTimes(D.Filtered.data(), T.data(), T.size(), S);
  D.Times.assign(Beats.begin(), Beats.end());
  return D;
}

TRRList ToMarkers(const std::vector<double>& Times) {
  TRRList M;
  for (double T : Times)
    M.push_back({static_cast<float>(T * 1000), false, 0});
  return M;
}

std::vector<float> HeightsAt(const TRRList& M, const std::vector<float>& Filtered) {
  std::vector<float> H;
  for (const TRRData& D : M) {
    const long K = std::clamp<long>(std::lround(D.Rtime / 1000 * RecordingSampleRate), 0,
                                    static_cast<long>(Filtered.size()) - 1);
    H.push_back(Filtered[static_cast<std::size_t>(K)]);
  }
  return H;
}

struct TIndexSet {
  double RMSSD = 0, SDNN = 0, LF = 0, HF = 0;
};

TIndexSet IndicesOf(const TRRList& M) {
  const THRVResult R = CalcHRVIndices(M);
  return {R.Indices.RMSSD, R.Indices.StdDev, R.Indices.LF, R.Indices.HF};
}

double Percent(double X, double Ref) {
  return Ref == 0 ? 0 : 100 * (X - Ref) / Ref;
}

// How well the suspect flags on the automatic threshold's markers point at its errors.
struct TFlagScore {
  int Errors = 0, Caught = 0; // missed or false beats, and those a flag points at
  int Good = 0, Flagged = 0;  // correct beats, and those flagged all the same
};

TFlagScore ScoreFlags(const TRecord& R, const std::vector<double>& Found,
                      const std::vector<TSuspectBeat>& Suspects, double End) {
  const TBeatMatch Match = MatchBeats(R.Reference, Found, 0.15);
  std::vector<bool> Flag(Found.size(), false);
  std::vector<std::pair<double, double>> Spans; // flagged intervals, s
  for (const TSuspectBeat& S : Suspects) {
    Flag[static_cast<std::size_t>(S.Marker)] = true;
    Spans.push_back(
        {Found[static_cast<std::size_t>(S.Interval)], Found[static_cast<std::size_t>(S.Marker)]});
  }
  const auto Inside = [&](double T) { return T >= 2 && T <= End - 2; };
  const auto InFlaggedSpan = [&](double T) {
    for (const auto& [A, B] : Spans)
      if (T > A && T < B)
        return true;
    return false;
  };
  TFlagScore F;
  // A missed beat lies in the interval ending at these detections.
  std::vector<bool> Spoilt(Found.size(), false);
  for (std::size_t K = 0; K < R.Reference.size(); ++K) {
    const double T = R.Reference[K];
    if (!Inside(T) || Match.Reference[K])
      continue;
    ++F.Errors;
    F.Caught += InFlaggedSpan(T) ? 1 : 0;
    const auto It = std::upper_bound(Found.begin(), Found.end(), T);
    if (It != Found.end())
      Spoilt[static_cast<std::size_t>(It - Found.begin())] = true;
  }
  for (std::size_t D = 0; D < Found.size(); ++D) {
    if (!Inside(Found[D]))
      continue;
    if (!Match.Detected[D]) {
      ++F.Errors;
      F.Caught += Flag[D] ? 1 : 0;
    } else if (!Spoilt[D] && (D == 0 || Match.Detected[D - 1])) {
      ++F.Good;
      F.Flagged += Flag[D] ? 1 : 0;
    }
  }
  return F;
}

// SCORE_AUTO="Fraction SkipShare SkipMax Stretches NoiseFactor" tries other automatic
// settings; SCORE_SEED sets the simulated sensor's seed (1).
TDetectorSettings AutoSettings() {
  TDetectorSettings S;
  if (const char* E = std::getenv("SCORE_AUTO"))
    std::sscanf(E, "%f %f %f %d %f", &S.AutoParams.Fraction, &S.AutoParams.SkipShare,
                &S.AutoParams.SkipMaxSec, &S.AutoParams.Stretches, &S.AutoParams.NoiseFactor);
  return S;
}

void PrintScore(const char* Name, const TBeatScore& S) {
  std::printf("%-28s %8d %6d %6d %8.2f %8.2f\n", Name, S.TruePositives + S.FalseNegatives,
              S.FalseNegatives, S.FalsePositives, S.Sensitivity(), S.Predictivity());
}

void ScoreSet(const char* Title, const std::vector<TRecord>& Records) {
  TDetectorSettings Fixed;
  Fixed.Auto = false;
  const char* const Modes[] = {"(a) fixed 100 uV / 400 ms", "(b) auto",
                               "(c) auto + every suspect suggestion"};
  std::printf("\n== %s ==\n", Title);
  TBeatScore Gross[3];
  TFlagScore Flags;
  std::vector<std::array<TBeatScore, 3>> Per;
  std::vector<std::array<TIndexSet, 4>> Indices; // reference, (a), (b), (c)
  for (const TRecord& R : Records) {
    const double End = static_cast<double>(R.Uv.size()) * kSamplePeriodSec;
    const TDetection A = Detect(R, Fixed), B = Detect(R, AutoSettings());
    const TRRList BMarkers = ToMarkers(B.Times);
    const auto Suspects = FindSuspectBeats(BMarkers, HeightsAt(BMarkers, B.Filtered));
    const TRRList CMarkers = ApplySuspectSuggestions(BMarkers, Suspects);
    std::vector<double> CTimes;
    for (const TRRData& M : CMarkers)
      CTimes.push_back(M.Rtime / 1000.0);
    const TFlagScore F = ScoreFlags(R, B.Times, Suspects, End);
    Flags.Errors += F.Errors;
    Flags.Caught += F.Caught;
    Flags.Good += F.Good;
    Flags.Flagged += F.Flagged;
    const std::array<TBeatScore, 3> S = {ScoreBeats(R.Reference, A.Times, End),
                                         ScoreBeats(R.Reference, B.Times, End),
                                         ScoreBeats(R.Reference, CTimes, End)};
    for (std::size_t M = 0; M < 3; ++M)
      Gross[M] += S[M];
    Per.push_back(S);
    Indices.push_back({IndicesOf(ToMarkers(R.Reference)), IndicesOf(ToMarkers(A.Times)),
                       IndicesOf(BMarkers), IndicesOf(CMarkers)});
  }
  for (std::size_t M = 0; M < 3; ++M) {
    std::printf("-- %s\n%-28s %8s %6s %6s %8s %8s\n", Modes[M], "record", "beats", "FN", "FP",
                "Se %", "+P %");
    for (std::size_t K = 0; K < Records.size(); ++K)
      PrintScore(Records[K].Name.c_str(), Per[K][M]);
    PrintScore("gross", Gross[M]);
  }
  std::printf("-- suspect flags on (b): %d of %d errors caught (%.1f %%), %d of %d good beats "
              "flagged (%.2f %%)\n",
              Flags.Caught, Flags.Errors, Flags.Errors ? 100.0 * Flags.Caught / Flags.Errors : 0,
              Flags.Flagged, Flags.Good, Flags.Good ? 100.0 * Flags.Flagged / Flags.Good : 0);
  std::printf("-- indices: the reference beats' value, then the difference of (a) / (b) / (c) "
              "in %%\n%-22s %28s %28s %28s %28s\n",
              "record", "RMSSD ms", "SDNN ms", "LF ms2", "HF ms2");
  for (std::size_t K = 0; K < Records.size(); ++K) {
    const auto& I = Indices[K];
    std::printf("%-22s", Records[K].Name.c_str());
    const auto Cell = [&](double TIndexSet::*F) {
      std::printf(" %8.1f %+6.1f/%+6.1f/%+6.1f", I[0].*F, Percent(I[1].*F, I[0].*F),
                  Percent(I[2].*F, I[0].*F), Percent(I[3].*F, I[0].*F));
    };
    Cell(&TIndexSet::RMSSD);
    Cell(&TIndexSet::SDNN);
    Cell(&TIndexSet::LF);
    Cell(&TIndexSet::HF);
    std::printf("\n");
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

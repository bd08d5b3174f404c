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
#include "base/Messages.h"
#include "results/BeatReview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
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
      "HRVLINK_BURST_UV", "HRVLINK_ECTOPIC_WIDTH", "HRVLINK_R_AMP",   "HRVLINK_T_DELAY",
      "HRVLINK_P_AMP",    "HRVLINK_QRS_INVERT"};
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
  S.Kind = TDetectorKind::Threshold;
  if (const char* E = std::getenv("SCORE_AUTO"))
    std::sscanf(E, "%f %f %f %d %f", &S.AutoParams.Fraction, &S.AutoParams.SkipShare,
                &S.AutoParams.SkipMaxSec, &S.AutoParams.Stretches, &S.AutoParams.NoiseFactor);
  return S;
}

constexpr int kModes = 4;
const char* const kModeNames[kModes] = {"qrs", "fixed", "auto", "qrs+sugg"};

void PrintRow(const std::string& Name, const std::array<TBeatScore, kModes>& S) {
  std::printf("%-16s %7d", Name.c_str(), S[0].TruePositives + S[0].FalseNegatives);
  std::printf(" %5d %5d %7.2f %7.2f", S[0].FalseNegatives, S[0].FalsePositives, S[0].Sensitivity(),
              S[0].Predictivity());
  for (int M = 1; M < kModes; ++M)
    std::printf(" | %7.2f %7.2f", S[M].Sensitivity(), S[M].Predictivity());
  std::printf("\n");
}

// Modes: the QRS detector (a new participant's default); the threshold detector with the
// fixed 100 uV / 400 ms and with the automatic threshold; the QRS detector's markers with
// every suspect-beat suggestion carried out. Then how the suspect flags point at the QRS
// detector's errors, and RMSSD, SDNN, LF and HF against those of the reference beats.
void ScoreSet(const std::string& Title, const std::vector<TRecord>& Records, bool Details) {
  TDetectorSettings Qrs, Fixed;
  Fixed.Kind = TDetectorKind::Threshold;
  Fixed.Auto = false;
  std::printf("\n== %s ==\n%-16s %7s %5s %5s %7s %7s", Title.c_str(), "record", "beats", "FN", "FP",
              "Se %", "+P %");
  for (int M = 1; M < kModes; ++M)
    std::printf(" | %-15s", kModeNames[M]);
  std::printf("\n");
  std::array<TBeatScore, kModes> Gross{};
  TFlagScore Flags;
  std::vector<std::array<TIndexSet, 4>> Indices; // reference, qrs, auto, qrs+suggestions
  for (const TRecord& R : Records) {
    const double End = static_cast<double>(R.Uv.size()) * kSamplePeriodSec;
    const TDetection Q = Detect(R, Qrs), A = Detect(R, Fixed), B = Detect(R, AutoSettings());
    const TRRList QMarkers = ToMarkers(Q.Times);
    const auto Suspects = FindSuspectBeats(QMarkers, HeightsAt(QMarkers, Q.Filtered));
    const TRRList CMarkers = ApplySuspectSuggestions(QMarkers, Suspects);
    std::vector<double> CTimes;
    for (const TRRData& M : CMarkers)
      CTimes.push_back(M.Rtime / 1000.0);
    const TFlagScore F = ScoreFlags(R, Q.Times, Suspects, End);
    Flags.Errors += F.Errors;
    Flags.Caught += F.Caught;
    Flags.Good += F.Good;
    Flags.Flagged += F.Flagged;
    const std::array<TBeatScore, kModes> S = {
        ScoreBeats(R.Reference, Q.Times, End), ScoreBeats(R.Reference, A.Times, End),
        ScoreBeats(R.Reference, B.Times, End), ScoreBeats(R.Reference, CTimes, End)};
    for (int M = 0; M < kModes; ++M)
      Gross[static_cast<std::size_t>(M)] += S[static_cast<std::size_t>(M)];
    PrintRow(R.Name, S);
    Indices.push_back({IndicesOf(ToMarkers(R.Reference)), IndicesOf(QMarkers),
                       IndicesOf(ToMarkers(B.Times)), IndicesOf(CMarkers)});
  }
  PrintRow("gross", Gross);
  if (!Details)
    return;
  std::printf("-- suspect flags on qrs: %d of %d errors caught (%.1f %%), %d of %d good beats "
              "flagged (%.2f %%)\n",
              Flags.Caught, Flags.Errors, Flags.Errors ? 100.0 * Flags.Caught / Flags.Errors : 0,
              Flags.Flagged, Flags.Good, Flags.Good ? 100.0 * Flags.Flagged / Flags.Good : 0);
  std::printf("-- indices of all beats: the reference beats' value, then the difference of qrs / "
              "auto / qrs+sugg in %%\n%-16s %28s %28s %28s %28s\n",
              "record", "RMSSD ms", "SDNN ms", "LF ms2", "HF ms2");
  for (std::size_t K = 0; K < Records.size(); ++K) {
    const auto& I = Indices[K];
    std::printf("%-16s", Records[K].Name.c_str());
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

// Perturbed copies of a record (µV before the recording filters), each from a fixed seed.
enum class TPerturbation { None, Inverted, Wander, Mains, Muscle };

std::vector<TRecord> Perturbed(std::vector<TRecord> Records, TPerturbation P) {
  constexpr double Pi = 3.14159265358979323846;
  for (TRecord& R : Records) {
    std::vector<double> Muscle;
    if (P == TPerturbation::Muscle) {
      // White noise band-limited to 20-150 Hz, 50 uV RMS.
      std::mt19937 Rng(20);
      std::normal_distribution<double> Gauss(0, 1);
      TdspIIRFilterParams BP;
      BP.Kind = fkButterworth;
      BP.Response = ftBandpass;
      BP.Order = 2;
      BP.Frequency1 = 20;
      BP.Frequency2 = 150;
      BP.SampleRate = RecordingSampleRate;
      TdspIIRFilter Band(BP);
      double Sum = 0;
      for (std::size_t K = 0; K < R.Uv.size(); ++K) {
        Muscle.push_back(static_cast<double>(Band.Filter(Gauss(Rng))));
        Sum += Muscle.back() * Muscle.back();
      }
      const double Scale = Sum > 0 ? 50 / std::sqrt(Sum / static_cast<double>(Muscle.size())) : 0;
      for (double& M : Muscle)
        M *= Scale;
    }
    for (std::size_t K = 0; K < R.Uv.size(); ++K) {
      const double T = static_cast<double>(K) / RecordingSampleRate;
      double Add = 0;
      switch (P) {
      case TPerturbation::None:
        break;
      case TPerturbation::Inverted:
        R.Uv[K] = -R.Uv[K];
        break;
      case TPerturbation::Wander:
        // 0.3 Hz of 0.5 mV, and a step of 0.5 mV every 20 s, up and down in turn.
        Add = 500 * std::sin(2 * Pi * 0.3 * T) + ((static_cast<long>(T / 20) % 2) ? 500 : 0);
        break;
      case TPerturbation::Mains:
        Add = 200 * std::sin(2 * Pi * 50 * T);
        break;
      case TPerturbation::Muscle:
        Add = Muscle[K];
        break;
      }
      R.Uv[K] += static_cast<float>(Add);
    }
  }
  return Records;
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
  Add("tall P x4", {{"HRVLINK_P_AMP", "4"}}, false);
  Add("QRS down 25%", {{"HRVLINK_QRS_INVERT", "0.25"}}, false);
  Add("QRS down all", {{"HRVLINK_QRS_INVERT", "1"}}, false);
  Add("down 25%+tall T",
      {{"HRVLINK_QRS_INVERT", "0.25"},
       {"HRVLINK_P_AMP", "3"},
       {"HRVLINK_T_AMP", "2"},
       {"HRVLINK_T_WIDTH", "0.7"},
       {"HRVLINK_WANDER", "300"}},
      false);
  Add("fast 180/min", {{"HRVLINK_HR", "180"}}, false);
  Add("slow 35/min", {{"HRVLINK_HR", "35"}}, false);
  Add("all natures",
      {{"HRVLINK_T_AMP", "2"},
       {"HRVLINK_T_WIDTH", "0.7"},
       {"HRVLINK_T_DELAY", "1.6"},
       {"HRVLINK_BURSTS", "3"},
       {"HRVLINK_ECTOPIC", "6"},
       {"HRVLINK_ECTOPIC_WIDTH", "1.8"},
       {"HRVLINK_P_AMP", "3"},
       {"HRVLINK_QRS_INVERT", "0.25"}},
      false);
  return Cases;
}

} // namespace

int main(int Argc, char** Argv) {
  std::string Dev, Driver = std::string(KESAN_APP_DIR) + "/";
  bool Sim = false, Perturb = false;
  double Seconds = 300;
  for (int I = 1; I < Argc; ++I) {
    const std::string A = Argv[I];
    if (A == "--dev" && I + 1 < Argc)
      Dev = Argv[++I];
    else if (A == "--sim")
      Sim = true;
    else if (A == "--perturb")
      Perturb = true;
    else if (A == "--driver" && I + 1 < Argc)
      Driver = std::string(Argv[++I]) + "/";
    else if (A == "--seconds" && I + 1 < Argc)
      Seconds = std::atof(Argv[++I]);
    else {
      std::fprintf(stderr, "usage: score_beats [--dev DIR [--perturb]] [--sim] [--driver FOLDER] "
                           "[--seconds S]\n");
      return 2;
    }
  }
  if (!Dev.empty()) {
    const std::vector<TRecord> Records = LoadDevSet(Dev);
    ScoreSet("development set " + Dev, Records, true);
    if (Perturb) {
      const std::pair<TPerturbation, const char*> Ps[] = {
          {TPerturbation::Inverted, "inverted (x -1)"},
          {TPerturbation::Wander, "baseline wander: 0.3 Hz 0.5 mV, 0.5 mV steps every 20 s"},
          {TPerturbation::Mains, "mains: 50 Hz, 200 uV"},
          {TPerturbation::Muscle, "muscle noise: 20-150 Hz, 50 uV RMS"}};
      for (const auto& [P, Name] : Ps)
        ScoreSet(std::string("development set, ") + Name, Perturbed(Records, P), false);
    }
  }
  if (Sim) {
    std::vector<TRecord> Records;
    for (const TSimCase& C : SimCases())
      Records.push_back(Simulate(C, Driver, Seconds));
    ScoreSet("simulated sensor", Records, true);
  }
  return 0;
}

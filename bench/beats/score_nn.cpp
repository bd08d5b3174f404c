// The indices a practitioner reads against those of the cardiologists' normal-to-normal
// intervals, on the development records of real ECG.
//
//   score_nn [--dev DIR] [--app FOLDER] [--work DIR]
//
// For each record NAME (NAME.512.f32, NAME.beats.txt in DIR; paced records, whose beats are
// mostly "/", are left out):
//  - reference: intervals between two consecutive beats both labelled N; SDNN their sample
//    standard deviation, RMSSD over pairs of such intervals that follow each other;
//  - perfect detection: every reference beat as a marker, classified and analysed as the
//    default analysis does (the classification alone, without the detector's errors);
//  - default: the program itself, as a practitioner runs it: `kesan-ritm-cli record` of a
//    new participant (its default settings) through the simulated sensor replaying the
//    record (HRVLINK_REPLAY, HRVLINK_REPLAY_LOOP=0, HRVLINK_SPEED=0), then `analyze`;
//  - original: `analyze --original` of the same recording.
// The CLI and libhrvlink.so come from FOLDER (the build's program folder by default); the
// recordings go to a fresh database in DIR (a temporary folder by default).
#include "analysis/Algorithm_VKM.h"
#include "analysis/IntervalClassification.h"
#include "results/MarkerEdits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TBeat {
  double T; // s
  char Code;
};

std::vector<TBeat> ReadBeats(const fs::path& File) {
  std::vector<TBeat> Beats;
  std::ifstream In(File);
  TBeat B;
  std::string Code;
  while (In >> B.T >> Code) {
    B.Code = Code.empty() ? '?' : Code[0];
    Beats.push_back(B);
  }
  return Beats;
}

struct TIndices {
  double SDNN = NAN, RMSSD = NAN; // ms
};

TIndices ReferenceNN(const std::vector<TBeat>& Beats) {
  std::vector<double> NN;
  std::vector<char> NextToPrevious; // NN[i] follows NN[i - 1] directly
  for (std::size_t i = 1; i < Beats.size(); ++i)
    if (Beats[i - 1].Code == 'N' && Beats[i].Code == 'N') {
      NextToPrevious.push_back(i >= 2 && Beats[i - 2].Code == 'N');
      NN.push_back((Beats[i].T - Beats[i - 1].T) * 1000);
    }
  TIndices R;
  if (NN.size() < 2)
    return R;
  double Mean = 0;
  for (double V : NN)
    Mean += V;
  Mean /= double(NN.size());
  double Sq = 0, DiffSq = 0;
  int Pairs = 0;
  for (std::size_t i = 0; i < NN.size(); ++i) {
    Sq += (NN[i] - Mean) * (NN[i] - Mean);
    if (i > 0 && NextToPrevious[i]) {
      DiffSq += (NN[i] - NN[i - 1]) * (NN[i] - NN[i - 1]);
      ++Pairs;
    }
  }
  R.SDNN = std::sqrt(Sq / double(NN.size() - 1));
  R.RMSSD = Pairs ? std::sqrt(DiffSq / Pairs) : NAN;
  return R;
}

TIndices FromRecord(const THRVResult& H) {
  TIndices R;
  if (H.Valid) {
    R.SDNN = H.Indices.StdDev;
    R.RMSSD = H.Indices.RMSSDPairs ? H.Indices.RMSSD : NAN;
  }
  return R;
}

// How the classification of the reference beats matches their labels: normal-to-normal
// intervals excluded, and intervals touching another beat kept.
struct TConfusion {
  int NNExcluded = 0, NN = 0, OtherKept = 0, Other = 0;
};

TIndices PerfectDetection(const std::vector<TBeat>& Beats, TConfusion& C) {
  TRRList M;
  for (const TBeat& B : Beats) {
    TRRData D;
    D.Rtime = float(B.T * 1000);
    M.push_back(D);
  }
  ClassifyMarkers(M, true);
  for (std::size_t i = 0; i + 1 < M.size(); ++i) {
    const bool NN = Beats[i].Code == 'N' && Beats[i + 1].Code == 'N';
    (NN ? C.NN : C.Other)++;
    if (NN && M[i].IsBad)
      ++C.NNExcluded;
    if (!NN && !M[i].IsBad) {
      ++C.OtherKept;
      if (std::getenv("SCORE_NN_LIST")) // which intervals the classification let through
        std::printf("  kept %.2f s %c%c %.0f ms (before %.0f, after %.0f)\n", Beats[i].T,
                    Beats[i].Code, Beats[i + 1].Code, (Beats[i + 1].T - Beats[i].T) * 1000,
                    i > 0 ? (Beats[i].T - Beats[i - 1].T) * 1000 : 0.0,
                    i + 2 < Beats.size() ? (Beats[i + 2].T - Beats[i + 1].T) * 1000 : 0.0);
    }
  }
  return FromRecord(CalcHRVIndices(M, AnalysisOptions(true)));
}

std::string Quote(const std::string& S) {
  std::string Out = "'";
  for (char C : S)
    Out += C == '\'' ? std::string("'\\''") : std::string(1, C);
  return Out + "'";
}

std::string RunOut(const std::string& Command) {
  std::string Out;
  if (FILE* P = popen(Command.c_str(), "r")) {
    char Buf[4096];
    std::size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0)
      Out.append(Buf, N);
    pclose(P);
  }
  return Out;
}

double KeyOf(const std::string& Record, const std::string& Key) {
  const std::string Prefix = Key + "=";
  std::size_t Pos = Record.rfind("\n" + Prefix);
  Pos = Pos == std::string::npos ? (Record.rfind(Prefix, 0) == 0 ? 0 : std::string::npos) : Pos + 1;
  if (Pos == std::string::npos)
    return NAN;
  return std::strtod(Record.c_str() + Pos + Prefix.size(), nullptr);
}

TIndices Analyse(const std::string& Cli, const std::string& Exam, bool Original,
                 std::string* Statement = nullptr) {
  const std::string Out =
      RunOut(Quote(Cli) + " analyze " + Quote(Exam) + (Original ? " --original" : ""));
  if (Statement)
    for (std::size_t Pos = Out.find("\n# "); Pos != std::string::npos;
         Pos = Out.find("\n# ", Pos + 1))
      *Statement += Out.substr(Pos + 3, Out.find('\n', Pos + 1) - Pos - 3) + "; ";
  TIndices R;
  R.SDNN = KeyOf(Out, "StdDev");
  R.RMSSD = KeyOf(Out, "RMSSD");
  return R;
}

std::string Err(double V, double Ref) {
  char Buf[48];
  if (std::isnan(V))
    return "     -          ";
  std::snprintf(Buf, sizeof Buf, "%6.1f (%+6.1f%%)", V, (V - Ref) / Ref * 100);
  return Buf;
}

} // namespace

int main(int Argc, char** Argv) {
  fs::path Dev = "/work/shared/ecg-dev", App = KESAN_APP_DIR, Work;
  for (int i = 1; i + 1 < Argc; i += 2) {
    const std::string A = Argv[i];
    if (A == "--dev")
      Dev = Argv[i + 1];
    else if (A == "--app")
      App = Argv[i + 1];
    else if (A == "--work")
      Work = Argv[i + 1];
  }
  if (Work.empty())
    Work = fs::temp_directory_path() / ("score_nn." + std::to_string(::getpid()));
  fs::create_directories(Work);
  const std::string Cli = (App / "kesan-ritm-cli").string();
  std::vector<fs::path> Files;
  for (const auto& E : fs::directory_iterator(Dev))
    if (E.path().string().ends_with(".512.f32"))
      Files.push_back(E.path());
  std::sort(Files.begin(), Files.end());

  std::printf("SDNN and RMSSD, ms (difference to the reference NN intervals)\n");
  std::printf("%-10s | %-13s | %-35s | %-35s | %-35s\n", "record", "reference",
              "perfect detection, default analysis", "default pipeline (record, analyze)",
              "original pipeline (--original)");
  int Within = 0, Counted = 0;
  for (const fs::path& F : Files) {
    std::string Name = F.filename().string();
    Name.resize(Name.size() - 8);
    const std::vector<TBeat> Beats = ReadBeats(Dev / (Name + ".beats.txt"));
    std::size_t Paced = 0;
    for (const TBeat& B : Beats)
      Paced += B.Code == '/' ? 1 : 0;
    if (Beats.empty() || Paced * 2 > Beats.size()) {
      std::printf("%-10s | paced rhythm: no normal-to-normal intervals, left out\n", Name.c_str());
      continue;
    }
    const TIndices Ref = ReferenceNN(Beats);
    TConfusion Conf;
    const TIndices Perfect = PerfectDetection(Beats, Conf);

    if (std::getenv("SCORE_NN_PERFECT_ONLY")) {
      std::printf("%-10s | %5.1f / %5.1f | %s %s\n", Name.c_str(), Ref.SDNN, Ref.RMSSD,
                  Err(Perfect.SDNN, Ref.SDNN).c_str(), Err(Perfect.RMSSD, Ref.RMSSD).c_str());
      std::printf("%-10s   perfect detection: %d of %d NN intervals excluded, %d of %d others "
                  "kept\n",
                  "", Conf.NNExcluded, Conf.NN, Conf.OtherKept, Conf.Other);
      continue;
    }
    // The whole record and no more: a replay that ends before the duration is an interrupted
    // recording, which the program flags as aborted.
    const auto Seconds = fs::file_size(F) / 4 / 512;
    char Duration[16];
    std::snprintf(Duration, sizeof Duration, "%02u:%02u", unsigned(Seconds / 60),
                  unsigned(Seconds % 60));
    const std::string Record = "HRVLINK_REPLAY=" + Quote(F.string()) +
                               " HRVLINK_REPLAY_LOOP=0 HRVLINK_SPEED=0 " + Quote(Cli) +
                               " record --db " + Quote((Work / "DB").string()) + " --participant " +
                               Quote(Name) + " --duration " + Duration + " 2>/dev/null";
    std::string Exam = RunOut(Record);
    while (!Exam.empty() && (Exam.back() == '\n' || Exam.back() == '\r'))
      Exam.pop_back();
    Exam = Exam.substr(Exam.rfind('\n') == std::string::npos ? 0 : Exam.rfind('\n') + 1);
    std::string Statement;
    const TIndices Default = Analyse(Cli, Exam, false, &Statement);
    const TIndices Original = Analyse(Cli, Exam, true);

    std::printf("%-10s | %5.1f / %5.1f | %s %s | %s %s | %s %s\n", Name.c_str(), Ref.SDNN,
                Ref.RMSSD, Err(Perfect.SDNN, Ref.SDNN).c_str(),
                Err(Perfect.RMSSD, Ref.RMSSD).c_str(), Err(Default.SDNN, Ref.SDNN).c_str(),
                Err(Default.RMSSD, Ref.RMSSD).c_str(), Err(Original.SDNN, Ref.SDNN).c_str(),
                Err(Original.RMSSD, Ref.RMSSD).c_str());
    std::printf("%-10s   perfect detection: %d of %d NN intervals excluded, %d of %d others kept\n",
                "", Conf.NNExcluded, Conf.NN, Conf.OtherKept, Conf.Other);
    std::printf("%-10s   %s\n", "", Statement.c_str());
    ++Counted;
    const bool Ok = std::fabs(Default.SDNN - Ref.SDNN) <= 0.05 * Ref.SDNN &&
                    std::fabs(Default.RMSSD - Ref.RMSSD) <= 0.05 * Ref.RMSSD;
    Within += Ok ? 1 : 0;
  }
  std::printf("default pipeline within 5 %% of the reference (SDNN and RMSSD): %d of %d records\n",
              Within, Counted);
  std::printf("recordings kept in %s\n", Work.c_str());
  return 0;
}

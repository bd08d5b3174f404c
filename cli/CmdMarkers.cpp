// markers: the beat-marker corrections of an examination from the command line, kept in
// the same edits file the results window writes.
#include "CliSupport.h"
#include "Commands.h"

#include "acquisition/SignalFiles.h"
#include "analysis/IntervalClassification.h"
#include "base/FileUtils.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"
#include "store/DatabaseLock.h"
#include "store/RecordText.h"

#include <charconv>
#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool ParseInt(const std::string& S, int& V) {
  const auto R = std::from_chars(S.data(), S.data() + S.size(), V);
  return !S.empty() && R.ec == std::errc() && R.ptr == S.data() + S.size();
}

bool ParseSeconds(const std::string& S, float& Ms) {
  float V = 0;
  if (!TryStrToFloatDot(S, V) || !std::isfinite(V))
    return false;
  Ms = V * 1000.0f;
  return std::isfinite(Ms);
}

struct TMarkerOp {
  std::string Name;
  int N = 0;    // 1-based interval or marker
  float Ms = 0; // time for --insert and --move
};

// Time of the last ECG sample, ms; false when there is no readable ECG.
bool LastECGMs(const std::string& ExamID, float& Ms) {
  TSignalFileHolder View(OpenSignalFileMapped(ExamID + "ECG.bfd", false)); // one record read
  if (!View || View->Count == 0)
    return false;
  Ms = SignalRecordAt(*View, View->Count - 1).First * 1000.0f;
  return std::isfinite(Ms);
}

// "excluded": 1 by the practitioner, "auto" by the classification; "class": what the
// classification made of the interval (an included interval of a class other than normal
// was accepted), with the marker correction it offers.
void PrintMarkers(const TRRList& M) {
  std::vector<std::string> Offer(M.size());
  for (const TOfferedCorrection& C : OfferedCorrections(M))
    Offer[std::size_t(C.Interval)] =
        C.Insert ? "; --accept " + std::to_string(C.Interval + 1) + " inserts a marker at " +
                       FloatToStrDot(C.Rtime / 1000) + " s"
                 : "; --accept " + std::to_string(C.Interval + 1) + " deletes marker " +
                       std::to_string(C.Marker + 1);
  std::cout << "N\tRtime, ms\tRR, ms\texcluded\tclass\n";
  for (std::size_t i = 0; i < M.size(); ++i) {
    std::cout << i + 1 << '\t' << FloatToStrDot(M[i].Rtime) << '\t';
    if (i + 1 < M.size())
      std::cout << FloatToStrDot(float(MarkerTime(M[i + 1]) - MarkerTime(M[i]))) << '\t'
                << (!M[i].IsBad    ? "0"
                    : M[i].AutoBad ? "auto"
                                   : "1")
                << '\t' << IntervalClassText(M[i].Class) << Offer[i] << '\n';
    else
      std::cout << "-\t-\t-\n";
  }
}

} // namespace

int CmdMarkers(const TArgs& Args) {
  const char* Cmd = "markers";
  const char* Usage = "usage: kesan-ritm-cli markers EXAM_DIR [--exclude N] [--include N] "
                      "[--delete N] [--insert SECONDS] [--move N SECONDS] [--accept N] [--revert]";
  std::string Dir;
  std::vector<TMarkerOp> Ops;
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    auto Need = [&](std::size_t K) { return i + K < Args.size(); };
    TMarkerOp Op;
    Op.Name = A;
    if (A == "--exclude" || A == "--include" || A == "--delete" || A == "--accept") {
      if (!Need(1) || !ParseInt(Args[i + 1], Op.N))
        return CliError(Cmd, A + " needs a number N");
      ++i;
    } else if (A == "--insert") {
      if (!Need(1) || !ParseSeconds(Args[i + 1], Op.Ms))
        return CliError(Cmd, "--insert needs a time in seconds");
      ++i;
    } else if (A == "--move") {
      if (!Need(2) || !ParseInt(Args[i + 1], Op.N) || !ParseSeconds(Args[i + 2], Op.Ms))
        return CliError(Cmd, "--move needs a number N and a time in seconds");
      i += 2;
    } else if (A == "--revert") {
    } else if (A.rfind("--", 0) == 0) {
      return CliError(Cmd, "unknown option " + A);
    } else if (Dir.empty()) {
      Dir = A;
      continue;
    } else {
      return CliError(Cmd, Usage);
    }
    Ops.push_back(Op);
  }
  if (Dir.empty())
    return CliError(Cmd, Usage);
  // Corrections are written: nobody else may write them meanwhile. A listing only reads.
  TDatabaseLock Lock;
  if (!Ops.empty() && !LockDatabaseOf(Cmd, Dir, Lock))
    return 1;

  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, Dir, R))
    return 1;
  // The recording's markers as the default analysis first shows them (classified), which
  // --revert goes back to, and the markers shown now.
  TRRList Recorded = R.Markers;
  const bool Auto = AutoExcludeOf(R.ExamID);
  ClassifyMarkers(Recorded, Auto);
  TCliMessages Messages;
  if (ApplyMarkerEdits(R, Messages) == TEditsStatus::BadTimes)
    return 1;
  TMarkerEditor Editor;
  Editor.SetAutoExclude(Auto);
  Editor.Load(std::move(Recorded), R.Markers);
  if (Ops.empty()) {
    PrintMarkers(Editor.Markers());
    return 0;
  }

  float LastMs = 0;
  const bool HasECG = LastECGMs(R.ExamID, LastMs);
  auto TimeOk = [&](float Ms) { return Ms >= 0 && (!HasECG || Ms <= LastMs); };
  const std::string Range = HasECG ? " (0 .. " + FloatToStrDot(LastMs / 1000) + " s)" : " (>= 0 s)";
  for (const TMarkerOp& Op : Ops) {
    const int Intervals = Editor.IntervalCount(), Markers = Editor.Count();
    if (Op.Name == "--exclude" || Op.Name == "--include") {
      if (Op.N < 1 || Op.N > Intervals)
        return CliError(Cmd, Op.Name + ": no interval " + std::to_string(Op.N) + " (1 .. " +
                                 std::to_string(Intervals) + ")");
      Editor.SetExcluded(Op.N - 1, Op.Name == "--exclude");
    } else if (Op.Name == "--delete") {
      if (Op.N < 1 || Op.N > Markers)
        return CliError(Cmd, "--delete: no marker " + std::to_string(Op.N));
      Editor.Delete(Op.N - 1);
    } else if (Op.Name == "--insert") {
      if (!TimeOk(Op.Ms))
        return CliError(Cmd, "--insert: the time lies outside the recording" + Range);
      Editor.Insert(Op.Ms);
    } else if (Op.Name == "--move") {
      if (Op.N < 1 || Op.N > Markers)
        return CliError(Cmd, "--move: no marker " + std::to_string(Op.N));
      if (!TimeOk(Op.Ms))
        return CliError(Cmd, "--move: the time lies outside the recording" + Range);
      const float Old = Editor.Markers()[std::size_t(Op.N - 1)].Rtime;
      if (Old != Op.Ms && !Editor.Move(Op.N - 1, Op.Ms))
        return CliError(Cmd, "--move: a marker cannot pass its neighbours");
    } else if (Op.Name == "--accept") {
      if (!Editor.AcceptCorrection(Op.N - 1))
        return CliError(Cmd, "--accept: no marker correction is offered for interval " +
                                 std::to_string(Op.N));
    } else if (Op.Name == "--revert") {
      Editor.Revert();
    }
  }
  std::string Error;
  if (!SaveMarkerEdits(R.ExamID, Editor.Markers(), Editor.Recorded(), Error))
    return CliError(Cmd, "cannot save the corrections: " + Error);
  int Excluded = 0;
  for (int i = 0; i < Editor.IntervalCount(); ++i)
    Excluded += Editor.Markers()[std::size_t(i)].IsBad ? 1 : 0;
  std::cout << "markers: " << Editor.Count() << ", intervals: " << Editor.IntervalCount()
            << ", excluded: " << Excluded << " (" << CountAutoExclusions(Editor.Markers()).Excluded
            << " automatically), stored in "
            << (Editor.DiffersFromRecorded() ? MarkerEditsPath(R.ExamID).string()
                                             : std::string("RR.bfd (no corrections)"))
            << '\n';
  return 0;
}

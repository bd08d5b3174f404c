// A 24-hour examination (about 106,000 beats, 44 million ECG samples) in the main window, its
// loading and analysis on the program's worker thread, timed as the user waits: from the
// double click that opens the participant's examinations (the list's slide included) to the
// window painted at once and to the window painted with the results; from a marker edit to
// its results painted. max_stall_ms is the longest time the event loop did not run meanwhile.
//   QT_QPA_PLATFORM=offscreen build/test/bench/shell/bench_day
#include "DayExamination.h"
#include "QtBenchMain.h"
#include "UserWait.h"
#include "base/SharedRoutines.h"
#include "base/gui/ThreadExecutor.h"
#include "results/gui/SignalsView.h"
#include "shell/gui/Main.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string gDb; // written once by main

std::unique_ptr<TfmMain> StartMain(TWorkExecutor& Worker) {
  TProgramOptions O;
  O.Db = gDb;
  auto W = std::make_unique<TfmMain>(O, nullptr, &Worker);
  W->Report = [](TMessageKind, const QString&) {};
  W->Confirm = [](const QString&) { return false; };
  W->resize(1280, 800);
  W->show();
  W->FormShow();
  RunEventLoopUntil([&] { return !W->fcTV->InTransition(); });
  W->PatientTV->SetFocusedNode(W->PatientTV->RootNode(0));
  return W;
}

TfmSignalsview& Frame(TfmMain& W) {
  return *W.findChild<TfmSignalsview*>(QStringLiteral("fmSignalsView"));
}

bool Settled(TfmMain& W) {
  return !W.Analysing() && !Frame(W).Analysing() && !W.fcTV->InTransition();
}

void BM_OpenDayExamination(benchmark::State& State) {
  TThreadExecutor Worker;
  TStallMeter Stalls;
  double FirstPaint = 0, Results = 0, MaxStall = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto W = StartMain(Worker);
    State.ResumeTiming();
    QElapsedTimer Clock;
    Clock.start();
    Stalls.Start();
    // The double click on the participant: the examination list slides in, its first
    // examination is selected and asked for.
    W->SetPatientObservationView(false, true);
    W->grab();
    const double First = double(Clock.nsecsElapsed()) / 1e6;
    if (!RunEventLoopUntil([&] { return Settled(*W); }))
      State.SkipWithError("the analysis did not arrive");
    W->grab();
    const double Done = double(Clock.nsecsElapsed()) / 1e6;
    State.SetIterationTime(Done / 1000);
    FirstPaint += First;
    Results += Done;
    MaxStall = std::max(MaxStall, Stalls.MaxGapMs());
    if (!Frame(*W).HasResults())
      State.SkipWithError("no results");
    State.counters["beats"] = Frame(*W).Editor().Count();
    State.PauseTiming();
    W.reset();
    State.ResumeTiming();
  }
  State.counters["first_paint_ms"] = FirstPaint / double(State.iterations());
  State.counters["results_ms"] = Results / double(State.iterations());
  State.counters["max_stall_ms"] = MaxStall;
}
BENCHMARK(BM_OpenDayExamination)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// An exclusion undone and done again in turn, each until its results are painted.
void BM_DayMarkerEdit(benchmark::State& State) {
  TThreadExecutor Worker;
  auto W = StartMain(Worker);
  W->SetPatientObservationView(false, true);
  RunEventLoopUntil([&] { return Settled(*W); });
  TfmSignalsview& F = Frame(*W);
  F.Editor().SetExcluded(1000, true);
  TStallMeter Stalls;
  double MaxStall = 0;
  bool Back = true;
  for (auto _ : State) {
    QElapsedTimer Clock;
    Clock.start();
    Stalls.Start();
    if (Back)
      F.Undo();
    else
      F.Redo();
    Back = !Back;
    if (!RunEventLoopUntil([&] { return Settled(*W); }))
      State.SkipWithError("the analysis did not arrive");
    W->grab();
    State.SetIterationTime(double(Clock.nsecsElapsed()) / 1e9);
    MaxStall = std::max(MaxStall, Stalls.MaxGapMs());
  }
  State.counters["max_stall_ms"] = MaxStall;
}
BENCHMARK(BM_DayMarkerEdit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

long long MonotonicNs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return (long long)T.tv_sec * 1000000000LL + T.tv_nsec;
}

// The whole process: from the start of open_process (the program's start, beside this one)
// with --open on the examination to its first paint, to the results painted, and to its end.
void BM_ProcessOpenDayExamination(benchmark::State& State) {
  const std::string Program = (fs::canonical("/proc/self/exe").parent_path() / "open_process");
  const std::string Exam = gDb + "DATA/Student0001_D/Testblock01";
  double First = 0, Results = 0;
  for (auto _ : State) {
    int Out[2];
    if (::pipe(Out) != 0) {
      State.SkipWithError("no pipe");
      break;
    }
    const char* Argv[] = {Program.c_str(), "--db", gDb.c_str(), "--open", Exam.c_str(), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Out[1], 1);
    posix_spawn_file_actions_addclose(&Actions, Out[0]);
    const long long Start = MonotonicNs();
    pid_t Child = 0;
    if (posix_spawn(&Child, Program.c_str(), &Actions, nullptr, const_cast<char**>(Argv),
                    environ) != 0) {
      State.SkipWithError("open_process could not be started");
      break;
    }
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Out[1]);
    std::string Text;
    char Buffer[256];
    for (ssize_t N; (N = ::read(Out[0], Buffer, sizeof Buffer)) > 0;)
      Text.append(Buffer, std::size_t(N));
    ::close(Out[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    const long long End = MonotonicNs();
    long long FirstAt = 0, ResultsAt = 0;
    int Beats = 0;
    if (std::sscanf(Text.c_str(), "first_paint %lld\nresults %lld\nbeats %d", &FirstAt, &ResultsAt,
                    &Beats) != 3 ||
        !WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
      State.SkipWithError("open_process did not report its results");
      break;
    }
    State.SetIterationTime(double(End - Start) / 1e9);
    First += double(FirstAt - Start) / 1e6;
    Results += double(ResultsAt - Start) / 1e6;
    State.counters["beats"] = Beats;
  }
  State.counters["first_paint_ms"] =
      First / double(std::max<benchmark::IterationCount>(1, State.iterations()));
  State.counters["results_ms"] =
      Results / double(std::max<benchmark::IterationCount>(1, State.iterations()));
}
BENCHMARK(BM_ProcessOpenDayExamination)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
  char Pattern[] = "/tmp/kesan-bench-day-XXXXXX";
  const auto Setup = [&] {
    SetAppPathForTesting(KESAN_APP_DIR);
    if (!::mkdtemp(Pattern))
      return false;
    gDb = std::string(Pattern) + "/";
    WriteDayDatabase(gDb);
    return true;
  };
  return RunQtBenchmarks(argc, argv, TQtApp::Widgets, Setup, [&] { fs::remove_all(Pattern); });
}

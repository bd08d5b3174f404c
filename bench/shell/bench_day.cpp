// A 24-hour examination (about 106,000 beats, 44 million ECG samples) in the main window, its
// loading and analysis on the program's worker thread, timed as the user waits: from the
// double click that opens the participant's examinations (the list's slide included) to the
// window painted at once and to the window painted with the results; from a marker edit to
// its results painted. max_stall_ms is the longest time the event loop did not run meanwhile.
//   QT_QPA_PLATFORM=offscreen build/test/bench/shell/bench_day
#include "DayExamination.h"
#include "QtBenchMain.h"
#include "UserWait.h"
#include "analysis/WorkerPool.h"
#include "base/SharedRoutines.h"
#include "base/gui/ThreadExecutor.h"
#include "results/gui/SignalsView.h"
#include "shell/gui/Main.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string gDb; // written once by main

// The event loop runs on for a while, as it does while the user looks at the window.
void Linger() {
  QElapsedTimer Clock;
  Clock.start();
  RunEventLoopUntil([&] { return Clock.elapsed() > 300; });
}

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
  Linger(); // the user looks at the window before the double click
  return W;
}

TfmSignalsview& Frame(TfmMain& W) {
  return *W.findChild<TfmSignalsview*>(QStringLiteral("fmSignalsView"));
}

// Asked every millisecond while the user waits, with the frame looked up once (a search of
// the whole window would take the window's thread itself).
bool Settled(TfmMain& W, TfmSignalsview& F) {
  return !W.Analysing() && !F.Analysing() && !W.fcTV->InTransition();
}

// What one open gave (ms).
struct TOpenFigures {
  double FirstPaint = 0, Results = 0, MaxStall = 0, MaxTimerGap = 0;
};

// The double click on the participant, an event of the event loop: the examination list
// slides in, its first examination is selected and asked for. First paint: the end of the
// window's first paint after it; results: the end of its first paint once the analysis has
// arrived and been shown (the program's own paints, as the event loop makes them).
std::optional<TOpenFigures> OpenFirstExamination(TfmMain& W, TfmSignalsview& F,
                                                 TStallMeter& Stalls) {
  QElapsedTimer Clock;
  Clock.start();
  Stalls.Start();
  TOpenFigures Out;
  bool Clicked = false, Analysed = false;
  TPaintWatch Paints(&W);
  Paints.AfterPaint = [&] {
    const double Now = double(Clock.nsecsElapsed()) / 1e6;
    if (Clicked && Out.FirstPaint == 0)
      Out.FirstPaint = Now;
    if (Analysed && Out.Results == 0)
      Out.Results = Now;
  };
  QTimer::singleShot(0, &W, [&] {
    W.SetPatientObservationView(false, true);
    Clicked = true;
    W.update();
  });
  const bool Arrived = RunEventLoopUntil([&] {
    if (!Analysed && Out.FirstPaint > 0 && Settled(W, F)) {
      Analysed = true;
      W.update(); // painted anyway when anything changed; never left unpainted here
    }
    return Out.Results > 0;
  });
  if (!Arrived || !F.HasResults())
    return std::nullopt;
  Out.MaxStall = Stalls.MaxGapMs();
  Out.MaxTimerGap = Stalls.MaxTimerGapMs();
  return Out;
}

// One timed open, its figures added to Runs; false (the benchmark marked) when it failed.
bool TimeOpen(benchmark::State& State, TfmMain& W, TfmSignalsview& F, TStallMeter& Stalls,
              std::vector<TOpenFigures>& Runs) {
  const auto Open = OpenFirstExamination(W, F, Stalls);
  if (!Open) {
    State.SkipWithError("no results");
    return false;
  }
  State.SetIterationTime(Open->Results / 1000);
  Runs.push_back(*Open);
  return true;
}

void Report(benchmark::State& State, const std::vector<TOpenFigures>& Runs) {
  TOpenFigures Sum, Max;
  for (const TOpenFigures& R : Runs) {
    Sum.FirstPaint += R.FirstPaint;
    Sum.Results += R.Results;
    Max.MaxStall = std::max(Max.MaxStall, R.MaxStall);
    Max.MaxTimerGap = std::max(Max.MaxTimerGap, R.MaxTimerGap);
  }
  const double N = double(std::max<std::size_t>(Runs.size(), 1));
  State.counters["first_paint_ms"] = Sum.FirstPaint / N;
  State.counters["results_ms"] = Sum.Results / N;
  State.counters["max_stall_ms"] = Max.MaxStall;
  State.counters["max_timer_gap_ms"] = Max.MaxTimerGap;
}

// The first open after the program's start: every page is shown and laid out for the first
// time.
void BM_OpenDayExamination(benchmark::State& State) {
  TThreadExecutor Worker;
  TStallMeter Stalls;
  std::vector<TOpenFigures> Runs;
  for (auto _ : State) {
    State.PauseTiming();
    auto W = StartMain(Worker);
    TfmSignalsview& F = Frame(*W);
    State.ResumeTiming();
    if (!TimeOpen(State, *W, F, Stalls, Runs))
      break;
    State.counters["beats"] = F.Editor().Count();
    State.PauseTiming();
    W.reset();
    State.ResumeTiming();
  }
  Report(State, Runs);
}
BENCHMARK(BM_OpenDayExamination)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The same double click again in the same window, from the participant list: the frame still
// holds the examination (nothing is read or analysed again), every page has been seen once.
void BM_OpenDayExaminationAgain(benchmark::State& State) {
  TThreadExecutor Worker;
  TStallMeter Stalls;
  auto W = StartMain(Worker);
  TfmSignalsview& F = Frame(*W);
  std::vector<TOpenFigures> Runs;
  const auto BackToParticipants = [&] {
    W->SetPatientObservationView(true, true);
    RunEventLoopUntil([&] { return Settled(*W, F); });
    Linger();
  };
  if (!OpenFirstExamination(*W, F, Stalls)) {
    State.SkipWithError("no results");
    return;
  }
  for (auto _ : State) {
    State.PauseTiming();
    BackToParticipants();
    State.ResumeTiming();
    if (!TimeOpen(State, *W, F, Stalls, Runs))
      break;
  }
  Report(State, Runs);
}
BENCHMARK(BM_OpenDayExaminationAgain)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// An exclusion undone and done again in turn, each until its results are painted.
void BM_DayMarkerEdit(benchmark::State& State) {
  TThreadExecutor Worker;
  auto W = StartMain(Worker);
  W->SetPatientObservationView(false, true);
  TfmSignalsview& F = Frame(*W);
  RunEventLoopUntil([&] { return Settled(*W, F); });
  F.Editor().SetExcluded(1000, true);
  TStallMeter Stalls;
  double MaxStall = 0, MaxTimerGap = 0;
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
    if (!RunEventLoopUntil([&] { return Settled(*W, F); }))
      State.SkipWithError("the analysis did not arrive");
    W->grab();
    State.SetIterationTime(double(Clock.nsecsElapsed()) / 1e9);
    MaxStall = std::max(MaxStall, Stalls.MaxGapMs());
    MaxTimerGap = std::max(MaxTimerGap, Stalls.MaxTimerGapMs());
  }
  State.counters["max_stall_ms"] = MaxStall;
  State.counters["max_timer_gap_ms"] = MaxTimerGap;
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
    TWorkerPool::ShareWithWindow(); // as the desktop program
    if (!::mkdtemp(Pattern))
      return false;
    gDb = std::string(Pattern) + "/";
    WriteDayDatabase(gDb);
    return true;
  };
  return RunQtBenchmarks(argc, argv, TQtApp::Widgets, Setup, [&] { fs::remove_all(Pattern); });
}

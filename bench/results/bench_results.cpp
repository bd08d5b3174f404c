// The results frame on a one-hour examination (1,843,200 ECG samples, about 4,500 beats), shown
// as in the program: selecting it (both signal files read, the analysis, every page refilled)
// until the frame is painted, against the analysis alone; one marker edit until the frame is
// painted; the first visit of "Статистика" until it is painted; painting the ECG chart of the
// page while it scrolls.
#include "QtBenchMain.h"
#include "UserWait.h"
#include "acquisition/SignalFiles.h"
#include "base/Messages.h"
#include "base/SharedRoutines.h"
#include "base/gui/ThreadExecutor.h"
#include "platform/charts/ChartWidget.h"
#include "recommend/ConstitutionProfile.h"
#include "results/ExaminationAnalysis.h"
#include "results/gui/SignalsView.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 512;

std::string gExam; // the one-hour examination, written once

void WriteHourExam(const fs::path& Folder) {
  fs::create_directories(Folder);
  std::mt19937 Rng(7);
  std::normal_distribution<double> Noise(0.0, 10.0);
  std::vector<double> Beats;
  for (double T = 0.3; T < 3600;) {
    Beats.push_back(T);
    T += 0.8 + 0.03 * std::sin(2 * std::numbers::pi * 0.25 * T) +
         0.04 * std::sin(2 * std::numbers::pi * 0.1 * T) + Noise(Rng) / 1000;
  }
  const int E = CreateSignalFileAt(Folder / "ECG.bfd", "Bench");
  std::size_t B = 0;
  for (int i = 0; i < kRate * 3600; ++i) {
    const double T = double(i) / kRate;
    while (B + 1 < Beats.size() && Beats[B + 1] < T + 0.4)
      ++B;
    const double Dt = (T - Beats[B]) * 1000;
    const double Y = 900 * std::exp(-0.5 * (Dt / 10) * (Dt / 10)) +
                     250 * std::exp(-0.5 * ((Dt - 250) / 50) * ((Dt - 250) / 50));
    WriteSignalRecord(E, float(T), float(Y));
  }
  CloseSignalHandle(E);
  const int R = CreateSignalFileAt(Folder / "RR.bfd", "Bench");
  double Prev = 0;
  for (double T : Beats) {
    WriteSignalRecord(R, float(T), float(T - Prev));
    Prev = T;
  }
  CloseSignalHandle(R);
}

// The frame shown as in the program, each selection until the frame is painted again.
void BM_SelectHourExamination(benchmark::State& State) {
  TfmSignalsview Frame;
  Frame.resize(1280, 800);
  Frame.show();
  for (auto _ : State) {
    Frame.SetSessionID("");
    Frame.SetSessionID(gExam);
    benchmark::DoNotOptimize(Frame.grab());
  }
  State.counters["beats"] = double(Frame.Editor().Count());
}
BENCHMARK(BM_SelectHourExamination)->Unit(benchmark::kMillisecond)->MinTime(3);

// The first visit of "Статистика" after a selection: the conclusion filled and the page
// painted.
void BM_FirstVisitStatistics(benchmark::State& State) {
  TfmSignalsview Frame;
  Frame.resize(1280, 800);
  Frame.show();
  for (auto _ : State) {
    State.PauseTiming();
    Frame.SetCurrentPage(QStringLiteral("ЭКГ"));
    Frame.SetSessionID("");
    Frame.SetSessionID(gExam);
    Frame.grab();
    State.ResumeTiming();
    Frame.SetCurrentPage(QStringLiteral("Статистика"));
    benchmark::DoNotOptimize(Frame.grab());
  }
}
BENCHMARK(BM_FirstVisitStatistics)->Unit(benchmark::kMillisecond)->MinTime(3);

// The same with the analysis on the program's worker thread: the selection until its results
// are painted, and the first visit of "Статистика" once the worker has filled the conclusion.
void BM_FirstVisitStatisticsWorker(benchmark::State& State) {
  TThreadExecutor Worker;
  TfmSignalsview Frame;
  Frame.SetExecutor(&Worker);
  Frame.resize(1280, 800);
  Frame.show();
  for (auto _ : State) {
    State.PauseTiming();
    Frame.SetCurrentPage(QStringLiteral("ЭКГ"));
    Frame.SetSessionID("");
    Frame.SetSessionID(gExam);
    RunEventLoopUntil([&] { return !Frame.Analysing() && !Frame.PreparingConclusion(); });
    Frame.grab();
    State.ResumeTiming();
    Frame.SetCurrentPage(QStringLiteral("Статистика"));
    benchmark::DoNotOptimize(Frame.grab());
  }
}
BENCHMARK(BM_FirstVisitStatisticsWorker)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_SelectHourExaminationWorker(benchmark::State& State) {
  TThreadExecutor Worker;
  TfmSignalsview Frame;
  Frame.SetExecutor(&Worker);
  Frame.resize(1280, 800);
  Frame.show();
  for (auto _ : State) {
    Frame.SetSessionID("");
    Frame.SetSessionID(gExam);
    RunEventLoopUntil([&] { return !Frame.Analysing(); });
    benchmark::DoNotOptimize(Frame.grab());
    // The conclusion filled ahead afterwards is not part of this wait.
    State.PauseTiming();
    RunEventLoopUntil([&] { return !Frame.PreparingConclusion(); });
    State.ResumeTiming();
  }
}
BENCHMARK(BM_SelectHourExaminationWorker)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_AnalysisAlone(benchmark::State& State) {
  TSilentMessageSink Silent;
  for (auto _ : State) {
    TExaminationResult R = AnalyseExamination(gExam);
    BlendProfile(R, Silent);
    benchmark::DoNotOptimize(R.Factors.V);
  }
}
BENCHMARK(BM_AnalysisAlone)->Unit(benchmark::kMillisecond)->MinTime(3);

// One exclusion, then undo and redo in turn: each is an edit that re-runs the analysis and
// refills every page, as a click in the menu does.
void BM_MarkerEdit(benchmark::State& State) {
  TfmSignalsview Frame;
  Frame.resize(1280, 800);
  Frame.SetSessionID(gExam);
  Frame.Editor().SetExcluded(100, true);
  Frame.show();
  bool Back = true;
  for (auto _ : State) {
    if (Back)
      Frame.Undo();
    else
      Frame.Redo();
    Back = !Back;
    benchmark::DoNotOptimize(Frame.grab());
  }
}
BENCHMARK(BM_MarkerEdit)->Unit(benchmark::kMillisecond)->MinTime(3);

// The ECG chart of the page painted at successive scroll positions (a tenth of a window
// apart), markers included.
void BM_PaintECGScrolling(benchmark::State& State) {
  TfmSignalsview Frame;
  Frame.resize(1280, 800);
  Frame.SetSessionID(gExam);
  auto* Chart = Frame.findChild<TChartWidget*>("Chart1");
  auto* Bar = Frame.findChild<QScrollBar*>("ScrollBar1");
  QImage Img(1260, 440, QImage::Format_ARGB32_Premultiplied);
  int Step = 0;
  for (auto _ : State) {
    Bar->setValue((Step++ * 512) % Bar->maximum());
    QPainter P(&Img);
    Chart->Chart().Draw(P, Img.rect());
  }
}
BENCHMARK(BM_PaintECGScrolling)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  char Pattern[] = "/tmp/kesan-bench-XXXXXX";
  const auto Setup = [&] {
    // The program folder of this build: the conclusion template and the atlas are part of
    // every analysis run.
    SetAppPathForTesting((fs::canonical("/proc/self/exe").parent_path() / ".." / ".." / "app")
                             .lexically_normal()
                             .string() +
                         "/");
    if (!::mkdtemp(Pattern))
      return false;
    const fs::path Dir = fs::path(Pattern) / "P" / "E";
    WriteHourExam(Dir);
    gExam = Dir.string() + "/";
    return true;
  };
  return RunQtBenchmarks(argc, argv, TQtApp::Widgets, Setup, [&] { fs::remove_all(Pattern); });
}

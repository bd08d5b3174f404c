// Painting speed of the charts: the ECG chart of a one-hour recording (1,843,200 samples
// and its beat markers) in a 10-second window, scrolled, and zoomed out to the whole hour;
// and every result chart of an examination painted once. A window repaint must stay well
// inside one display frame (16 ms).
#include "QtBenchMain.h"
#include "analysis/Algorithm_VKM.h"
#include "platform/charts/ChartRender.h"
#include "results/ExaminationAnalysis.h"
#include "results/gui/ResultCharts.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

namespace {

constexpr int kRate = 512;                 // samples/s
constexpr int kHourSamples = kRate * 3600; // 1,843,200

// Beats about 800 ms apart, with respiratory and Mayer waves and noise.
TRRList MakeBeats(double Seconds) {
  std::mt19937 Rng(11);
  std::normal_distribution<double> Noise(0.0, 10.0);
  TRRList List;
  double T = 300;
  while (T < Seconds * 1000) {
    List.push_back({float(T), false, 0});
    const double S = T / 1000;
    T += 800 + 30 * std::sin(2 * std::numbers::pi * 0.25 * S) +
         40 * std::sin(2 * std::numbers::pi * 0.1 * S) + Noise(Rng);
  }
  return List;
}

// An ECG-like trace: P, QRS and T waves as Gaussians around each beat, plus noise.
TECGChartData MakeECG(const TRRList& Beats) {
  std::mt19937 Rng(5);
  std::normal_distribution<double> Noise(0.0, 8.0);
  TECGChartData D;
  D.Points.resize(kHourSamples);
  std::size_t Beat = 0;
  for (int i = 0; i < kHourSamples; ++i) {
    const double Ms = i * 1000.0 / kRate;
    while (Beat + 1 < Beats.size() && Beats[Beat + 1].Rtime < Ms + 400)
      ++Beat;
    const double Dt = Ms - Beats[Beat].Rtime;
    auto G = [&](double At, double Width, double Height) {
      const double Z = (Dt - At) / Width;
      return Height * std::exp(-0.5 * Z * Z);
    };
    const double Y = G(-160, 25, 80) + G(-15, 8, -120) + G(0, 10, 900) + G(20, 8, -250) +
                     G(250, 50, 250) + Noise(Rng);
    D.Points[std::size_t(i)] = {i / double(kRate) / 86400, Y};
  }
  D.RealSessionDuration = 3600;
  return D;
}

struct THour {
  TRRList Beats = MakeBeats(3600);
  TECGChartData ECG = MakeECG(Beats);
};

const THour& Hour() {
  static const THour H;
  return H;
}

// The ECG chart as the results window holds it, with its markers.
struct TECGView {
  TChart Chart;
  TRRList Markers = Hour().Beats;
  TECGView() {
    SetupECGChart(Chart);
    FillECGChart(Chart, Hour().ECG);
    Chart.OnAfterDraw = [this](QPainter& P, const TChart& C) { DrawECGMarkers(P, C, Markers); };
  }
};

// Paints into an image of the window's size and format, as a repaint would.
void Paint(TChart& Chart, QImage& Target) {
  QPainter P(&Target);
  Chart.Draw(P, Target.rect());
}

void BM_ECGWindow10s(benchmark::State& State) {
  TECGView View;
  QImage Target(1000, 360, QImage::Format_ARGB32_Premultiplied);
  double Start = 1800.0 / 86400;
  SetECGWindow(View.Chart, Start, kDefaultTimeInterval);
  for (auto _ : State) {
    Paint(View.Chart, Target);
    benchmark::DoNotOptimize(Target.bits());
  }
}
BENCHMARK(BM_ECGWindow10s)->Unit(benchmark::kMillisecond);

// Scrolling: every repaint shows the window one second further on.
void BM_ECGWindow10sScrolling(benchmark::State& State) {
  TECGView View;
  QImage Target(1000, 360, QImage::Format_ARGB32_Premultiplied);
  int Second = 0;
  for (auto _ : State) {
    SetECGWindow(View.Chart, (Second++ % 3590) / 86400.0, kDefaultTimeInterval);
    Paint(View.Chart, Target);
    benchmark::DoNotOptimize(Target.bits());
  }
}
BENCHMARK(BM_ECGWindow10sScrolling)->Unit(benchmark::kMillisecond);

// The whole hour on one screen: every sample is visited, thinned to each pixel column's
// extremes; every marker line is drawn.
void BM_ECGWholeHour(benchmark::State& State) {
  TECGView View;
  QImage Target(1000, 360, QImage::Format_ARGB32_Premultiplied);
  SetECGWindow(View.Chart, 0, 3600.0 / 86400);
  for (auto _ : State) {
    Paint(View.Chart, Target);
    benchmark::DoNotOptimize(Target.bits());
  }
}
BENCHMARK(BM_ECGWholeHour)->Unit(benchmark::kMillisecond);

// Loading the hour into the chart (once per examination selection).
void BM_FillECGChartHour(benchmark::State& State) {
  TChart Chart;
  SetupECGChart(Chart);
  for (auto _ : State)
    FillECGChart(Chart, Hour().ECG);
}
BENCHMARK(BM_FillECGChartHour)->Unit(benchmark::kMillisecond);

// Every result chart of a 10-minute examination, each painted once at its picture size.
struct TExam {
  TExaminationResult Result;
  TECGChartData ECG;
  TExam() {
    Result.Markers = MakeBeats(600);
    ReanalyseMarkers(Result);
    const auto& Hour10 = Hour().ECG.Points;
    ECG.Points.assign(Hour10.begin(), Hour10.begin() + 600 * kRate);
  }
};

void BM_AllResultCharts(benchmark::State& State) {
  static const TExam Exam;
  TResultCharts Charts;
  FillResultCharts(Charts, Exam.Result, &Exam.ECG);
  std::vector<std::pair<TChart*, QImage>> Targets;
  for (const TChartPicture& Pic : ResultChartPictures(Charts))
    Targets.emplace_back(Pic.Chart, QImage(Pic.Size, QImage::Format_ARGB32_Premultiplied));
  for (auto _ : State)
    for (auto& [Chart, Image] : Targets)
      Paint(*Chart, Image);
  State.counters["charts"] = double(Targets.size());
}
BENCHMARK(BM_AllResultCharts)->Unit(benchmark::kMillisecond);

// The same charts as SVG (what the copy buttons and the conclusion use).
void BM_AllResultChartsSvg(benchmark::State& State) {
  static const TExam Exam;
  TResultCharts Charts;
  FillResultCharts(Charts, Exam.Result, &Exam.ECG);
  for (auto _ : State)
    for (const TChartPicture& Pic : ResultChartPictures(Charts))
      benchmark::DoNotOptimize(ChartToSvg(*Pic.Chart, Pic.Size));
}
BENCHMARK(BM_AllResultChartsSvg)->Unit(benchmark::kMillisecond);

// Filling every chart from an analysis (each analysis run after a marker edit).
void BM_FillResultCharts(benchmark::State& State) {
  static const TExam Exam;
  TResultCharts Charts;
  for (auto _ : State)
    FillResultCharts(Charts, Exam.Result, nullptr);
}
BENCHMARK(BM_FillResultCharts)->Unit(benchmark::kMillisecond);

// The scattergram of a day (108,000 intervals at the 512-samples/s grid) painted after each
// analysis: its points are new every time, so the repeated places are found anew too.
void BM_DayScattergram(benchmark::State& State) {
  std::vector<QPointF> Points;
  {
    const TRRList Beats = MakeBeats(24 * 3600.0);
    std::vector<double> Seconds; // each interval a whole number of samples
    for (std::size_t i = 1; i < Beats.size(); ++i)
      Seconds.push_back(std::round((Beats[i].Rtime - Beats[i - 1].Rtime) * 0.512) / 512);
    for (std::size_t i = 1; i < Seconds.size(); ++i)
      Points.emplace_back(Seconds[i - 1], Seconds[i]);
  }
  TChart Chart;
  SetupScatterChart(Chart);
  QImage Target(QSize(240, 250), QImage::Format_RGB32);
  for (auto _ : State) {
    FillScatterChart(Chart, Points);
    Paint(Chart, Target);
  }
  State.counters["points"] = double(Points.size());
}
BENCHMARK(BM_DayScattergram)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, TQtApp::Painting);
}

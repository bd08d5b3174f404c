// Filling the conclusion template of an examination: every placeholder, the meridian block
// and the two chart pictures, as selecting an examination does.
#include "QtBenchMain.h"
#include "platform/charts/ChartRender.h"
#include "results/ExaminationAnalysis.h"
#include "results/gui/Conclusion.h"
#include "results/gui/ResultCharts.h"

#include <QFile>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

namespace {

// A ten-minute examination with breathing and Mayer waves in its intervals.
TExaminationResult Examination() {
  TExaminationResult R;
  R.ExamID = "/bench/DATA/Student0001_A/Testblock01/";
  float T = 0;
  for (int i = 0; i < 700; ++i) {
    R.Markers.push_back({T, false, 0});
    T += 850 + 40 * std::sin(i * 0.26f) + 30 * std::sin(i * 0.09f);
  }
  ReanalyseMarkers(R);
  R.RealSessionDuration = static_cast<int>(T / 1000);
  return R;
}

void BM_FillConclusion(benchmark::State& State) {
  const TExaminationResult R = Examination();
  TResultCharts Charts;
  FillResultCharts(Charts, R, nullptr);
  const TConclusionInput Input = ConclusionInputOf(R, QStringLiteral("Иванов Сергей"),
                                                   ChartToImage(Charts.RRDoc, kDocChartSize),
                                                   ChartToImage(Charts.SpectrumDoc, kDocChartSize));
  QFile File(QStringLiteral(KESAN_CONCLUSION_TEMPLATE));
  if (!File.open(QIODevice::ReadOnly)) {
    State.SkipWithError("no template");
    return;
  }
  const QByteArray Template = File.readAll();
  for (auto _ : State) {
    QTextDocument Doc;
    if (!FillConclusionFromRtf(Doc, Input, Template)) {
      State.SkipWithError("the template was not filled");
      return;
    }
  }
}

// The same including the two chart pictures rendered from the hidden charts.
void BM_FillConclusionWithCharts(benchmark::State& State) {
  const TExaminationResult R = Examination();
  QFile File(QStringLiteral(KESAN_CONCLUSION_TEMPLATE));
  File.open(QIODevice::ReadOnly);
  const QByteArray Template = File.readAll();
  for (auto _ : State) {
    TResultCharts Charts;
    FillResultCharts(Charts, R, nullptr);
    const TConclusionInput Input = ConclusionInputOf(
        R, QStringLiteral("Иванов Сергей"), ChartToImage(Charts.RRDoc, kDocChartSize),
        ChartToImage(Charts.SpectrumDoc, kDocChartSize));
    QTextDocument Doc;
    const bool Ok = FillConclusionFromRtf(Doc, Input, Template);
    benchmark::DoNotOptimize(Ok);
  }
}

} // namespace

BENCHMARK(BM_FillConclusion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillConclusionWithCharts)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, TQtApp::Painting);
}

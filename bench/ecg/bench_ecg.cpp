// The ECG page on recordings of one hour (1,843,200 samples, about 4,500 beats) and of 24
// hours (44,236,800 samples, about 106,000 beats; 354 MB of ECG.bfd):
//   BM_LoadECG          ECG.bfd into the signal the page holds: the time, the bytes held and
//                       the process's peak resident memory so far (peak_MB);
//   BM_OpenExamination  the results frame shown and opening the examination (both files, the
//                       analysis, every page), until the frame is painted; peak_MB as above;
//   BM_ScrollStep       one click on the scroll bar's arrow of the shown frame until the
//                       window is repainted: all main-thread time of the step, with the number
//                       of widgets painted (painted). The frame is in the default skin.
// peak_MB is the peak of the whole process up to that benchmark: for the peak of opening a
// 24-hour ECG alone run one benchmark per process, for example
//   bench_ecg --benchmark_filter='BM_LoadECG/24'
#include "QtBenchMain.h"
#include "acquisition/ECGSignal.h"
#include "acquisition/SignalFiles.h"
#include "base/FileUtils.h"
#include "base/SharedRoutines.h"
#include "platform/skins/SkinManager.h"
#include "results/gui/SignalsView.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 512;

std::map<int, std::string> gExams; // hours → examination ID, written once

double PeakMB() {
  rusage U{};
  ::getrusage(RUSAGE_SELF, &U);
  return double(U.ru_maxrss) / 1024;
}

// Hours of a gapless recording: a QRS and a T wave at each beat (about 75 a minute, slowly
// varying), written in large blocks; RR.bfd through the program's own writer.
void WriteExam(const fs::path& Folder, int Hours) {
  fs::create_directories(Folder);
  std::mt19937 Rng(7);
  std::normal_distribution<double> Noise(0.0, 10.0);
  std::vector<std::int64_t> Beats;
  const double Seconds = Hours * 3600.0;
  for (double T = 0.3; T < Seconds - 0.5;) {
    Beats.push_back(std::llround(T * kRate));
    T += 0.8 + 0.03 * std::sin(2 * std::numbers::pi * 0.25 * T) +
         0.04 * std::sin(2 * std::numbers::pi * 0.1 * T) + Noise(Rng) / 1000;
  }
  const int E = CreateSignalFileAt(Folder / "ECG.bfd", "Bench");
  std::vector<float> Block;
  std::size_t B = 0;
  const std::int64_t N = std::int64_t(Hours) * 3600 * kRate;
  for (std::int64_t i = 0; i < N; ++i) {
    while (B + 1 < Beats.size() && Beats[B + 1] < i + kRate * 2 / 5)
      ++B;
    const double Dt = double(i - Beats[B]) * 1000 / kRate; // ms since the beat
    const double Y = 900 * std::exp(-0.5 * (Dt / 10) * (Dt / 10)) +
                     250 * std::exp(-0.5 * ((Dt - 250) / 50) * ((Dt - 250) / 50));
    Block.push_back(RecordedSampleTime(i));
    Block.push_back(float(Y));
    if (Block.size() == 1 << 18 || i + 1 == N) {
      WriteAll(E, Block.data(), Block.size() * sizeof(float));
      Block.clear();
    }
  }
  CloseSignalHandle(E);
  WriteRRFile(Folder / "RR.bfd", "Bench", Beats, N);
}

const std::string& Exam(int Hours) {
  std::string& Id = gExams[Hours];
  if (Id.empty()) {
    const fs::path Dir = fs::temp_directory_path() /
                         ("kesan-bench-ecg-" + std::to_string(::getpid())) / "P" /
                         ("E" + std::to_string(Hours));
    WriteExam(Dir, Hours);
    Id = Dir.string() + "/";
  }
  return Id;
}

void BM_LoadECG(benchmark::State& State) {
  const std::string& Id = Exam(int(State.range(0)));
  TECGSignal Signal;
  for (auto _ : State) {
    LoadECGSignal(Id + "ECG.bfd", Signal);
    benchmark::DoNotOptimize(Signal.Count());
  }
  State.counters["held_MB"] = double(Signal.MemoryBytes()) / (1 << 20);
  State.counters["uniform"] = Signal.Uniform();
  State.counters["peak_MB"] = PeakMB();
}
BENCHMARK(BM_LoadECG)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counts the paint events of every widget while it is installed.
class TPaintCounter : public QObject {
public:
  int Painted = 0;
  bool eventFilter(QObject* O, QEvent* E) override {
    if (E->type() == QEvent::Paint && O->isWidgetType())
      ++Painted;
    return false;
  }
};

std::unique_ptr<TfmSignalsview> ShownFrame(const std::string& Id) {
  auto Frame = std::make_unique<TfmSignalsview>();
  Frame->resize(1280, 800);
  Frame->show();
  QApplication::processEvents();
  Frame->SetSessionID(Id);
  QApplication::processEvents();
  return Frame;
}

void BM_OpenExamination(benchmark::State& State) {
  const std::string& Id = Exam(int(State.range(0)));
  for (auto _ : State) {
    auto Frame = ShownFrame(Id);
    benchmark::DoNotOptimize(Frame.get());
    State.PauseTiming();
    Frame.reset();
    State.ResumeTiming();
  }
  State.counters["peak_MB"] = PeakMB();
}
BENCHMARK(BM_OpenExamination)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ScrollStep(benchmark::State& State) {
  auto Frame = ShownFrame(Exam(int(State.range(0))));
  auto* Bar = Frame->findChild<QScrollBar*>("ScrollBar1");
  TPaintCounter Counter;
  qApp->installEventFilter(&Counter);
  for (auto _ : State) {
    if (Bar->value() >= Bar->maximum())
      Bar->setValue(0);
    Bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QApplication::processEvents(); // delivers the update and paints
  }
  qApp->removeEventFilter(&Counter);
  State.counters["painted"] = double(Counter.Painted) / double(State.iterations());
}
BENCHMARK(BM_ScrollStep)->Arg(1)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
  const auto Setup = [] {
    // The program folder of this build: the conclusion template and the atlas are part of
    // every analysis run.
    SetAppPathForTesting((fs::canonical("/proc/self/exe").parent_path() / ".." / ".." / "app")
                             .lexically_normal()
                             .string() +
                         "/");
    // The frame as the practitioner sees it: in the default skin.
    static TSkinManager Skins;
    return Skins.SetActiveSkin(TSkinManager::kDefaultSkin);
  };
  return RunQtBenchmarks(argc, argv, TQtApp::Widgets, Setup, [] {
    std::error_code Ignored;
    fs::remove_all(fs::temp_directory_path() / ("kesan-bench-ecg-" + std::to_string(::getpid())),
                   Ignored);
  });
}

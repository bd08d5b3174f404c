// Start-up of the main window until its participant list is painted, with an empty database
// and with 10,000 participants, against the floor of reading those participants' Info.txt
// files; switching participant (card filled) and examination (one-hour recordings, the list's
// slides and the worker's analysis included, until painted); the recording window's share of
// a core at real time; the trend of twenty examinations and the window thread's share of
// starting it.
//   QT_QPA_PLATFORM=offscreen build/test/bench/shell/bench_shell
#include "QtBenchMain.h"
#include "UserWait.h"
#include "acquisition/RecordingLoop.h"
#include "acquisition/SignalFiles.h"
#include "acquisition/gui/Training.h"
#include "base/FileUtils.h"
#include "base/SharedRoutines.h"
#include "base/gui/ThreadExecutor.h"
#include "shell/ParticipantTrend.h"
#include "shell/ShellFixtures.h"
#include "shell/gui/DynamicsPage.h"
#include "shell/gui/Main.h"
#include "store/RecordText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kParticipants = 10000;

// The folders made by this run, removed at its end (only those the chosen benchmarks used).
std::vector<std::string>& MadeDirs() {
  static std::vector<std::string> Dirs;
  return Dirs;
}

std::string MakeTempDir(const char* Name) {
  std::string Dir = (fs::temp_directory_path() / (std::string(Name) + "-XXXXXX")).string();
  if (!::mkdtemp(Dir.data()))
    std::abort();
  MadeDirs().push_back(Dir + "/");
  return Dir + "/";
}

void WriteInfo(const fs::path& Folder, const std::string& Text) {
  fs::create_directories(Folder);
  std::ofstream(Folder / "Info.txt", std::ios::binary) << Text;
}

const std::string& EmptyDb() {
  static const std::string Dir = MakeTempDir("kesan-bench-shell-empty");
  return Dir;
}

const std::string& LargeDb() {
  static const std::string Dir = [] {
    const std::string D = MakeTempDir("kesan-bench-shell-large");
    char Folder[64];
    for (int i = 0; i < kParticipants; ++i) {
      std::snprintf(Folder, sizeof Folder, "Student%04d_P%d", i, i);
      WriteInfo(fs::path(D) / "DATA" / Folder, "Name=P" + std::to_string(i) +
                                                   "\r\nAge=" + std::to_string(20 + i % 60) +
                                                   "\r\nGender=" + (i % 2 ? "M" : "W") + "\r\n");
    }
    return D;
  }();
  return Dir;
}

// Two participants, each with a one-hour examination (4,500 beats, 1,843,200 samples).
const std::string& HourDb() {
  static const std::string Dir = [] {
    const std::string D = MakeTempDir("kesan-bench-shell-hour");
    for (int p = 1; p <= 2; ++p) {
      const fs::path Patient =
          fs::path(D) / "DATA" / ("Student000" + std::to_string(p) + "_H" + std::to_string(p));
      WriteInfo(Patient, "Name=H" + std::to_string(p) +
                             "\r\nAge=40\r\nGender=W\r\nAntro1=170\r\n"
                             "Antro5=65\r\n");
      const fs::path Exam = Patient / "Testblock01";
      WriteInfo(Exam, "Date=05-03-2010 14:07\r\nStatus=1\r\n");
      int RR = CreateSignalFileAt(Exam / "RR.bfd", "H");
      double T = 0;
      while (T < 3600) {
        WriteSignalRecord(RR, float(T), 700.0f);
        T += 0.8 + 0.05 * std::sin(2 * M_PI * 0.25 * T) + 0.03 * std::sin(2 * M_PI * 0.08 * T);
      }
      CloseSignalHandle(RR);
      int ECG = CreateSignalFileAt(Exam / "ECG.bfd", "H");
      for (int i = 0; i < 3600 * 512; ++i)
        WriteSignalRecord(ECG, float(i / 512.0), float(200 * std::sin(i / 20.0)));
      CloseSignalHandle(ECG);
    }
    return D;
  }();
  return Dir;
}

std::unique_ptr<TfmMain> StartMain(const std::string& Db, TWorkExecutor* Worker = nullptr) {
  TProgramOptions O;
  O.Db = Db;
  auto W = std::make_unique<TfmMain>(O, nullptr, Worker);
  W->Report = [](TMessageKind, const QString&) {};
  W->resize(1280, 800);
  W->show();
  W->FormShow();
  W->fcTV->FinishTransition();
  W->PatientTV->viewport()->repaint(); // the first painted list
  return W;
}

void BM_StartupEmptyDatabase(benchmark::State& State) {
  EmptyDb();
  for (auto _ : State) {
    auto W = StartMain(EmptyDb());
    benchmark::DoNotOptimize(W->PatientTV->RootNodeCount());
    State.PauseTiming();
    W.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_StartupEmptyDatabase)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Startup10000Participants(benchmark::State& State) {
  LargeDb();
  for (auto _ : State) {
    auto W = StartMain(LargeDb());
    if (W->PatientTV->RootNodeCount() != kParticipants)
      State.SkipWithError("participants missing");
    State.PauseTiming();
    W.reset();
    State.ResumeTiming();
  }
}
BENCHMARK(BM_Startup10000Participants)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: list the folders and read every Info.txt as it is.
void BM_FloorRead10000InfoFiles(benchmark::State& State) {
  LargeDb();
  for (auto _ : State) {
    size_t Bytes = 0;
    for (const auto& E : fs::directory_iterator(fs::path(LargeDb()) / "DATA")) {
      TRecordText R;
      R.LoadFromFile(E.path() / "Info.txt");
      Bytes += R.Read("Name").size();
    }
    benchmark::DoNotOptimize(Bytes);
  }
}
BENCHMARK(BM_FloorRead10000InfoFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SwitchParticipant(benchmark::State& State) {
  auto W = StartMain(LargeDb());
  const auto* Name = W->findChild<QLineEdit*>(QStringLiteral("ENickName"));
  int i = 0;
  for (auto _ : State) {
    W->PatientTV->SetFocusedNode(W->PatientTV->RootNode(++i % 2));
    benchmark::DoNotOptimize(Name->text());
  }
}
BENCHMARK(BM_SwitchParticipant)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Switching between two participants' one-hour examinations as the user sees it, on the
// program's worker thread: back to the participants (the list slides), the other participant,
// its examinations (the list slides, the first one is loaded and analysed) until both slides
// are over and the window is painted with the results.
void BM_SwitchOneHourExamination(benchmark::State& State) {
  TThreadExecutor Worker;
  auto W = StartMain(HourDb(), &Worker);
  W->PatientTV->SetFocusedNode(W->PatientTV->RootNode(0));
  W->SetPatientObservationView(false, true);
  RunEventLoopUntil([&] { return !W->fcTV->InTransition() && !W->Analysing(); });
  int i = 0;
  for (auto _ : State) {
    W->SetPatientObservationView(true, false);
    RunEventLoopUntil([&] { return !W->fcTV->InTransition(); });
    W->PatientTV->SetFocusedNode(W->PatientTV->RootNode(++i % 2));
    W->SetPatientObservationView(false, true); // the examination list, first one focused
    RunEventLoopUntil([&] { return !W->fcTV->InTransition() && !W->Analysing(); });
    benchmark::DoNotOptimize(W->grab());
    if (W->Selection->Current().ExamID.empty())
      State.SkipWithError("no examination selected");
  }
}
BENCHMARK(BM_SwitchOneHourExamination)->Unit(benchmark::kMillisecond)->UseRealTime();

// One participant with twenty complete five-minute examinations, for the trend.
const std::string& TrendParticipant() {
  static const std::string ID = [] {
    const std::string D = MakeTempDir("kesan-bench-shell-trend");
    std::vector<TFixtureExam> Exams;
    for (int i = 0; i < 20; ++i) {
      char Date[32];
      std::snprintf(Date, sizeof Date, "%02d-03-2011 10:00", i + 1);
      Exams.push_back({Date, "1", 375, 0.75 + 0.005 * i});
    }
    return MakeFixtureDatabase(D, {{"Тренд", "M", Exams, {}}})[0];
  }();
  return ID;
}

// The trend of twenty examinations, computed the way the page "Динамика" computes it on its
// own thread (each examination loaded, corrected and analysed, the profile blended).
void BM_TrendOfTwentyExaminations(benchmark::State& State) {
  const std::string& P = TrendParticipant();
  for (auto _ : State) {
    const TParticipantTrend T = BuildParticipantTrend(P);
    if (T.Points.size() != 20)
      State.SkipWithError("examinations missing");
  }
}
BENCHMARK(BM_TrendOfTwentyExaminations)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the window's own thread spends when the page "Динамика" is shown for that participant:
// starting the computation, not waiting for it.
void BM_DynamicsPageShownWithoutWaiting(benchmark::State& State) {
  TDynamicsPage Page;
  Page.resize(1000, 700);
  Page.show();
  int i = 0;
  for (auto _ : State) {
    Page.SetParticipant(++i % 2 ? TrendParticipant() : std::string());
    State.PauseTiming();
    while (Page.Busy())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    State.ResumeTiming();
  }
}
BENCHMARK(BM_DynamicsPageShownWithoutWaiting)->Unit(benchmark::kMillisecond)->UseRealTime();

// One participant without examinations, for the recording window.
const std::string& RecordingDb() {
  static const std::string Dir = [] {
    const std::string D = MakeTempDir("kesan-bench-shell-recording");
    WriteInfo(fs::path(D) / "DATA" / "Student0001_R", "Name=R\r\nAge=40\r\nGender=W\r\n");
    return D;
  }();
  return Dir;
}

// The recording window at real time (the simulated sensor at speed 1): share of one core
// used while it records for 20 s with the sweep chart drawn, at a sweep of range(0) seconds.
// ecg_records shows that every sample was written (512 × 20 + 1).
void BM_RecordingWindowRealTimeCpu(benchmark::State& State) {
  ::setenv("HRVLINK_SPEED", "1", 1);
  ::setenv("HRVLINK_SEED", "3", 1);
  auto W = StartMain(RecordingDb());
  W->PatientTV->SetFocusedNode(W->PatientTV->RootNode(0));
  W->Database.Patient->Find(W->PatientTV->RootNode(0)->Data->ID);
  const std::string Exam = W->PatientTV->RootNode(0)->Data->ID + "Testblock09/";
  fs::create_directories(Exam);
  for (auto _ : State) {
    if (!W->fmTraining->Open(Exam, "00:20")) {
      State.SkipWithError("the simulated sensor could not be opened");
      break;
    }
    W->fmTraining->edtScaleInterval->setText(QString::number(State.range(0)));
    W->fmTraining->resize(1200, 700);
    W->fmTraining->show();
    W->fmTraining->sbStart->click();
    std::clock_t Cpu0 = std::clock();
    const auto Wall0 = std::chrono::steady_clock::now();
    // An event loop that sleeps between events, as the window's own modal loop does (a
    // processEvents loop would spin and measure itself).
    QEventLoop Loop;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
      if (!W->fmTraining->Loop()->IsOpen())
        Loop.quit();
    });
    Poll.start(100);
    Loop.exec();
    const double Cpu = double(std::clock() - Cpu0) / CLOCKS_PER_SEC;
    const double Wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Wall0).count();
    State.SetIterationTime(Wall);
    State.counters["cpu_percent_of_one_core"] = 100.0 * Cpu / Wall;
    State.counters["ecg_records"] = W->fmTraining->Loop()->ECGRecordsWritten();
    W->fmTraining->hide();
  }
  fs::remove_all(Exam);
}
BENCHMARK(BM_RecordingWindowRealTimeCpu)
    ->Arg(5)
    ->Arg(2)
    ->Arg(20)
    ->ArgName("sweep_s")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
  const auto Setup = [] {
    SetAppPathForTesting(KESAN_APP_DIR); // the simulated sensor of the program folder
    return true;
  };
  const auto Cleanup = [] {
    for (const std::string& D : MadeDirs())
      fs::remove_all(D);
  };
  return RunQtBenchmarks(argc, argv, TQtApp::Widgets, Setup, Cleanup);
}

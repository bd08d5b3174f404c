#include "acquisition/RecordingLoop.h"

#include "acquisition/SignalFiles.h"
#include "store/Data.h"

#include "DriverTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A recording view that remembers what the loop showed.
class TRecordedView : public TRecordingView {
public:
  std::vector<std::pair<std::string, std::string>> ScaleTexts;
  std::string BeatText = "unset", Elapsed, Total;
  int Progress = -1, ProgressMax = -1, Closed = 0, Sweeps = 0;
  bool Recording = false;
  void SetScaleTexts(const std::string& Min, const std::string& Max) override {
    ScaleTexts.emplace_back(Min, Max);
  }
  void SetBeatText(const std::string& Text) override { BeatText = Text; }
  void SetProgress(int P, int Max) override {
    Progress = P;
    ProgressMax = Max;
  }
  void SetElapsedText(const std::string& T) override { Elapsed = T; }
  void SetTotalText(const std::string& T) override { Total = T; }
  void SetStartButton(bool R) override { Recording = R; }
  void ProcessMessages() override { ++Sweeps; }
  void CloseWindow() override { ++Closed; }
};

// A database with one participant and one examination, and a loop on a driver folder.
class Recording : public ::testing::Test {
protected:
  TTempDir Dir;
  TDB Db;
  TRecordingSink Messages;
  TRecordedView View;
  std::string Exam;

  void SetUp() override {
    Db.Open(Dir.Dir());
    ASSERT_TRUE(Db.Patient->Add("Тестов"));
    TSeanceData S;
    S.Date = "01-02-2026 10:00";
    ASSERT_TRUE(AddSeanceRecord(Db.Patient->ID(), S, *Db.Seance));
    Exam = S.ID;
  }
  // Runs ticks until the loop stops or no sample arrives any more.
  static void RunToEnd(TRecordingLoop& Loop) {
    for (int i = 0; i < 1000 && Loop.TimerEnabled(); ++i) {
      const int Before = Loop.ECGRecordsWritten();
      Loop.Tick();
      if (Loop.TimerEnabled() && Loop.ECGRecordsWritten() == Before)
        break;
    }
  }
  std::vector<TSignalRecord> Records(const char* Base) {
    std::vector<TSignalRecord> Out;
    TSignalFileHolder View(OpenSignalFile(Exam + Base + ".bfd"));
    if (View)
      for (int i = 0; i < View->Count; ++i)
        Out.push_back(SignalRecordAt(*View, i));
    return Out;
  }
};

// The simulated sensor of the program folder, delivering as fast as it is read.
class SimulatedRecording : public Recording {
protected:
  void SetUp() override {
    Recording::SetUp();
    ::setenv("HRVLINK_SPEED", "0", 1);
    ::setenv("HRVLINK_SEED", "7", 1);
  }
  std::string Folder = std::string(KESAN_APP_DIR) + "/";
};

} // namespace

TEST(RecordingTexts, BeatAndTimeTexts) {
  EXPECT_EQ(BeatText(0.857f), "(RR = 857 мс; Пульс = 70 уд./мин.)");
  EXPECT_EQ(BeatText(0.8f), "(RR = 800 мс; Пульс = 75 уд./мин.)");
  EXPECT_EQ(BeatText(0), " ");
  EXPECT_EQ(BeatText(-1), " ");
  EXPECT_EQ(BeatText(NAN), " ");
  EXPECT_EQ(MinutesSecondsText(300), "5:00");
  EXPECT_EQ(MinutesSecondsText(65), "1:05");
  EXPECT_EQ(MinutesSecondsText(0), "0:00");
  EXPECT_EQ(MinutesSecondsText(2.5f), "0:02"); // halves to even
}

TEST_F(Recording, SettingsComeFromTheParticipantWithDefaults) {
  auto& P = *Db.Patient;
  TRecordingSettings S = LoadRecordingSettings(P);
  EXPECT_EQ(S.ScaleMinimum, -800);
  EXPECT_EQ(S.SkipTime, 400);
  P.SetValue(PatientKey::Threshold, "55.5");
  P.SetValue(PatientKey::ScaleTime, "x");
  S = LoadRecordingSettings(P);
  EXPECT_EQ(S.Threshold, 55.5f);
  EXPECT_EQ(S.ScaleTime, 5);

  TDriverFolder Driver(KESAN_FAKE_DRIVER);
  TDevice Device(Messages, Driver.Folder());
  TRecordingLoop Loop(Device, P, View, Messages);
  Loop.LoadSettings();
  EXPECT_EQ(Loop.ThresholdText, "55.5");
  EXPECT_FLOAT_EQ(Loop.Detector().ECGThreshold, 55.5f);
  EXPECT_FLOAT_EQ(Loop.Detector().ECGSkipTime, 0.4f);
  Loop.SkipTimeText = "not a number"; // keeps the old value
  Loop.ThresholdText = "70";
  Loop.AlgorithmChanged();
  EXPECT_FLOAT_EQ(Loop.Detector().ECGSkipTime, 0.4f);
  EXPECT_FLOAT_EQ(Loop.Detector().ECGThreshold, 70);
  Loop.ScaleMaxText = "-300"; // the axis spans from the smaller to the larger
  Loop.ScaleMinText = "300";
  Loop.ScaleChanged();
  EXPECT_EQ(Loop.AmplitudeAxisMin(), -300);
  EXPECT_EQ(Loop.AmplitudeAxisMax(), 300);
  Loop.SaveSettings();
  TDB Again;
  Again.Open(Dir.Dir());
  EXPECT_EQ(Again.Patient->GetValue(PatientKey::Threshold), "70");
  EXPECT_EQ(Again.Patient->GetValue(PatientKey::ScaleMinimum), "300");
}

TEST_F(Recording, SensorThatCannotStartIsReported) {
  TDriverFolder Driver(KESAN_FAKE_DRIVER);
  Driver.Fake().StartResult = 0;
  TDevice Device(Messages, Driver.Folder());
  TRecordingLoop Loop(Device, *Db.Patient, View, Messages);
  EXPECT_FALSE(Loop.Execute(Exam, "05:00"));
  ASSERT_EQ(Messages.Shown.size(), 1u);
  EXPECT_EQ(Messages.Shown[0].Text, "Не удалось проинициализировать устройство...");
  EXPECT_EQ(Messages.Shown[0].Buttons, TMessageButtons::Cancel);
  EXPECT_FALSE(Loop.TimerEnabled());
}

TEST_F(Recording, InterruptedBeforeAnySampleLeavesNoFiles) {
  TDriverFolder Driver(KESAN_FAKE_DRIVER);
  Driver.Script({{false, 0, 0}});
  TDevice Device(Messages, Driver.Folder());
  TRecordingLoop Loop(Device, *Db.Patient, View, Messages);
  ASSERT_TRUE(Loop.Execute(Exam, " 1:00"));
  EXPECT_EQ(View.Total, "1:00");
  EXPECT_EQ(Loop.DurationSeconds(), 60);
  Loop.StartPressed();
  EXPECT_TRUE(View.Recording);
  Loop.Tick();
  Loop.StartPressed(); // "Прервать"
  EXPECT_TRUE(Loop.IsRecorded());
  EXPECT_FALSE(Loop.IsOpen());
  EXPECT_FALSE(fs::exists(Exam + "ECG.bfd"));
  EXPECT_FALSE(fs::exists(Exam + "RR.bfd"));
  EXPECT_NE(Driver.TakeLog().find("Stop(7);Close(7);"), std::string::npos);
}

TEST_F(Recording, UnfilteredSamplesAreHalvedInvertedAndBadValuesHeld) {
  TDriverFolder Driver(KESAN_FAKE_DRIVER);
  // Watching first: two samples before the start button count for nothing.
  Driver.Script({{true, 10, 100}, {true, 12, 101}});
  TDevice Device(Messages, Driver.Folder());
  TRecordingLoop Loop(Device, *Db.Patient, View, Messages);
  ASSERT_TRUE(Loop.Execute(Exam, "00:01"));
  Loop.FilterSignal = false;
  Loop.InvertSignal = true;
  Loop.Tick();
  EXPECT_FALSE(fs::exists(Exam + "ECG.bfd"));
  Loop.StartPressed();
  Driver.Script({{true, 100, 200},
                 {true, NAN, 201},
                 {true, INFINITY, 202},
                 {true, -40, 203},
                 {false, 0, 0},
                 {true, 8, 204}});
  Loop.Tick(); // ends at the null read
  Loop.Tick();
  Loop.Close();
  const auto R = Records("ECG");
  ASSERT_EQ(R.size(), 5u);
  const float Expected[] = {-50, -50, -50, 20, -4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(R[i].First, i / 512.0f) << i; // time since the first recorded sample
    EXPECT_FLOAT_EQ(R[i].Second, Expected[i]) << i;
  }
}

TEST_F(Recording, FilteredRecordingStaysFiniteThroughBadSamples) {
  TDriverFolder Driver(KESAN_FAKE_DRIVER);
  TDevice Device(Messages, Driver.Folder());
  TRecordingLoop Loop(Device, *Db.Patient, View, Messages);
  ASSERT_TRUE(Loop.Execute(Exam, "05:00"));
  std::vector<TFakeStep> Steps;
  for (std::uint32_t i = 0; i < 2000; ++i)
    Steps.push_back({true, i % 500 == 250 ? NAN : std::sin(i * 0.1f) * 400, i});
  auto& F = Driver.Fake();
  F.StepCount = 0;
  F.NextStep = 0;
  for (const auto& S : Steps)
    F.Steps[F.StepCount++] = S;
  Loop.StartPressed();
  Loop.Tick();
  Loop.Close();
  const auto R = Records("ECG");
  ASSERT_EQ(R.size(), 2000u);
  for (const auto& Rec : R)
    ASSERT_TRUE(std::isfinite(Rec.Second));
}

TEST_F(Recording, SweepEndRescalesOnlyOutsideTheComfortBand) {
  Db.Patient->SetValue(PatientKey::ScaleTime, "0.1"); // a sweep of 51 samples
  Db.Patient->Update();
  struct TCase {
    float Device; // constant device value: µV × 2
    bool Rescaled;
    const char* Max;
  };
  const TCase Cases[] = {{200, true, "200"}, {800, false, ""}, {1200, true, "1200"}};
  for (const auto& C : Cases) {
    TDriverFolder Driver(KESAN_FAKE_DRIVER);
    TDevice Device(Messages, Driver.Folder());
    TRecordedView V;
    TRecordingLoop Loop(Device, *Db.Patient, V, Messages);
    ASSERT_TRUE(Loop.Execute(Exam, "00:10"));
    Loop.FilterSignal = false;
    auto& F = Driver.Fake();
    F.StepCount = 0;
    F.NextStep = 0;
    for (std::uint32_t i = 0; i < 60; ++i)
      F.Steps[F.StepCount++] = {true, C.Device, i};
    V.ScaleTexts.clear();
    Loop.StartPressed();
    Loop.Tick();
    EXPECT_EQ(V.Sweeps, 1) << C.Device;
    if (C.Rescaled) {
      ASSERT_EQ(V.ScaleTexts.size(), 1u) << C.Device;
      EXPECT_EQ(V.ScaleTexts[0].second, C.Max);
      EXPECT_EQ(V.ScaleTexts[0].first, std::string("-") + C.Max);
      EXPECT_EQ(Loop.AmplitudeAxisMax(), std::atof(C.Max));
    } else {
      EXPECT_TRUE(V.ScaleTexts.empty()) << C.Device;
    }
    // The time axis moved on by one sweep.
    EXPECT_NEAR(Loop.TimeAxisMin() * 86400, 0.1, 1e-6);
    Loop.Close();
  }
}

TEST_F(SimulatedRecording, DurationsWriteExactlyTheSamplesWithinThem) {
  const std::pair<const char*, int> Cases[] = {{"05:00", 153601}, {"00:00", 1}, {"  :  ", 1}};
  for (const auto& [Limit, Count] : Cases) {
    TDevice Device(Messages, Folder);
    TRecordedView V;
    TRecordingLoop Loop(Device, *Db.Patient, V, Messages);
    ASSERT_TRUE(Loop.Execute(Exam, Limit)) << Limit;
    Loop.StartPressed();
    RunToEnd(Loop);
    EXPECT_FALSE(Loop.IsOpen()) << Limit;
    EXPECT_EQ(V.Closed, 1) << Limit;
    EXPECT_EQ(Loop.ECGRecordsWritten(), Count) << Limit;
    const auto R = Records("ECG");
    ASSERT_EQ(static_cast<int>(R.size()), Count) << Limit;
    EXPECT_EQ(R.back().First, (Count - 1) / 512.0f);
    if (Count > 1) {
      EXPECT_EQ(V.Progress, 300);
      EXPECT_EQ(V.Elapsed, "5:00");
      // About 70 beats a minute, each written as it was found.
      const auto Beats = Records("RR");
      EXPECT_EQ(static_cast<int>(Beats.size()), Loop.RRRecordsWritten());
      EXPECT_NEAR(Beats.size(), 350, 30);
      EXPECT_NE(V.BeatText.find("Пульс"), std::string::npos);
    }
  }
}

namespace {

struct TScore {
  int Matched = 0, Missed = 0, Extra = 0;
  double Sensitivity() const { return 100.0 * Matched / std::max(1, Matched + Missed); }
  double Predictivity() const { return 100.0 * Matched / std::max(1, Matched + Extra); }
};

// Beat-by-beat comparison with a 50 ms window, skipping the first 2 s (the detector reports
// a beat only after a first one) and the last second.
TScore ScoreBeats(const std::vector<double>& Truth, const std::vector<double>& Found,
                  double Length) {
  TScore S;
  std::vector<bool> Used(Found.size(), false);
  auto Inside = [&](double T) { return T >= 2 && T <= Length - 1; };
  for (double T : Truth) {
    if (!Inside(T))
      continue;
    bool Hit = false;
    for (std::size_t i = 0; i < Found.size() && !Hit; ++i)
      if (!Used[i] && std::fabs(Found[i] - T) <= 0.05)
        Used[i] = Hit = true;
    Hit ? ++S.Matched : ++S.Missed;
  }
  for (std::size_t i = 0; i < Found.size(); ++i)
    if (!Used[i] && Inside(Found[i]))
      ++S.Extra;
  return S;
}

} // namespace

// Scores the detector with the recording filters on simulated recordings against the
// simulator's own R-peak times, at the default and at a raised threshold.
TEST_F(SimulatedRecording, DetectorFindsTheTrueBeats) {
  struct TSignal {
    const char* Rate;
    bool Clean;
    const char* Ectopic = "0"; // premature beats per minute
  };
  const TSignal Signals[] = {{"50", true},  {"70", true},   {"90", true},
                             {"120", true}, {"50", false},  {"70", false},
                             {"90", false}, {"120", false}, {"70", false, "6"}};
  const fs::path TruthFile = Dir.Path() / "truth.txt";
  for (const char* Threshold : {"100", "250"}) {
    TScore CleanTotal, NoisyTotal;
    for (const auto& Sig : Signals) {
      ::setenv("HRVLINK_HR", Sig.Rate, 1);
      ::setenv("HRVLINK_TRUTH", TruthFile.c_str(), 1);
      ::setenv("HRVLINK_ECTOPIC", Sig.Ectopic, 1);
      for (const char* Var : {"HRVLINK_NOISE", "HRVLINK_MAINS", "HRVLINK_WANDER"}) {
        if (Sig.Clean)
          ::setenv(Var, "0", 1);
        else
          ::unsetenv(Var);
      }
      TDevice Device(Messages, Folder);
      TRecordedView V;
      TRecordingLoop Loop(Device, *Db.Patient, V, Messages);
      ASSERT_TRUE(Loop.Execute(Exam, "02:00"));
      Loop.ThresholdText = Threshold;
      Loop.AlgorithmChanged();
      Loop.StartPressed();
      RunToEnd(Loop);
      std::vector<double> Truth, Found;
      std::ifstream In(TruthFile);
      for (double T; In >> T;)
        Truth.push_back(T); // the recording starts at counter 0, so the time bases agree
      for (const auto& R : Records("RR"))
        Found.push_back(R.First);
      const TScore S = ScoreBeats(Truth, Found, 120);
      TScore& Total = Sig.Clean ? CleanTotal : NoisyTotal;
      Total.Matched += S.Matched;
      Total.Missed += S.Missed;
      Total.Extra += S.Extra;
      std::printf("threshold %s µV, %s beats/min, %s, %s ectopic/min: Se %.2f %%, +P %.2f %% "
                  "(%d beats)\n",
                  Threshold, Sig.Rate, Sig.Clean ? "clean" : "default noise", Sig.Ectopic,
                  S.Sensitivity(), S.Predictivity(), S.Matched + S.Missed);
    }
    std::printf("threshold %s µV: clean Se %.2f %% +P %.2f %%; with noise Se %.2f %% +P %.2f %%\n",
                Threshold, CleanTotal.Sensitivity(), CleanTotal.Predictivity(),
                NoisyTotal.Sensitivity(), NoisyTotal.Predictivity());
    if (std::string(Threshold) == "250") {
      EXPECT_GE(CleanTotal.Sensitivity(), 99.5);
      EXPECT_GE(CleanTotal.Predictivity(), 99.5);
    }
  }
}

#include "acquisition/RecordingLoop.h"

#include "acquisition/BeatScoring.h"
#include "acquisition/Redetection.h"
#include "acquisition/SignalFiles.h"
#include "store/Data.h"

#include "DriverTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>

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
struct TNature {
  const char* Name;
  std::vector<std::pair<const char*, const char*>> Env; // HRVLINK_* beyond the defaults
};

const char* const kNatureVars[] = {"HRVLINK_HR",       "HRVLINK_NOISE",         "HRVLINK_MAINS",
                                   "HRVLINK_WANDER",   "HRVLINK_ECTOPIC",       "HRVLINK_T_AMP",
                                   "HRVLINK_T_WIDTH",  "HRVLINK_T_DELAY",       "HRVLINK_BURSTS",
                                   "HRVLINK_BURST_UV", "HRVLINK_ECTOPIC_WIDTH", "HRVLINK_R_AMP",
                                   "HRVLINK_P_AMP",    "HRVLINK_QRS_INVERT"};

class SimulatedRecording : public Recording {
protected:
  // Threshold: the threshold detector's fixed threshold, automatic when null.
  TBeatScore RecordAndScore(const TNature& N, const char* Threshold, const char* Duration,
                            double Seconds, TDetectorKind Kind = TDetectorKind::Threshold,
                            double EdgeSec = 5);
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
  // Never below the minimums (10 µV, 200 ms), and the texts say what is used.
  for (const char* Low : {"1", "-5", "0", "9.99"}) {
    Loop.ThresholdText = Low;
    Loop.SkipTimeText = Low;
    Loop.AlgorithmChanged();
    EXPECT_FLOAT_EQ(Loop.Detector().ECGThreshold, 10) << Low;
    EXPECT_FLOAT_EQ(Loop.Detector().ECGSkipTime, 0.2f) << Low;
    EXPECT_EQ(Loop.ThresholdText, "10") << Low;
    EXPECT_EQ(Loop.SkipTimeText, "200") << Low;
  }
  Loop.ThresholdText = "70";
  Loop.SkipTimeText = "400";
  Loop.AlgorithmChanged();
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

// A burst widens the scale; once the sweeps peak well inside it again, a few sweeps later it
// is fitted back to them, and then it stays.
TEST_F(Recording, ScaleNarrowsBackAfterABurst) {
  Db.Patient->SetValue(PatientKey::ScaleTime, "0.1"); // a sweep of 51 samples
  Db.Patient->Update();
  TDriverFolder Driver(KESAN_FAKE_DRIVER);
  TDevice Device(Messages, Driver.Folder());
  TRecordedView V;
  TRecordingLoop Loop(Device, *Db.Patient, V, Messages);
  ASSERT_TRUE(Loop.Execute(Exam, "00:10"));
  Loop.FilterSignal = false;
  auto& F = Driver.Fake();
  F.StepCount = 0;
  F.NextStep = 0;
  const int Sweep = 52;
  for (std::uint32_t i = 0; i < 9 * Sweep; ++i) // 800 µV for a sweep, then 550 µV
    F.Steps[F.StepCount++] = {true, i < Sweep ? 1600.0f : 1100.0f, i};
  V.ScaleTexts.clear();
  Loop.StartPressed();
  Loop.Tick();
  std::vector<std::string> Maxima;
  for (const auto& T : V.ScaleTexts)
    Maxima.push_back(T.second);
  // 550 is 0.34 of 1600: inside the band, yet below 0.4 of the scale for three sweeps.
  EXPECT_EQ(Maxima, (std::vector<std::string>{"1600", "1100"}));
  EXPECT_EQ(Loop.AmplitudeAxisMax(), 1100);
  Loop.Close();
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

// Records Seconds of the simulated sensor with the given nature through the loop (threshold
// text Threshold, or automatic when null) and scores RR.bfd against the sensor's true beats.
TBeatScore SimulatedRecording::RecordAndScore(const TNature& N, const char* Threshold,
                                              const char* Duration, double Seconds,
                                              TDetectorKind Kind, double EdgeSec) {
  for (const char* Var : kNatureVars)
    ::unsetenv(Var);
  for (const auto& [Var, Value] : N.Env)
    ::setenv(Var, Value, 1);
  const fs::path TruthFile = Dir.Path() / "truth.txt";
  ::setenv("HRVLINK_TRUTH", TruthFile.c_str(), 1);
  TDevice Device(Messages, Folder);
  TRecordedView V;
  TRecordingLoop Loop(Device, *Db.Patient, V, Messages);
  EXPECT_TRUE(Loop.Execute(Exam, Duration));
  Loop.DetectorKind = Kind;
  Loop.AutoThreshold = Threshold == nullptr;
  if (Threshold)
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
  for (const char* Var : kNatureVars)
    ::unsetenv(Var);
  ::unsetenv("HRVLINK_TRUTH");
  // The automatic threshold learns the signal over its first seconds (the loop watches
  // before a recording starts, this one does not): scored from 5 s on by default.
  return ScoreBeats(Truth, Found, Seconds, {0.15, EdgeSec});
}

// The detector with the recording filters on simulated recordings, against the simulator's
// own R-peak times, at fixed thresholds.
TEST_F(SimulatedRecording, DetectorFindsTheTrueBeats) {
  const TNature Clean[] = {{"clean 50",
                            {{"HRVLINK_HR", "50"},
                             {"HRVLINK_NOISE", "0"},
                             {"HRVLINK_MAINS", "0"},
                             {"HRVLINK_WANDER", "0"}}},
                           {"clean 70",
                            {{"HRVLINK_HR", "70"},
                             {"HRVLINK_NOISE", "0"},
                             {"HRVLINK_MAINS", "0"},
                             {"HRVLINK_WANDER", "0"}}},
                           {"clean 90",
                            {{"HRVLINK_HR", "90"},
                             {"HRVLINK_NOISE", "0"},
                             {"HRVLINK_MAINS", "0"},
                             {"HRVLINK_WANDER", "0"}}},
                           {"clean 120",
                            {{"HRVLINK_HR", "120"},
                             {"HRVLINK_NOISE", "0"},
                             {"HRVLINK_MAINS", "0"},
                             {"HRVLINK_WANDER", "0"}}}};
  TBeatScore Total;
  for (const TNature& N : Clean)
    Total += RecordAndScore(N, "250", "02:00", 120);
  EXPECT_GE(Total.Sensitivity(), 99.5);
  EXPECT_GE(Total.Predictivity(), 99.5);
}

// Signals whose nature defeats the fixed default of a new participant (100 µV, 400 ms): a
// tall, steep T wave after the refractory time, a fast rate, bursts of muscle noise and
// electrode motion. The automatic threshold finds every beat and takes no T wave for one, on
// these and on ordinary signals and wide ventricular beats; inside bursts it errs less.
TEST_F(SimulatedRecording, AutomaticThresholdFindsTheBeatsTheFixedDefaultGetsWrong) {
  const struct {
    TNature Nature;
    bool FixedFails;
    bool AutoExact = true;
  } Cases[] = {
      {{"ordinary 70", {}}, false},
      {{"fast 140", {{"HRVLINK_HR", "140"}}}, true},
      {{"slow 45", {{"HRVLINK_HR", "45"}}}, false},
      {{"low R 300 µV", {{"HRVLINK_R_AMP", "300"}}}, false},
      {{"tall late T 60",
        {{"HRVLINK_HR", "60"},
         {"HRVLINK_T_AMP", "2"},
         {"HRVLINK_T_WIDTH", "0.7"},
         {"HRVLINK_T_DELAY", "1.6"}}},
       true},
      {{"tall late T 100",
        {{"HRVLINK_HR", "100"},
         {"HRVLINK_T_AMP", "2"},
         {"HRVLINK_T_WIDTH", "0.7"},
         {"HRVLINK_T_DELAY", "1.6"}}},
       false},
      {{"noise bursts", {{"HRVLINK_BURSTS", "6"}, {"HRVLINK_BURST_UV", "60"}}}, true, false},
      {{"wide ventricular beats", {{"HRVLINK_ECTOPIC", "10"}, {"HRVLINK_ECTOPIC_WIDTH", "2.2"}}},
       false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Nature.Name);
    const TBeatScore Fixed = RecordAndScore(C.Nature, "100", "02:00", 120);
    const TBeatScore Auto = RecordAndScore(C.Nature, nullptr, "02:00", 120);
    const int FixedErrors = Fixed.FalseNegatives + Fixed.FalsePositives;
    const int AutoErrors = Auto.FalseNegatives + Auto.FalsePositives;
    if (C.FixedFails) {
      EXPECT_GT(FixedErrors, 0);
    }
    if (C.AutoExact) {
      EXPECT_EQ(Auto.FalseNegatives, 0);
      EXPECT_EQ(Auto.FalsePositives, 0);
    } else { // inside a burst a beat's climb can drown: fewer errors, not none
      EXPECT_LT(AutoErrors, FixedErrors);
    }
    EXPECT_GT(Auto.TruePositives, 50);
  }
}

// "Авто" is stored beside the threshold; settings saved before it existed keep their meaning.
TEST_F(Recording, AutomaticThresholdIsStoredAndReadBack) {
  const struct {
    const char* Threshold; // stored threshold, nullptr: none
    const char* Auto;      // stored "auto" key, nullptr: none
    bool Expected;
  } Cases[] = {
      {nullptr, nullptr, true}, // a new participant
      {"250", nullptr, false},  // a threshold saved by hand before
      {"250", "1", true},       {"250", "0", false}, {nullptr, "0", false},
  };
  auto& P = *Db.Patient;
  for (const auto& C : Cases) {
    P.SetValue(PatientKey::Threshold, C.Threshold ? C.Threshold : "");
    P.SetValue(PatientKey::AutoThreshold, C.Auto ? C.Auto : "");
    EXPECT_EQ(LoadRecordingSettings(P).AutoThreshold, C.Expected)
        << (C.Threshold ? C.Threshold : "-") << " " << (C.Auto ? C.Auto : "-");
  }

  TDriverFolder Driver(KESAN_FAKE_DRIVER);
  TDevice Device(Messages, Driver.Folder());
  for (bool Auto : {false, true}) {
    TRecordingLoop Loop(Device, P, View, Messages);
    Loop.LoadSettings();
    Loop.AutoThreshold = Auto;
    Loop.ThresholdText = "180";
    Loop.AlgorithmChanged();
    Loop.SaveSettings();
    TDB Again;
    Again.Open(Dir.Dir());
    EXPECT_EQ(Again.Patient->GetValue(PatientKey::AutoThreshold), Auto ? "1" : "0");
    EXPECT_EQ(LoadRecordingSettings(*Again.Patient).AutoThreshold, Auto);
    TRecordingLoop Reloaded(Device, *Again.Patient, View, Messages);
    Reloaded.LoadSettings();
    EXPECT_EQ(Reloaded.AutoThreshold, Auto);
    // Fixed: the typed value is the detector's threshold, exactly as before.
    if (!Auto) {
      EXPECT_FLOAT_EQ(Reloaded.ThresholdInUse(), 180);
    }
  }
}

// ECG.bfd holds the filtered signal: finding the beats in it again with the recording's
// settings gives the recording's beats, plus the first peak, which the recording keeps only
// as the start of the first interval. The automatic threshold, which the recording (started
// here without watching) learns over its first 2 s, is learnt from the file's first seconds
// before the search: the first beats are found as well, and once the two runs' estimates
// agree, the same beats.
TEST_F(SimulatedRecording, RedetectionFromTheStoredSignalEqualsTheRecording) {
  const TNature Nature{
      "bursts and wide beats",
      {{"HRVLINK_BURSTS", "6"}, {"HRVLINK_ECTOPIC", "6"}, {"HRVLINK_ECTOPIC_WIDTH", "1.8"}}};
  for (const char* Threshold : {static_cast<const char*>(nullptr), "100", "300"}) {
    SCOPED_TRACE(Threshold ? Threshold : "auto");
    RecordAndScore(Nature, Threshold, "01:00", 60);
    TDetectorSettings S;
    S.Kind = TDetectorKind::Threshold;
    S.Auto = Threshold == nullptr;
    if (Threshold)
      S.Threshold = static_cast<float>(std::atof(Threshold));
    TRRList Again;
    ASSERT_TRUE(RedetectMarkers(Exam + "ECG.bfd", S, Again));
    // The automatic threshold's estimates of the two runs agree once the stretches of the
    // first seconds have left their medians (9 stretches of 2 s).
    const float From = Threshold ? 0 : 25000; // ms
    std::vector<float> Recorded;
    for (const auto& R : Records("RR"))
      if (R.First * 1000 >= From)
        Recorded.push_back(R.First * 1000);
    ASSERT_FALSE(Recorded.empty());
    std::vector<float> Found;
    for (const TRRData& M : Again)
      if (M.Rtime >= Recorded.front())
        Found.push_back(M.Rtime);
    EXPECT_EQ(Found, Recorded);
    if (Threshold) { // the recording's first peak only set the start of the first interval
      EXPECT_EQ(Again.size(), Recorded.size() + 1);
    } else { // the beats of the seconds the recording spent learning are found too
      ASSERT_FALSE(Again.empty());
      EXPECT_LT(Again.front().Rtime, 1500);
    }
  }
}

// While "Авто" is on, the edits show the values in use; unticking keeps them as the fixed
// values.
TEST_F(SimulatedRecording, ValuesInUseAreShownAndKeptWhenUnticked) {
  ::setenv("HRVLINK_R_AMP", "2000", 1);
  TDevice Device(Messages, Folder);
  struct TAlgorithmView : TRecordedView {
    std::vector<std::string> Thresholds;
    void SetAlgorithmTexts(const std::string& T, const std::string&) override {
      Thresholds.push_back(T);
    }
  } V;
  TRecordingLoop Loop(Device, *Db.Patient, V, Messages);
  ASSERT_TRUE(Loop.Execute(Exam, "00:20"));
  ASSERT_TRUE(Loop.AutoThreshold);
  Loop.DetectorKind = TDetectorKind::Threshold;
  Loop.AlgorithmChanged();
  Loop.StartPressed();
  RunToEnd(Loop);
  ::unsetenv("HRVLINK_R_AMP");
  ASSERT_FALSE(V.Thresholds.empty());
  EXPECT_EQ(V.Thresholds.back(), Loop.ThresholdText);
  const float InUse = Loop.ThresholdInUse();
  // A fraction of a 2 mV R wave's climb, far above the fixed default.
  EXPECT_GT(InUse, 200);
  EXPECT_LT(InUse, 2000);
  Loop.AutoThreshold = false;
  Loop.AlgorithmChanged();
  EXPECT_FLOAT_EQ(Loop.ThresholdInUse(), std::round(InUse));
}

// The QRS detector, a new participant's default, on the simulated natures, through the loop:
// every beat from the first one on, none taken from a T or P wave, whichever way the QRS
// points.
TEST_F(SimulatedRecording, QrsDetectorFindsEveryBeatOfTheNatures) {
  const TNature Natures[] = {
      {"ordinary 70", {}},
      {"fast 140", {{"HRVLINK_HR", "140"}}},
      {"slow 40", {{"HRVLINK_HR", "40"}}},
      {"low R 300 µV", {{"HRVLINK_R_AMP", "300"}}},
      {"tall late T 60",
       {{"HRVLINK_HR", "60"},
        {"HRVLINK_T_AMP", "2"},
        {"HRVLINK_T_WIDTH", "0.7"},
        {"HRVLINK_T_DELAY", "1.6"}}},
      {"tall P", {{"HRVLINK_P_AMP", "4"}}},
      {"a quarter of the QRS downwards", {{"HRVLINK_QRS_INVERT", "0.25"}}},
      {"every QRS downwards, wide ventricular beats",
       {{"HRVLINK_QRS_INVERT", "1"}, {"HRVLINK_ECTOPIC", "6"}, {"HRVLINK_ECTOPIC_WIDTH", "1.8"}}},
      {"strong wander", {{"HRVLINK_WANDER", "400"}}},
  };
  for (const TNature& N : Natures) {
    SCOPED_TRACE(N.Name);
    // Scored from the first second: the beats of the learning seconds are reported too.
    const TBeatScore S = RecordAndScore(N, nullptr, "01:00", 60, TDetectorKind::Qrs, 0.5);
    EXPECT_EQ(S.FalseNegatives, 0);
    EXPECT_EQ(S.FalsePositives, 0);
    EXPECT_GT(S.TruePositives, 35);
  }
}

// With the QRS detector, RR.bfd of a recording started at once holds every beat, the first
// one included, and finding the beats again in its ECG.bfd gives exactly those beats.
TEST_F(SimulatedRecording, QrsRedetectionFromTheStoredSignalEqualsTheRecording) {
  const TNature Nature{"bursts, wide beats, a quarter downwards",
                       {{"HRVLINK_BURSTS", "6"},
                        {"HRVLINK_ECTOPIC", "6"},
                        {"HRVLINK_ECTOPIC_WIDTH", "1.8"},
                        {"HRVLINK_QRS_INVERT", "0.25"}}};
  RecordAndScore(Nature, nullptr, "01:00", 60, TDetectorKind::Qrs);
  std::vector<float> Recorded;
  for (const auto& R : Records("RR"))
    Recorded.push_back(R.First * 1000);
  ASSERT_GT(Recorded.size(), 50u);
  EXPECT_LT(Recorded.front(), 1500);
  TRRList Again;
  ASSERT_TRUE(RedetectMarkers(Exam + "ECG.bfd", TDetectorSettings{}, Again));
  std::vector<float> Found;
  for (const TRRData& M : Again)
    Found.push_back(M.Rtime);
  EXPECT_EQ(Found, Recorded);
}

// The detector choice is stored with the participant: a missing key is the QRS detector,
// except for a participant whose record holds a fixed threshold from before.
TEST_F(Recording, DetectorChoiceIsStoredAndReadBack) {
  const struct {
    const char* Detector; // stored choice, nullptr: none
    const char* Threshold;
    const char* Auto;
    TDetectorKind Expected;
  } Cases[] = {
      {nullptr, nullptr, nullptr, TDetectorKind::Qrs},     // a new participant
      {nullptr, "250", nullptr, TDetectorKind::Threshold}, // a threshold set by hand before
      {nullptr, "250", "0", TDetectorKind::Threshold},     // a fixed threshold saved before
      {nullptr, "250", "1", TDetectorKind::Qrs},           // the automatic threshold before
      {"threshold", nullptr, nullptr, TDetectorKind::Threshold},
      {"qrs", "250", nullptr, TDetectorKind::Qrs},
      {"nonsense", nullptr, nullptr, TDetectorKind::Qrs},
  };
  auto& P = *Db.Patient;
  for (const auto& C : Cases) {
    P.SetValue(PatientKey::Detector, C.Detector ? C.Detector : "");
    P.SetValue(PatientKey::Threshold, C.Threshold ? C.Threshold : "");
    P.SetValue(PatientKey::AutoThreshold, C.Auto ? C.Auto : "");
    EXPECT_EQ(LoadRecordingSettings(P).Detector, C.Expected)
        << (C.Detector ? C.Detector : "-") << " " << (C.Threshold ? C.Threshold : "-") << " "
        << (C.Auto ? C.Auto : "-");
  }

  TDriverFolder Driver(KESAN_FAKE_DRIVER);
  TDevice Device(Messages, Driver.Folder());
  for (TDetectorKind Kind : {TDetectorKind::Threshold, TDetectorKind::Qrs}) {
    TRecordingLoop Loop(Device, P, View, Messages);
    Loop.LoadSettings();
    Loop.DetectorKind = Kind;
    Loop.AlgorithmChanged();
    Loop.SaveSettings();
    TDB Again;
    Again.Open(Dir.Dir());
    EXPECT_EQ(Again.Patient->GetValue(PatientKey::Detector), DetectorKindText(Kind));
    TRecordingLoop Reloaded(Device, *Again.Patient, View, Messages);
    Reloaded.LoadSettings();
    EXPECT_EQ(Reloaded.DetectorKind, Kind);
  }
}

// The recording's times are measured from the sensor's counter differences: a counter far
// from 0, or one that wraps at 2^32 during the recording, gives the same files as one that
// starts at 0 — every sample one sample period after the one before, the beats at their true
// times, and the recording ends at its duration.
TEST_F(SimulatedRecording, TimesFollowTheCounterWhereverItStartsAndAcrossItsWrap) {
  // 12 s of a beat every 0.83 s, played once (the sensor then falls silent): without an end
  // of its own the recording would stop there with its files short.
  const fs::path Signal = Dir.Path() / "signal.txt";
  {
    std::ofstream Out(Signal);
    Out << std::fixed << std::setprecision(3);
    for (int K = 0; K < 12 * 512; ++K) {
      const double T = K / 512.0, Phase = std::fmod(T, 0.83);
      Out << 1000 * std::exp(-std::pow((Phase - 0.3) / 0.012, 2)) +
                 250 * std::exp(-std::pow((Phase - 0.55) / 0.05, 2))
          << '\n';
    }
  }
  ::setenv("HRVLINK_REPLAY", Signal.c_str(), 1);
  ::setenv("HRVLINK_REPLAY_LOOP", "0", 1);
  std::vector<TSignalRecord> ECG0, RR0;
  for (const char* Counter : {"0", "100000000", "4294964736"}) { // 2^32 - 2560: wraps at 5 s
    SCOPED_TRACE(Counter);
    ::setenv("HRVLINK_COUNTER", Counter, 1);
    TDevice Device(Messages, Folder);
    TRecordedView V;
    TRecordingLoop Loop(Device, *Db.Patient, V, Messages);
    ASSERT_TRUE(Loop.Execute(Exam, "00:10"));
    Loop.StartPressed();
    RunToEnd(Loop);
    EXPECT_FALSE(Loop.IsOpen()); // ended by its duration
    EXPECT_EQ(V.Closed, 1);
    EXPECT_EQ(V.Elapsed, "0:10");
    const auto ECG = Records("ECG"), RR = Records("RR");
    ASSERT_EQ(ECG.size(), 10u * 512 + 1);
    for (std::size_t K = 0; K < ECG.size(); ++K)
      ASSERT_EQ(ECG[K].First, static_cast<float>(K / 512.0)) << K;
    ASSERT_GE(RR.size(), 8u);
    if (ECG0.empty()) {
      ECG0 = ECG;
      RR0 = RR;
      continue;
    }
    for (std::size_t K = 0; K < ECG.size(); ++K)
      ASSERT_EQ(ECG[K].Second, ECG0[K].Second) << K;
    ASSERT_EQ(RR.size(), RR0.size());
    for (std::size_t K = 0; K < RR.size(); ++K) {
      EXPECT_EQ(RR[K].First, RR0[K].First) << K;
      EXPECT_EQ(RR[K].Second, RR0[K].Second) << K;
    }
  }
  ::unsetenv("HRVLINK_COUNTER");
  ::unsetenv("HRVLINK_REPLAY");
  ::unsetenv("HRVLINK_REPLAY_LOOP");
}

// A full disk stops the recording at the first record that cannot be written: both files
// keep whole records and end at the same time, the user is told why, and the result says
// the recording did not run to its end.
TEST_F(SimulatedRecording, AFullDiskStopsTheRecordingWithBothFilesEndingTogether) {
  // The order of the record writes: a view that logs beats ('R') and samples ('E') sees them
  // exactly as they are written.
  struct TWriteOrder : TRecordedView {
    std::string Writes;
    void AddBeatPoint(double, float) override { Writes += 'R'; }
    void AddSignalPoint(double, float) override { Writes += 'E'; }
  };
  TWriteOrder Order;
  {
    TDevice Device(Messages, Folder);
    TRecordingLoop Loop(Device, *Db.Patient, Order, Messages);
    ASSERT_TRUE(Loop.Execute(Exam, "00:20"));
    Loop.StartPressed(); // no watching: every call from the first is a write
    RunToEnd(Loop);
  }
  // The disk fills up at a beat, and at a sample.
  const std::size_t AtBeat = Order.Writes.find('R', 10 * 512);
  const std::size_t AtSample = Order.Writes.find('E', AtBeat + 100);
  ASSERT_NE(AtBeat, std::string::npos);
  for (const auto& [At, File] : {std::pair{AtBeat, "RR.bfd"}, std::pair{AtSample, "ECG.bfd"}}) {
    SCOPED_TRACE(File);
    Messages.Shown.clear();
    struct TFullDisk {
      explicit TFullDisk(long long Bytes) { SetSignalDiskSpaceForTesting(Bytes); }
      ~TFullDisk() { SetSignalDiskSpaceForTesting(-1); }
    } Disk(static_cast<long long>(8 * At + 3)); // the last record fits in part
    TDevice Device(Messages, Folder);
    TRecordedView V;
    TRecordingLoop Loop(Device, *Db.Patient, V, Messages);
    ASSERT_TRUE(Loop.Execute(Exam, "00:20"));
    Loop.StartPressed();
    RunToEnd(Loop);
    EXPECT_FALSE(Loop.IsOpen());
    EXPECT_EQ(V.Closed, 1);
    const TRecordingResult R = Loop.Result();
    EXPECT_FALSE(R.DurationReached);
    EXPECT_EQ(R.WriteError, ENOSPC);
    EXPECT_EQ(R.ECGRecords + R.RRRecords, static_cast<int>(At));
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Kind, TMessageKind::Error);
    EXPECT_NE(Messages.Shown[0].Text.find(std::string("не удалось записать файл ") + File),
              std::string::npos)
        << Messages.Shown[0].Text;
    EXPECT_NE(Messages.Shown[0].Text.find("нет места на диске"), std::string::npos);
    EXPECT_NE(Messages.Shown[0].Text.find("обследование не завершено"), std::string::npos);
    // Whole records only, as many as were counted.
    for (const char* Base : {"ECG", "RR"}) {
      const auto Size = fs::file_size(Exam + Base + ".bfd");
      EXPECT_EQ((Size - SignalFileHeader("Тестов").size()) % 8, 0u) << Base;
    }
    const auto ECG = Records("ECG"), RR = Records("RR");
    EXPECT_EQ(static_cast<int>(ECG.size()), R.ECGRecords);
    EXPECT_EQ(static_cast<int>(RR.size()), R.RRRecords);
    ASSERT_GT(ECG.size(), 10u * 512);
    ASSERT_FALSE(RR.empty());
    // Both end together: the last beat lies within the signal, less than a beat before its end.
    EXPECT_LE(RR.back().First, ECG.back().First);
    EXPECT_LT(ECG.back().First - RR.back().First, 1.5f);
    EXPECT_EQ(ECG.back().First, static_cast<float>((ECG.size() - 1) / 512.0));
  }
}

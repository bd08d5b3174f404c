// New examination, resuming, and the import of a pasted record, from the main window with
// the real recording window and the simulated sensor (offscreen).
#include "shell/gui/Main.h"

#include "../../MainWindowDriver.h"

#include "../ShellFixtures.h"
#include "StrapCaptures.h"
#include "acquisition/SignalFiles.h"
#include "acquisition/gui/SesDuration.h"
#include "acquisition/gui/SweepChart.h"
#include "acquisition/gui/Training.h"
#include "analysis/DecimalSeparator.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/charts/Chart.h"
#include "results/gui/ResultCharts.h"
#include "store/RecordText.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct TRecordingFlow : ::testing::Test {
  TTempDir T;
  std::vector<std::string> IDs;
  std::unique_ptr<TfmMain> W;
  std::vector<QString> Reported;
  std::string Duration = "00:02";

  void SetUp() override {
    // The simulated sensor of the program folder, 50 times faster than real time.
    SetAppPathForTesting(KESAN_APP_DIR);
    ::setenv("HRVLINK_SPEED", "50", 1);
    ::setenv("HRVLINK_SEED", "7", 1);
    ::unsetenv("HRVLINK_FAULT");
  }
  void TearDown() override {
    W.reset();
    ::unsetenv("HRVLINK_FAULT");
  }
  void Open(const std::vector<TFixturePatient>& Patients) {
    IDs = MakeFixtureDatabase(T.Dir(), Patients);
    TProgramOptions O;
    O.Db = T.Dir();
    W = std::make_unique<TfmMain>(O);
    W->Report = [this](TMessageKind, const QString& Text) { Reported.push_back(Text); };
    W->AskDuration = [this](std::string& Time) {
      if (Duration.empty())
        return false;
      Time = Duration;
      return true;
    };
    // Closing the recording window while it records asks first; here the answer is yes.
    W->fmTraining->AskInterrupt = [] { return true; };
    W->resize(1200, 800);
    W->show();
    W->FormShow();
    W->fcTV->FinishTransition();
  }
  // Presses "Начать запись" once the recording window is up (and "Прервать" at once after
  // it when Interrupt is set).
  void PressStart(bool Interrupt = false) {
    QTimer::singleShot(150, [this, Interrupt] {
      W->fmTraining->sbStart->click();
      if (Interrupt)
        W->fmTraining->sbStart->click();
    });
  }
  static std::string Info(const std::string& Dir, const char* Key) {
    TRecordText R;
    R.LoadFromFile(fs::path(Dir) / "Info.txt");
    return R.Read(Key);
  }
};

} // namespace

TEST(SesDurationTest, TypingNeverShowsMoreThan5959) {
  TfmSesDuration D;
  D.show();
  D.SESessionDuration->setFocus();
  D.SESessionDuration->setCursorPosition(0);
  QTest::keyClicks(D.SESessionDuration, "7");
  EXPECT_EQ(D.FieldText().substr(0, 1), "5");
  QTest::keyClicks(D.SESessionDuration, "39");
  EXPECT_EQ(D.FieldText(), "53:50");
  QTimer::singleShot(0, [&] {
    QTest::keyClicks(D.SESessionDuration, "1");
    D.btnOk->click();
  });
  std::string Time = "unchanged";
  ASSERT_TRUE(D.Execute(Time));
  EXPECT_EQ(Time, "10:00"); // the field starts empty; blanks count as 0
  QTimer::singleShot(0, [&] { D.btnCancel->click(); });
  EXPECT_FALSE(D.Execute(Time));
  EXPECT_EQ(Time, "10:00");
}

TEST_F(TRecordingFlow, NewExaminationIsRecordedCompletedAndShown) {
  Open({{"Анна", "W", {}, {}}});
  PressStart();
  Child<QAction>(*W, "ActSeanceAdd")->trigger();
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  const std::string Exam = IDs[0] + "Testblock01/";
  EXPECT_TRUE(fs::exists(Exam + "ECG.bfd"));
  EXPECT_TRUE(fs::exists(Exam + "RR.bfd"));
  EXPECT_EQ(Info(Exam, "Status"), "1");
  EXPECT_EQ(Info(Exam, "Date").size(), 16u); // dd-mm-yyyy hh:nn
  // 2 s at 512 samples/s, both ends included.
  EXPECT_EQ(W->fmTraining->Loop()->ECGRecordsWritten(), 1025);
  EXPECT_EQ(W->CourseTV->FocusedNode(), W->CourseTV->GetFirst());
  EXPECT_EQ(W->Selection->Current().ExamID, Exam);
  W->ActionList1Update();
  EXPECT_EQ(Child<QTabWidget>(*W, "PageControl1")->currentWidget(),
            Child<QWidget>(*W, "TabSheet3"));
  EXPECT_TRUE(Reported.empty());
}

TEST_F(TRecordingFlow, CancelCreatesNothingAndAnInterruptionLeavesItIncomplete) {
  Open({{"Анна", "W", {}, {}}});
  Duration.clear();
  Child<QAction>(*W, "ActSeanceAdd")->trigger();
  EXPECT_FALSE(W->PatientListShowing()); // the examinations are shown first
  EXPECT_EQ(W->CourseTV->RootNodeCount(), 0);
  EXPECT_FALSE(fs::exists(IDs[0] + "Testblock01"));

  Duration = "00:02";
  PressStart(true); // "Прервать" before any sample was written
  Child<QAction>(*W, "ActSeanceAdd")->trigger();
  const std::string Exam = IDs[0] + "Testblock01/";
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_FALSE(fs::exists(Exam + "ECG.bfd"));
  EXPECT_EQ(Info(Exam, "Status"), "");
  EXPECT_TRUE(
      W->CourseTV->NodeText(W->CourseTV->GetFirst()).endsWith(QStringLiteral(" [не завершено]")));
  W->ActionList1Update();
  EXPECT_EQ(Child<QTabWidget>(*W, "PageControl1")->currentWidget(),
            Child<QWidget>(*W, "TabSheet2"));

  // "Начать обследование" records into the same examination later.
  PressStart();
  Child<QPushButton>(*W, "sBitBtn5")->click();
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_TRUE(fs::exists(Exam + "ECG.bfd"));
  EXPECT_EQ(Info(Exam, "Status"), "1");
  EXPECT_EQ(W->Selection->Current().ExamID, Exam);
  EXPECT_TRUE(W->Selection->Current().Complete);
}

TEST_F(TRecordingFlow, SensorThatCannotOpenOrStartIsReportedAndTheWindowStaysClosed) {
  for (const char* Fault : {"open", "start"}) {
    SCOPED_TRACE(Fault);
    ::setenv("HRVLINK_FAULT", Fault, 1);
    TTempDir Db;
    Reported.clear();
    IDs = MakeFixtureDatabase(Db.Dir(), {{"Анна", "W", {}, {}}});
    TProgramOptions O;
    O.Db = Db.Dir();
    W = std::make_unique<TfmMain>(O);
    std::vector<TMessageButtons> Buttons;
    W->Report = [&](TMessageKind, TMessageButtons B, const QString& Text) {
      Reported.push_back(Text);
      Buttons.push_back(B);
    };
    W->AskDuration = [](std::string& Time) {
      Time = "00:02";
      return true;
    };
    W->show();
    W->FormShow();
    W->fcTV->FinishTransition();
    // Every attempt is told (in a box with a single Cancel), and none leaves an examination
    // behind.
    for (int Attempt = 0; Attempt < 3; ++Attempt) {
      Child<QAction>(*W, "ActSeanceAdd")->trigger();
      EXPECT_FALSE(W->fmTraining->isVisible());
      ASSERT_FALSE(Reported.empty());
      EXPECT_NE(
          Reported.back().indexOf(QStringLiteral("Не удалось проинициализировать устройство")), -1);
    }
    EXPECT_EQ(Reported.size(), 3u);
    EXPECT_EQ(Buttons, std::vector<TMessageButtons>(3, TMessageButtons::Cancel));
    EXPECT_EQ(W->CourseTV->RootNodeCount(), 0);
    EXPECT_FALSE(fs::exists(IDs[0] + "Testblock01"));
    W->FillCourse();
    EXPECT_EQ(W->CourseTV->RootNodeCount(), 0);
    W.reset();
  }
}

TEST_F(TRecordingFlow, ImportCreatesRemoteOnceAndStoresThePastedLines) {
  Open({{"remote", "", {}, {}}});
  std::vector<QString> Asked;
  bool Answer = true;
  W->Confirm = [&](const QString& Q) {
    Asked.push_back(Q);
    return Answer;
  };
  const QString Text =
      QStringLiteral("SEX=W\r\nAge=41\r\nStatus=1\nNote=a^nb\rDate=01-02-2020 10:00");
  ASSERT_TRUE(W->ImportRemoteText(Text));
  // The practitioner is told what the examination gets; nothing is replaced yet.
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], QStringLiteral("Найдено ключей: 5 (SEX, Age, Status, Note, Date).\n"
                                     "Обследование завершено (Status=1): его результаты будут "
                                     "показаны.\n\nПоказать эти данные как обследование "
                                     "участника REMOTE?"));
  TTVNode* Remote = W->PatientTV->FindByCaption("REMOTE");
  ASSERT_NE(Remote, nullptr); // "remote" in lower case is another participant
  EXPECT_NE(W->PatientTV->FindByCaption("remote"), nullptr);
  const std::string Exam = Remote->Data->ID + "Testblock01/";
  EXPECT_EQ(fs::path(Remote->Data->ID).parent_path().filename().string(), "Student0002_REMOTE");
  EXPECT_EQ(ReadBytes(fs::path(Exam) / "Info.txt"),
            "SEX=W\r\nAge=41\r\nStatus=1\r\nNote=a^nb\r\nDate=01-02-2020 10:00\r\n");
  EXPECT_EQ(Info(Exam, "Note"), "a\r\nb"); // stored without escaping: ^n reads as a break
  EXPECT_TRUE(CardSex(*W, false)->isChecked());
  EXPECT_EQ(CardEdit(*W, "EAge")->text(), QStringLiteral("41"));
  EXPECT_FALSE(W->PatientListShowing());
  EXPECT_EQ(W->Selection->Current().ExamID, Exam);
  EXPECT_TRUE(W->Selection->Current().Complete);

  // Replacing the import asks first; keys that ran together are pointed out, and No keeps
  // the earlier import as it was.
  Answer = false;
  EXPECT_FALSE(W->ImportRemoteText(QStringLiteral("SEX=W Age=42 Status=1")));
  ASSERT_EQ(Asked.size(), 2u);
  EXPECT_TRUE(Asked[1].startsWith(QStringLiteral("Найдено ключей: 1 (SEX).\nНет строки Status=1")));
  EXPECT_TRUE(Asked[1].contains(QStringLiteral("слились в одну строку: «SEX=W Age=42 Status=1»")));
  EXPECT_TRUE(Asked[1].endsWith(
      QStringLiteral("\n\nДанные предыдущего импорта будут заменены. Продолжить?")));
  EXPECT_EQ(ReadBytes(fs::path(Exam) / "Info.txt"),
            "SEX=W\r\nAge=41\r\nStatus=1\r\nNote=a^nb\r\nDate=01-02-2020 10:00\r\n");
  EXPECT_EQ(W->Selection->Current().ExamID, Exam);
  EXPECT_EQ(CardEdit(*W, "EAge")->text(), QStringLiteral("41"));

  // A second import overwrites the same examination; without a Date the caption has none.
  Answer = true;
  ASSERT_TRUE(W->ImportRemoteText(QStringLiteral("Age=42")));
  EXPECT_EQ(Asked.size(), 3u);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(ReadBytes(fs::path(Exam) / "Info.txt"), "Age=42\r\n");
  EXPECT_EQ(W->CourseTV->NodeText(W->CourseTV->GetFirst()),
            QStringLiteral("Обследование от  [не завершено]"));
  EXPECT_FALSE(CardSex(*W, true)->isChecked());
  EXPECT_FALSE(CardSex(*W, false)->isChecked());
  EXPECT_FALSE(fs::exists(Remote->Data->ID + "Testblock02"));

  // Text the record cannot hold changes nothing.
  EXPECT_FALSE(W->ImportRemoteText(QStringLiteral("Name=漢字")));
  EXPECT_EQ(ReadBytes(fs::path(Exam) / "Info.txt"), "Age=42\r\n");
  EXPECT_FALSE(Reported.empty());
  EXPECT_EQ(Asked.size(), 3u);
}

TEST_F(TRecordingFlow, WindowSaysWhenTheSignalStopsArriving) {
  // At 1 s of device time the sensor stalls for 20 s. The window's clock is the test's, and
  // the test runs the window's ticks itself, 100 ms of that clock apart.
  ::setenv("HRVLINK_SPEED", "0", 1);
  ::setenv("HRVLINK_FAULT", "stall:1:20", 1);
  Open({{"Анна", "W", {{"05-03-2010 14:07", "", 0}}, {}}});
  W->Database.Patient->Find(IDs[0]);
  TfmTraining& T = *W->fmTraining;
  qint64 Now = 0;
  T.NowMs = [&] { return Now; };
  ASSERT_TRUE(T.Open(IDs[0] + "Testblock01/", "01:00"));
  T.show();
  auto TickFor = [&](qint64 Ms) {
    for (const qint64 End = Now + Ms; Now < End; Now += 100)
      T.Tick();
  };
  TickFor(100);
  EXPECT_EQ(T.Loop()->ECGRecordsWritten(), 0); // watching writes nothing
  EXPECT_FALSE(T.SignalLost());                // the first second of samples arrived
  TickFor(1900);
  EXPECT_FALSE(T.SignalLost()); // quiet for less than 2 s
  TickFor(200);
  EXPECT_TRUE(T.SignalLost());
  EXPECT_TRUE(T.lSignal->isVisible());
  EXPECT_NE(T.lSignal->text().indexOf(QStringLiteral("не поступает")), -1);
  EXPECT_TRUE(T.Loop()->TimerEnabled()); // the window keeps working
  T.close();
  EXPECT_FALSE(T.Loop()->IsOpen());
  EXPECT_FALSE(fs::exists(IDs[0] + "Testblock01/ECG.bfd")); // watching writes nothing
}

namespace {

// What a recording left in ECG.bfd: the sample times and whether every amplitude is finite.
struct TWrittenECG {
  bool Readable = false;
  std::vector<float> Times;
  bool Finite = true;
};

TWrittenECG ReadWrittenECG(const std::string& Exam) {
  TWrittenECG Out;
  TSignalFileHolder View(OpenSignalFile(Exam + "ECG.bfd"));
  if (!View)
    return Out;
  Out.Readable = true;
  for (std::int32_t i = 0; i < View->Count; ++i) {
    const TSignalRecord R = SignalRecordAt(*View, i);
    Out.Times.push_back(R.First);
    Out.Finite = Out.Finite && std::isfinite(R.First) && std::isfinite(R.Second);
  }
  return Out;
}

// Steps between consecutive sample times that are not one sample long, in seconds.
std::vector<double> TimeJumps(const std::vector<float>& Times) {
  std::vector<double> Jumps;
  for (std::size_t i = 1; i < Times.size(); ++i) {
    const double Step = double(Times[i]) - double(Times[i - 1]);
    if (std::fabs(Step - 1.0 / 512) > 1e-4)
      Jumps.push_back(Step);
  }
  return Jumps;
}

} // namespace

// Records from the very first sample (the start button is pressed before the first tick), so
// a fault at a device time is at the same time of the recording.
struct TRecordingWindow : TRecordingFlow {
  std::string Exam;
  // What the window showed, sampled while it recorded: the elapsed time and the lost-signal
  // line.
  std::vector<std::pair<QString, bool>> Seen;

  void Record(const std::string& TimeLimit, const QString& Sweep = QString()) {
    Open({{"Анна", "W", {{"05-03-2010 14:07", "", 0}}, {}}});
    Exam = IDs[0] + "Testblock01/";
    W->Database.Patient->Find(IDs[0]);
    TfmTraining& R = *W->fmTraining;
    ASSERT_TRUE(R.Open(Exam, TimeLimit));
    if (!Sweep.isEmpty())
      R.edtScaleInterval->setText(Sweep);
    R.resize(1200, 700);
    R.show();
    R.sbStart->click();
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout,
                     [&] { Seen.emplace_back(R.lTime1->text(), R.lSignal->isVisible()); });
    Watch.start(50);
    // Bounded so that a window that never finishes fails instead of hanging the run.
    for (int i = 0; i < 1200 && R.Loop()->IsOpen(); ++i)
      QTest::qWait(50);
    Watch.stop();
    ASSERT_FALSE(R.Loop()->IsOpen());
  }
  bool LineShownAt(const QString& Elapsed) const {
    for (const auto& [Time, Lost] : Seen)
      if (Lost && Time != Elapsed)
        return false;
    return std::any_of(Seen.begin(), Seen.end(), [](const auto& S) { return S.second; });
  }
};

TEST_F(TRecordingWindow, LostSamplesOfAGapAdvanceTheTimeAndAreNotWritten) {
  // 150 s of device time lost 10 s into a 3-minute recording: the device kept sampling, so
  // the recording's time jumps and it ends 20 s after the gap.
  ::setenv("HRVLINK_FAULT", "gap:10:150", 1);
  Record("03:00");
  const TWrittenECG E = ReadWrittenECG(Exam);
  ASSERT_TRUE(E.Readable);
  EXPECT_EQ(E.Times.size(), 512u * 30 + 1);
  EXPECT_EQ(W->fmTraining->Loop()->ECGRecordsWritten(), int(E.Times.size()));
  EXPECT_EQ(TimeJumps(E.Times), (std::vector<double>{150 + 1.0 / 512}));
  EXPECT_EQ(E.Times.back(), 180.0f);
  EXPECT_TRUE(E.Finite);
  EXPECT_TRUE(LineShownAt(QStringLiteral("0:10"))); // the time stood while nothing came
  EXPECT_EQ(W->fmTraining->lTime1->text(), QStringLiteral("3:00"));
  EXPECT_FALSE(W->fmTraining->lSignal->isVisible()); // samples came again
}

TEST_F(TRecordingWindow, AStallHoldsTheTimeAndTheRecordingGoesOnWithoutAHole) {
  ::setenv("HRVLINK_FAULT", "stall:10:150", 1);
  Record("00:30");
  const TWrittenECG E = ReadWrittenECG(Exam);
  ASSERT_TRUE(E.Readable);
  EXPECT_EQ(E.Times.size(), 512u * 30 + 1);
  EXPECT_TRUE(TimeJumps(E.Times).empty());
  EXPECT_EQ(E.Times.back(), 30.0f);
  EXPECT_TRUE(LineShownAt(QStringLiteral("0:10")));
  EXPECT_EQ(W->fmTraining->lTime1->text(), QStringLiteral("0:30"));
  // The beats go on across the stall: none is lost and none is doubled.
  TSignalFileHolder RR(OpenSignalFile(Exam + "RR.bfd"));
  ASSERT_TRUE(RR);
  EXPECT_EQ(RR->Count, W->fmTraining->Loop()->RRRecordsWritten());
  EXPECT_GE(RR->Count, 30);
  for (std::int32_t i = 1; i < RR->Count; ++i)
    EXPECT_GT(SignalRecordAt(*RR, i).First, SignalRecordAt(*RR, i - 1).First);
}

TEST_F(TRecordingWindow, BadSamplesNeitherStopTheWindowNorReachTheFiles) {
  ::setenv("HRVLINK_FAULT", "nan:3000", 1); // about one sample in ten
  Record("00:20");
  const TWrittenECG E = ReadWrittenECG(Exam);
  ASSERT_TRUE(E.Readable);
  EXPECT_EQ(E.Times.size(), 512u * 20 + 1);
  EXPECT_TRUE(E.Finite);
  EXPECT_TRUE(TimeJumps(E.Times).empty());
  EXPECT_TRUE(std::none_of(Seen.begin(), Seen.end(), [](const auto& S) { return S.second; }))
      << "the samples kept coming";
  TChart& C = W->fmTraining->Chart1->Chart();
  EXPECT_TRUE(std::isfinite(C.LeftAxis.Min()) && std::isfinite(C.LeftAxis.Max()));
  EXPECT_LT(C.LeftAxis.Min(), C.LeftAxis.Max());
}

TEST_F(TRecordingWindow, ShortAndLongSweepsShowAndWriteEverySample) {
  for (const QString& Sweep : {QStringLiteral("2"), QStringLiteral("20")}) {
    SCOPED_TRACE(FromQString(Sweep));
    Seen.clear();
    Record("00:31", Sweep); // ends inside a sweep of either length
    const TWrittenECG E = ReadWrittenECG(Exam);
    ASSERT_TRUE(E.Readable);
    EXPECT_EQ(E.Times.size(), 512u * 31 + 1);
    EXPECT_TRUE(TimeJumps(E.Times).empty());
    // The last sweep on the chart holds every sample since it began (the one that ended the
    // sweep before is cleared with it), up to the last one.
    const TChart& C = W->fmTraining->Chart1->Chart();
    EXPECT_NEAR((C.BottomAxis.Maximum - C.BottomAxis.Minimum) * 86400, Sweep.toDouble(), 1e-3);
    const TLineSeries& Signal = SweepSignal(W->fmTraining->Chart1->Chart());
    ASSERT_GT(Signal.Count(), 1);
    EXPECT_NEAR(Signal.X(Signal.Count() - 1) * 86400, 31, 1e-6);
    EXPECT_NEAR((Signal.X(Signal.Count() - 1) - Signal.X(0)) * 86400 * 512, Signal.Count() - 1,
                1e-3);
    EXPECT_LE(Signal.X(0), C.BottomAxis.Minimum + 2.5 / 512 / 86400);
    W.reset();
  }
}

TEST_F(TRecordingWindow, RescaledBoundsAreShownShortAndSavedAsShown) {
  Record("00:10");
  TfmTraining& R = *W->fmTraining;
  // The simulated R waves (1.2 mV) are beyond 0.7 of the default ±800 µV: the sweep ends
  // rescaled the axis to twice the peak.
  QString Max = R.edtScaleMax->text(), Min = R.edtScaleMin->text();
  EXPECT_NE(Max, QStringLiteral("800"));
  const QChar Sep = QLatin1Char(DecimalSeparator());
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^[0-9]+(\\%1[0-9])?$").arg(Sep)).match(Max).hasMatch())
      << FromQString(Max);
  EXPECT_EQ(Min, QStringLiteral("-") + Max);
  Max.replace(Sep, QLatin1Char('.'));
  EXPECT_FLOAT_EQ(float(R.Loop()->AmplitudeAxisMax()), Max.toFloat());
  R.sSpeedButton1->click();
  TRecordText Patient;
  Patient.LoadFromFile(fs::path(IDs[0]) / "Info.txt");
  EXPECT_EQ(Patient.Read("Training.Scale.Maximum"), FromQString(Max));
}

TEST_F(TRecordingFlow, ClosingTheMainWindowEndsTheRecordingFirst) {
  Open({{"Анна", "W", {}, {}}});
  Duration = "05:00";
  PressStart();
  // The main window is closed once 10 s of the 5 minutes are written.
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (W->fmTraining->Loop() && W->fmTraining->Loop()->ECGRecordsWritten() > 5120) {
      Poll.stop();
      W->close();
    }
  });
  Poll.start(20);
  Child<QAction>(*W, "ActSeanceAdd")->trigger(); // returns once the recording window has closed
  const std::string Exam = IDs[0] + "Testblock01/";
  EXPECT_FALSE(W->isVisible());
  EXPECT_FALSE(W->fmTraining->isVisible());
  EXPECT_FALSE(W->fmTraining->Loop()->IsOpen());
  const int Written = W->fmTraining->Loop()->ECGRecordsWritten();
  EXPECT_GT(Written, 0);
  EXPECT_LT(Written, 512 * 300 + 1);
  // The files are closed (a file still held by a recording would not open) and whole.
  const TWrittenECG E = ReadWrittenECG(Exam);
  ASSERT_TRUE(E.Readable);
  EXPECT_EQ(int(E.Times.size()), Written);
  EXPECT_TRUE(TimeJumps(E.Times).empty());
  TSignalFileHolder RR(OpenSignalFile(Exam + "RR.bfd"));
  ASSERT_TRUE(RR);
  EXPECT_EQ(RR->Count, W->fmTraining->Loop()->RRRecordsWritten());
  EXPECT_EQ(Info(Exam, "Status"), "1");
}

TEST_F(TRecordingFlow, SweepRepaintedInStripsShowsWhatAFullRepaintShows) {
  // Twice real time: a 5 s sweep takes 2.5 s, so most ticks add a strip and a few end a
  // sweep or change the beat text.
  ::setenv("HRVLINK_SPEED", "2", 1);
  Open({{"Анна", "W", {{"05-03-2010 14:07", "", 0}}, {}}});
  W->Database.Patient->Find(IDs[0]);
  TfmTraining& R = *W->fmTraining;
  ASSERT_TRUE(R.Open(IDs[0] + "Testblock01/", "01:00"));
  R.resize(1200, 700);
  R.show();
  R.sbStart->click();
  QScreen* Screen = R.screen();
  ASSERT_NE(Screen, nullptr);
  int Compared = 0, StripsOnly = 0;
  int LastSweep = 0;
  for (int i = 0; i < 40 && R.Loop()->IsOpen(); ++i) {
    QTest::qWait(90);
    // The pending strips are painted, and no tick runs before the look.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    // What the window shows, as painted so far...
    const QPoint At = R.Chart1->mapTo(&R, QPoint(0, 0));
    const QImage Shown =
        Screen->grabWindow(R.winId(), At.x(), At.y(), R.Chart1->width(), R.Chart1->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    // ...and the chart painted whole from its current state.
    QImage Whole(R.Chart1->size(), QImage::Format_RGB32);
    {
      QPainter P(&Whole);
      R.Chart1->Chart().Draw(P, R.Chart1->rect());
    }
    ASSERT_EQ(Shown.size(), Whole.size());
    int Different = 0;
    for (int y = 0; y < Whole.height(); ++y)
      for (int x = 0; x < Whole.width(); ++x)
        Different += Shown.pixel(x, y) != Whole.pixel(x, y);
    EXPECT_EQ(Different, 0) << "after " << i + 1 << " looks";
    ++Compared;
    const int Sweep = R.Chart1->BackgroundDraws();
    StripsOnly += Sweep == LastSweep;
    LastSweep = Sweep;
  }
  EXPECT_GT(Compared, 10);
  EXPECT_GT(StripsOnly, 0); // some looks came after strips alone
  R.close();
}

// "Детектор": a new participant records with the QRS detector, whose beats reach RR.bfd from
// the first second on; the threshold edits apply to the threshold detector only, and the
// choice is saved with the settings.
TEST_F(TRecordingWindow, DetectorChoiceEnablesTheThresholdEditsAndIsSaved) {
  Record("00:10");
  TfmTraining& R = *W->fmTraining;
  TRRList Beats;
  ASSERT_TRUE(LoadRRMarkers(Exam + "RR.bfd", Beats));
  EXPECT_NEAR(double(Beats.size()), 70.0 / 6, 2);
  ASSERT_FALSE(Beats.empty());
  EXPECT_LT(Beats.front().Rtime, 1000);
  EXPECT_EQ(R.cbDetector->currentText(), QStringLiteral("QRS (адаптивный)"));
  EXPECT_FALSE(R.edtAlgorithmThreshold->isEnabled());
  EXPECT_FALSE(R.edtAlgorithmSkipTime->isEnabled());
  EXPECT_FALSE(R.cbAuto->isEnabled());
  R.cbDetector->setCurrentIndex(R.cbDetector->findText(QStringLiteral("Порог")));
  EXPECT_TRUE(R.edtAlgorithmThreshold->isEnabled());
  EXPECT_TRUE(R.cbAuto->isEnabled());
  EXPECT_EQ(R.Loop()->DetectorKind, TDetectorKind::Threshold);
  R.sSpeedButton1->click();
  TRecordText Patient;
  Patient.LoadFromFile(fs::path(IDs[0]) / "Info.txt");
  EXPECT_EQ(Patient.Read("Training.Algorithm.Detector"), "threshold");
}

TEST(SesDurationTest, AnEmptyOrZeroDurationIsRefused) {
  TfmSesDuration D;
  std::vector<QString> Warned;
  D.Warn = [&](const QString& Text) { Warned.push_back(Text); };
  std::vector<bool> ShownAfterOk;
  QTimer::singleShot(0, [&] {
    D.btnOk->click(); // nothing typed
    ShownAfterOk.push_back(D.isVisible());
    QTest::keyClicks(D.SESessionDuration, "0000");
    QTest::keyClick(D.SESessionDuration, Qt::Key_Return); // Enter presses "Продолжить"
    ShownAfterOk.push_back(D.isVisible());
    D.SESessionDuration->setCursorPosition(0);
    QTest::keyClicks(D.SESessionDuration, "0005");
    D.btnOk->click();
  });
  std::string Time = "unchanged";
  ASSERT_TRUE(D.Execute(Time));
  EXPECT_EQ(Time, "00:05");
  EXPECT_EQ(Warned, (std::vector<QString>(2, QStringLiteral("Укажите длительность записи"))));
  EXPECT_EQ(ShownAfterOk, (std::vector<bool>{true, true}));
}

// Esc and the close box ask before they interrupt a recording; an interrupted recording is
// flagged in its record and in the list, and "Начать обследование" over its results records
// it again.
TEST_F(TRecordingFlow, InterruptingAsksFirstAndTheStubIsFlaggedAndRecordedAgain) {
  Open({{"Анна", "W", {}, {}}});
  Duration = "05:00";
  TfmTraining& R = *W->fmTraining;
  std::vector<bool> Answers = {false, false, true}; // Esc: no; close box: no, then yes
  int Asked = 0;
  R.AskInterrupt = [&] { return Answers.at(Asked++); };
  // While it only watches, Esc closes without a question.
  W->Database.Patient->Find(IDs[0]);
  ASSERT_TRUE(R.Open(IDs[0] + "Watch/", "00:10"));
  R.show();
  QTest::keyClick(&R, Qt::Key_Escape);
  EXPECT_FALSE(R.Loop()->IsOpen());
  EXPECT_EQ(Asked, 0);

  PressStart();
  QTimer Poll;
  int Step = 0;
  std::vector<bool> OpenAfter;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (!R.Loop() || R.Loop()->ECGRecordsWritten() < 512 * (Step + 1))
      return;
    ++Step;
    if (Step == 1)
      QTest::keyClick(&R, Qt::Key_Escape);
    else
      R.close();
    OpenAfter.push_back(R.Loop()->IsOpen());
    if (Step == 3)
      Poll.stop();
  });
  Poll.start(20);
  Child<QAction>(*W, "ActSeanceAdd")->trigger();
  EXPECT_EQ(Asked, 3);
  EXPECT_EQ(OpenAfter, (std::vector<bool>{true, true, false}));
  const std::string Exam = IDs[0] + "Testblock01/";
  const int Written = R.Loop()->ECGRecordsWritten();
  EXPECT_GE(Written, 512 * 3);
  EXPECT_LT(Written, 512 * 300);
  EXPECT_EQ(Info(Exam, "Status"), "1");
  EXPECT_EQ(Info(Exam, "Aborted"), "1");
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(W->CourseTV->NodeText(W->CourseTV->GetFirst()),
            QStringLiteral("Обследование от %1 [прервано]")
                .arg(QString::fromStdString(Info(Exam, "Date"))));
  W->ActionList1Update();
  EXPECT_EQ(Child<QTabWidget>(*W, "PageControl1")->currentWidget(),
            Child<QWidget>(*W, "TabSheet3")); // its results are shown...
  EXPECT_TRUE(Child<QFrame>(*W, "pAborted")
                  ->isVisibleTo(Child<QWidget>(*W, "TabSheet3"))); // ...under the note

  // Recorded again, to its end (long enough to hold 3 intervals).
  Duration = "00:05";
  PressStart();
  Child<QPushButton>(*W, "sbRecordAgain")->click();
  EXPECT_EQ(Asked, 3);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(R.Loop()->ECGRecordsWritten(), 5 * 512 + 1);
  EXPECT_EQ(Info(Exam, "Status"), "1");
  EXPECT_EQ(Info(Exam, "Aborted"), "");
  EXPECT_FALSE(W->CourseTV->NodeText(W->CourseTV->GetFirst()).endsWith(QLatin1String("]")));
  W->ActionList1Update();
  EXPECT_FALSE(Child<QFrame>(*W, "pAborted")->isVisibleTo(Child<QWidget>(*W, "TabSheet3")));
}

// A full disk during a recording stops it and says why; the examination stays incomplete,
// with both files ending together, and is recorded again once there is room.
TEST_F(TRecordingFlow, AFullDiskStopsTheRecordingAndLeavesItToRecordAgain) {
  Open({{"Анна", "W", {}, {}}});
  Duration = "01:00";
  struct TFullDisk {
    explicit TFullDisk(long long Bytes) { SetSignalDiskSpaceForTesting(Bytes); }
    ~TFullDisk() { SetSignalDiskSpaceForTesting(-1); }
  };
  {
    TFullDisk Disk(8 * 512 * 10); // about 10 s of samples and beats
    PressStart();
    Child<QAction>(*W, "ActSeanceAdd")->trigger();
  }
  const std::string Exam = IDs[0] + "Testblock01/";
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].indexOf(QStringLiteral("нет места на диске")), -1)
      << FromQString(Reported[0]);
  EXPECT_NE(Reported[0].indexOf(QStringLiteral("Запись остановлена")), -1);
  EXPECT_FALSE(W->fmTraining->isVisible());
  EXPECT_EQ(Info(Exam, "Status"), "");
  const TWrittenECG E = ReadWrittenECG(Exam);
  ASSERT_TRUE(E.Readable);
  EXPECT_GT(E.Times.size(), 512u * 9);
  EXPECT_LT(E.Times.size(), 512u * 10);
  float LastBeat = 0;
  {
    TSignalFileHolder RR(OpenSignalFile(Exam + "RR.bfd")); // let go before it is recorded again
    ASSERT_TRUE(RR);
    ASSERT_GT(RR->Count, 5);
    LastBeat = SignalRecordAt(*RR, RR->Count - 1).First;
  }
  EXPECT_LE(LastBeat, E.Times.back());
  EXPECT_LT(E.Times.back() - LastBeat, 1.5f);
  EXPECT_TRUE(
      W->CourseTV->NodeText(W->CourseTV->GetFirst()).endsWith(QStringLiteral(" [не завершено]")));
  W->ActionList1Update();
  EXPECT_EQ(Child<QTabWidget>(*W, "PageControl1")->currentWidget(),
            Child<QWidget>(*W, "TabSheet2"));

  Duration = "00:05";
  PressStart();
  Child<QPushButton>(*W, "sBitBtn5")->click();
  EXPECT_EQ(Reported.size(), 1u) << FromQString(Reported.back());
  EXPECT_EQ(Info(Exam, "Status"), "1");
  EXPECT_EQ(Info(Exam, "Aborted"), "");
  EXPECT_EQ(ReadWrittenECG(Exam).Times.size(), 5u * 512 + 1);
}

// Enter in a settings field presses no button, and a detector value takes effect when its
// editing is finished, never below its minimum.
TEST_F(TRecordingWindow, SettingsFieldsApplyWhenFinishedAndEnterPressesNoButton) {
  Open({{"Анна", "W", {{"05-03-2010 14:07", "", 0}}, {}}});
  const std::string PatientInfo = ReadBytes(fs::path(IDs[0]) / "Info.txt");
  W->Database.Patient->Find(IDs[0]);
  TfmTraining& R = *W->fmTraining;
  ASSERT_TRUE(R.Open(IDs[0] + "Testblock01/", "01:00"));
  R.show();
  R.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&R));
  int Saved = 0;
  QObject::connect(R.sSpeedButton1, &QPushButton::clicked, [&] { ++Saved; });
  // The edits belong to the threshold detector.
  R.cbDetector->setCurrentIndex(R.cbDetector->findText(QStringLiteral("Порог")));
  R.cbAuto->setChecked(false); // the values shown become the fixed ones

  struct TTyping {
    QLineEdit* Edit;
    const char* Text;
    bool ByEnter; // else by moving the focus on
    float Used;   // µV or ms, once finished
    QString Shown;
  };
  const TTyping Cases[] = {
      {R.edtAlgorithmThreshold, "120", true, 120, QStringLiteral("120")},
      {R.edtAlgorithmThreshold, "1", true, 10, QStringLiteral("10")},
      {R.edtAlgorithmSkipTime, "50", false, 200, QStringLiteral("200")},
      {R.edtAlgorithmSkipTime, "350", true, 350, QStringLiteral("350")},
  };
  auto InUse = [&](QLineEdit* E) {
    return E == R.edtAlgorithmThreshold ? R.Loop()->ThresholdInUse() : R.Loop()->SkipTimeInUse();
  };
  for (const TTyping& C : Cases) {
    SCOPED_TRACE(C.Text);
    C.Edit->setFocus();
    C.Edit->selectAll();
    const float Before = InUse(C.Edit);
    for (const char* K = C.Text; *K; ++K) {
      QTest::keyClicks(C.Edit, QString(QLatin1Char(*K)));
      QTest::qWait(150); // ticks run while typing
      EXPECT_FLOAT_EQ(InUse(C.Edit), Before);
    }
    if (C.ByEnter)
      QTest::keyClick(C.Edit, Qt::Key_Return);
    else
      R.edtScaleInterval->setFocus();
    EXPECT_FLOAT_EQ(InUse(C.Edit), C.Used);
    EXPECT_EQ(C.Edit->text(), C.Shown);
  }
  EXPECT_EQ(Saved, 0);
  EXPECT_EQ(ReadBytes(fs::path(IDs[0]) / "Info.txt"), PatientInfo);
  EXPECT_TRUE(R.Loop()->IsOpen());      // Enter neither closed the window...
  EXPECT_FALSE(R.Loop()->IsRecorded()); // ...nor started the recording
  EXPECT_FALSE(R.sbStart->isDefault());
  R.sSpeedButton1->click();
  TRecordText Patient;
  Patient.LoadFromFile(fs::path(IDs[0]) / "Info.txt");
  EXPECT_EQ(Patient.Read("Training.Algorithm.Threshold"), "10");
  EXPECT_EQ(Patient.Read("Training.Algorithm.SkipTime"), "350");
  R.close();
}

// Captures of straps as the recording window's sensor, played unpaced: chosen in "Датчик",
// recorded as a live strap would be, a disconnect shown at once and kept as a gap.
TEST_F(TRecordingFlow, AnEcgStrapCaptureIsRecordedAndItsDisconnectShown) {
  ::setenv("HRVLINK_SPEED", "0", 1);
  Open({{"Анна", "W", {{"05-03-2010 14:07", "", 0}}, {}}});
  W->Database.Patient->Find(IDs[0]);
  const fs::path Ecg = T.Path() / "strap.txt";
  std::ofstream(Ecg) << EcgStrapCapture(20, {}, 10, 14);
  TfmTraining& R = *W->fmTraining;
  R.PaceCapture = false;
  R.ChooseCaptureFile = [&] { return ToQString(Ecg.string()); };
  const std::string Exam = IDs[0] + "Testblock01/";
  ASSERT_TRUE(R.Open(Exam, "01:00"));
  R.show();
  ASSERT_EQ(R.cbSensor->count(), 2); // the sensor library, and a capture file to choose
  emit R.cbSensor->activated(1);
  ASSERT_EQ(R.Sensor().Kind, TSensorKind::Capture);
  EXPECT_EQ(R.cbSensor->currentText(), QStringLiteral("Запись сеанса: strap.txt"));
  EXPECT_TRUE(R.Chart1->isVisibleTo(&R));
  R.sbStart->click();
  EXPECT_FALSE(R.cbSensor->isEnabled());
  bool SawDisconnect = false;
  for (int i = 0; i < 50 && R.RecordingOpen(); ++i) {
    R.Tick();
    SawDisconnect |= R.lSignal->isVisible() &&
                     R.lSignal->text().indexOf(QStringLiteral("Связь с датчиком потеряна")) != -1;
  }
  EXPECT_TRUE(SawDisconnect);
  EXPECT_FALSE(R.RecordingOpen()); // the capture's end ended the recording
  const TWrittenECG Written = ReadWrittenECG(Exam);
  ASSERT_TRUE(Written.Readable);
  // The four frames of the lost connection are a gap of 4 × 73 / 130 s in the times.
  const auto Jumps = TimeJumps(Written.Times);
  ASSERT_EQ(Jumps.size(), 1u);
  EXPECT_NEAR(Jumps[0], 4 * 73 / 130.0, 0.01);
  // "Сохранить настройки" remembers the sensor with the participant.
  R.sSpeedButton1->click();
  EXPECT_EQ(Info(IDs[0], "Training.Sensor"), "capture:" + Ecg.string());
  EXPECT_EQ(Info(IDs[0], "Training.Sensor.Name"), "strap.txt");
}

// A heart-rate strap gives beats only: the window shows them as a rhythmogram with the heart
// rate, and the whole new-examination flow makes an examination of RR.bfd alone.
TEST_F(TRecordingFlow, AHeartRateStrapCaptureBecomesAnExaminationWithoutECG) {
  Open({{"Анна", "W", {}, {}}});
  const fs::path Rate = T.Path() / "rate.txt";
  std::vector<int> RR;
  for (int i = 0; i < 100; ++i)
    RR.push_back(800 + (i % 7) * 10);
  std::ofstream(Rate) << "0 00002a19-0000-1000-8000-00805f9b34fb 4d\n" << HeartRateCapture(RR);
  ASSERT_TRUE(W->Database.Patient->Find(IDs[0]));
  StoreSensorChoice(*W->Database.Patient, {TSensorKind::Capture, Rate.string(), "rate.txt"});
  W->Database.Patient->Update();
  TfmTraining& R = *W->fmTraining;
  R.PaceCapture = false;
  Duration = "01:00";
  // Once the window is up: started, and ticked to the end of the capture.
  bool ModeShown = false;
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (!R.isVisible())
      return;
    Poll.stop();
    ModeShown = R.ChartRR->isVisible() && !R.Chart1->isVisible() && R.lHeartRate->isVisible();
    R.sbStart->click();
    for (int i = 0; i < 20 && R.RecordingOpen(); ++i)
      R.Tick();
  });
  Poll.start(10);
  Child<QAction>(*W, "ActSeanceAdd")->trigger();
  EXPECT_TRUE(ModeShown);
  EXPECT_EQ(R.lHeartRate->text(), QStringLiteral("Пульс: 75 уд./мин."));
  EXPECT_EQ(R.lBattery->text(), QStringLiteral("Батарея датчика: 77 %"));
  EXPECT_GT(R.ChartRR->Chart().Series(0).Count(), 70);
  const std::string Exam = IDs[0] + "Testblock01/";
  EXPECT_FALSE(fs::exists(Exam + "ECG.bfd"));
  TSignalFileHolder Beats(OpenSignalFile(Exam + "RR.bfd"));
  ASSERT_TRUE(Beats);
  EXPECT_EQ(Beats->Count, 75); // the beats of the first 60 s
  EXPECT_EQ(Info(Exam, "Status"), "1");
}

namespace {

// A strap found by a search that is told when it has connected; its notifications are those
// of a capture.
struct TFakeLink : TStrapLink {
  TCaptureLink Capture;
  bool* Connected;
  TFakeLink(TCapture C, bool* Connected) : Capture(std::move(C)), Connected(Connected) {}
  bool Open() override { return Capture.Open(); }
  void Close() override {}
  bool NextEvent(TCaptureEvent& E) override { return *Connected && Capture.NextEvent(E); }
  bool Ended() const override { return *Connected && Capture.Ended(); }
  std::optional<TStrapKind> Kind() const override {
    return *Connected ? Capture.Kind() : std::nullopt;
  }
};

struct TFakeDiscovery : TStrapDiscovery {
  std::string CaptureText;
  bool* Connected;
  std::string* ConnectedTo;
  bool AdapterPresent() const override { return true; }
  void Start(std::function<void(const TFoundStrap&)> Found,
             std::function<void(const std::string&)> Finished) override {
    Found({"Тестовый датчик", "A0:9E:1A:00:00:01"});
    Finished("");
  }
  void Stop() override {}
  std::unique_ptr<TStrapLink> Connect(const std::string& Address) override {
    *ConnectedTo = Address;
    std::istringstream In(CaptureText);
    return std::make_unique<TFakeLink>(ParseCapture(In), Connected);
  }
};

} // namespace

// Without an adapter the chooser says so and offers the library and capture files; with one,
// a search lists the straps found, and a chosen strap is watched once it has connected, its
// session written beside the examination.
TEST_F(TRecordingFlow, BluetoothStrapsAreFoundConnectedAndTheirSessionKept) {
  ::setenv("HRVLINK_SPEED", "0", 1);
  Open({{"Анна", "W", {{"05-03-2010 14:07", "", 0}}, {}}});
  W->Database.Patient->Find(IDs[0]);
  TfmTraining& R = *W->fmTraining;
  const std::string Exam = IDs[0] + "Testblock01/";
  ASSERT_TRUE(R.Open(Exam, "01:00"));
  R.show();
  EXPECT_EQ(R.lBluetooth->text(), QStringLiteral("Bluetooth-адаптер не найден"));
  EXPECT_EQ(R.cbSensor->findData(QStringLiteral("find")), -1);

  bool Connected = false;
  std::string ConnectedTo;
  auto Fake = std::make_unique<TFakeDiscovery>();
  Fake->CaptureText = EcgStrapCapture(12);
  Fake->Connected = &Connected;
  Fake->ConnectedTo = &ConnectedTo;
  R.SetStrapDiscovery(std::move(Fake));
  EXPECT_FALSE(R.lBluetooth->isVisible());
  emit R.cbSensor->activated(R.cbSensor->findData(QStringLiteral("find")));
  EXPECT_EQ(R.lBluetooth->text(), QStringLiteral("Найдено датчиков: 1"));
  const int Strap = R.cbSensor->findData(QStringLiteral("ble:A0:9E:1A:00:00:01"));
  ASSERT_NE(Strap, -1);
  EXPECT_EQ(R.cbSensor->itemText(Strap), QStringLiteral("Тестовый датчик (A0:9E:1A:00:00:01)"));
  emit R.cbSensor->activated(Strap);
  EXPECT_EQ(ConnectedTo, "A0:9E:1A:00:00:01");
  ASSERT_TRUE(R.Connecting());
  EXPECT_EQ(R.lSignal->text(), QStringLiteral("Подключение к датчику «Тестовый датчик»…"));
  R.Tick(); // still connecting
  EXPECT_TRUE(R.Connecting());
  Connected = true;
  R.Tick();
  ASSERT_FALSE(R.Connecting());
  ASSERT_NE(R.Loop(), nullptr); // an ECG strap: the recording loop watches it
  R.sbStart->click();
  for (int i = 0; i < 20 && R.RecordingOpen(); ++i)
    R.Tick();
  EXPECT_FALSE(R.RecordingOpen());
  EXPECT_GT(ReadWrittenECG(Exam).Times.size(), 5000u);
  // The session as a capture that plays back the same.
  std::string Error;
  const auto Kept = ReadCapture(Exam + "Bluetooth.txt", Error);
  ASSERT_TRUE(Kept) << Error;
  EXPECT_TRUE(Kept->Warnings.empty());
  EXPECT_GT(Kept->Events.size(), 20u);
  EXPECT_EQ(StrapKindOf(*Kept), TStrapKind::Ecg);
  R.sSpeedButton1->click();
  EXPECT_EQ(Info(IDs[0], "Training.Sensor"), "ble:A0:9E:1A:00:00:01");
  EXPECT_EQ(Info(IDs[0], "Training.Sensor.Name"), "Тестовый датчик");
}

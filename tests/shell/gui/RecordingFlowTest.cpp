// New examination, resuming, and the import of a pasted record, from the main window with
// the real recording window and the simulated sensor (offscreen).
#include "shell/gui/Main.h"

#include "../ShellFixtures.h"
#include "acquisition/gui/SesDuration.h"
#include "acquisition/gui/Training.h"
#include "platform/QtText.h"
#include "shell/SharedRoutines.h"
#include "store/RecordText.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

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
  W->ActSeanceAdd->trigger();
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
  EXPECT_EQ(W->PageControl1->currentWidget(), W->TabSheet3);
  EXPECT_TRUE(Reported.empty());
}

TEST_F(TRecordingFlow, CancelCreatesNothingAndAnInterruptionLeavesItIncomplete) {
  Open({{"Анна", "W", {}, {}}});
  Duration.clear();
  W->ActSeanceAdd->trigger();
  EXPECT_FALSE(W->PatientListShowing()); // the examinations are shown first
  EXPECT_EQ(W->CourseTV->RootNodeCount(), 0);
  EXPECT_FALSE(fs::exists(IDs[0] + "Testblock01"));

  Duration = "00:02";
  PressStart(true); // "Прервать" before any sample was written
  W->ActSeanceAdd->trigger();
  const std::string Exam = IDs[0] + "Testblock01/";
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_FALSE(fs::exists(Exam + "ECG.bfd"));
  EXPECT_EQ(Info(Exam, "Status"), "");
  EXPECT_TRUE(
      W->CourseTV->NodeText(W->CourseTV->GetFirst()).endsWith(QStringLiteral(" [не завершено]")));
  W->ActionList1Update();
  EXPECT_EQ(W->PageControl1->currentWidget(), W->TabSheet2);

  // "Начать обследование" records into the same examination later.
  PressStart();
  W->sBitBtn5->click();
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_TRUE(fs::exists(Exam + "ECG.bfd"));
  EXPECT_EQ(Info(Exam, "Status"), "1");
  EXPECT_EQ(W->Selection->Current().ExamID, Exam);
  EXPECT_TRUE(W->Selection->Current().Complete);
}

TEST_F(TRecordingFlow, SensorThatCannotOpenIsReportedAndTheWindowStaysClosed) {
  ::setenv("HRVLINK_FAULT", "open", 1);
  Open({{"Анна", "W", {}, {}}});
  W->ActSeanceAdd->trigger();
  EXPECT_FALSE(W->fmTraining->isVisible());
  ASSERT_FALSE(Reported.empty());
  EXPECT_NE(Reported.back().indexOf(QStringLiteral("Не удалось проинициализировать устройство")),
            -1);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(Info(IDs[0] + "Testblock01/", "Status"), "");
}

TEST_F(TRecordingFlow, ImportCreatesRemoteOnceAndStoresThePastedLines) {
  Open({{"remote", "", {}, {}}});
  const QString Text =
      QStringLiteral("SEX=W\r\nAge=41\r\nStatus=1\nNote=a^nb\rDate=01-02-2020 10:00");
  ASSERT_TRUE(W->ImportRemoteText(Text));
  TTVNode* Remote = W->PatientTV->FindByCaption("REMOTE");
  ASSERT_NE(Remote, nullptr); // "remote" in lower case is another participant
  EXPECT_NE(W->PatientTV->FindByCaption("remote"), nullptr);
  const std::string Exam = Remote->Data->ID + "Testblock01/";
  EXPECT_EQ(fs::path(Remote->Data->ID).parent_path().filename().string(), "Student0002_REMOTE");
  EXPECT_EQ(ReadBytes(fs::path(Exam) / "Info.txt"),
            "SEX=W\r\nAge=41\r\nStatus=1\r\nNote=a^nb\r\nDate=01-02-2020 10:00\r\n");
  EXPECT_EQ(Info(Exam, "Note"), "a\r\nb"); // stored without escaping: ^n reads as a break
  EXPECT_TRUE(W->sRadioButton2->isChecked());
  EXPECT_EQ(W->EAge->text(), QStringLiteral("41"));
  EXPECT_FALSE(W->PatientListShowing());
  EXPECT_EQ(W->Selection->Current().ExamID, Exam);
  EXPECT_TRUE(W->Selection->Current().Complete);

  // A second import overwrites the same examination; without a Date the caption has none.
  ASSERT_TRUE(W->ImportRemoteText(QStringLiteral("Age=42")));
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(ReadBytes(fs::path(Exam) / "Info.txt"), "Age=42\r\n");
  EXPECT_EQ(W->CourseTV->NodeText(W->CourseTV->GetFirst()),
            QStringLiteral("Обследование от  [не завершено]"));
  EXPECT_FALSE(W->sRadioButton1->isChecked());
  EXPECT_FALSE(W->sRadioButton2->isChecked());
  EXPECT_FALSE(fs::exists(Remote->Data->ID + "Testblock02"));

  // Text the record cannot hold changes nothing.
  EXPECT_FALSE(W->ImportRemoteText(QStringLiteral("Name=漢字")));
  EXPECT_EQ(ReadBytes(fs::path(Exam) / "Info.txt"), "Age=42\r\n");
  EXPECT_FALSE(Reported.empty());
}

TEST_F(TRecordingFlow, WindowSaysWhenTheSignalStopsArriving) {
  // Real time: at 1 s of device time the sensor stalls for 20 s.
  ::setenv("HRVLINK_SPEED", "1", 1);
  ::setenv("HRVLINK_FAULT", "stall:1:20", 1);
  Open({{"Анна", "W", {{"05-03-2010 14:07", "", 0}}, {}}});
  W->Database.Patient->Find(IDs[0]);
  ASSERT_TRUE(W->fmTraining->Open(IDs[0] + "Testblock01/", "01:00"));
  W->fmTraining->show();
  QTest::qWait(600);
  EXPECT_FALSE(W->fmTraining->SignalLost()); // samples arrive
  QTest::qWait(3200);
  EXPECT_TRUE(W->fmTraining->SignalLost());
  EXPECT_TRUE(W->fmTraining->lSignal->isVisible());
  EXPECT_NE(W->fmTraining->lSignal->text().indexOf(QStringLiteral("не поступает")), -1);
  EXPECT_TRUE(W->fmTraining->Loop()->TimerEnabled()); // the window keeps working
  W->fmTraining->close();
  EXPECT_FALSE(W->fmTraining->Loop()->IsOpen());
  EXPECT_FALSE(fs::exists(IDs[0] + "Testblock01/ECG.bfd")); // watching writes nothing
}

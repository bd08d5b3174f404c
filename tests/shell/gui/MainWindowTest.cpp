// The main window driven through its real widgets (offscreen).
#include "shell/gui/Main.h"

#include "../../FileFaults.h"
#include "../../MainWindowDriver.h"
#include "../../XlsxEntries.h"
#include "../ShellFixtures.h"
#include "analysis/DecimalSeparator.h"
#include "base/WorkExecutor.h"
#include "platform/QtText.h"
#include "results/gui/AtlasPage.h"
#include "results/gui/SignalsView.h"
#include "shell/gui/PatientCard.h"
#include "store/DatabaseLock.h"
#include "store/RecordText.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Types any text (QTest::keyClicks knows only Latin letters).
void Type(QWidget* W, const QString& Text) {
  for (const QChar C : Text) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(C));
    QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(C));
    QApplication::sendEvent(W, &Press);
    QApplication::sendEvent(W, &Release);
  }
}

struct TMainWindow : ::testing::Test {
  TTempDir T;
  std::vector<std::string> IDs;
  TManualExecutor Worker;
  TWorkExecutor* Executor = nullptr; // where the window's analyses run; unset: at once
  std::unique_ptr<TfmMain> W;
  std::vector<QString> Asked, Reported;
  bool Answer = true;
  int DurationAsked = 0;

  void Open(const std::vector<TFixturePatient>& Patients, bool MakeDb = true) {
    if (MakeDb)
      IDs = MakeFixtureDatabase(T.Dir(), Patients);
    TProgramOptions O;
    O.Db = T.Dir();
    W = std::make_unique<TfmMain>(O, nullptr, Executor);
    W->Confirm = [this](const QString& Q) {
      Asked.push_back(Q);
      return Answer;
    };
    W->Report = [this](TMessageKind, const QString& Text) { Reported.push_back(Text); };
    W->AskDuration = [this](std::string&) {
      ++DurationAsked;
      return false; // "Отменить": nothing is recorded here
    };
    W->resize(1200, 800);
    W->show();
    W->FormShow();
    Settle();
  }
  void Settle() { SettleMainWindow(*W); }
  std::vector<std::string> Captions() const {
    std::vector<std::string> C;
    for (int i = 0; i < W->PatientTV->RootNodeCount(); ++i)
      C.push_back(W->PatientTV->RootNode(i)->Data->Caption);
    return C;
  }
  void ClickNode(TOstrelTV* TV, TTVNode* N, bool Double = false) {
    // A double click arrives after the press and release of its first click.
    const QPoint P = TV->NodeRect(N).center();
    QTest::mouseClick(TV->viewport(), Qt::LeftButton, {}, P);
    if (Double)
      QTest::mouseDClick(TV->viewport(), Qt::LeftButton, {}, P);
    Settle();
  }
  TTVNode* Patient(const std::string& Caption) const {
    return W->PatientTV->FindByCaption(Caption);
  }
  static std::string InfoValue(const std::string& ID, const char* Key) {
    TRecordText R;
    R.LoadFromFile(fs::path(ID) / "Info.txt");
    return R.Read(Key);
  }
};

const TFixtureExam Complete{"05-03-2010 14:07", "1"};
const TFixtureExam Unfinished{"06-03-2010 09:00", "", 0};

} // namespace

TEST_F(TMainWindow, StartsWithTheSortedParticipantsAndTheFirstOnTheCard) {
  Open({{"Борис", "M", {}, {}}, {"Анна", "W", {}, {}}, {"alex", "", {}, {{"Age", "33"}}}});
  EXPECT_EQ(W->windowTitle(), QStringLiteral("Кесан-Ритм"));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"alex", "Анна", "Борис"}));
  EXPECT_EQ(W->PatientTV->FocusedNode(), W->PatientTV->GetFirst());
  EXPECT_EQ(CardEdit(*W, "ENickName")->text(), QStringLiteral("alex"));
  EXPECT_EQ(CardEdit(*W, "EAge")->text(), QStringLiteral("33"));
  EXPECT_FALSE(CardSex(*W, true)->isChecked());
  EXPECT_FALSE(CardSex(*W, false)->isChecked());
  EXPECT_EQ(Child<QLabel>(*W, "PPatientCaption")->text(), QStringLiteral("  Участники"));
  EXPECT_TRUE(Child<QToolButton>(*W, "sbPatientView")->isVisible());
  EXPECT_EQ(DecimalSeparator(), ',');
  EXPECT_FALSE(
      Child<QTabWidget>(*W, "PageControl1")
          ->isTabVisible(
              Child<QTabWidget>(*W, "PageControl1")->indexOf(Child<QWidget>(*W, "TabSheet2"))));
  EXPECT_FALSE(
      Child<QTabWidget>(*W, "PageControl1")
          ->isTabVisible(
              Child<QTabWidget>(*W, "PageControl1")->indexOf(Child<QWidget>(*W, "TabSheet3"))));
  EXPECT_FALSE(Child<QTabWidget>(*W, "pcResults")
                   ->isTabVisible(Child<QTabWidget>(*W, "pcResults")
                                      ->indexOf(Child<QWidget>(*W, "tsConstitutionChart"))));
  for (int i = 0; i < W->PatientTV->RootNodeCount(); ++i)
    EXPECT_EQ(W->PatientTV->NodeRect(W->PatientTV->RootNode(i)).height(), 36);

  // Focusing Анна (W) and then Борис (M) shows their sex; filling marks nothing modified.
  const std::string Before = ReadBytes(fs::path(IDs[1]) / "Info.txt");
  ClickNode(W->PatientTV, Patient("Анна"));
  EXPECT_TRUE(CardSex(*W, false)->isChecked());
  EXPECT_FALSE(CardSex(*W, true)->isChecked());
  ClickNode(W->PatientTV, Patient("Борис"));
  EXPECT_TRUE(CardSex(*W, true)->isChecked());
  EXPECT_FALSE(Patient("Анна")->Data->Modify);
  EXPECT_EQ(ReadBytes(fs::path(IDs[1]) / "Info.txt"), Before);
}

TEST_F(TMainWindow, MissingOrDamagedDatabaseListsWhatCanBeRead) {
  Open({}, false); // no DATA folder at all
  EXPECT_EQ(W->PatientTV->RootNodeCount(), 0);
  EXPECT_FALSE(CardEdit(*W, "ENickName")->isEnabled() &&
               !CardEdit(*W, "ENickName")->text().isEmpty());
  EXPECT_TRUE(Reported.empty());
  W.reset();

  IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {}, {}}});
  WriteBytes(T.Path() / "DATA" / "Student0005_file", "not a folder");
  fs::create_directories(T.Path() / "DATA" / "Student0006_NoInfo");
  WriteBytes(T.Path() / "DATA" / "Student0007_Bad" / "Info.txt", std::string("\0\xff\xfe=\x01", 5));
  Open({}, false);
  EXPECT_GE(W->PatientTV->RootNodeCount(), 1);
  EXPECT_NE(Patient("Анна"), nullptr);
  // Every node can be focused without a crash.
  for (int i = 0; i < W->PatientTV->RootNodeCount(); ++i)
    W->PatientTV->SetFocusedNode(W->PatientTV->RootNode(i));
}

TEST_F(TMainWindow, ExaminationListShowsCaptionsIconsAndResults) {
  Open({{"Анна", "W", {Complete, Unfinished}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"), true); // double click switches the list
  EXPECT_FALSE(W->PatientListShowing());
  EXPECT_EQ(Child<QLabel>(*W, "PPatientCaption")->text(), QStringLiteral("  Обследования"));
  EXPECT_EQ(Child<QToolButton>(*W, "sbPatientView")->toolTip(),
            QStringLiteral("Показать список участников"));
  EXPECT_EQ(W->fmCourseTV->lblPatientName->text(), QStringLiteral("Анна"));
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 2);
  TTVNode* First = W->CourseTV->RootNode(0);
  TTVNode* Second = W->CourseTV->RootNode(1);
  EXPECT_EQ(First->Data->ID, IDs[0] + "Testblock01/"); // folder order
  EXPECT_EQ(W->CourseTV->NodeText(First), QStringLiteral("Обследование от 05-03-2010 14:07"));
  EXPECT_EQ(TCourseTV::ImageIndex(*W->CourseTV->GetSeanceData(First)), 8);
  EXPECT_EQ(W->CourseTV->NodeText(Second),
            QStringLiteral("Обследование от 06-03-2010 09:00 [не завершено]"));
  EXPECT_EQ(TCourseTV::ImageIndex(*W->CourseTV->GetSeanceData(Second)), 7);

  // The first examination is focused and its results are shown.
  EXPECT_EQ(W->CourseTV->FocusedNode(), First);
  EXPECT_EQ(W->Selection->Current().ExamID, First->Data->ID);
  EXPECT_EQ(Child<QTabWidget>(*W, "PageControl1")->currentWidget(),
            Child<QWidget>(*W, "TabSheet3"));
  EXPECT_FALSE(Child<QTextEdit>(*W, "reObrazJizni")->toPlainText().isEmpty());

  // The unfinished one shows the page that offers to record it.
  ClickNode(W->CourseTV, Second);
  EXPECT_EQ(Child<QTabWidget>(*W, "PageControl1")->currentWidget(),
            Child<QWidget>(*W, "TabSheet2"));
  EXPECT_FALSE(
      Child<QTabWidget>(*W, "PageControl1")
          ->isTabVisible(
              Child<QTabWidget>(*W, "PageControl1")->indexOf(Child<QWidget>(*W, "TabSheet3"))));

  // The switch back empties the examination list.
  QTest::mouseClick(Child<QToolButton>(*W, "sbPatientView"), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(W->PatientListShowing());
  EXPECT_EQ(W->CourseTV->RootNodeCount(), 0);
  EXPECT_FALSE(
      Child<QTabWidget>(*W, "PageControl1")
          ->isTabVisible(
              Child<QTabWidget>(*W, "PageControl1")->indexOf(Child<QWidget>(*W, "TabSheet2"))));
}

// An examination whose beats were stored out of order is not analysed: selecting it tells the
// practitioner which file and record are damaged, and its pages show no results.
TEST_F(TMainWindow, DamagedBeatTimesAreToldAndGiveNoResults) {
  IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {Complete, Complete}, {}}});
  const std::string Damaged = IDs[0] + "Testblock02/";
  WriteSignalRecords(Damaged + "RR.bfd", {{0.8f, 0.8f}, {2.4f, 0.8f}, {1.6f, 0.8f}, {3.2f, 0.8f}});
  Open({}, false);
  ClickNode(W->PatientTV, Patient("Анна"), true);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 2);
  EXPECT_TRUE(Child<TfmSignalsview>(*W, "fmSignalsView")->HasResults());
  EXPECT_TRUE(Reported.empty());

  ClickNode(W->CourseTV, W->CourseTV->RootNode(1));
  EXPECT_EQ(W->Selection->Current().ExamID, Damaged);
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].toStdString(), "Файл " + Damaged +
                                           "RR.bfd повреждён: время удара в записи 3 не больше, "
                                           "чем в записи 2. Обследование не обработано.");
  EXPECT_FALSE(Child<TfmSignalsview>(*W, "fmSignalsView")->HasResults());
  EXPECT_TRUE(Child<TfmSignalsview>(*W, "fmSignalsView")->Editor().Markers().empty());
  EXPECT_FALSE(Child<TfmSignalsview>(*W, "fmSignalsView")->Result().Index.Has("N"));

  // The sound examination is analysed again, and nothing more is told.
  ClickNode(W->CourseTV, W->CourseTV->RootNode(0));
  EXPECT_TRUE(Child<TfmSignalsview>(*W, "fmSignalsView")->HasResults());
  EXPECT_EQ(Reported.size(), 1u);
}

TEST_F(TMainWindow, TypedNameResortsAtOnceAndRenamesTheFolderOnLeaving) {
  Open({{"Борис", "M", {Complete}, {}}, {"Анна", "W", {}, {}}});
  ClickNode(W->PatientTV, Patient("Борис"));
  CardEdit(*W, "ENickName")->selectAll();
  Type(CardEdit(*W, "ENickName"), QStringLiteral("Аарон"));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Аарон", "Анна"}));
  EXPECT_TRUE(W->PatientTV->FocusedNode()->Data->Modify);
  EXPECT_EQ(W->PatientTV->FocusedNode()->Data->ID, IDs[0]); // not saved yet

  ClickNode(W->PatientTV, Patient("Анна"));
  const std::string NewID =
      fs::path(IDs[0]).parent_path().parent_path().string() + "/Student0001_Аарон/";
  EXPECT_TRUE(fs::is_directory(NewID));
  EXPECT_FALSE(fs::exists(IDs[0]));
  EXPECT_EQ(Patient("Аарон")->Data->ID, NewID);
  EXPECT_EQ(InfoValue(NewID, "Name"), "Аарон");
  EXPECT_TRUE(fs::exists(NewID + "Testblock01/RR.bfd"));

  // Its examinations are found under the new folder.
  ClickNode(W->PatientTV, Patient("Аарон"), true);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(W->Selection->Current().ExamID, NewID + "Testblock01/");
}

TEST_F(TMainWindow, RenameWhileAnExaminationIsOpenMovesEveryReference) {
  Open({{"Анна", "W", {Complete}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"), true);
  ASSERT_EQ(W->Selection->Current().ExamID, IDs[0] + "Testblock01/");
  CardEdit(*W, "ENickName")->setText(QStringLiteral("Анна Б"));
  ASSERT_TRUE(W->SaveChanges());
  const std::string NewID =
      fs::path(IDs[0]).parent_path().parent_path().string() + "/Student0001_Анна Б/";
  EXPECT_EQ(W->Selection->Current().ExamID, NewID + "Testblock01/");
  EXPECT_EQ(W->Selection->ResultsView()->SessionID(), NewID + "Testblock01/");
  EXPECT_EQ(W->CourseTV->RootNode(0)->Data->ID, NewID + "Testblock01/");
  EXPECT_EQ(W->fmCourseTV->lblPatientName->text(), QStringLiteral("Анна Б"));
}

TEST_F(TMainWindow, RenameOntoAnExistingFolderKeepsBothAndLosesNothing) {
  Open({{"Анна", "W", {Complete}, {}}});
  fs::create_directories(T.Path() / "DATA" / "Student0001_Борис");
  WriteBytes(T.Path() / "DATA" / "Student0001_Борис" / "keep.txt", "x");
  CardEdit(*W, "ENickName")->setText(QStringLiteral("Борис"));
  W->SaveChanges();
  EXPECT_TRUE(fs::exists(IDs[0] + "Testblock01/RR.bfd"));
  EXPECT_EQ(InfoValue(IDs[0], "Name"), "Борис");
  EXPECT_EQ(ReadBytes(T.Path() / "DATA" / "Student0001_Борис" / "keep.txt"), "x");
}

// Height and weight are whole numbers; a stored decimal shows rounded half to even.
TEST_F(TMainWindow, MeasurementsAreWholeNumbers) {
  Open({{"Анна", "W", {}, {{"Antro1", "165,5"}, {"Antro5", "64.5"}, {"Antro2", "170.25"}}}});
  EXPECT_EQ(CardEdit(*W, "EAntro1")->text(), QStringLiteral("166"));
  EXPECT_EQ(CardEdit(*W, "EAntro5")->text(), QStringLiteral("64"));
  EXPECT_EQ(CardEdit(*W, "EAntro2")->text(), QStringLiteral("170"));
  EXPECT_FALSE(Patient("Анна")->Data->Modify);
  for (const char* Name : {"EAntro1", "EAntro5"}) {
    CardEdit(*W, Name)->selectAll();
    Type(CardEdit(*W, Name), QStringLiteral("70,5.5"));
    EXPECT_EQ(CardEdit(*W, Name)->text(), QStringLiteral("705")) << Name;
  }
  W->SaveChanges();
  EXPECT_EQ(InfoValue(IDs[0], "Antro1"), "705");
  EXPECT_EQ(InfoValue(IDs[0], "Antro2"), "170");
}

TEST_F(TMainWindow, EveryCardFieldIsSavedWeightIncluded) {
  Open({{"Анна", "W", {}, {}}, {"Борис", "M", {}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"));
  Type(CardEdit(*W, "EAntro5"), QStringLiteral("61"));
  ClickNode(W->PatientTV, Patient("Борис"));
  EXPECT_EQ(InfoValue(IDs[0], "Antro5"), "61");
  EXPECT_EQ(InfoValue(IDs[0], "Gender"), "W");
  // The 128-character limit of the text fields.
  Type(CardEdit(*W, "ESurname"), QString(200, QChar('x')));
  EXPECT_EQ(CardEdit(*W, "ESurname")->text().size(), 128);
}

TEST_F(TMainWindow, SexChangeRecomputesAndKeepsTheVisiblePage) {
  Open({{"Анна", "", {Complete}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"), true);
  Child<QTabWidget>(*W, "pcResults")->setCurrentWidget(Child<QWidget>(*W, "tsDiet"));
  Child<QTabWidget>(*W, "PageControl1")->setCurrentWidget(Child<QWidget>(*W, "TabSheet3"));
  QTest::mouseClick(CardSex(*W, false), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(CardSex(*W, false)->isChecked());
  EXPECT_EQ(W->Selection->Current().Sex, "W");
  EXPECT_EQ(Child<QTabWidget>(*W, "PageControl1")->currentWidget(),
            Child<QWidget>(*W, "TabSheet3"));
  EXPECT_EQ(Child<QTabWidget>(*W, "pcResults")->currentWidget(), Child<QWidget>(*W, "tsDiet"));
  QTest::mouseClick(CardSex(*W, true), Qt::LeftButton);
  EXPECT_TRUE(CardSex(*W, true)->isChecked());
  EXPECT_FALSE(CardSex(*W, false)->isChecked());
  EXPECT_EQ(W->Selection->Current().Sex, "M");
  EXPECT_FALSE(W->IsSexChanged);
  W->SaveChanges();
  EXPECT_EQ(InfoValue(IDs[0], "Gender"), "M");
}

// After the start the results page, never shown yet, is laid out behind the page in front:
// its charts get the sizes they have once shown, and the front page stays, unannounced.
TEST_F(TMainWindow, HiddenResultsPageIsLaidOutBehindTheFrontPage) {
  Open({{"Анна", "M", {Complete}, {}}});
  auto* Pages = Child<QTabWidget>(*W, "PageControl1");
  QWidget* Front = Pages->currentWidget();
  ASSERT_NE(Front, Child<QWidget>(*W, "TabSheet3"));
  auto* RR = Child<QWidget>(*W, "Chart3");
  ASSERT_NE(RR, nullptr);
  int Changes = 0;
  QObject::connect(Pages, &QTabWidget::currentChanged, [&] { ++Changes; });
  W->LayOutHiddenPages();
  EXPECT_EQ(Pages->currentWidget(), Front);
  EXPECT_EQ(Changes, 0);
  EXPECT_FALSE(RR->isVisible());
  const QSize Behind = RR->size();
  Pages->setCurrentWidget(Child<QWidget>(*W, "TabSheet3"));
  Settle();
  ASSERT_TRUE(RR->isVisible());
  EXPECT_EQ(RR->size(), Behind);
}

// The card is in front while it is edited; the atlas behind it follows at once.
TEST_F(TMainWindow, AtlasFollowsSexAndAgeEditedOnTheCard) {
  Open({{"Анна", "M", {Complete}, {{"Age", "30"}}}});
  ClickNode(W->PatientTV, Patient("Анна"), true);
  // As the page shows it whenever it is looked at (a hidden page builds its pictures then).
  const auto AtlasSex = [&] { return Child<TAtlasPage>(*W, "tsAtlas")->Atlas().AtlasSex(); };
  ASSERT_EQ(AtlasSex(), "Man");
  Child<QTabWidget>(*W, "PageControl1")->setCurrentWidget(Child<QWidget>(*W, "TabSheet1"));
  Settle();
  ASSERT_FALSE(Child<QTabWidget>(*W, "pcResults")->isVisible());

  QTest::mouseClick(CardSex(*W, false), Qt::LeftButton);
  Settle();
  EXPECT_EQ(AtlasSex(), "Woman");
  CardEdit(*W, "EAge")->selectAll();
  Type(CardEdit(*W, "EAge"), QStringLiteral("12"));
  EXPECT_EQ(AtlasSex(), "Child");
  CardEdit(*W, "EAge")->selectAll();
  Type(CardEdit(*W, "EAge"), QStringLiteral("40"));
  QTest::mouseClick(CardSex(*W, true), Qt::LeftButton);
  Settle();
  EXPECT_EQ(AtlasSex(), "Man");
}

TEST_F(TMainWindow, FindWindowFocusesByThePrefixRule) {
  Open({{"Иванов", "", {Complete}, {}}, {"IVANOV", "", {}, {}}, {"Петров", "", {}, {}}});
  ClickNode(W->PatientTV, Patient("Иванов"), true); // the examination list is showing
  W->ActPatientFindExecute();
  Type(W->fmFind->sEdit1, QStringLiteral("Иванов Иван"));
  EXPECT_TRUE(W->PatientListShowing()); // typing went back to the participants
  EXPECT_EQ(W->PatientTV->FocusedNode(), Patient("Иванов"));
  W->fmFind->sEdit1->clear();
  Type(W->fmFind->sEdit1, QStringLiteral("ivanov"));
  EXPECT_EQ(W->PatientTV->FocusedNode(), Patient("IVANOV"));
  // A typed text shorter than every caption finds nobody; the focus stays.
  W->fmFind->sEdit1->clear();
  Type(W->fmFind->sEdit1, QStringLiteral("Ив"));
  EXPECT_EQ(W->PatientTV->FocusedNode(), Patient("IVANOV"));
  Type(W->fmFind->sEdit1, QStringLiteral("анов"));
  EXPECT_EQ(W->PatientTV->FocusedNode(), Patient("Иванов"));
  EXPECT_TRUE(W->fmFind->isVisible());
  QTest::keyClick(W->fmFind->sEdit1, Qt::Key_Return);
  EXPECT_FALSE(W->fmFind->isVisible());
}

TEST_F(TMainWindow, FindWindowAlsoFindsSurnamePhoneAndExaminationDate) {
  TFixtureExam Autumn{.Date = "19-11-2026 09:35", .Status = "1", .Beats = 0};
  Open({{"A001", "", {}, {{"Surname", "Сидорова"}, {"Phone", "+7 912 555-12-34"}}},
        {"A002", "", {Autumn}, {{"Surname", "Петров"}}},
        {"A003", "", {}, {}}});
  W->ActPatientFindExecute();
  const std::pair<QString, const char*> Cases[] = {
      {QStringLiteral("петр"), "A002"},       {QStringLiteral("555-12"), "A001"},
      {QStringLiteral("19.11.2026"), "A002"}, {QStringLiteral("A003"), "A003"},
      {QStringLiteral("Сидорова"), "A001"},
  };
  for (const auto& [Typed, Caption] : Cases) {
    W->fmFind->sEdit1->clear();
    Type(W->fmFind->sEdit1, Typed);
    EXPECT_EQ(W->PatientTV->FocusedNode(), Patient(Caption)) << Typed.toStdString();
  }
}

TEST_F(TMainWindow, AddParticipantCreatesFocusesAndPutsTheCaretInTheName) {
  Open({{"Анна", "W", {}, {}}});
  W->activateWindow();
  Child<QAction>(*W, "ActPatientAdd")->trigger();
  Settle();
  TTVNode* N = W->PatientTV->FocusedNode();
  ASSERT_NE(N, nullptr);
  EXPECT_EQ(N->Data->Caption, "Новый");
  EXPECT_TRUE(fs::is_directory(N->Data->ID));
  EXPECT_EQ(CardEdit(*W, "ENickName")->text(), QStringLiteral("Новый"));
  EXPECT_TRUE(CardEdit(*W, "ENickName")->hasFocus() ||
              QApplication::focusWidget() == CardEdit(*W, "ENickName"));
  EXPECT_EQ(W->PatientTV->RootNodeCount(), 2);
}

TEST_F(TMainWindow, DeletingAsksFirstAndRemovesTheFolders) {
  Open({{"Анна", "W", {Complete, Complete}, {}}, {"Борис", "M", {}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"), true);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 2);
  const std::string Exam1 = IDs[0] + "Testblock01/";

  Answer = false;
  Child<QAction>(*W, "ActSeanceDel")->trigger();
  EXPECT_EQ(Asked.back(), QStringLiteral("Удалить обследование от 05-03-2010 14:07?"));
  EXPECT_TRUE(fs::exists(Exam1));

  Answer = true;
  Child<QAction>(*W, "ActSeanceDel")->trigger();
  Settle();
  EXPECT_FALSE(fs::exists(Exam1));
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(W->Selection->Current().ExamID, IDs[0] + "Testblock02/");

  Child<QAction>(*W, "ActPatientDel")->trigger();
  Settle();
  EXPECT_EQ(Asked.back(), QStringLiteral("Удалить участника «Анна» и все его обследования?"));
  EXPECT_FALSE(fs::exists(IDs[0]));
  EXPECT_TRUE(W->PatientListShowing());
  EXPECT_EQ(Captions(), std::vector<std::string>{"Борис"});
  // Closing writes nothing into the deleted folders.
  W->close();
  EXPECT_FALSE(fs::exists(IDs[0]));
  EXPECT_TRUE(Reported.empty());
}

TEST_F(TMainWindow, NewExaminationNeedsAParticipantAndShowsItsExaminationsFirst) {
  Open({});
  Child<QAction>(*W, "ActSeanceAdd")->trigger();
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0], QStringLiteral("Укажите, пожалуйста, участника тестирования"));
  EXPECT_TRUE(W->PatientListShowing());
  W.reset();
  Reported.clear();
  Open({{"Анна", "W", {Complete}, {}}});
  // The list switches without moving the focus: no examination is focused or loaded
  // before the length is asked, nor after it is cancelled.
  bool SwitchedFirst = false;
  TTVNode* FocusedWhenAsked = nullptr;
  std::string LoadedWhenAsked = "unset";
  W->AskDuration = [&](std::string&) {
    ++DurationAsked;
    SwitchedFirst = !W->PatientListShowing() && W->CourseTV->RootNodeCount() == 1;
    FocusedWhenAsked = W->CourseTV->FocusedNode();
    LoadedWhenAsked = W->Selection->Current().ExamID;
    return false;
  };
  Child<QAction>(*W, "ActSeanceAdd")->trigger();
  Settle();
  EXPECT_EQ(DurationAsked, 1);
  EXPECT_TRUE(SwitchedFirst);
  EXPECT_EQ(FocusedWhenAsked, nullptr);
  EXPECT_EQ(LoadedWhenAsked, "");
  EXPECT_FALSE(W->PatientListShowing());
  EXPECT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(W->CourseTV->FocusedNode(), nullptr);
  EXPECT_EQ(W->Selection->Current().ExamID, "");
  EXPECT_EQ(Child<QTabWidget>(*W, "pcResults")->isVisible(), false);
}

TEST_F(TMainWindow, FailedSaveAtCloseIsReportedAndTheWindowCloses) {
  Open({{"Анна", "W", {}, {}}});
  TMessageButtons Buttons = TMessageButtons::Ok;
  W->Report = [&](TMessageKind, TMessageButtons B, const QString& Text) {
    Reported.push_back(Text);
    Buttons = B;
  };
  CardEdit(*W, "ESurname")->setText(QStringLiteral("Петрова"));
  fs::remove_all(IDs[0]); // the folder vanished under the program
  EXPECT_TRUE(W->close());
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].indexOf(QStringLiteral("Анна")), -1);
  EXPECT_EQ(Buttons, TMessageButtons::Cancel); // the box of a failed close has a single Cancel
}

TEST_F(TMainWindow, AnamnesisCardIsWrittenOnlyBySave) {
  Open({{"Анна", "W", {}, {}}});
  const fs::path Card = fs::path(IDs[0]) / "Anamnez.rvf";
  QTimer::singleShot(0, [this] {
    EXPECT_FALSE(W->fmRVFEditor->RichViewEdit1->toPlainText().isEmpty()); // the blank card
    Type(W->fmRVFEditor->RichViewEdit1, QStringLiteral("жалобы"));
    W->fmRVFEditor->sSpeedButton1->click();
  });
  QTest::mouseClick(CardField<QPushButton>(*W, "bAnamnez"), Qt::LeftButton);
  EXPECT_FALSE(fs::exists(Card));

  QTimer::singleShot(0, [this] {
    W->fmRVFEditor->RichViewEdit1->moveCursor(QTextCursor::Start);
    Type(W->fmRVFEditor->RichViewEdit1, QStringLiteral("Жалобы на сон. "));
    W->fmRVFEditor->btnSave->click();
  });
  QTest::mouseClick(CardField<QPushButton>(*W, "bAnamnez"), Qt::LeftButton);
  ASSERT_TRUE(fs::exists(Card));
  QTimer::singleShot(0, [this] {
    EXPECT_TRUE(
        W->fmRVFEditor->RichViewEdit1->toPlainText().startsWith(QStringLiteral("Жалобы на сон. ")));
    W->fmRVFEditor->sSpeedButton1->click();
  });
  QTest::mouseClick(CardField<QPushButton>(*W, "bAnamnez"), Qt::LeftButton);
}

// One writer per database: a second window on it (or a window while a command writes) says
// so and opens nothing; the first window's lock lasts until it goes. Taking the lock removes
// what interrupted saves left behind.
TEST_F(TMainWindow, SecondWindowOnTheSameDatabaseOpensNothing) {
  IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {Complete}, {}}});
  const fs::path Leftover = fs::path(IDs[0]) / ".Info.txt.Qw3rT9";
  WriteBytes(Leftover, "half a save");
  Open({}, false);
  EXPECT_FALSE(fs::exists(Leftover));
  ASSERT_EQ(W->PatientTV->RootNodeCount(), 1);

  const QString Busy =
      QStringLiteral("База данных уже открыта в другой программе: ") + ToQString(T.Path().string());
  auto Second = [&] {
    TProgramOptions O;
    O.Db = T.Dir();
    auto W2 = std::make_unique<TfmMain>(O);
    std::vector<QString> Told;
    W2->Report = [&](TMessageKind, const QString& Text) { Told.push_back(Text); };
    W2->show();
    W2->FormShow();
    SettleMainWindow(*W2);
    const bool Refused = Told == std::vector<QString>{Busy} &&
                         W2->PatientTV->RootNodeCount() == 0 && !W2->isVisible();
    return Refused;
  };
  WriteBytes(Leftover, "the first window's save in progress");
  EXPECT_TRUE(Second());
  EXPECT_TRUE(fs::exists(Leftover)); // never removed under a running writer
  W.reset();
  {
    TDatabaseLock Command; // a writing command of the command line
    ASSERT_EQ(Command.Acquire(T.Dir()), TDatabaseLock::TResult::Locked);
    EXPECT_TRUE(Second());
  }
  EXPECT_FALSE(Second()); // free again: it opens
}

// A record that cannot be read is named once, shows empty, and what is typed into its card
// is never written over it.
TEST_F(TMainWindow, UnreadableRecordIsToldAndNeverWrittenOver) {
  IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {}, {}}, {"Борис", "M", {}, {}}});
  const fs::path Info = fs::path(IDs[0]) / "Info.txt";
  fs::remove(Info);
  fs::create_symlink(IOErrorFile, Info); // every read an I/O error
  Open({}, false);
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].indexOf(
                ToQString("не удалось прочитать " + Info.string() + ": ошибка ввода-вывода")),
            -1)
      << Reported[0].toStdString();
  TTVNode* Unreadable = W->PatientTV->FindByID(IDs[0]);
  ASSERT_NE(Unreadable, nullptr);
  ClickNode(W->PatientTV, Unreadable);
  EXPECT_EQ(CardEdit(*W, "EPhone")->text(), QString());
  Type(CardEdit(*W, "EPhone"), QStringLiteral("555-1234"));
  ClickNode(W->PatientTV, Patient("Борис"));
  ASSERT_EQ(Reported.size(), 2u); // told once; the save refused with the reason
  EXPECT_NE(Reported[1].indexOf(QStringLiteral("не сохранен")), -1) << Reported[1].toStdString();
  EXPECT_NE(Reported[1].indexOf(QStringLiteral("ошибка ввода-вывода")), -1);
  EXPECT_TRUE(fs::is_symlink(Info));
  W->FillPatientTV();
  EXPECT_EQ(Reported.size(), 2u);
}

// The card was filled from one version of the record and another program wrote a newer one:
// the window asks before its card goes over it.
TEST_F(TMainWindow, RecordChangedOnDiskAsksBeforeTheCardGoesOverIt) {
  Open({{"Анна", "W", {}, {{"Age", "30"}}}, {"Борис", "M", {}, {}}});
  const fs::path Info = fs::path(IDs[0]) / "Info.txt";
  auto ChangeElsewhere = [&](const std::string& Age) {
    TRecordText R;
    R.LoadFromFile(Info);
    R.Write("Age", Age);
    const TFileStamp Old = FileStampOf(Info);
    R.SaveToFile(Info);
    if (FileStampOf(Info) == Old) { // a coarse clock: make the versions differ
      const timespec Times[2] = {{0, UTIME_OMIT},
                                 {static_cast<time_t>(Old.MTimeSec), Old.MTimeNsec + 1}};
      ::utimensat(AT_FDCWD, Info.c_str(), Times, 0);
    }
  };
  ClickNode(W->PatientTV, Patient("Анна"));
  Type(CardEdit(*W, "EPhone"), QStringLiteral("1"));
  ChangeElsewhere("31");
  Answer = false;
  ClickNode(W->PatientTV, Patient("Борис"));
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_NE(Asked[0].indexOf(ToQString(Info.string())), -1) << Asked[0].toStdString();
  EXPECT_EQ(InfoValue(IDs[0], "Age"), "31");
  EXPECT_EQ(InfoValue(IDs[0], "Phone"), "");

  ClickNode(W->PatientTV, Patient("Анна"));
  EXPECT_EQ(CardEdit(*W, "EAge")->text(), QStringLiteral("31")); // the other program's version
  Type(CardEdit(*W, "EPhone"), QStringLiteral("2"));
  ChangeElsewhere("32");
  Answer = true;
  ClickNode(W->PatientTV, Patient("Борис"));
  EXPECT_EQ(Asked.size(), 2u);
  EXPECT_EQ(InfoValue(IDs[0], "Phone"), "2");
  EXPECT_EQ(InfoValue(IDs[0], "Age"), "31"); // the card's value, as the user chose
  // The window's own save asks nothing the next time.
  ClickNode(W->PatientTV, Patient("Анна"));
  Type(CardEdit(*W, "EPhone"), QStringLiteral("3"));
  ClickNode(W->PatientTV, Patient("Борис"));
  EXPECT_EQ(Asked.size(), 2u);
  EXPECT_EQ(InfoValue(IDs[0], "Phone"), "23");
}

// A name with a character that Windows-1251 lacks would read back as "?": it is refused with
// the reason, and the rest of the card is saved.
TEST_F(TMainWindow, NameThatWouldNotReadBackIsRefused) {
  Open({{"Анна", "W", {}, {}}, {"Борис", "M", {}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"));
  CardEdit(*W, "ENickName")->setText(QStringLiteral("Анна 张"));
  Type(CardEdit(*W, "EPhone"), QStringLiteral("7"));
  ClickNode(W->PatientTV, Patient("Борис"));
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_NE(Reported[0].indexOf(QStringLiteral("Windows-1251")), -1) << Reported[0].toStdString();
  EXPECT_NE(Reported[0].indexOf(QStringLiteral("张")), -1);
  EXPECT_TRUE(fs::is_directory(IDs[0]));
  EXPECT_EQ(InfoValue(IDs[0], "Name"), "Анна");
  EXPECT_EQ(InfoValue(IDs[0], "Phone"), "7");
  EXPECT_NE(Patient("Анна"), nullptr);
}

// The card's automatic exclusion: the examination shown follows at once, unsaved marker
// edits kept, and the setting is stored only when it departs from the default.
TEST_F(TMainWindow, AutoExclusionCheckBoxReanalysesTheShownExaminationAndIsSaved) {
  Open({{"Анна", "W", {Complete}, {}}, {"Борис", "M", {}, {}}});
  // A regular rhythm with one ventricular beat: its early interval and its pause.
  std::vector<std::pair<float, float>> RR;
  double T = 0.4;
  for (int i = 0; i <= 120; ++i) {
    RR.emplace_back(float(T), 700.0f);
    T += i == 20 ? 0.52 : i == 21 ? 1.08 : 0.8 + 0.035 * std::sin(i * 1.46);
  }
  std::string Exam;
  for (const fs::directory_entry& E : fs::directory_iterator(IDs[0]))
    if (E.is_directory())
      Exam = E.path().string() + "/";
  WriteSignalRecords(Exam + "RR.bfd", RR, "test");

  ClickNode(W->PatientTV, Patient("Анна"), true);
  auto* Box = CardField<QCheckBox>(*W, "cbAutoExclude");
  ASSERT_TRUE(Box);
  EXPECT_TRUE(Box->isChecked()); // no key: the default
  auto* Frame = Child<TfmSignalsview>(*W, "fmSignalsView");
  ASSERT_EQ(Frame->SessionID(), Exam);
  Frame->Ask = [](const QString&, bool) { return int(QMessageBox::Yes); }; // save the markers
  auto* Statement = Frame->findChild<QLabel*>("lbAutoExcluded");
  const auto AutoExcluded = [&] {
    int N = 0;
    for (const TRRData& M : Frame->Editor().Markers())
      N += M.IsBad && M.AutoBad;
    return N;
  };
  ASSERT_EQ(AutoExcluded(), 2);
  EXPECT_TRUE(Statement->text().startsWith("Исключено автоматически: 2 из 120"));
  const float RMSSDAuto = Frame->Result().HRV.Indices.RMSSD;
  // The practitioner's own exclusion, not saved yet.
  ASSERT_TRUE(Frame->Editor().SetExcluded(60, true));

  Box->click();
  Settle();
  EXPECT_EQ(AutoExcluded(), 0);
  EXPECT_FALSE(Statement->text().contains("Исключено автоматически"));
  EXPECT_TRUE(Frame->Editor().Markers()[60].IsBad);
  EXPECT_NE(Frame->Result().HRV.Indices.RMSSD, RMSSDAuto);
  EXPECT_TRUE(Frame->IsModified());
  ASSERT_TRUE(W->SaveChanges());
  EXPECT_EQ(InfoValue(IDs[0], PatientKey::AutoExclude), "0");
  EXPECT_FALSE(Frame->IsModified());

  Box->click();
  Settle();
  EXPECT_EQ(AutoExcluded(), 2);
  EXPECT_TRUE(Statement->text().startsWith("Исключено автоматически: 2 из 120"));
  EXPECT_TRUE(Frame->Editor().Markers()[60].IsBad);
  ASSERT_TRUE(W->SaveChanges());
  TRecordText Info;
  Info.LoadFromFile(fs::path(IDs[0]) / "Info.txt");
  EXPECT_TRUE(Info.StoredValue(PatientKey::AutoExclude).empty());
  EXPECT_EQ(Info.FileBytes().find("Analysis.AutoExclude"), std::string::npos);
}

// Closing with unsaved marker edits asks once, and Cancel keeps the program open.
TEST_F(TMainWindow, ClosingAsksOnceAboutUnsavedMarkerEdits) {
  for (const int Choice : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(Choice);
    W.reset();
    for (const fs::directory_entry& E : fs::directory_iterator(T.Dir()))
      fs::remove_all(E.path());
    Open({{"Анна", "W", {Complete}, {}}});
    std::vector<std::pair<float, float>> RR;
    for (int i = 0; i < 60; ++i)
      RR.emplace_back(0.4f + 0.8f * float(i), 700.0f);
    std::string Exam;
    for (const fs::directory_entry& E : fs::directory_iterator(IDs[0]))
      if (E.is_directory())
        Exam = E.path().string() + "/";
    WriteSignalRecords(Exam + "RR.bfd", RR, "test");
    ClickNode(W->PatientTV, Patient("Анна"), true);
    ClickNode(W->CourseTV, W->CourseTV->RootNode(0));
    auto* Frame = Child<TfmSignalsview>(*W, "fmSignalsView");
    ASSERT_EQ(Frame->SessionID(), Exam);
    ASSERT_EQ(W->CourseTV->FocusedNode(), W->CourseTV->RootNode(0));
    std::vector<bool> Questions; // whether each question offered Cancel
    Frame->Ask = [&](const QString& Text, bool CanCancel) {
      EXPECT_EQ(Text, QStringLiteral("Сохранить изменения R-зубцов?"));
      Questions.push_back(CanCancel);
      return Choice;
    };
    ASSERT_TRUE(Frame->Editor().SetExcluded(30, true));

    EXPECT_EQ(W->close(), Choice != QMessageBox::Cancel);
    EXPECT_EQ(Questions, std::vector<bool>{true});
    EXPECT_EQ(Frame->IsModified(), Choice != QMessageBox::Yes);
  }
}

// The card reads and writes the setting: no key is the default (ticked) and stays no key.
TEST(PatientCard, AutoExclusionRoundTripsWithoutWritingTheDefault) {
  TTempDir T;
  const std::vector<std::string> IDs = MakeFixtureDatabase(
      T.Dir(), {{"Анна", "W", {}, {}}, {"Борис", "M", {}, {{PatientKey::AutoExclude, "0"}}}});
  TDB Db;
  Db.Open(T.Dir());
  TPatientDBObject& Patient = *Db.Patient;
  Patient.SetParentID("");
  TPatientCard Card;
  auto* Box = Card.findChild<QCheckBox*>("cbAutoExclude");
  ASSERT_TRUE(Box);
  for (const auto& [ID, Ticked] : {std::pair{IDs[0], true}, std::pair{IDs[1], false}}) {
    ASSERT_TRUE(Patient.Find(ID));
    Card.Fill(Patient);
    EXPECT_EQ(Box->isChecked(), Ticked) << ID;
    Card.WriteTo(Patient);
    Patient.Update();
    EXPECT_EQ(TMainWindow::InfoValue(ID, PatientKey::AutoExclude), Ticked ? "" : "0");
  }
  ASSERT_TRUE(Patient.Find(IDs[1]));
  Card.Fill(Patient);
  Box->setChecked(true);
  Card.WriteTo(Patient);
  Patient.Update();
  TRecordText Info;
  Info.LoadFromFile(fs::path(IDs[1]) / "Info.txt");
  EXPECT_EQ(Info.FileBytes().find("Analysis.AutoExclude"), std::string::npos);
}

TEST_F(TMainWindow, FitsASmallScreenWithNothingCutOff) {
  Open({{"Анна", "W", {Complete, Unfinished}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"), true);
  ASSERT_TRUE(W->ShowResultsPage(QStringLiteral("ЭКГ")));
  W->resize(1024, 768);
  Settle();
  EXPECT_LE(W->width(), 1024);
  // Every button of the ECG page lies wholly inside the window.
  auto* ECG = Child<QWidget>(*W, "tsECG");
  for (auto* B : ECG->findChildren<QAbstractButton*>()) {
    if (!B->isVisible())
      continue;
    const QRect R(B->mapTo(W.get(), QPoint(0, 0)), B->size());
    EXPECT_TRUE(W->rect().contains(R)) << B->objectName().toStdString();
  }
  // A caption wider than the list scrolls sideways instead of being cut off.
  Child<QSplitter>(*W, "Splitter1")->setSizes({150, 874});
  Settle();
  EXPECT_GT(W->CourseTV->horizontalScrollBar()->maximum(), 0);
}

TEST_F(TMainWindow, KeyboardReachesTheListsTheCardAndTheExit) {
  Open({{"Анна", "W", {Complete}, {}}});
  // Enter on a participant opens its examinations.
  W->activateWindow();
  W->PatientTV->setFocus();
  QTest::keyClick(W->PatientTV, Qt::Key_Return);
  Settle();
  EXPECT_EQ(W->fcTV->CurrentForm(), W->fmCourseTV);
  EXPECT_EQ(W->CourseTV->RootNodeCount(), 1);
  // Back on the participants, Tab goes on to the card's first field.
  Child<QToolButton>(*W, "sbPatientView")->click();
  Settle();
  auto* Pages = Child<QTabWidget>(*W, "PageControl1");
  Pages->setCurrentIndex(Pages->indexOf(Child<QWidget>(*W, "TabSheet1")));
  W->PatientTV->setFocus();
  QTest::keyClick(W->PatientTV, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), CardEdit(*W, "ENickName"));
  // The first menu ends with "Выход" (Ctrl+Q), which closes the window.
  auto* Menu = Child<QMenuBar>(*W, "MainMenu");
  const QList<QAction*> Menus = Menu->actions();
  ASSERT_FALSE(Menus.isEmpty());
  EXPECT_EQ(Menus[0]->text(), QStringLiteral("&Участники"));
  QAction* Exit = Menus[0]->menu()->actions().back();
  EXPECT_EQ(Exit->text(), QStringLiteral("Выход"));
  EXPECT_EQ(Exit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
  Exit->trigger();
  EXPECT_FALSE(W->isVisible());
}

// With the analysis on a worker, selecting an examination asks for it at once and the pages
// follow when it arrives; closing the program while it runs saves what there is and leaves
// the late result to nobody.
TEST_F(TMainWindow, WorkerAnalysisFillsThePagesWhenItArrivesAndClosingDuringItIsSafe) {
  Executor = &Worker;
  Open({{"Анна", "W", {Complete, Complete}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"), true);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 2);
  EXPECT_EQ(W->Selection->Current().ExamID, W->CourseTV->RootNode(0)->Data->ID);
  EXPECT_TRUE(W->Analysing());
  EXPECT_TRUE(Child<QTextEdit>(*W, "reObrazJizni")->toPlainText().isEmpty());
  Worker.Drain();
  Settle();
  EXPECT_FALSE(W->Analysing());
  EXPECT_EQ(Child<QTabWidget>(*W, "PageControl1")->currentWidget(),
            Child<QWidget>(*W, "TabSheet3"));
  EXPECT_FALSE(Child<QTextEdit>(*W, "reObrazJizni")->toPlainText().isEmpty());
  EXPECT_FALSE(W->Selection->Current().MeridianText.empty());

  ClickNode(W->CourseTV, W->CourseTV->RootNode(1));
  EXPECT_TRUE(W->Analysing());
  ASSERT_TRUE(Worker.RunNext());
  EXPECT_TRUE(W->close());
  W.reset();
  Worker.Drain();
  EXPECT_TRUE(Reported.empty());
}

// The brief report of the examination shown, from the results frame, and the database as a
// workbook, from the menu "Обследования".
TEST_F(TMainWindow, BriefReportAndWorkbookExport) {
  Open({{"Анна", "W", {Complete, Unfinished}, {}}});
  ClickNode(W->PatientTV, Patient("Анна"), true);
  ASSERT_EQ(W->Selection->Current().ExamID, IDs[0] + "Testblock01/");
  const fs::path Pdf = T.Path() / "report.pdf";
  auto* Frame = Child<TfmSignalsview>(*W, "fmSignalsView");
  ASSERT_NE(Frame, nullptr);
  Frame->AskSaveFileName = [&](const QString&, const QString& Default, const QString&) {
    EXPECT_TRUE(Default.startsWith(QStringLiteral("Отчёт_Анна_05.03.2010 14_07")))
        << Default.toStdString();
    return QString::fromStdString((T.Path() / "report").string());
  };
  auto* ReportPdf = Frame->findChild<QAction*>(QStringLiteral("actBriefReportPdf"));
  ASSERT_NE(ReportPdf, nullptr);
  EXPECT_NE(Frame->findChild<QToolButton*>(QStringLiteral("tbBriefReport")), nullptr);
  ReportPdf->trigger();
  std::ifstream In(Pdf, std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Bytes.rfind("%PDF-", 0), 0u);
  EXPECT_NE(Bytes.find("/Type /Page\n"), std::string::npos);

  W->AskXlsxFileName = [&](const QString& Default) {
    EXPECT_EQ(Default, QStringLiteral("Показатели.xlsx"));
    return QString::fromStdString((T.Path() / "all").string());
  };
  Child<QAction>(*W, "ActExportXlsx")->trigger();
  const auto Parts = ReadZipEntries((T.Path() / "all.xlsx").string());
  ASSERT_TRUE(Parts.count("xl/worksheets/sheet1.xml"));
  const std::string& Sheet = Parts.at("xl/worksheets/sheet1.xml");
  EXPECT_NE(Sheet.find("<row r=\"2\""), std::string::npos); // the complete examination
  EXPECT_EQ(Sheet.find("<row r=\"3\""), std::string::npos); // and only that
  ASSERT_FALSE(Reported.empty());
  EXPECT_EQ(Reported.back(), QStringLiteral("Экспортировано обследований: 1."));
}

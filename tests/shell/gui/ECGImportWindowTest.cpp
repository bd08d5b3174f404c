// "Импорт записи из файла…" from the main window (offscreen): where the command is, what the
// channel window offers, and an import shown as the participant's new examination.
#include "shell/gui/ECGImportDialog.h"
#include "shell/gui/Main.h"

#include "../../MainWindowDriver.h"

#include "../ShellFixtures.h"
#include "ECGFileWriters.h"
#include "base/SharedRoutines.h"
#include "store/RecordText.h"

#include <QMenuBar>
#include <QPushButton>

#include "acquisition/SignalFiles.h"
#include "shell/RRImport.h"
#include "shell/gui/RRImportDialog.h"
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Opens a real main window over a temporary database with one participant and no examinations, and
// replaces the questions an import would ask with callbacks. The tests then call ImportRecordFile
// directly and check the preselected channel options in Offered, the messages in Reported and the
// files on disk.
struct TImportWindow : ::testing::Test {
  TTempDir T;
  std::vector<std::string> IDs;
  std::unique_ptr<TfmMain> W;
  std::vector<QString> Reported;
  std::vector<TECGImportOptions> Offered; // what the channel window was opened with

  void SetUp() override {
    SetAppPathForTesting(KESAN_APP_DIR);
    IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {}, {}}});
    TProgramOptions O;
    O.Db = T.Dir();
    W = std::make_unique<TfmMain>(O);
    W->Report = [this](TMessageKind, const QString& Text) { Reported.push_back(Text); };
    // Stands in for a user who accepts the channel window unchanged: Prepare fills it, Choice
    // reads back its preselection, and that goes into O for the import. The window is not
    // executed, so nothing blocks, and Offered shows the defaults chosen for the file.
    W->AskECGChannel = [this](const QString&, const TECGFileInfo& Info, TECGImportOptions& O) {
      W->fmECGChannel->Prepare(QStringLiteral("file"), Info, O);
      O = W->fmECGChannel->Choice();
      Offered.push_back(O);
      return true;
    };
    W->resize(1200, 800);
    W->show();
    W->FormShow();
    SettleMainWindow(*W);
  }
  // Reported and Offered are declared after W, so they would be destroyed before it. Resetting W
  // here lets the window go while everything its callbacks capture still exists.
  void TearDown() override { W.reset(); }
  static std::string Info(const std::string& Dir, const char* Key) {
    TRecordText R;
    R.LoadFromFile(fs::path(Dir) / "Info.txt");
    return R.Read(Key);
  }
};

TEST_F(TImportWindow, CommandInTheMenuTheToolBarAndThePopup) {
  QAction* A = Child<QAction>(*W, "ActSeanceImport");
  ASSERT_TRUE(A);
  EXPECT_EQ(A->text(), QStringLiteral("Импорт записи из файла…"));
  bool InMenu = false;
  // The captions carry an ampersand for the keyboard mnemonic, which is removed before comparing.
  for (QAction* M : W->menuBar()->actions())
    if (QString(M->text()).remove(QLatin1Char('&')) == QStringLiteral("Обследования"))
      InMenu = M->menu()->actions().contains(A);
  EXPECT_TRUE(InMenu);
  EXPECT_TRUE(Child<QWidget>(*W, "tbSeanceImport"));
  EXPECT_TRUE(Child<QMenu>(*W, "pmPatientTV")->actions().contains(A));
}

TEST_F(TImportWindow, EdfFileBecomesTheFocusedExamination) {
  const fs::path File = T.Path() / "holter.edf";
  // The respiration channel is deliberately first and measured in ohms, so picking channel 0 by
  // position would fail the check below. The six annotation times become the six beats named in
  // the final message.
  ASSERT_TRUE(WriteEdfFile(File, EDFLIB_FILETYPE_EDFPLUS,
                           {{"Resp", "Ohm", 25, 100, [](double) { return 1.0; }}, TEdfChannel{}},
                           30, {0.4, 1.2, 2.0, 2.8, 3.6, 4.4}));
  W->SetPatientObservationView(false, false);
  ASSERT_TRUE(W->ImportRecordFile(QString::fromStdString(File.string())));
  ASSERT_EQ(Offered.size(), 1u);
  EXPECT_EQ(Offered[0].Channel, 1); // the ECG, not the first channel
  EXPECT_TRUE(Offered[0].UseAnnotations);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  const std::string Exam = IDs[0] + "Testblock01/";
  EXPECT_EQ(W->CourseTV->FocusedNode()->Data->ID, Exam);
  EXPECT_EQ(Info(Exam, "Source"), "EDF+:holter.edf");
  EXPECT_EQ(Info(Exam, "Date"), "05-03-2024 09:30");
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_TRUE(Reported[0].startsWith(QStringLiteral("Запись импортирована: 6 сокращений — маркеры "
                                                    "взяты из аннотаций файла")));
}

TEST_F(TImportWindow, AnRRFileBecomesAnExaminationWithoutECG) {
  const fs::path Rr = T.Path() / "strap.csv";
  std::string Text = "RR\n";
  // The values run from 800 to 840 in steps of 5 (i % 9 is at most 8), a size that reads as
  // milliseconds. The header "RR" names no unit, so the values have to decide it.
  for (int i = 0; i < 120; ++i)
    Text += std::to_string(800 + (i % 9) * 5) + "\n";
  WriteBytes(Rr, Text);
  std::optional<TRRUnit> Confirmed; // the unit the confirmation showed
  // The dialog is constructed and read without being executed. An empty list of seconds gives
  // false, which ends the import as a cancelled confirmation would.
  W->AskRRImport = [&](const QString& FileName, const TRRFileText& T, std::vector<double>& S) {
    TRRImportDialog Dialog(T, FileName, W.get());
    Confirmed = Dialog.Unit();
    S = Dialog.Seconds();
    return !S.empty();
  };
  W->SetPatientObservationView(false, false);
  ASSERT_TRUE(W->ImportRecordFile(QString::fromStdString(Rr.string())));
  EXPECT_EQ(Confirmed, TRRUnit::Milliseconds); // recognised by the values' size
  const std::string Exam = IDs[0] + "Testblock01/";
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(W->CourseTV->FocusedNode()->Data->ID, Exam);
  EXPECT_EQ(Info(Exam, "Source"), "RR:strap.csv");
  EXPECT_EQ(Info(Exam, "Status"), "1");
  EXPECT_FALSE(fs::exists(Exam + "ECG.bfd"));
  TSignalFileHolder Beats(OpenSignalFile(Exam + "RR.bfd"));
  ASSERT_TRUE(Beats);
  EXPECT_EQ(Beats->Count, 121); // n intervals, n + 1 beats
  EXPECT_TRUE(Offered.empty());
}

TEST_F(TImportWindow, UnreadableFilesLeaveNoExamination) {
  const fs::path Rr = T.Path() / "strap.csv", Bad = T.Path() / "notes.edf";
  WriteBytes(Rr, "812\n798\n");
  WriteBytes(Bad, "0       not an EDF file");
  W->AskRRImport = [](const QString&, const TRRFileText& T, std::vector<double>& S) {
    TRRImportDialog Dialog(T, QStringLiteral("strap.csv"));
    S = Dialog.Seconds();
    return !S.empty();
  };
  EXPECT_FALSE(W->ImportRecordFile(QString::fromStdString(Rr.string())));
  EXPECT_FALSE(W->ImportRecordFile(QString::fromStdString(Bad.string())));
  // Both imports return false, yet one message is expected, and it names the EDF file: strap.csv,
  // with its two values, ends without a report.
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0], QStringLiteral("Файл «notes.edf» не удалось импортировать:\nфайл "
                                        "EDF/BDF оборван или не читается"));
  EXPECT_TRUE(Offered.empty());
  EXPECT_FALSE(fs::exists(IDs[0] + "Testblock01"));
}

TEST(ECGChannelWindow, UnusableChannelsCannotBeChosen) {
  TfmECGChannel D;
  TECGFileInfo Info;
  Info.Format = "EDF";
  Info.Channels = {{"Resp", "Ohm", 25, 250, 0}, {"ECG", "uV", 250, 2500, 1}};
  D.Prepare(QStringLiteral("a.edf"), Info, {});
  auto* Ok = D.Buttons->button(QDialogButtonBox::Ok);
  // Row 0 is in ohms, so the preselection skips to row 1. Selecting row 0 by hand is still
  // possible, but it disables OK and states the reason.
  EXPECT_EQ(D.lvChannels->currentRow(), 1);
  EXPECT_TRUE(Ok->isEnabled());
  EXPECT_TRUE(D.cbAnnotations->isHidden()); // no annotations in the file
  EXPECT_FALSE(D.Choice().UseAnnotations);
  D.lvChannels->selectRow(0);
  EXPECT_FALSE(Ok->isEnabled());
  EXPECT_EQ(D.lProblem->text(), QStringLiteral("канал «Resp» записан не в единицах напряжения "
                                               "(Ohm) или без диапазона: это не ЭКГ"));
  // Preparing the same window again must refresh it: two beat times bring back the annotation
  // check box, ticked, with the count 2 in its caption.
  Info.BeatTimes = {1, 2};
  D.Prepare(QStringLiteral("a.edf"), Info, {});
  EXPECT_TRUE(D.Choice().UseAnnotations);
  EXPECT_EQ(D.cbAnnotations->text(), QStringLiteral("Маркеры сокращений из аннотаций файла (2)"));
}

} // namespace

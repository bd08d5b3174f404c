// Importing an interval file from the window: what the confirmation shows, the unit the
// practitioner corrects, and what a cancelled or refused import leaves (nothing).
#include "shell/gui/RRImportDialog.h"

#include "../../TempDir.h"
#include "acquisition/SignalFiles.h"
#include "store/DBEngine.h"
#include "store/Data.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace fs = std::filesystem;

namespace {

class RRImportWindow : public ::testing::Test {
protected:
  void SetUp() override {
    TDB Db;
    Db.Open(Dir.Dir());
    ASSERT_TRUE(Db.Patient->Add("Анна"));
    PatientID = Db.Patient->ID();
  }
  // Runs the import of Content; While sees the dialog (or the message box) once it is open.
  std::optional<std::string> Import(const std::string& Content,
                                    std::function<void(QWidget*)> While) {
    const fs::path File = Dir.Path() / "hrv.txt";
    WriteBytes(File, Content);
    // Queued before the call below because that call blocks in the modal window's own event loop,
    // where the timer then fires. While has to close the window, or the import does not return.
    QTimer::singleShot(0, [While] { While(QApplication::activeModalWidget()); });
    return RunRRImport(nullptr, PatientID, QString::fromStdString(File.string()));
  }
  // Counts through a new TDB, so the result does not come from objects the import used.
  int Examinations() {
    TDB Db;
    Db.Seance->SetParentID(PatientID);
    return Db.Seance->RecordCount();
  }
  // Name must be the object name of a label inside W, as the search result is used without a null
  // check.
  static QString Text(QWidget* W, const char* Name) { return W->findChild<QLabel*>(Name)->text(); }

  TTempDir Dir;
  std::string PatientID;
};

// Builds the header line "RR" and N copies of Each, which must bring its own line break.
std::string Intervals(int N, const char* Each) {
  std::string S = "RR\n";
  for (int i = 0; i < N; ++i)
    S += Each;
  return S;
}

} // namespace

TEST_F(RRImportWindow, ShowsWhatWasRecognisedAndImports) {
  const auto Exam = Import(Intervals(400, "750\n"), [](QWidget* D) {
    ASSERT_TRUE(D && D->objectName() == "fmRRImport");
    EXPECT_EQ(D->findChild<QComboBox*>("cbUnit")->currentText(), "миллисекунды");
    EXPECT_EQ(Text(D, "lbCount"), "400");
    // 400 intervals of 750 ms make 300 000 ms, which is 300 s or 5 minutes.
    EXPECT_EQ(Text(D, "lbDuration"), "5 мин 0 с");
    EXPECT_EQ(Text(D, "lbFirst"), "750, 750, 750, 750, 750 мс");
    EXPECT_EQ(Text(D, "lbHeader"), "«RR» (пропущен)");
    D->findChild<QPushButton*>("btImport")->click();
  });
  ASSERT_TRUE(Exam);
  TSignalFileHolder View(OpenSignalFile(*Exam + "RR.bfd"));
  ASSERT_TRUE(View);
  // N intervals have N + 1 ends, so 400 of them give 401 records. The last, at index 400, lies at
  // 300 s.
  EXPECT_EQ(View->Count, 401);
  EXPECT_FLOAT_EQ(SignalRecordAt(*View, 400).First, 300);
  EXPECT_EQ(Examinations(), 1);
}

TEST_F(RRImportWindow, AnUnrecognisedUnitIsChosenByHand) {
  const auto Exam = Import(Intervals(10, "70\n"), [](QWidget* D) {
    ASSERT_TRUE(D);
    auto* Unit = D->findChild<QComboBox*>("cbUnit");
    auto* Ok = D->findChild<QPushButton*>("btImport");
    // Index -1 means no unit is selected, and the import button stays disabled until one that fits
    // is chosen.
    EXPECT_EQ(Unit->currentIndex(), -1);
    EXPECT_FALSE(Ok->isEnabled());
    EXPECT_TRUE(D->findChild<QLabel*>("lbProblem")->isVisibleTo(D));
    Unit->setCurrentIndex(Unit->findText("секунды")); // 70 s: longer than any interval
    EXPECT_FALSE(Ok->isEnabled());
    EXPECT_TRUE(Text(D, "lbProblem").contains("длиннее 60 с"));
    Unit->setCurrentIndex(Unit->findText("миллисекунды"));
    EXPECT_TRUE(Ok->isEnabled());
    EXPECT_EQ(Text(D, "lbDuration"), "0,7 с"); // ten 70 ms intervals
    // Cancelled while the import button is enabled, so the empty result below comes from the
    // cancelling and not from an unusable unit.
    D->findChild<QPushButton*>("btCancel")->click();
  });
  EXPECT_FALSE(Exam);
  EXPECT_EQ(Examinations(), 0);
}

TEST_F(RRImportWindow, AFileThatIsNoIntervalListIsRefusedWithItsReason) {
  QString Told;
  const auto Exam = Import("812\nabc\n", [&Told](QWidget* D) {
    auto* Box = qobject_cast<QMessageBox*>(D);
    ASSERT_TRUE(Box);
    Told = Box->text();
    // Closes the box so that RunRRImport can return.
    Box->accept();
  });
  EXPECT_FALSE(Exam);
  EXPECT_EQ(Told, "Не удалось импортировать RR-интервалы: hrv.txt: строка 2 — не числа: «abc»");
  EXPECT_EQ(Examinations(), 0);
}

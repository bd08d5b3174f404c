// A practitioner's session, end to end, on the real windows (offscreen) and the simulated
// sensor: an empty database, a new participant with a filled card, a one-minute recording,
// its results, a moved and a deleted beat marker saved, a filter on every recommendation
// page, a conclusion composed from the pieces and saved as RTF and PDF, the program closed
// and started again with everything as it was left, and an imported remote record. The files on
// disk are checked after every step, not only the widgets.
#include "../MainWindowDriver.h"
#include "shell/gui/Main.h"

#include "TempDir.h"
#include "acquisition/gui/Training.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/charts/ChartWidget.h"
#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfReader.h"
#include "recommend/gui/ConclusionPage.h"
#include "recommend/gui/RecommendationPages.h"
#include "results/MarkerEdits.h"
#include "results/gui/Conclusion.h"
#include "results/gui/SignalsView.h"
#include "shell/ProgramOptions.h"
#include "store/RecordText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// Types any text into the focused widget W (QTest::keyClicks knows only Latin letters).
void Type(QWidget* W, const QString& Text) {
  W->setFocus();
  for (const QChar C : Text) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(C));
    QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(C));
    QApplication::sendEvent(W, &Press);
    QApplication::sendEvent(W, &Release);
  }
}

void Retype(QLineEdit* E, const QString& Text) {
  E->selectAll();
  Type(E, Text);
  ASSERT_EQ(E->text(), Text);
}

std::string Value(const std::string& Folder, const char* Key) {
  TRecordText R;
  R.LoadFromFile(fs::path(Folder) / "Info.txt");
  return R.Read(Key);
}

struct TScenario : ::testing::Test {
  TTempDir T;
  std::string Db;
  std::unique_ptr<TfmMain> W;
  std::vector<QString> Reported;

  void SetUp() override {
    SetAppPathForTesting(KESAN_APP_DIR);
    ::setenv("HRVLINK_SPEED", "60", 1); // a minute of recording in a second
    ::setenv("HRVLINK_SEED", "11", 1);
    ::setenv("HRVLINK_HR", "66", 1);
    ::unsetenv("HRVLINK_FAULT");
    Db = T.Dir() + "DB/";
  }
  void TearDown() override { W.reset(); }

  // The program started on the database folder, as on a practitioner's machine.
  void Start() {
    TProgramOptions O;
    O.Db = Db;
    W = std::make_unique<TfmMain>(O);
    W->Report = [this](TMessageKind, const QString& Text) { Reported.push_back(Text); };
    W->Confirm = [](const QString&) { return true; };
    W->AskDuration = [](std::string& Time) {
      Time = "01:00";
      return true;
    };
    Child<TfmSignalsview>(*W, "fmSignalsView")->Ask = [](const QString&, bool) {
      return int(QMessageBox::Yes);
    };
    W->resize(1280, 860);
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    W->FormShow();
    Settle();
  }
  void Settle() { SettleMainWindow(*W); }
  void ClickNode(TOstrelTV* TV, TTVNode* N, bool Double = false) {
    const QPoint P = TV->NodeRect(N).center();
    QTest::mouseClick(TV->viewport(), Qt::LeftButton, {}, P);
    if (Double)
      QTest::mouseDClick(TV->viewport(), Qt::LeftButton, {}, P);
    Settle();
  }
  TChartWidget* ECGChart() const {
    return Child<TfmSignalsview>(*W, "fmSignalsView")->findChild<TChartWidget*>("Chart1");
  }
  void PaintECG() {
    ECGChart()->repaint();
    QApplication::processEvents();
  }
  QPoint OnECG(int X) const { return {X, ECGChart()->Chart().PlotRect().center().y()}; }
  const TRRList& Markers() const {
    return Child<TfmSignalsview>(*W, "fmSignalsView")->Editor().Markers();
  }
};

// A document file read as the conclusion page opens one; empty when it cannot be read.
std::unique_ptr<QTextDocument> ReadDocument(const std::string& Path) {
  auto Doc = std::make_unique<QTextDocument>();
  PrepareConclusionDocument(*Doc);
  const std::string Bytes = ReadBytes(Path);
  if (Bytes.empty() || !ReadRtf(QByteArray(Bytes.data(), qsizetype(Bytes.size())), *Doc))
    Doc->clear();
  return Doc;
}

// Pages of a PDF file (page objects, not the page tree).
std::size_t PdfPages(const std::string& Pdf) {
  std::size_t N = 0;
  for (std::size_t At = Pdf.find("/Type /Page"); At != std::string::npos;
       At = Pdf.find("/Type /Page", At + 1))
    N += Pdf.compare(At, 12, "/Type /Pages") != 0 ? 1 : 0;
  return N;
}

void Choose(QComboBox* Box, int Index) {
  ASSERT_TRUE(Index >= 0 && Index < Box->count()) << Index << " of " << Box->count();
  Box->setCurrentIndex(Index);
  emit Box->activated(Index);
  QApplication::processEvents();
}

} // namespace

TEST_F(TScenario, FromAnEmptyDatabaseToSavedCorrectionsThroughARestartAndAnImport) {
  // 1. First start: nothing listed, no record written (the database folder holds only the
  // lock that makes this window its one writer).
  Start();
  EXPECT_EQ(W->PatientTV->RootNodeCount(), 0);
  EXPECT_FALSE(fs::exists(Db + "DATA"));
  EXPECT_TRUE(fs::exists(Db + ".kesan-ritm.lock"));

  // 2. A participant, its card filled by typing; saved when the list is switched.
  Child<QAction>(*W, "ActPatientAdd")->trigger();
  Settle();
  ASSERT_EQ(W->PatientTV->RootNodeCount(), 1);
  Retype(CardEdit(*W, "ENickName"), QStringLiteral("Смирнова Ольга"));
  Retype(CardEdit(*W, "ESurname"), QStringLiteral("Смирнова"));
  Retype(CardEdit(*W, "EAge"), QStringLiteral("47"));
  Retype(CardEdit(*W, "EOccupation"), QStringLiteral("бухгалтер"));
  QTest::mouseClick(CardSex(*W, false), Qt::LeftButton);
  Retype(CardEdit(*W, "EAntro1"), QStringLiteral("164"));
  Retype(CardEdit(*W, "EAntro5"), QStringLiteral("62"));
  ASSERT_TRUE(W->SaveChanges());
  const std::string Person = Db + "DATA/Student0001_Смирнова Ольга/";
  ASSERT_TRUE(fs::is_directory(Person)) << "the folder follows the identifier";
  const std::vector<std::pair<const char*, std::string>> Card = {{"Name", "Смирнова Ольга"},
                                                                 {"Surname", "Смирнова"},
                                                                 {"Age", "47"},
                                                                 {"Occupation", "бухгалтер"},
                                                                 {"Gender", "W"},
                                                                 {"Antro1", "164"},
                                                                 {"Antro5", "62"}};
  for (const auto& [Key, Expected] : Card)
    EXPECT_EQ(Value(Person, Key), Expected) << Key;

  // 3. A one-minute examination recorded with the simulated sensor.
  QTimer::singleShot(150, [this] { W->fmTraining->sbStart->click(); });
  Child<QAction>(*W, "ActSeanceAdd")->trigger();
  Settle();
  const std::string Exam = Person + "Testblock01/";
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  EXPECT_EQ(Value(Exam, "Status"), "1");
  EXPECT_EQ(W->fmTraining->Loop()->ECGRecordsWritten(), 60 * 512 + 1); // both ends included
  ASSERT_TRUE(fs::exists(Exam + "ECG.bfd"));
  ASSERT_TRUE(fs::exists(Exam + "RR.bfd"));
  const std::string Recorded = ReadBytes(Exam + "RR.bfd");

  // 4. Its results are shown at once: about 66 beats a minute, every index computed.
  EXPECT_EQ(W->Selection->Current().ExamID, Exam);
  ASSERT_TRUE(Child<TfmSignalsview>(*W, "fmSignalsView")->HasResults());
  const size_t Beats = Markers().size();
  EXPECT_GE(Beats, 60u);
  EXPECT_LE(Beats, 72u);
  const float Pulse = Child<TfmSignalsview>(*W, "fmSignalsView")->Result().Index.Float("Pulse");
  EXPECT_GT(Pulse, 58.0f);
  EXPECT_LT(Pulse, 74.0f);

  // 5. A marker moved with the mouse and another deleted from the menu, then saved.
  ASSERT_TRUE(W->ShowResultsPage(QStringLiteral("ЭКГ")));
  PaintECG();
  const float MovedFrom = Markers()[2].Rtime;
  const int X2 = Markers()[2].XPos, X3 = Markers()[3].XPos;
  ASSERT_GT(X3 - X2, 20);
  QTest::mouseMove(ECGChart(), OnECG(X2));
  QTest::mousePress(ECGChart(), Qt::LeftButton, {}, OnECG(X2));
  QTest::mouseMove(ECGChart(), OnECG(X2 + 5));
  QTest::mouseMove(ECGChart(), OnECG(X2 + 10));
  QTest::mouseRelease(ECGChart(), Qt::LeftButton, {}, OnECG(X2 + 10));
  PaintECG();
  const float MovedTo = Markers()[2].Rtime;
  EXPECT_GT(MovedTo, MovedFrom);
  const float Deleted = Markers()[5].Rtime;
  auto* Menu = Child<TfmSignalsview>(*W, "fmSignalsView")->findChild<QMenu*>("PopupMenu1");
  QTest::mouseMove(ECGChart(), OnECG(Markers()[5].XPos));
  QTest::mousePress(ECGChart(), Qt::RightButton, {}, OnECG(Markers()[5].XPos));
  ASSERT_TRUE(Menu->isVisible());
  QTest::mouseRelease(ECGChart(), Qt::RightButton, {}, OnECG(Markers()[5].XPos));
  Child<TfmSignalsview>(*W, "fmSignalsView")->findChild<QAction*>("N4")->trigger();
  Menu->hide();
  QApplication::processEvents();
  ASSERT_EQ(Markers().size(), Beats - 1);
  EXPECT_NE(Markers()[5].Rtime, Deleted);
  EXPECT_FALSE(fs::exists(MarkerEditsPath(Exam))); // nothing written before "Сохранить"
  Child<TfmSignalsview>(*W, "fmSignalsView")->findChild<QToolButton*>("sbSave")->click();
  ASSERT_TRUE(fs::exists(MarkerEditsPath(Exam)));
  const std::string Edits = ReadBytes(MarkerEditsPath(Exam));
  EXPECT_NE(Edits.find("Count=" + std::to_string(Beats - 1) + "\n"), std::string::npos) << Edits;
  EXPECT_EQ(ReadBytes(Exam + "RR.bfd"), Recorded); // the recording itself never changes
  const TRRList Corrected = Markers();

  // 6. A filter on each recommendation page: the lists are matched again for an illness.
  for (const char* Page : {"cbFito", "cbAroma", "cbKesan", "cbDiet"}) {
    auto* Group = W->findChild<QComboBox*>(QString::fromLatin1(Page) + "NF1");
    auto* Illness = W->findChild<QComboBox*>(QString::fromLatin1(Page) + "NF2");
    ASSERT_TRUE(Group && Illness) << Page;
    ASSERT_GT(Group->count(), 1) << Page;
    EXPECT_EQ(Group->currentIndex(), 0) << Page; // "Выключен"
    Choose(Group, 1);
    EXPECT_GT(Illness->count(), 0) << Page;
    EXPECT_FALSE(Illness->currentText().isEmpty()) << Page;
  }
  int Lists = 0, Filled = 0;
  for (auto* L : W->findChildren<TRecommendationList*>()) {
    ++Lists;
    Filled += L->Count() > 0;
  }
  EXPECT_EQ(Lists, 12);
  EXPECT_GE(Filled, 8); // an illness may leave a list empty, never the pages

  // 7. A conclusion composed on its page by the insert buttons (the participant lines from the
  // card, the herb table and the diet table for the chosen illnesses) and a typed line, then
  // saved as RTF and as PDF through the save dialogs.
  ASSERT_TRUE(W->ShowResultsPage(QStringLiteral("Заключение")));
  TConclusionPage* Page = W->Conclusion;
  ASSERT_EQ(Page->ExamID(), Exam);
  ASSERT_TRUE(Page->Document()->isEmpty());
  const QString FitoIllness = W->findChild<QComboBox*>("cbFitoNF2")->currentText();
  const QString DietIllness = W->findChild<QComboBox*>("cbDietNF2")->currentText();
  std::vector<std::string> Herbs; // the ideal list of the page "Фито" as matched now
  const TEntryListModel& Ideal =
      W->Pages->List(TRecommendationPage::Fito, TListKind::Ideal)->Entries();
  for (int i = 0; i < Ideal.rowCount(); ++i)
    if (const TAromaData* R = Ideal.Record(i))
      Herbs.push_back(R->Name);
  ASSERT_FALSE(Herbs.empty());
  for (QToolButton* B : {Page->ToolButton27, Page->ToolButton12, Page->ToolButton6}) {
    ASSERT_TRUE(B->isVisible() && B->isEnabled()) << B->objectName().toStdString();
    Page->rve->moveCursor(QTextCursor::End);
    QTest::mouseClick(B, Qt::LeftButton);
  }
  Page->rve->moveCursor(QTextCursor::End);
  Type(Page->rve, QStringLiteral("Повторить обследование через месяц."));
  const QString Composed = DumpDocument(*Page->Document());
  const QStringList Pieces = {
      QStringLiteral("Фамилия: Смирнова"), QStringLiteral("Возраст: 47"),
      QStringLiteral("Фито с учетом выбранного Вами заболевания (%1)").arg(FitoIllness),
      QStringLiteral("Ваша индивидуальная (конституциональная) диета с учетом выбранного Вами "
                     "заболевания (%1)")
          .arg(DietIllness),
      QStringLiteral("Повторить обследование через месяц.")};
  // The pieces, the herbs of the table and one table of each kind, participant lines first.
  const auto HoldsComposition = [&](const QTextDocument& Doc, const char* What) {
    const QString Text = Doc.toPlainText();
    for (const QString& Piece : Pieces)
      EXPECT_TRUE(Text.contains(Piece)) << What << ": " << Piece.toStdString();
    for (const std::string& Herb : Herbs)
      EXPECT_TRUE(Text.contains(QString::fromStdString(Herb))) << What << ": " << Herb;
    EXPECT_EQ(TablesNamed(Doc, "F1"), 1) << What;
    EXPECT_EQ(TablesNamed(Doc, "D1"), 1) << What;
    EXPECT_TRUE(Text.startsWith(Pieces[0])) << What;
  };
  HoldsComposition(*Page->Document(), "editor");

  const std::string Out = T.Dir() + "out/";
  fs::create_directories(Out);
  QStringList Asked;
  QString Answer;
  Page->AskSaveName = [&](const QString& Caption, const QString&) {
    Asked.push_back(Caption);
    return Answer;
  };
  Answer = ToQString(Out + "Смирнова");
  QTest::mouseClick(Page->ToolButton10, Qt::LeftButton);
  QTest::mouseClick(Page->tbSavePdf, Qt::LeftButton);
  EXPECT_EQ(Asked, QStringList({QStringLiteral("Сохранить в файл (Microsoft Word)"),
                                QStringLiteral("Сохранить как PDF")}));
  const std::string Rtf = ReadBytes(Out + "Смирнова.rtf");
  ASSERT_EQ(Rtf.rfind("{\\rtf1", 0), 0u) << Rtf.substr(0, 40);
  const auto FromRtf = ReadDocument(Out + "Смирнова.rtf");
  HoldsComposition(*FromRtf, "RTF file");
  EXPECT_EQ(DumpDocument(*FromRtf), Composed);
  const std::string Pdf = ReadBytes(Out + "Смирнова.pdf");
  ASSERT_EQ(Pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(Pdf.find("%%EOF", Pdf.size() - 8), std::string::npos); // written to the end
  EXPECT_EQ(PdfPages(Pdf), std::size_t(RenderDocumentPages(*Page->Document(), 12).size()));
  EXPECT_GE(PdfPages(Pdf), 2u); // two tables do not fit one page
  EXPECT_TRUE(Reported.empty()) << Reported.front().toStdString();

  // 8. Closed and started again: the participant, the card, the examination, the corrected
  // markers and the conclusion are all there.
  W->close();
  W.reset();
  EXPECT_EQ(ReadBytes(MarkerEditsPath(Exam)), Edits);
  ASSERT_TRUE(fs::exists(Exam + "z.rvf")); // written when the window closed
  const std::string Stored = ReadBytes(Exam + "z.rvf");
  HoldsComposition(*ReadDocument(Exam + "z.rvf"), "z.rvf");
  EXPECT_EQ(DumpDocument(*ReadDocument(Exam + "z.rvf")), Composed);
  Start();
  ASSERT_EQ(W->PatientTV->RootNodeCount(), 1);
  TTVNode* Node = W->PatientTV->FindByCaption("Смирнова Ольга");
  ASSERT_NE(Node, nullptr);
  ClickNode(W->PatientTV, Node);
  EXPECT_EQ(CardEdit(*W, "ESurname")->text(), QStringLiteral("Смирнова"));
  EXPECT_EQ(CardEdit(*W, "EAge")->text(), QStringLiteral("47"));
  EXPECT_TRUE(CardSex(*W, false)->isChecked());
  EXPECT_EQ(CardEdit(*W, "EAntro1")->text(), QStringLiteral("164"));
  ClickNode(W->PatientTV, Node, true);
  ASSERT_EQ(W->CourseTV->RootNodeCount(), 1);
  ClickNode(W->CourseTV, W->CourseTV->GetFirst());
  ASSERT_EQ(W->Selection->Current().ExamID, Exam);
  ASSERT_EQ(Markers().size(), Corrected.size());
  for (size_t i = 0; i < Corrected.size(); ++i)
    ASSERT_EQ(Markers()[i].Rtime, Corrected[i].Rtime) << i;
  EXPECT_EQ(Markers()[2].Rtime, MovedTo);
  ASSERT_EQ(W->Conclusion->ExamID(), Exam);
  EXPECT_EQ(DumpDocument(*W->Conclusion->Document()), Composed);
  EXPECT_FALSE(W->Conclusion->Document()->isModified());

  // 9. A record received by e-mail goes to the participant REMOTE and is shown.
  W->AskImportText = [](QString& Text) {
    Text = QStringLiteral("SEX=M\r\nAge=52\r\nDate=02-03-2026 11:15\r\nStatus=1\r\n");
    return true;
  };
  Child<QToolButton>(*W, "tbPatientAddFromText")->click();
  Settle();
  const std::string Remote = Db + "DATA/Student0002_REMOTE/Testblock01/";
  ASSERT_TRUE(fs::exists(Remote + "Info.txt"));
  EXPECT_EQ(ReadBytes(Remote + "Info.txt"),
            "SEX=M\r\nAge=52\r\nDate=02-03-2026 11:15\r\nStatus=1\r\n");
  EXPECT_EQ(W->Selection->Current().ExamID, Remote);
  EXPECT_TRUE(CardSex(*W, true)->isChecked());
  EXPECT_EQ(CardEdit(*W, "EAge")->text(), QStringLiteral("52"));
  W->close();
  W.reset();
  // The first participant's files are untouched by the import and the second close.
  EXPECT_EQ(ReadBytes(MarkerEditsPath(Exam)), Edits);
  EXPECT_EQ(ReadBytes(Exam + "z.rvf"), Stored);
  EXPECT_EQ(Value(Person, "Age"), "47");
  EXPECT_EQ(Value(Db + "DATA/Student0002_REMOTE/", "Name"), "REMOTE");
  EXPECT_EQ(Value(Db + "DATA/Student0002_REMOTE/", "Age"), "52");
}

// The conclusion of the manual's picture of the page "Заключение", composed on a real
// examination by the page's own buttons and left in its z.rvf when the window closes:
// KESAN_MANUAL_CONCLUSION=EXAM_DIR (tools/manual-screenshots.sh sets it).
TEST(ManualPictures, ConclusionComposedOnAnExamination) {
  const char* Exam = std::getenv("KESAN_MANUAL_CONCLUSION");
  if (!Exam || !*Exam)
    GTEST_SKIP() << "set KESAN_MANUAL_CONCLUSION to an examination folder";
  SetAppPathForTesting(KESAN_APP_DIR);
  TProgramOptions O;
  std::string Error;
  ASSERT_TRUE(ParseProgramOptions({"--open", Exam, "--page", "Заключение"}, O, Error)) << Error;
  auto W = std::make_unique<TfmMain>(O);
  std::vector<QString> Reported;
  W->Report = [&](TMessageKind, const QString& Text) { Reported.push_back(Text); };
  W->Confirm = [](const QString&) { return false; };
  W->resize(1280, 800);
  W->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
  W->FormShow();
  W->fcTV->FinishTransition();
  QApplication::processEvents();
  TConclusionPage* Page = W->Conclusion;
  ASSERT_FALSE(Page->ExamID().empty()) << Exam;
  const std::string File = Page->ExamID() + "z.rvf";
  // Composed afresh each time, never onto an earlier composition.
  Page->rve->selectAll();
  Page->rve->textCursor().removeSelectedText();
  for (QToolButton* B :
       {Page->ToolButton27, Page->ToolButton1, Page->ToolButton12, Page->ToolButton6}) {
    ASSERT_TRUE(B->isEnabled()) << B->objectName().toStdString();
    Page->rve->moveCursor(QTextCursor::End);
    QTest::mouseClick(B, Qt::LeftButton);
  }
  Page->rve->moveCursor(QTextCursor::End);
  QTest::mouseClick(Page->btnBold, Qt::LeftButton);
  Type(Page->rve, QStringLiteral("Вывод: "));
  QTest::mouseClick(Page->btnBold, Qt::LeftButton);
  Type(Page->rve, QStringLiteral("повторить обследование через месяц."));
  const QString Composed = DumpDocument(*Page->Document());
  ASSERT_TRUE(W->close());
  W.reset();
  EXPECT_TRUE(Reported.empty()) << Reported.front().toStdString();
  const auto Stored = ReadDocument(File);
  EXPECT_EQ(TablesNamed(*Stored, "F1"), 1);
  EXPECT_EQ(TablesNamed(*Stored, "D1"), 1);
  EXPECT_EQ(DumpDocument(*Stored), Composed);
}

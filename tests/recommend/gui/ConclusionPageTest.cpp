// The page "Заключение" on real widgets (offscreen): the insert commands, the document of
// each examination, saving it (and not losing it when saving fails), the file commands.
#include "recommend/gui/ConclusionPage.h"

#include "base/FileUtils.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/richtext/DocumentDump.h"
#include "platform/richtext/DocumentPdf.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RtfReader.h"
#include "recommend/ConstitutionProfile.h"
#include "recommend/gui/RecommendationPages.h"
#include "results/gui/Conclusion.h"
#include "shell/gui/Main.h"

#include "../../MainWindowDriver.h"
#include "../../shell/ShellFixtures.h"
#include "TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrinter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using P = TRecommendationPage;

// Types any text (QTest::keyClicks knows only Latin letters).
void Type(QWidget* W, const QString& Text) {
  // The character travels as the event's text with an unknown key code, so no keyboard layout is
  // involved. sendEvent delivers at once, so the document already holds the text on return.
  for (const QChar C : Text) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(C));
    QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(C));
    QApplication::sendEvent(W, &Press);
    QApplication::sendEvent(W, &Release);
  }
}

// The result of the read is not passed on, so callers check the bytes themselves, for instance by
// their leading signature.
std::string ReadFile(const fs::path& Path) {
  std::string Bytes;
  ReadWholeFile(Path, Bytes);
  return Bytes;
}

// Counts characters, not fragments: a picture takes one character, and neighbouring pictures of
// equal format share a fragment. Two such pictures side by side are one fragment of length 2 and
// add 2.
int Pictures(const QTextDocument& Doc) {
  int N = 0;
  for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next())
    for (auto It = B.begin(); !It.atEnd(); ++It)
      N += It.fragment().charFormat().isImageFormat() ? It.fragment().length() : 0;
  return N;
}

// Equal dumps, or the first line where they part.
::testing::AssertionResult SameDump(const QTextDocument& A, const QTextDocument& B) {
  // The loop runs to the longer dump and pads the shorter with "<end>", so a document that merely
  // stops early is reported as different too.
  const QStringList LA = DumpDocument(A).split('\n'), LB = DumpDocument(B).split('\n');
  for (qsizetype i = 0; i < std::max(LA.size(), LB.size()); ++i) {
    const QString X = i < LA.size() ? LA[i] : QStringLiteral("<end>");
    const QString Y = i < LB.size() ? LB[i] : QStringLiteral("<end>");
    if (X != Y)
      return ::testing::AssertionFailure()
             << "line " << i << ":\n  " << X.toStdString() << "\n  " << Y.toStdString();
  }
  return ::testing::AssertionSuccess();
}

// Tables anywhere inside another table's cells.
int NestedTables(const QTextDocument& Doc) {
  int N = 0;
  // A std::function is used because the lambda calls itself. InTable stays true below the first
  // table, so a table in the root frame adds 0 and one in its cell adds 1, even with another frame
  // in between.
  std::function<void(QTextFrame*, bool)> Walk = [&](QTextFrame* F, bool InTable) {
    for (QTextFrame* C : F->childFrames()) {
      const bool IsTable = qobject_cast<QTextTable*>(C) != nullptr;
      N += IsTable && InTable ? 1 : 0;
      Walk(C, InTable || IsTable);
    }
  };
  Walk(Doc.rootFrame(), false);
  return N;
}

// The editor's drag-and-drop and clipboard conversions, reached as the editor reaches them.
struct TEditAccess : TConclusionEdit {
  using TConclusionEdit::createMimeDataFromSelection;
  using TConclusionEdit::insertFromMimeData;
};

// Shared by the selected examinations of the harness, so the dominant factor, the factor order and
// the texts matched from them do not vary between examinations.
const TVPK kProfile{6.0f, 3.0f, 4.0f};
const std::string kMeridians = ";101=25;105=25;112=25";

// The recommendation pages, the lifestyle box and the conclusion page of a results area,
// on the program's own workbook, with examination folders in a temporary database.
struct TConclusionHarness {
  TTempDir T;
  // Tables and Silent are handed to the pages at construction, so they are declared first and are
  // destroyed after them.
  TRecommendationTables Tables;
  TSilentMessageSink Silent;
  QTabWidget Tabs;
  QTextEdit* Lifestyle = nullptr;
  std::unique_ptr<TRecommendationPages> Pages;
  TConclusionPage* Page = nullptr;
  std::vector<QString> Reported;
  QString SaveName; // what the save dialog answers
  // The examination selected last, empty before the first selection. Select uses it to know which
  // one to leave.
  std::string Current;

  // Without suppliers the workbook is still opened, but no supplier is chosen and the third sheet
  // is marked as not shown.
  explicit TConclusionHarness(bool Suppliers = true) {
    std::string Error;
    EXPECT_TRUE(Tables.OpenResource(Error)) << Error;
    if (Suppliers) {
      Tables.Suppliers = DefaultSuppliers();
      Tables.ChooseSupplier(0, nullptr, Silent);
    }
    QWidget* Sheets[4];
    for (auto*& S : Sheets) {
      S = new QWidget;
      Tabs.addTab(S, QStringLiteral("page"));
    }
    // Set before the pages are built, so the flag is already on the sheet when they receive it.
    Sheets[2]->setProperty("Shown", Suppliers);
    Pages = std::make_unique<TRecommendationPages>(Tables, Silent, Sheets[0], Sheets[1], Sheets[2],
                                                   Sheets[3]);
    Lifestyle = new QTextEdit;
    Tabs.addTab(Lifestyle, QStringLiteral("Образ жизни"));
    Page = new TConclusionPage(Tables, Pages.get(), Lifestyle);
    Tabs.addTab(Page, QStringLiteral("Заключение"));
    Page->Participant = [] {
      return TParticipantText{QStringLiteral("Иванова"), QStringLiteral("42")};
    };
    // The hooks stand in for message boxes and file dialogs, which would block a test run.
    // Messages are collected so that tests can count them and check their text.
    Page->Report = [this](TMessageKind, const QString& Text) { Reported.push_back(Text); };
    Page->AskSaveName = [this](const QString&, const QString&) { return SaveName; };
    Tabs.resize(1100, 700);
    Tabs.setCurrentWidget(Page);
    Tabs.show();
    QApplication::processEvents();
  }
  // QTabWidget::clear takes the pages out without deleting them, so Page is still there to be
  // deleted by hand. It goes before Pages because it was given a plain pointer to that object.
  ~TConclusionHarness() {
    Tabs.clear();
    delete Page;
    Pages.reset();
  }

  // The ID is the folder's path with a slash at the end, so a file of the examination is named by
  // plain joining: ID + "z.rvf".
  std::string Exam(const std::string& Name) {
    fs::create_directories(T.Path() / Name);
    return T.Dir() + Name + "/";
  }
  // The selection chain: the examination left, then the new one selected.
  void Select(const std::string& ID, bool Complete = true) {
    // Leaving has to come before the new selection: this is where the page saves the text typed
    // for the old examination, while its document is still the one shown.
    if (!Current.empty())
      Page->LeavingExamination(Current);
    TSelectedExamination E;
    E.ExamID = ID;
    E.Complete = Complete;
    E.Profile = kProfile;
    E.FactorOrder = FactorOrder(kProfile);
    E.Dominant = DominantFactor(kProfile);
    E.MeridianText = kMeridians;
    E.Sex = "W";
    // The pages and the lifestyle box are filled before the conclusion page is told, since its
    // insert commands take their content from them. The flag false marks a different examination,
    // as against a repeated selection of the same one.
    Pages->ExaminationSelected(E, false);
    const std::string Rtf = LifestyleDocument(E.Dominant);
    ReadRtf(QByteArray(Rtf.data(), qsizetype(Rtf.size())), *Lifestyle->document());
    Page->ExaminationSelected(E, false);
    Current = ID;
    // Runs queued work, so that a message posted during the selection has reached Reported before
    // a test looks.
    QApplication::processEvents();
  }
  // The first entry of a page's ideal and optimal lists selected: the description box
  // describes them.
  void Describe(P Which) {
    // A list can begin with an entry that has no record behind it. Then entry 1 is selected
    // instead of entry 0, as there would be nothing to describe.
    for (auto Kind : {TListKind::Ideal, TListKind::Optimal}) {
      TRecommendationList* L = Pages->List(Which, Kind);
      if (L->Count() > 0)
        L->setCurrentIndex(L->model()->index(L->Entries().Record(0) ? 0 : 1, 0));
    }
    Pages->Describe(Which);
  }
  QTextDocument& Doc() const { return *Page->Document(); }
  QString Text() const { return Doc().toPlainText(); }
  void CaretToEnd() { Page->rve->moveCursor(QTextCursor::End); }
};

} // namespace

TEST(ConclusionPageTest, ToolBarsHoldEveryCommandWithItsHint) {
  struct TCase {
    const char* Bar;
    std::vector<std::pair<const char*, const char*>> Buttons;
  };
  // The buttons are listed in their order on the bar, because the names are later compared as a
  // whole sequence and not just looked up.
  const TCase Cases[] = {
      {"sToolBar2",
       {{"ToolButton27", "Вставить информацию об участнике обследования"},
        {"ToolButton2", "Вставить рекомендации по образу жизни  в текущую позицию"},
        {"ToolButton1", "Вставить график в текущую позицию"},
        {"ToolButton20", "Вставить график меридианов в текущую позицию"},
        {"ToolButton4", "Вставить информацию по фито в текущую позицию"},
        {"ToolButton12", "Вставить информацию по фито в текущую позицию (таблица)"},
        {"ToolButton8", "Вставить информацию по арома в текущую позицию"},
        {"ToolButton15", "Вставить информацию по арома в текущую позицию (таблица)"},
        {"ToolButton5", "Вставить информацию по БАД в текущую позицию"},
        {"ToolButton17", "Вставить информацию по БАД в текущую позицию (таблица)"},
        {"ToolButton6", "Вставить информацию по диете в текущую позицию (таблица)"}}},
      {"sToolBar1",
       {{"ToolButton10", "Сохранить в файл (Microsoft Word)"},
        {"tbSavePdf", "Сохранить как PDF"},
        {"tbPrint", "Распечатать заключение"},
        {"tbPrintPreview", "Предварительный просмотр"},
        {"tbConclusionCopy", "Копировать выделенный фрагмент в буфер обмена"},
        {"tbConclusionPaste", "Вставить из буфера обмена"},
        {"btnUndo", "Отмена последней операции"},
        {"btnRedo", "Восстановления ошибочно отмененной операции"},
        {"btnBold", "Полужирный"},
        {"btnItalic", "Курсив"},
        {"btnUnderline", "Подчёркнутый"}}},
  };
  // Both supplier states are tried on a new harness, since the state is fixed when the pages are
  // built.
  for (bool Suppliers : {true, false}) {
    TConclusionHarness H(Suppliers);
    for (const TCase& C : Cases) {
      auto* Bar = H.Page->findChild<QToolBar*>(QLatin1String(C.Bar));
      ASSERT_NE(Bar, nullptr) << C.Bar;
      std::vector<std::string> Order;
      // The order is taken from the bar's actions, as the order of child objects need not be the
      // order shown. Actions whose widget is not a tool button, such as separators, fail the cast
      // and are passed over.
      for (QAction* A : Bar->actions())
        if (auto* B = qobject_cast<QToolButton*>(Bar->widgetForAction(A))) {
          Order.push_back(B->objectName().toStdString());
          EXPECT_FALSE(B->icon().isNull()) << Order.back();
          // Visible: all but the meridian chart, and the supplement description only with
          // suppliers.
          const bool Shown =
              Order.back() != "ToolButton20" && (Order.back() != "ToolButton5" || Suppliers);
          // isVisibleTo asks whether the button would be seen if the page were, so the answer does
          // not depend on the state of the window around it.
          EXPECT_EQ(B->isVisibleTo(H.Page), Shown) << Order.back() << " suppliers " << Suppliers;
        }
      std::vector<std::string> Expected;
      for (const auto& [Name, Hint] : C.Buttons) {
        Expected.push_back(Name);
        auto* B = Bar->findChild<QToolButton*>(QLatin1String(Name));
        ASSERT_NE(B, nullptr) << Name;
        EXPECT_EQ(B->toolTip(), QString::fromUtf8(Hint)) << Name;
      }
      EXPECT_EQ(Order, Expected) << C.Bar;
    }
    auto* Menu = H.Page->pmEdits;
    // The menu has exactly three entries, so they can be addressed by position below.
    ASSERT_EQ(Menu->actions().size(), 3);
    EXPECT_EQ(Menu->actions()[0]->text(), QStringLiteral("Выделить все"));
    EXPECT_EQ(Menu->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));
    EXPECT_EQ(Menu->actions()[1]->text(), QStringLiteral("Копировать"));
    EXPECT_EQ(Menu->actions()[2]->text(), QStringLiteral("Вставить"));
  }
}

TEST(ConclusionPageTest, EveryInsertCommandGivenTwiceInsertsTwice) {
  TConclusionHarness H;
  H.Select(H.Exam("Testblock01"));
  for (P Which : {P::Fito, P::Aroma, P::Kesan})
    H.Describe(Which);
  // Finds the first line that is not blank, which serves as the mark by which an inserted text is
  // recognised in the conclusion.
  const auto FirstLine = [](const QTextEdit* Box) {
    for (QTextBlock B = Box->document()->begin(); B.isValid(); B = B.next())
      if (!B.text().trimmed().isEmpty())
        return B.text().trimmed();
    return QString();
  };
  const auto Occurrences = [&H](const QString& Needle) { return int(H.Text().count(Needle)); };
  struct TCase {
    QToolButton* Button;
    std::function<int()> Count;
  };
  const QString Life = FirstLine(H.Lifestyle), Fito = FirstLine(H.Pages->Description(P::Fito)),
                Aroma = FirstLine(H.Pages->Description(P::Aroma)),
                Kesan = FirstLine(H.Pages->Description(P::Kesan));
  // An empty mark would match at every position and make the counts meaningless, so the sources
  // must have text before anything is inserted.
  ASSERT_FALSE(Life.isEmpty());
  ASSERT_FALSE(Fito.isEmpty());
  ASSERT_FALSE(Aroma.isEmpty());
  ASSERT_FALSE(Kesan.isEmpty());
  // Each command is paired with its own measure: a mark in the text, the number of pictures or the
  // number of named tables. The lambdas refer to locals of this test and must not outlive it.
  const std::vector<std::pair<const char*, TCase>> Cases = {
      {"participant", {H.Page->ToolButton27, [&] { return Occurrences("Фамилия: Иванова"); }}},
      {"picture", {H.Page->ToolButton1, [&] { return Pictures(H.Doc()); }}},
      {"lifestyle", {H.Page->ToolButton2, [&] { return Occurrences(Life); }}},
      {"fito text", {H.Page->ToolButton4, [&] { return Occurrences(Fito); }}},
      {"aroma text", {H.Page->ToolButton8, [&] { return Occurrences(Aroma); }}},
      {"kesan text", {H.Page->ToolButton5, [&] { return Occurrences(Kesan); }}},
      {"fito table", {H.Page->ToolButton12, [&] { return Occurrences("Фито"); }}},
      {"aroma table", {H.Page->ToolButton15, [&] { return Occurrences("Арома"); }}},
      {"kesan table", {H.Page->ToolButton17, [&] { return Occurrences("БАД \""); }}},
      {"diet table", {H.Page->ToolButton6, [&] { return TablesNamed(H.Doc(), "D1"); }}},
  };
  for (const auto& [Name, C] : Cases) {
    ASSERT_TRUE(C.Button->isEnabled()) << Name;
    // Growth is compared, not totals, because a mark can occur several times in one piece or stand
    // in an earlier one. With counts of 1, 3 and 5, both clicks add 2 and the case passes.
    const int Before = C.Count();
    // The caret is moved before both clicks, so the second piece is inserted under the same
    // conditions as the first.
    H.CaretToEnd();
    C.Button->click();
    const int Once = C.Count();
    H.CaretToEnd();
    C.Button->click();
    EXPECT_GT(Once, Before) << Name;
    EXPECT_EQ(C.Count() - Once, Once - Before) << Name;
  }
  // Three commands insert tables named F1, for fito, aroma and supplements, and each was clicked
  // twice: 3 x 2 = 6. Diet tables are named D1 and counted apart.
  EXPECT_EQ(TablesNamed(H.Doc(), "F1"), 6);
  EXPECT_EQ(NestedTables(H.Doc()), 0);
  // A text piece never joins the line of what stands before it (here the pictures).
  for (QTextBlock B = H.Doc().begin(); B.isValid(); B = B.next()) {
    // A paragraph containing the lifestyle line must consist of that line alone. If the insert did
    // not start a new paragraph, the text would share one with the object placed before it.
    if (B.text().contains(Life)) {
      EXPECT_EQ(B.text().trimmed(), Life);
    }
  }
  EXPECT_TRUE(H.Doc().isModified());
  // The participant lines stand at the top, whatever came before.
  EXPECT_TRUE(H.Text().startsWith(QStringLiteral("Фамилия: Иванова\nВозраст: 42\n\nФамилия: ")))
      << H.Text().left(80).toStdString();
}

TEST(ConclusionPageTest, TablesAreSnapshotsAndNeverGoIntoATable) {
  TConclusionHarness H;
  H.Select(H.Exam("Testblock01"));
  H.Page->ToolButton15->click();
  // The whole dump is kept, so that a change to any dumped cell or format of the inserted table
  // would be noticed, not just a change in its size.
  const QString Before = DumpDocument(H.Doc());
  const int Rows = qobject_cast<QTextTable*>(H.Doc().rootFrame()->childFrames().at(0))->rows();

  // A filter chosen later re-matches the page: the table already inserted stays as it was.
  QComboBox* Groups = H.Pages->FilterBox(P::Aroma, 1);
  // Entry 0 switches the filter off, so a second entry is needed for there to be a group to
  // choose.
  ASSERT_GT(Groups->count(), 1);
  H.Pages->FilterGroupChanged(P::Aroma, 1);
  QApplication::processEvents();
  EXPECT_EQ(DumpDocument(H.Doc()), Before);

  // With a filter the new table is titled by it; with the caret in a cell of the first
  // table, it goes behind that table.
  const QString Illness = H.Pages->FilterBox(P::Aroma, 2)->currentText();
  // This pointer stays in use to the end of the test. That works because later tables go behind
  // the first one and never replace it.
  QTextTable* First = qobject_cast<QTextTable*>(H.Doc().rootFrame()->childFrames().at(0));
  QTextCursor InCell = First->cellAt(2, 0).firstCursorPosition();
  H.Page->rve->setTextCursor(InCell);
  H.Page->ToolButton15->click();
  H.Page->rve->setTextCursor(First->cellAt(1, 2).firstCursorPosition());
  H.Page->ToolButton6->click();
  // Two inserts were made from inside cells. The totals show that both tables arrived, and the
  // unchanged row count shows that neither was merged into the first.
  EXPECT_EQ(NestedTables(H.Doc()), 0);
  EXPECT_EQ(TablesNamed(H.Doc(), "F1"), 2);
  EXPECT_EQ(TablesNamed(H.Doc(), "D1"), 1);
  EXPECT_EQ(First->rows(), Rows);
  ASSERT_FALSE(Illness.isEmpty());
  EXPECT_TRUE(H.Text().contains(
      QStringLiteral("Арома с учетом выбранного Вами заболевания (%1)").arg(Illness)));

  // A copied table carries RTF, and pasted into a cell it goes behind the table too.
  QTextCursor All(&H.Doc());
  // The selection runs from one position before the first cell to one after the last, so it takes
  // in the table itself. A selection that stayed inside would copy cells, not a table.
  All.setPosition(First->firstPosition() - 1);
  All.setPosition(First->lastPosition() + 1, QTextCursor::KeepAnchor);
  H.Page->rve->setTextCursor(All);
  auto* Edit = static_cast<TEditAccess*>(H.Page->rve);
  // The caller owns the returned object, and holding it here lets the same data be examined first
  // and pasted afterwards.
  std::unique_ptr<QMimeData> Copied(Edit->createMimeDataFromSelection());
  ASSERT_TRUE(Copied->hasFormat(QStringLiteral("text/rtf")));
  QTextDocument FromRtf;
  const QByteArray Rtf = Copied->data(QStringLiteral("text/rtf"));
  // Reads the copied RTF into a separate document, which shows that the clipboard form is complete
  // before pasting is tried.
  ASSERT_TRUE(ReadRtf(Rtf, FromRtf));
  EXPECT_EQ(TablesNamed(FromRtf, "F1"), 1);
  H.Page->rve->setTextCursor(First->cellAt(3, 0).firstCursorPosition());
  // Goes straight to the editor's paste routine, without the system clipboard, whose content other
  // programs can change.
  Edit->insertFromMimeData(Copied.get());
  EXPECT_EQ(NestedTables(H.Doc()), 0);
  EXPECT_EQ(First->rows(), Rows);
  EXPECT_EQ(TablesNamed(H.Doc(), "F1"), 3);

  // Plain text from the clipboard lands in the cell, in the caret's format.
  QApplication::clipboard()->setText(QStringLiteral("примечание"));
  H.Page->rve->setTextCursor(First->cellAt(3, 0).firstCursorPosition());
  H.Page->tbConclusionPaste->click();
  EXPECT_TRUE(First->cellAt(3, 0).firstCursorPosition().block().text().startsWith(
      QStringLiteral("примечание")));
}

TEST(ConclusionPageTest, UndoRedoAndTypedFormats) {
  TConclusionHarness H;
  H.Select(H.Exam("Testblock01"));
  // Opening an examination's document must leave no undo step, or the first undo would take back
  // the loading.
  EXPECT_FALSE(H.Page->btnUndo->isEnabled());
  H.Page->ToolButton6->click();
  ASSERT_EQ(TablesNamed(H.Doc(), "D1"), 1);
  ASSERT_TRUE(H.Page->btnUndo->isEnabled());
  H.Page->btnUndo->click();
  EXPECT_EQ(TablesNamed(H.Doc(), "D1"), 0); // one command, one step
  ASSERT_TRUE(H.Page->btnRedo->isEnabled());
  H.Page->btnRedo->click();
  EXPECT_EQ(TablesNamed(H.Doc(), "D1"), 1);

  H.CaretToEnd();
  H.Page->btnBold->click();
  // Setting the edit text does not emit textActivated, so the signal is sent by hand to act as a
  // choice from the list would.
  H.Page->cbFontSize->setEditText(QStringLiteral("16"));
  emit H.Page->cbFontSize->textActivated(QStringLiteral("16"));
  Type(H.Page->rve, QStringLiteral("Вывод"));
  QTextCursor C(&H.Doc());
  // charFormat describes the character before the cursor. One step back from the end, the cursor
  // stands inside the typed word, and the format read is that of a typed letter.
  C.movePosition(QTextCursor::End);
  C.movePosition(QTextCursor::Left);
  EXPECT_GE(C.charFormat().fontWeight(), QFont::Bold);
  EXPECT_DOUBLE_EQ(C.charFormat().fontPointSize(), 16.0);
  // The button has to follow the format at the caret, not just start it.
  EXPECT_TRUE(H.Page->btnBold->isChecked());
}

TEST(ConclusionPageTest, SaveAsRtfNamesTheFileByTheRule) {
  TConclusionHarness H;
  H.Select(H.Exam("Testblock01"));
  H.Page->ToolButton27->click();
  // A folder of its own, so that the files written can be counted without the examination folders
  // in between.
  const fs::path Out = H.T.Path() / "out";
  fs::create_directories(Out);
  const std::pair<const char*, const char*> Cases[] = {
      {"report", "report.rtf"},
      {"report.RTF", "report.RTF.rtf"},
      {"report.rtf", "report.rtf"},
      {"отчёт.rtf.old", "отчёт.rtf.old"},
  };
  // The ending is added unless ".rtf" in small letters already occurs in the name. So "report.RTF"
  // gets a second ending, while "отчёт.rtf.old" is left alone although it does not end in ".rtf".
  for (const auto& [Chosen, Written] : Cases) {
    H.SaveName = PathToQString(Out / Chosen);
    H.Page->ToolButton10->click();
    const std::string Bytes = ReadFile(Out / fs::u8path(Written));
    EXPECT_EQ(Bytes.rfind("{\\rtf1", 0), 0u) << Written;
  }
  // Four saves leave three files, because "report" and "report.rtf" lead to the same name and the
  // later save replaces the earlier one.
  EXPECT_EQ(std::distance(fs::directory_iterator(Out), fs::directory_iterator()), 3);
  // A cancelled dialog writes nothing; a folder that is not there is reported.
  H.SaveName.clear();
  H.Page->ToolButton10->click();
  EXPECT_EQ(std::distance(fs::directory_iterator(Out), fs::directory_iterator()), 3);
  // The save does not create the missing folder. It fails with one message, the first of this
  // test, so the cancelled dialog before it was silent.
  H.SaveName = PathToQString(Out / "missing" / "report");
  H.Page->ToolButton10->click();
  ASSERT_EQ(H.Reported.size(), 1u);
  EXPECT_TRUE(H.Reported[0].contains(QStringLiteral("не сохранён")));
}

TEST(ConclusionPageTest, ComposedDocumentReadsBackTheSameFromRtf) {
  TConclusionHarness H;
  H.Select(H.Exam("Testblock01"));
  H.Describe(P::Aroma);
  // A mixture of participant lines, running text, a picture and both kinds of table, so that the
  // transitions between pieces have to survive the round trip as well.
  for (QToolButton* B :
       {H.Page->ToolButton27, H.Page->ToolButton2, H.Page->ToolButton1, H.Page->ToolButton8,
        H.Page->ToolButton12, H.Page->ToolButton17, H.Page->ToolButton6}) {
    H.CaretToEnd();
    B->click();
  }
  H.CaretToEnd();
  Type(H.Page->rve, QStringLiteral("Рекомендовано: "));
  // Switching to italics between two typed runs puts a change of format inside one paragraph,
  // which the RTF has to carry.
  H.Page->btnItalic->click();
  Type(H.Page->rve, QStringLiteral("повторить через месяц."));
  H.SaveName = PathToQString(H.T.Path() / "composed");
  H.Page->ToolButton10->click();
  std::string Bytes = ReadFile(H.T.Path() / "composed.rtf");
  ASSERT_FALSE(Bytes.empty());
  // Read as the page opens a document: into the conclusion's defaults.
  QTextDocument Back;
  // The defaults must be in place before reading. Otherwise the dumps could differ in properties
  // the file does not state, although the file itself was written correctly.
  PrepareConclusionDocument(Back);
  ASSERT_TRUE(ReadRtf(QByteArray(Bytes.data(), qsizetype(Bytes.size())), Back));
  EXPECT_TRUE(SameDump(Back, H.Doc()));

  // The examination's own file holds the same once it is left.
  H.Page->LeavingExamination(H.Current);
  QTextDocument Stored;
  PrepareConclusionDocument(Stored);
  // The file keeps the name z.rvf, but its content is RTF and is read by the same reader as an
  // exported document.
  Bytes = ReadFile(H.T.Path() / "Testblock01" / "z.rvf");
  ASSERT_TRUE(ReadRtf(QByteArray(Bytes.data(), qsizetype(Bytes.size())), Stored));
  EXPECT_TRUE(SameDump(Stored, H.Doc()));
}

TEST(ConclusionPageTest, EachExaminationFindsItsDocumentAgain) {
  TConclusionHarness H;
  const std::string A = H.Exam("Testblock01"), B = H.Exam("Testblock02");
  H.Select(A);
  EXPECT_TRUE(H.Text().isEmpty());
  EXPECT_FALSE(H.Page->rve->isReadOnly());
  Type(H.Page->rve, QStringLiteral("Первое заключение"));
  H.Select(B);
  // No save command was given: leaving the first examination wrote its file.
  EXPECT_TRUE(fs::exists(A + "z.rvf"));
  EXPECT_TRUE(H.Text().isEmpty());
  EXPECT_FALSE(H.Doc().isModified());
  Type(H.Page->rve, QStringLiteral("Второе"));

  // The same examination selected again (a marker edit, a change of sex): nothing reloaded,
  // nothing lost.
  TSelectedExamination Same;
  Same.ExamID = B;
  Same.Complete = true;
  Same.Profile = kProfile;
  H.Page->ExaminationSelected(Same, true);
  EXPECT_EQ(H.Text(), QStringLiteral("Второе"));
  EXPECT_TRUE(H.Doc().isModified());

  H.Select(A);
  EXPECT_EQ(H.Text(), QStringLiteral("Первое заключение"));
  EXPECT_FALSE(H.Doc().isModified());
  // The undo history must not survive the change of document, or an undo could bring text of one
  // examination into another.
  EXPECT_FALSE(H.Doc().isUndoAvailable());
  H.Select(B);
  EXPECT_EQ(H.Text(), QStringLiteral("Второе"));
  // Unchanged documents are not written again.
  const auto Stamp = fs::last_write_time(B + "z.rvf");
  H.Select(A);
  // The second examination was loaded and left without an edit, so its time stamp must not move. A
  // save that ignored the modified flag would show up here.
  EXPECT_EQ(fs::last_write_time(B + "z.rvf"), Stamp);
  EXPECT_TRUE(H.Reported.empty());
}

TEST(ConclusionPageTest, FailedSaveKeepsTheDocumentAndTriesAgain) {
  struct TObstacle {
    const char* Name;
    std::function<void(const fs::path&Folder)> Block, Unblock;
  };
  // Block makes writing z.rvf fail and Unblock removes the cause. The second obstacle puts a
  // folder under the file's name, so it also works for a user whom permissions do not stop.
  const std::vector<TObstacle> Obstacles = {
      // Root writes into any folder: this one applies only to ordinary users.
      {"read-only folder",
       [](const fs::path& F) { fs::permissions(F, fs::perms::owner_read | fs::perms::owner_exec); },
       [](const fs::path& F) { fs::permissions(F, fs::perms::owner_all); }},
      {"a folder in the file's place",
       [](const fs::path& F) { WriteBytes(F / "z.rvf" / "x", "x"); },
       [](const fs::path& F) { fs::remove_all(F / "z.rvf"); }},
  };
  for (const TObstacle& O : Obstacles) {
    if (std::string(O.Name) == "read-only folder" && ::geteuid() == 0)
      continue;
    SCOPED_TRACE(O.Name);
    // A new harness for each obstacle, so messages and unsaved documents of one do not count in
    // the next.
    TConclusionHarness H;
    const std::string A = H.Exam("Testblock01"), B = H.Exam("Testblock02");
    H.Select(A);
    Type(H.Page->rve, QStringLiteral("Не потерять"));
    O.Block(H.T.Path() / "Testblock01");
    // Leaving fails to write the first document, yet the selection goes on. The text has to be
    // held in memory from here on.
    H.Select(B);
    QApplication::processEvents();
    ASSERT_EQ(H.Reported.size(), 1u);
    EXPECT_TRUE(H.Reported[0].contains(QStringLiteral("Заключение не сохранено")));
    // With an ID the question concerns that examination; without one, it concerns the page as a
    // whole.
    EXPECT_TRUE(H.Page->HasUnsaved(A));
    EXPECT_TRUE(H.Page->HasUnsaved());
    EXPECT_TRUE(H.Text().isEmpty()); // the other examination's document

    // Back at the first examination its typed text is there, still modified; leaving again
    // fails again without a second message for the same text.
    H.Select(A);
    // The text can only have come from memory, since nothing could be written to the file.
    EXPECT_EQ(H.Text(), QStringLiteral("Не потерять"));
    EXPECT_TRUE(H.Doc().isModified());
    H.Select(B);
    QApplication::processEvents();
    // The count stays at one although another save failed: the same unsaved text is reported once,
    // not at each change of examination.
    EXPECT_EQ(H.Reported.size(), 1u);
    EXPECT_FALSE(H.Page->SaveAllDocuments());

    // Once the folder takes writes again, the next save point writes it.
    O.Unblock(H.T.Path() / "Testblock01");
    // The second examination is on show at this moment, so the call has to write documents held in
    // memory as well as the visible one.
    EXPECT_TRUE(H.Page->SaveAllDocuments());
    EXPECT_FALSE(H.Page->HasUnsaved());
    QTextDocument Stored;
    const std::string Bytes = ReadFile(A + "z.rvf");
    // Read without the conclusion's defaults, which is enough here because plain text is compared
    // and not formatting.
    ASSERT_TRUE(ReadRtf(QByteArray(Bytes.data(), qsizetype(Bytes.size())), Stored));
    EXPECT_EQ(Stored.toPlainText(), QStringLiteral("Не потерять"));
  }
}

TEST(ConclusionPageTest, UnreadableDocumentOpensEmptyAndIsKeptWhenOverwritten) {
  // The junk begins with a zero byte, so its length of 11 is given explicitly. Taken as a C string
  // it would end at once and repeat the empty case.
  const std::pair<const char*, std::string> Cases[] = {
      {"binary junk", std::string("\x00\x01\xff\xfe junk \x80", 11)},
      {"a document of another program", "-8 1 0\r\n0 1 2\r\nnot ours\r\n"},
      {"empty file", ""},
  };
  for (const auto& [Name, Bytes] : Cases) {
    SCOPED_TRACE(Name);
    TConclusionHarness H;
    const std::string A = H.Exam("Testblock01");
    WriteBytes(A + "z.rvf", Bytes);
    H.Select(A);
    QApplication::processEvents();
    ASSERT_EQ(H.Reported.size(), 1u);
    EXPECT_TRUE(H.Reported[0].contains(QStringLiteral("не удалось прочитать")));
    EXPECT_TRUE(H.Text().isEmpty());
    // The empty page has to count as unmodified. If it did not, merely leaving the examination
    // would replace the unreadable file with an empty document.
    EXPECT_FALSE(H.Doc().isModified());
    // Left unchanged: the file stays as it was.
    H.Select(H.Exam("Testblock02"));
    EXPECT_EQ(ReadFile(A + "z.rvf"), Bytes);
    // Written over: the old bytes stay beside it.
    H.Select(A);
    // Typing sets the modified flag, so the next change of examination does write, and the bytes
    // that could not be read are moved to the .bak file.
    Type(H.Page->rve, QStringLiteral("Новый текст"));
    H.Select(H.Exam("Testblock02"));
    EXPECT_EQ(ReadFile(A + "z.rvf.bak"), Bytes);
    H.Select(A);
    EXPECT_EQ(H.Text(), QStringLiteral("Новый текст"));
  }
}

TEST(ConclusionPageTest, DocumentTooLargeForTheEditorIsNotOpened) {
  // Told once, with the file's name; the page stays empty and read-only, and neither typing
  // nor the save points touch the file.
  TConclusionHarness H;
  const std::string A = H.Exam("Testblock01");
  // Well-formed RTF of 12 x 1048576 + 8 bytes, so its size and not its content is the reason for
  // refusal. The 8 extra bytes disappear in rounding, and the message says 12,0.
  const std::string Bytes = "{\\rtf1 " + std::string(12 * 1024 * 1024, 'x') + "}";
  WriteBytes(A + "z.rvf", Bytes);
  H.Select(A);
  QApplication::processEvents();
  ASSERT_EQ(H.Reported.size(), 1u);
  EXPECT_TRUE(H.Reported[0].startsWith(QStringLiteral("Документ слишком велик для редактора: ") +
                                       QString::fromStdString(A + "z.rvf") +
                                       QStringLiteral(" — 12,0 МБ")))
      << H.Reported[0].toStdString();
  // Read-only keeps typed text out of a page that does not show the real document. Such text would
  // otherwise be saved over the large file later.
  EXPECT_TRUE(H.Page->rve->isReadOnly());
  for (QToolButton* B : {H.Page->ToolButton2, H.Page->ToolButton10, H.Page->tbSavePdf,
                         H.Page->tbPrint, H.Page->tbConclusionPaste})
    EXPECT_FALSE(B->isEnabled()) << B->objectName().toStdString();
  Type(H.Page->rve, QStringLiteral("Новый текст"));
  EXPECT_TRUE(H.Text().isEmpty());
  // Succeeds because a document that was not opened has nothing to save; it must not hold up a
  // later save point.
  EXPECT_TRUE(H.Page->SaveAllDocuments());
  H.Select(H.Exam("Testblock02"));
  H.Select(A); // a second visit tells again, as the document is still not open
  EXPECT_EQ(ReadFile(A + "z.rvf"), Bytes);
  EXPECT_FALSE(std::filesystem::exists(A + "z.rvf.bak"));
  // Another examination's document opens as ever.
  H.Select(H.Exam("Testblock02"));
  // The lock belongs to the refused document and has to be lifted when another one opens.
  EXPECT_FALSE(H.Page->rve->isReadOnly());
}

TEST(ConclusionPageTest, CommandsThatNeedResultsWaitForThem) {
  struct TCase {
    const char* Name;
    bool Complete;
    bool Results;
  };
  // One condition fails in each case while the other holds, which shows that the commands need
  // both.
  const TCase Cases[] = {{"unfinished examination", false, true},
                         {"complete without results", true, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TConclusionHarness H;
    // Installed before the selection, so that the answer is in place by the time the buttons are
    // enabled or disabled.
    H.Page->ResultsAvailable = [&C] { return C.Results; };
    H.Select(H.Exam("Testblock01"), C.Complete);
    const QString Before = DumpDocument(H.Doc());
    for (QToolButton* B : {H.Page->ToolButton2, H.Page->ToolButton1, H.Page->ToolButton4,
                           H.Page->ToolButton12, H.Page->ToolButton8, H.Page->ToolButton15,
                           H.Page->ToolButton5, H.Page->ToolButton17, H.Page->ToolButton6}) {
      // A click on a disabled button does nothing by itself, so the handlers are also called
      // directly below, to reach their own check.
      EXPECT_FALSE(B->isEnabled()) << B->objectName().toStdString();
    }
    // Called anyway (a key or a stale click): nothing happens.
    H.Page->ToolButton2Click();
    H.Page->ToolButton1Click();
    H.Page->ToolButton12Click();
    H.Page->ToolButton17Click();
    H.Page->ToolButton6Click();
    EXPECT_EQ(DumpDocument(H.Doc()), Before);
    // The participant lines and typing need no results.
    EXPECT_TRUE(H.Page->ToolButton27->isEnabled());
    H.Page->ToolButton27->click();
    EXPECT_TRUE(H.Text().startsWith(QStringLiteral("Фамилия: Иванова")));
  }

  // Nothing selected: nothing to type into.
  TConclusionHarness H;
  EXPECT_TRUE(H.Page->rve->isReadOnly());
  EXPECT_FALSE(H.Page->ToolButton27->isEnabled());
  H.Page->ToolButton9Click();
  EXPECT_TRUE(H.Text().isEmpty());
  // A deleted examination's document is dropped, not written into a new folder.
  const std::string A = H.Exam("Testblock01");
  H.Select(A);
  Type(H.Page->rve, QStringLiteral("удалить"));
  // The folder is removed with typed text still unsaved. Forget has to come before
  // SelectionCleared, as clearing the selection is a way of leaving the examination and could
  // otherwise try to save into the removed folder.
  fs::remove_all(A);
  H.Page->Forget(A);
  H.Page->SelectionCleared();
  EXPECT_FALSE(fs::exists(A));
  EXPECT_FALSE(H.Page->HasUnsaved());
  EXPECT_TRUE(H.Page->rve->isReadOnly());
}

TEST(ConclusionPageTest, PrintGoesWhereTheDialogSaysUnderTheDocumentsName) {
  TConclusionHarness H;
  H.Select(H.Exam("Testblock01"));
  const fs::path Out = H.T.Path() / "printed.pdf";
  bool Go = false;
  QString Job;
  QMarginsF Margins;
  H.Page->AskPrinter = [&](QPrinter& Printer) {
    Job = Printer.docName();
    Margins = Printer.pageLayout().margins(QPageLayout::Millimeter);
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(PathToQString(Out));
    return Go;
  };
  // An empty document is not printed; neither is a cancelled dialog.
  Go = true;
  H.Page->tbPrint->click();
  // The dialog's answer would have been yes, so it is the empty document that prevents printing.
  EXPECT_FALSE(fs::exists(Out));
  H.Page->ToolButton6->click();
  Go = false;
  H.Page->tbPrint->click();
  EXPECT_FALSE(fs::exists(Out));
  Go = true;
  H.Page->tbPrint->click();
  // The name used while no DocumentName hook is set.
  EXPECT_EQ(Job, QStringLiteral("Кесан-Ритм"));
  EXPECT_EQ(Margins, QMarginsF(20, 20, 20, 20));
  // rfind with position 0 tests the beginning only, so this checks the file's signature without
  // searching the whole file.
  EXPECT_EQ(ReadFile(Out).rfind("%PDF", 0), 0u);
  // With the participant and date known, the job (and the PDF file the dialog proposes)
  // takes their name.
  H.Page->DocumentName = [] { return QStringLiteral("Заключение_Иванова_05-03-2010"); };
  // Refusing is enough for this step: the name is given to the printer before the dialog is asked.
  Go = false;
  H.Page->tbPrint->click();
  EXPECT_EQ(Job, QStringLiteral("Заключение_Иванова_05-03-2010"));
}

TEST(ConclusionPageTest, VeryLongDocumentGoesToPdf) {
  TConclusionHarness H;
  H.Select(H.Exam("Testblock01"));
  // About three hundred pages: tables, pictures and text.
  for (int i = 0; i < 60; ++i) {
    H.CaretToEnd();
    H.Page->ToolButton6->click();
    H.CaretToEnd();
    H.Page->ToolButton1->click();
    H.CaretToEnd();
    H.Page->ToolButton2->click();
  }
  // The ending in capitals is accepted as it stands, since the file is read back under exactly
  // this name.
  H.SaveName = PathToQString(H.T.Path() / "long.PDF");
  H.Page->tbSavePdf->click();
  EXPECT_TRUE(H.Reported.empty());
  const std::string Pdf = ReadFile(H.T.Path() / "long.PDF");
  ASSERT_EQ(Pdf.rfind("%PDF", 0), 0u);
  // The 11 characters of "/Type /Page" also begin "/Type /Pages", which marks a node of the page
  // tree. Comparing 12 characters leaves those out, so the sum counts actual pages.
  std::size_t Pages = 0;
  for (std::size_t At = Pdf.find("/Type /Page"); At != std::string::npos;
       At = Pdf.find("/Type /Page", At + 1))
    Pages += Pdf.compare(At, 12, "/Type /Pages") != 0 ? 1 : 0;
  // A loose lower limit, because the exact number of pages depends on the fonts of the machine.
  EXPECT_GE(Pages, 200u);
}

// ------------------------------------------------------------------ on the main window

namespace {

struct TMainWithConclusion {
  TTempDir T;
  std::vector<std::string> IDs;
  std::unique_ptr<TfmMain> W;
  std::vector<QString> Reported;
  // Asked counts the confirmation questions and Answer is the reply to them, so a test can check
  // both that the window asked and that it obeyed.
  int Asked = 0;
  bool Answer = true;

  TMainWithConclusion() {
    // The first participant gets two examinations and the second gets one. IDs holds the
    // participants' folders in this order, and adding "Testblock01/" gives the ID of a first
    // examination.
    const TFixtureExam Done{"05-03-2010 14:07", "1"};
    IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {Done, Done}, {{"Surname", "Петрова"}}},
                                        {"Борис", "M", {Done}, {}}});
    TProgramOptions O;
    O.Db = T.Dir();
    W = std::make_unique<TfmMain>(O);
    // The hooks are set before the window is shown, so that no real dialog can open during
    // start-up and stop the test.
    W->Confirm = [this](const QString&) {
      ++Asked;
      return Answer;
    };
    W->Report = [this](TMessageKind, const QString& Text) { Reported.push_back(Text); };
    // Returning false acts as a cancelled dialog. The test that adds an examination replaces this
    // hook.
    W->AskDuration = [](std::string&) { return false; };
    W->resize(1200, 800);
    W->show();
    W->FormShow();
    Settle();
  }
  void Settle() { SettleMainWindow(*W); }
  // The examination list of a participant, its first examination focused.
  void OpenExaminations(const std::string& Caption) {
    // The same click leads from either list to the other. The participant list is therefore
    // brought up first if needed, then the participant is focused, and the second click opens the
    // examinations.
    if (!W->PatientListShowing()) {
      W->sbPatientViewClick();
      Settle();
    }
    W->PatientTV->SetFocusedNode(W->PatientTV->FindByCaption(Caption));
    W->sbPatientViewClick();
    Settle();
  }
  void FocusExamination(int Row) {
    W->CourseTV->SetFocusedNode(W->CourseTV->RootNode(Row));
    Settle();
  }
  QString Text() const { return W->Conclusion->Document()->toPlainText(); }
  // Reads the file on disk and not the page, so a match proves that the text was written.
  static QString Stored(const std::string& ExamID) {
    QTextDocument Doc;
    const std::string Bytes = ReadFile(ExamID + "z.rvf");
    ReadRtf(QByteArray(Bytes.data(), qsizetype(Bytes.size())), Doc);
    return Doc.toPlainText();
  }
};

} // namespace

TEST(ConclusionPageOnMainWindowTest, TypedTextIsSavedAtEveryWayOut) {
  TMainWithConclusion M;
  TfmMain& W = *M.W;
  M.OpenExaminations("Анна");
  const std::string A1 = M.IDs[0] + "Testblock01/", A2 = M.IDs[0] + "Testblock02/";
  // The selection and the conclusion page must agree on the examination before typing, or the text
  // would be saved in another folder.
  ASSERT_EQ(W.Selection->Current().ExamID, A1);
  ASSERT_EQ(W.Conclusion->ExamID(), A1);
  ASSERT_TRUE(W.ShowResultsPage(QStringLiteral("Заключение")));
  EXPECT_TRUE(W.Conclusion->ToolButton1->isEnabled()); // results are there
  W.Conclusion->ToolButton27->click();
  EXPECT_TRUE(M.Text().startsWith(QStringLiteral("Фамилия: Петрова")));
  Type(W.Conclusion->rve, QStringLiteral("первое"));

  // Another examination of the same participant.
  M.FocusExamination(1);
  // Tested with contains, because the participant lines were inserted into this document too. The
  // second one holds typed text alone and can be compared whole.
  EXPECT_TRUE(M.Stored(A1).contains(QStringLiteral("первое")));
  Type(W.Conclusion->rve, QStringLiteral("второе"));
  // Leaving the participant for the participant list.
  W.sbPatientViewClick();
  M.Settle();
  EXPECT_EQ(M.Stored(A2), QStringLiteral("второе"));

  // Found again next time.
  M.OpenExaminations("Анна");
  EXPECT_TRUE(M.Text().contains(QStringLiteral("первое")));
  M.FocusExamination(1);
  EXPECT_EQ(M.Text(), QStringLiteral("второе"));
  // The caret is placed explicitly, as the expected text has the addition behind what was loaded.
  W.Conclusion->rve->moveCursor(QTextCursor::End);
  Type(W.Conclusion->rve, QStringLiteral(" и при закрытии"));
  EXPECT_TRUE(W.close());
  EXPECT_EQ(M.Stored(A2), QStringLiteral("второе и при закрытии"));
  EXPECT_TRUE(M.Reported.empty());
  // Closing asks nothing when the save succeeds; the question is kept for text that would be lost.
  EXPECT_EQ(M.Asked, 0);
}

TEST(ConclusionPageOnMainWindowTest, ClosingWithAnUnsavedConclusionAsksFirst) {
  TMainWithConclusion M;
  TfmMain& W = *M.W;
  M.OpenExaminations("Борис");
  const std::string B1 = M.IDs[1] + "Testblock01/";
  ASSERT_EQ(W.Conclusion->ExamID(), B1);
  Type(W.Conclusion->rve, QStringLiteral("важное"));
  WriteBytes(B1 + "z.rvf/x", "x"); // the file's place is taken: the save fails

  M.Answer = false;
  // Answering no keeps the window open with the text still on the page, so the user can deal with
  // the obstacle and close again.
  EXPECT_FALSE(W.close());
  EXPECT_TRUE(W.isVisible());
  EXPECT_EQ(M.Asked, 1);
  ASSERT_FALSE(M.Reported.empty());
  EXPECT_TRUE(M.Reported.back().contains(QStringLiteral("Заключение не сохранено")));
  EXPECT_EQ(M.Text(), QStringLiteral("важное"));

  fs::remove_all(B1 + "z.rvf");
  EXPECT_TRUE(W.close());
  // Still one question: with the obstacle gone, the second attempt saves and closes without
  // asking.
  EXPECT_EQ(M.Asked, 1);
  EXPECT_EQ(M.Stored(B1), QStringLiteral("важное"));
}

TEST(ConclusionPageOnMainWindowTest, ListRefillsAndRenamesSaveTheConclusionFirst) {
  struct TCase {
    const char* Name;
    std::function<void(TMainWithConclusion&)> Act;
  };
  // Each action refills a list or renames the participant, so the selection can change without an
  // ordinary click on another examination. The text typed before has to reach the disk in each
  // case.
  const TCase Cases[] = {
      {"new examination",
       [](TMainWithConclusion& M) {
         M.W->AskDuration = [](std::string& Time) {
           Time = "00:10";
           return true;
         };
         // Reports the recording as not carried out, so the case goes through the command for a
         // new examination without a measurement.
         M.W->Record = [](const std::string&, const std::string&) { return false; };
         M.W->ActSeanceAddExecute();
       }},
      {"import", [](TMainWithConclusion& M) { M.W->ImportRemoteText(QStringLiteral("Age=40")); }},
      {"participant renamed, then left",
       [](TMainWithConclusion& M) {
         CardEdit(*M.W, "ENickName")->setText(QStringLiteral("Борис Петров"));
         M.W->sbPatientViewClick();
       }},
      {"another participant found", [](TMainWithConclusion& M) { M.W->FindTextChanged("Анна"); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMainWithConclusion M;
    M.OpenExaminations("Борис");
    ASSERT_FALSE(M.W->Conclusion->ExamID().empty());
    Type(M.W->Conclusion->rve, QStringLiteral("набранное"));
    C.Act(M);
    M.Settle();
    // Wherever the examination's folder is now, its conclusion is there.
    std::string Folder;
    // The whole database is searched because a rename can move the participant's folder and make
    // the earlier ID useless. Text was typed for one examination only, so the file found is its
    // conclusion.
    for (const auto& E : fs::recursive_directory_iterator(M.T.Path()))
      if (E.path().filename() == "z.rvf")
        Folder = E.path().parent_path().string() + "/";
    ASSERT_FALSE(Folder.empty());
    EXPECT_EQ(M.Stored(Folder), QStringLiteral("набранное"));
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(M.Reported.empty()) << M.Reported.front().toStdString();
  }
}

// Pictures of a conclusion composed from every kind of piece, for a person to look at:
// KESAN_CONCLUSION_SCREENSHOTS=DIR writes DIR/page.png (the page), DIR/conclusion.pdf and
// DIR/pdf-NN.png (its pages, painted as the PDF is).
TEST(ConclusionPageScreenshot, ComposedDocument) {
  const char* Dir = std::getenv("KESAN_CONCLUSION_SCREENSHOTS");
  if (!Dir || !*Dir)
    GTEST_SKIP() << "set KESAN_CONCLUSION_SCREENSHOTS to a folder to write the pictures";
  const QString Out = QString::fromLocal8Bit(Dir);
  fs::create_directories(QStringToPath(Out));
  TConclusionHarness H;
  H.Pages->FilterGroupChanged(P::Fito, 1);
  H.Select(H.Exam("Testblock01"));
  H.Pages->FilterGroupChanged(P::Fito, 1);
  for (P Which : {P::Fito, P::Aroma, P::Kesan})
    H.Describe(Which);
  for (QToolButton* B :
       {H.Page->ToolButton27, H.Page->ToolButton1, H.Page->ToolButton2, H.Page->ToolButton4,
        H.Page->ToolButton12, H.Page->ToolButton8, H.Page->ToolButton15, H.Page->ToolButton5,
        H.Page->ToolButton17, H.Page->ToolButton6}) {
    H.CaretToEnd();
    B->click();
  }
  H.CaretToEnd();
  // The button is a switch: the first click makes the word bold and the second returns to normal
  // weight for the rest of the sentence.
  H.Page->btnBold->click();
  Type(H.Page->rve, QStringLiteral("Вывод: "));
  H.Page->btnBold->click();
  Type(H.Page->rve, QStringLiteral("повторить обследование через месяц."));
  // Back to the start, so that the picture of the page shows the top of the document and not its
  // end.
  H.Page->rve->moveCursor(QTextCursor::Start);
  QApplication::processEvents();
  EXPECT_TRUE(H.Tabs.grab().save(Out + "/page.png"));
  EXPECT_TRUE(H.Page->SaveAsPdf(Out + "/conclusion.pdf"));
  const QList<QImage> Pages = RenderDocumentPages(H.Doc(), 72);
  // Numbers start at 1 and are padded to two digits, so i = 0 gives pdf-01.png and the files sort
  // in page order up to 99.
  for (qsizetype i = 0; i < Pages.size(); ++i)
    EXPECT_TRUE(Pages[i].save(Out + QStringLiteral("/pdf-%1.png").arg(i + 1, 2, 10, QChar('0'))));
}

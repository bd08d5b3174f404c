// Speed of the page "Заключение" on a long document (about 20 pages): inserting the diet
// table and laying the document out again, and one keystroke from the key to the editor
// repainted. A keystroke must stay well inside a frame (16 ms).
#include "base/SharedRoutines.h"
#include "recommend/gui/ConclusionPage.h"
#include "recommend/gui/RecommendationPages.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The recommendation pages and the conclusion page of a usual window, an examination
// selected, and a conclusion of about 20 A4 pages composed from the pieces.
struct TComposed {
  TRecommendationTables Tables;
  TSilentMessageSink Messages;
  QTemporaryDir Dir;
  QTabWidget Tabs;
  std::unique_ptr<TRecommendationPages> Pages;
  TConclusionPage* Page = nullptr;
  bool Ok = false;

  TComposed() {
    std::string Error;
    if (!Tables.OpenResource(Error) || !Dir.isValid())
      return;
    QWidget* Sheets[4];
    for (auto*& S : Sheets) {
      S = new QWidget;
      Tabs.addTab(S, QStringLiteral("page"));
    }
    Pages = std::make_unique<TRecommendationPages>(Tables, Messages, Sheets[0], Sheets[1],
                                                   Sheets[2], Sheets[3]);
    Page = new TConclusionPage(Tables, Pages.get(), nullptr);
    Page->Report = [](TMessageKind, const QString&) {};
    Tabs.addTab(Page, QStringLiteral("Заключение"));
    Tabs.resize(1200, 760);
    Tabs.setCurrentWidget(Page);
    Tabs.show();
    TSelectedExamination Exam;
    Exam.ExamID = Dir.path().toStdString() + "/";
    Exam.Complete = true;
    Exam.Profile = {6.2f, 4.1f, 3.3f};
    Exam.MeridianText = ";101=25;105=25;112=25";
    Exam.Sex = "W";
    Pages->ExaminationSelected(Exam, false);
    Page->ExaminationSelected(Exam, false);
    const QString Paragraph = QStringLiteral(
        "Рекомендации по питанию и режиму дня составлены по результатам обследования; "
        "их следует соблюдать не менее месяца, затем обследование повторить. ");
    while (PageCount() < 20) {
      Page->rve->moveCursor(QTextCursor::End);
      Page->ToolButton15Click();
      Page->rve->moveCursor(QTextCursor::End);
      for (int i = 0; i < 12; ++i)
        Page->rve->insertPlainText(Paragraph.repeated(3) + QStringLiteral("\n"));
    }
    QApplication::processEvents();
    Ok = true;
  }
  // A4 pages with 20 mm margins the document fills (laid out on a copy, the editor's own
  // layout follows its window).
  int PageCount() const {
    const double PageHeight = (297.0 - 40.0) / 25.4 * 96.0;
    std::unique_ptr<QTextDocument> Doc(Page->Document()->clone());
    Doc->setTextWidth((210.0 - 40.0) / 25.4 * 96.0);
    return int(Doc->documentLayout()->documentSize().height() / PageHeight);
  }
};

// The diet table inserted in the middle of the document, and the document laid out again
// and repainted; undone between runs, so the document stays the same size.
void BM_InsertDietTableInto20Pages(benchmark::State& State) {
  TComposed C;
  if (!C.Ok) {
    State.SkipWithError("no workbook");
    return;
  }
  QTextCursor Middle(C.Page->Document());
  Middle.setPosition(C.Page->Document()->characterCount() / 2);
  for (auto _ : State) {
    C.Page->rve->setTextCursor(Middle);
    C.Page->ToolButton6Click();
    benchmark::DoNotOptimize(C.Page->Document()->documentLayout()->documentSize());
    C.Page->rve->viewport()->repaint();
    State.PauseTiming();
    C.Page->rve->undo();
    QApplication::processEvents();
    State.ResumeTiming();
  }
  State.counters["pages"] = C.PageCount();
}
BENCHMARK(BM_InsertDietTableInto20Pages)->Unit(benchmark::kMillisecond);

// One key typed in the middle of the document, until the editor shows it.
void BM_KeystrokeIn20Pages(benchmark::State& State) {
  TComposed C;
  if (!C.Ok) {
    State.SkipWithError("no workbook");
    return;
  }
  QTextCursor Middle(C.Page->Document());
  Middle.setPosition(C.Page->Document()->characterCount() / 2);
  C.Page->rve->setTextCursor(Middle);
  C.Page->rve->ensureCursorVisible();
  QApplication::processEvents();
  for (auto _ : State) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ж"));
    QApplication::sendEvent(C.Page->rve, &Press);
    C.Page->rve->viewport()->repaint();
  }
  State.counters["pages"] = C.PageCount();
}
BENCHMARK(BM_KeystrokeIn20Pages)->Unit(benchmark::kMicrosecond);

} // namespace

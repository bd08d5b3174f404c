// Speed of the recommendation pages: a filter or supplier change, from the choice to the
// three lists of the page repainted (matching, lists refilled, description rewritten,
// painting). It must stay well inside 30 ms.
#include "QtBenchMain.h"
#include "base/SharedRoutines.h"
#include "recommend/gui/RecommendationPages.h"

#include <QApplication>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// The four pages in a results area of a usual size, for the program's own workbook and a
// selected examination.
struct TShownPages {
  TRecommendationTables Tables;
  TSilentMessageSink Messages;
  QTabWidget Tabs;
  QWidget* Sheets[4] = {};
  std::unique_ptr<TRecommendationPages> Pages;
  bool Ok = false;

  TShownPages() {
    std::string Error;
    if (!Tables.OpenResource(Error))
      return;
    Tables.Suppliers = DefaultSuppliers();
    Tables.ChooseSupplier(0, nullptr, Messages);
    for (auto*& S : Sheets) {
      S = new QWidget;
      Tabs.addTab(S, QStringLiteral("page"));
    }
    Pages = std::make_unique<TRecommendationPages>(Tables, Messages, Sheets[1], Sheets[0],
                                                   Sheets[2], Sheets[3]);
    Tabs.resize(1200, 760);
    Tabs.show();
    TSelectedExamination Exam;
    Exam.ExamID = "bench/";
    Exam.Complete = true;
    Exam.Profile = {6.2f, 4.1f, 3.3f};
    Exam.MeridianText = ";101=25;105=25;112=25";
    Exam.Sex = "W";
    Pages->ExaminationSelected(Exam, false);
    QApplication::processEvents();
    Ok = Tables.Aroma.NF1.Entries.size() > 2 && Tables.Suppliers.size() > 1;
  }

  void Show(TRecommendationPage Page) {
    Tabs.setCurrentWidget(Pages->Sheet(Page));
    QApplication::processEvents();
  }
  // The three lists painted now, as the next frame would.
  void Repaint(TRecommendationPage Page) {
    for (auto Kind : {TListKind::Ideal, TListKind::Optimal, TListKind::Bad})
      Pages->List(Page, Kind)->viewport()->repaint();
  }
};

// The illness group of the aromatherapy page changes (groups 1 and 2 by turns): second box
// refilled, page matched, lists refilled and painted, description rewritten.
void BM_PageFilterChangeRepainted(benchmark::State& State) {
  TShownPages S;
  if (!S.Ok) {
    State.SkipWithError("no workbook");
    return;
  }
  S.Show(TRecommendationPage::Aroma);
  int Group = 1;
  for (auto _ : State) {
    S.Pages->FilterGroupChanged(TRecommendationPage::Aroma, Group);
    S.Repaint(TRecommendationPage::Aroma);
    Group = 3 - Group;
  }
}
BENCHMARK(BM_PageFilterChangeRepainted)->Unit(benchmark::kMillisecond);

// The same on the herb page, the largest table (238 herbs).
void BM_FitoFilterChangeRepainted(benchmark::State& State) {
  TShownPages S;
  if (!S.Ok || S.Tables.Fito.NF1.Entries.size() < 3) {
    State.SkipWithError("no workbook");
    return;
  }
  S.Show(TRecommendationPage::Fito);
  int Group = 1;
  for (auto _ : State) {
    S.Pages->FilterGroupChanged(TRecommendationPage::Fito, Group);
    S.Repaint(TRecommendationPage::Fito);
    Group = 3 - Group;
  }
}
BENCHMARK(BM_FitoFilterChangeRepainted)->Unit(benchmark::kMillisecond);

// Another supplier (the first two by turns): catalogue and meridian sheet loaded, filter
// groups refilled, page matched and painted.
void BM_SupplierChangeRepainted(benchmark::State& State) {
  TShownPages S;
  if (!S.Ok) {
    State.SkipWithError("no workbook");
    return;
  }
  S.Show(TRecommendationPage::Kesan);
  int Supplier = 1;
  for (auto _ : State) {
    S.Pages->cBADCompanyChange(Supplier);
    S.Repaint(TRecommendationPage::Kesan);
    Supplier = 1 - Supplier;
  }
}
BENCHMARK(BM_SupplierChangeRepainted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, TQtApp::Widgets);
}

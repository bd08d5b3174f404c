// The results frame on an examination of RR intervals only (an imported interval file): the
// ECG page says there is no ECG, intervals are excluded and included on the RR chart, and
// every other page shows results.
#include "results/gui/SignalsView.h"

#include "../../SignalFixtures.h"
#include "../../TempDir.h"
#include "base/SharedRoutines.h"
#include "platform/charts/ChartWidget.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class RROnlyView : public ::testing::Test {
protected:
  void SetUp() override {
    // 6 minutes of beats with a breathing rhythm, no ECG.bfd.
    std::vector<float> Beats;
    float T = 0;
    for (int i = 0; i < 450; ++i) {
      Beats.push_back(T);
      T += 0.8f + 0.04f * std::sin(float(i) * 1.1f);
    }
    Last = Beats.back();
    ASSERT_TRUE(WriteRRMarkers(Dir.Path() / "P" / "E", Beats));
    Exam = Dir.Dir() + "P/E/";
    SetAppPathForTesting(KESAN_APP_DIR); // the conclusion template
    Frame.Tell = [this](const QString& Text) { Told << Text; };
    Frame.resize(1100, 760);
    Frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame));
    Frame.SetSessionID(Exam);
    QApplication::processEvents();
  }

  // Right click on point Number of the RR chart, then the menu item Name.
  void ChooseOnRRChart(int Number, const char* Name, bool Enabled = true) {
    auto* RR = Frame.findChild<TChartWidget*>("Chart3");
    const TChart& C = RR->Chart();
    const QPoint At(int(C.BottomAxis.CalcPosValue(Number)), C.PlotRect().center().y());
    QTest::mousePress(RR, Qt::RightButton, {}, At);
    QTest::mouseRelease(RR, Qt::RightButton, {}, At);
    auto* Menu = Frame.findChild<QMenu*>("pmRRChart");
    ASSERT_TRUE(Menu->isVisible());
    QAction* A = Frame.findChild<QAction*>(Name);
    ASSERT_EQ(A->isEnabled(), Enabled) << Name;
    if (Enabled)
      A->trigger();
    Menu->hide();
    QApplication::processEvents();
  }

  TTempDir Dir;
  std::string Exam;
  float Last = 0; // s, the last beat
  TfmSignalsview Frame;
  QStringList Told;
};

} // namespace

TEST_F(RROnlyView, TheECGPageSaysThereIsNoECG) {
  auto* Note = Frame.findChild<QLabel*>("lbNoECG");
  ASSERT_TRUE(Note);
  EXPECT_TRUE(Note->isVisible());
  EXPECT_EQ(Note->text(), QStringLiteral("Запись без ЭКГ: только RR-интервалы"));
  EXPECT_FALSE(Frame.findChild<TChartWidget*>("Chart1")->isVisible());
  EXPECT_FALSE(Frame.findChild<QToolButton*>("sbRedetect")->isEnabled());
  EXPECT_TRUE(Frame.findChild<TChartWidget*>("Chart3")->isVisible());
  EXPECT_GT(Frame.findChild<TChartWidget*>("Chart5")->Chart().Series(0).Count(), 400);

  // EDF+ needs the ECG.
  EXPECT_FALSE(Frame.ExportEDF(QString::fromStdString(Dir.Dir() + "out.edf")));
  EXPECT_EQ(Told, QStringList{QStringLiteral("Запись без ЭКГ: только RR-интервалы")});
  EXPECT_FALSE(fs::exists(Dir.Path() / "out.edf"));

  // The next examination, recorded with its ECG, shows its chart again.
  fs::create_directories(Dir.Path() / "P" / "R");
  ASSERT_TRUE(WriteSignalRecords(Dir.Path() / "P" / "R" / "ECG.bfd", {{0, 1}, {1 / 512.f, 2}}));
  ASSERT_TRUE(WriteRRMarkers(Dir.Path() / "P" / "R", {0.1f, 0.9f}));
  Frame.SetSessionID(Dir.Dir() + "P/R/");
  EXPECT_FALSE(Note->isVisible());
  EXPECT_TRUE(Frame.findChild<TChartWidget*>("Chart1")->isVisible());
  EXPECT_TRUE(Frame.findChild<QToolButton*>("sbRedetect")->isEnabled());
}

TEST_F(RROnlyView, IntervalsAreExcludedAndIncludedOnTheRRChart) {
  ASSERT_TRUE(Frame.HasResults());
  const int N = std::stoi(Frame.Result().Index.Text("N"));
  const int Runs = Frame.AnalysisRuns();
  ChooseOnRRChart(10, "miRRInclude", false); // included: only "exclude" is offered
  ChooseOnRRChart(10, "miRRExclude");
  EXPECT_TRUE(Frame.Editor().Markers()[9].IsBad);
  EXPECT_EQ(Frame.AnalysisRuns(), Runs + 1);
  EXPECT_EQ(std::stoi(Frame.Result().Index.Text("N")), N - 1);
  EXPECT_TRUE(Frame.IsModified());
  ChooseOnRRChart(10, "miRRExclude", false);
  ChooseOnRRChart(10, "miRRInclude");
  EXPECT_FALSE(Frame.Editor().Markers()[9].IsBad);
  EXPECT_EQ(std::stoi(Frame.Result().Index.Text("N")), N);
}

TEST_F(RROnlyView, EveryOtherPageShowsResults) {
  EXPECT_GT(Frame.findChild<TChartWidget*>("Chart4")->Chart().Series(0).Count(), 0); // spectrum
  EXPECT_GT(Frame.findChild<TChartWidget*>("Chart7")->Chart().Series(0).Count(), 0); // histogram
  EXPECT_TRUE(Frame.findChild<QTextEdit*>("rvStat2")->toPlainText().contains("SDNN, мс"));
  EXPECT_GT(Frame.V + Frame.P + Frame.K, 0);
  // The conclusion's duration is the last beat's time.
  Frame.SetCurrentPage("Статистика");
  QApplication::processEvents();
  EXPECT_TRUE(Frame.findChild<QTextEdit*>("rvECGConclusion")
                  ->toPlainText()
                  .contains(QStringLiteral("(%1 сек.)").arg(int(Last))))
      << Last;
}

// "Экспорт в EDF+…" on the ECG page of a recording proposes a name and writes the file.
TEST_F(RROnlyView, TheECGPageExportsARecordingAsEDF) {
  const fs::path Rec = Dir.Path() / "P" / "R";
  std::vector<std::pair<float, float>> Samples;
  for (int i = 0; i < 1024; ++i)
    Samples.emplace_back(float(i) / 512, float(i % 100));
  fs::create_directories(Rec);
  ASSERT_TRUE(WriteSignalRecords(Rec / "ECG.bfd", Samples));
  ASSERT_TRUE(WriteRRMarkers(Rec, {0.1f, 0.9f, 1.7f}));
  Frame.SetSessionID(Dir.Dir() + "P/R/");
  QString Proposed;
  const QString Out = QString::fromStdString((Dir.Path() / "r.edf").string());
  Frame.AskSaveFileName = [&](const QString&, const QString& Default, const QString& Filter) {
    Proposed = Default;
    EXPECT_TRUE(Filter.contains("*.edf"));
    return Out;
  };
  Frame.findChild<QToolButton*>("sbExportEDF")->click();
  EXPECT_TRUE(Proposed.endsWith(".edf")) << Proposed.toStdString();
  EXPECT_TRUE(Told.isEmpty()) << Told.join(" ").toStdString();
  std::ifstream In(Dir.Path() / "r.edf", std::ios::binary);
  std::string Head(8, '\0');
  In.read(Head.data(), 8);
  EXPECT_EQ(Head, "0       ");
}

// The RR chart's export writes the form the save dialog's file type chooses: the program's own
// text, one interval in ms a line, or CSV with the times (a ".txt" name then ends in ".csv").
TEST_F(RROnlyView, TheRRExportWritesTheChosenForm) {
  ChooseOnRRChart(10, "miRRExclude"); // an edit not saved yet is exported too
  const TRRList& Markers = Frame.Editor().Markers();
  const struct {
    int Type;
    const char* Name;
    const char* Written;
    std::string Text;
  } Cases[] = {
      {0, "own.txt", "own.txt", RRIntervalsText(Markers)},
      {1, "ms.txt", "ms.txt", RRIntervalsMsText(Markers)},
      {2, "times.txt", "times.csv", RRIntervalsCsvText(Markers)},
  };
  for (const auto& C : Cases) {
    QStringList Types;
    QString Proposed;
    Frame.AskSaveFileNameAndType = [&](const QString&, const QString& Default,
                                       const QString& Filter, QString& Type) {
      Proposed = Default;
      Types = Filter.split(QStringLiteral(";;"));
      EXPECT_EQ(Type, Types.value(0));
      Type = Types.value(C.Type);
      return QString::fromStdString((Dir.Path() / C.Name).string());
    };
    Frame.findChild<QToolButton*>("sSpeedButton12")->click();
    EXPECT_EQ(Types.size(), 4);
    EXPECT_TRUE(Proposed.endsWith(".txt")) << Proposed.toStdString();
    std::ifstream In(Dir.Path() / C.Written, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}), C.Text) << C.Written;
  }
  EXPECT_NE(RRIntervalsMsText(Markers), RRIntervalsText(Markers));
  EXPECT_TRUE(Told.isEmpty()) << Told.join(" ").toStdString();
}

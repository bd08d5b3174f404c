// The page "Динамика" in the real main window (offscreen): the trend, its table, a click that
// selects an examination, the chart modes and pictures, and the comparison of two examinations.
#include "shell/gui/DynamicsPage.h"

#include "../../MainWindowDriver.h"
#include "../../XlsxEntries.h"
#include "../ShellFixtures.h"
#include "platform/QtText.h"
#include "shell/gui/Main.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct TDynamics : ::testing::Test {
  TTempDir T;
  std::vector<std::string> IDs;
  std::unique_ptr<TfmMain> W;
  TDynamicsPage* Page = nullptr;
  QTabWidget* PageControl = nullptr;

  void SetUp() override {
    // Folder order is not date order; the unfinished examination is left out.
    IDs = MakeFixtureDatabase(T.Dir(), {{"Борис",
                                         "M",
                                         {{"10-02-2011 10:00", "1", 300, 0.75},
                                          {"05-03-2010 14:07", "1", 300, 0.95},
                                          {"06-03-2012 09:00", ""},
                                          {"01-06-2011 09:00", "1", 300, 0.85}},
                                         {}},
                                        {"Анна", "W", {}, {}}});
    TProgramOptions O;
    O.Db = T.Dir();
    W = std::make_unique<TfmMain>(O);
    W->Report = [](TMessageKind, const QString&) {};
    W->resize(1200, 800);
    W->show();
    W->FormShow();
    SettleMainWindow(*W);
    Page = W->Dynamics;
    PageControl = Child<QTabWidget>(*W, "PageControl1");
  }
  void Focus(const char* Caption) {
    W->PatientTV->SetFocusedNode(W->PatientTV->FindByCaption(Caption));
    SettleMainWindow(*W);
  }
  void ShowAndWait() {
    ASSERT_TRUE(W->ShowResultsPage(QStringLiteral("Динамика")));
    SettleMainWindow(*W);
    while (Page->Busy())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    SettleMainWindow(*W);
  }
  std::string Exam(int Folder) const {
    return IDs[0] + "Testblock0" + std::to_string(Folder) + "/";
  }
};

} // namespace

TEST_F(TDynamics, TrendOfTheFocusedParticipantWithChangesAndNorms) {
  Focus("Борис");
  EXPECT_TRUE(PageControl->isTabVisible(PageControl->indexOf(Page)));
  EXPECT_EQ(Page->objectName(), QStringLiteral("tsDynamics"));
  ShowAndWait();
  EXPECT_EQ(PageControl->currentWidget(), Page);

  const TParticipantTrend& Trend = Page->Trend();
  ASSERT_EQ(Trend.Points.size(), 3u);
  EXPECT_EQ(Trend.Points[0].ExamID, Exam(2));
  EXPECT_EQ(Trend.Points[1].ExamID, Exam(1));
  EXPECT_EQ(Trend.Points[2].ExamID, Exam(4));

  // The table: a row per examination, the chosen indices with their change.
  Page->SetChosenIndices({TTrendIndex::HR, TTrendIndex::SDNN});
  ASSERT_EQ(Page->sgTrend->rowCount(), 3);
  ASSERT_EQ(Page->sgTrend->columnCount(), 5);
  EXPECT_EQ(Page->sgTrend->item(1, 0)->text(), QStringLiteral("10-02-2011 10:00"));
  EXPECT_EQ(Page->sgTrend->item(1, 1)->text(),
            TrendValueText(TTrendIndex::HR, Trend.Points[1].Value(TTrendIndex::HR)));
  EXPECT_TRUE(Page->sgTrend->item(0, 2)->text().isEmpty()); // nothing before the first
  // RR 0.95 s then 0.75 s: the rate rose.
  EXPECT_TRUE(Page->sgTrend->item(1, 2)->text().startsWith(QLatin1Char('+')))
      << Page->sgTrend->item(1, 2)->text().toStdString();
  EXPECT_TRUE(Page->sgTrend->item(2, 2)->text().startsWith(QChar(0x2212)));

  // Own axes: a chart per index, the heart rate's normal range shaded, SDNN without one.
  auto& Charts = Page->ChartTrend->Charts();
  ASSERT_EQ(Charts.size(), 2u);
  ASSERT_EQ(Charts[0]->Bands.size(), 1u);
  EXPECT_EQ(Charts[0]->Bands[0].Start, 60);
  EXPECT_EQ(Charts[0]->Bands[0].End, 80);
  EXPECT_TRUE(Charts[1]->Bands.empty());
  // Normalised: one chart, every index from 0 to 100 % of its span.
  Page->SetNormalised(true);
  ASSERT_EQ(Page->ChartTrend->Charts().size(), 1u);
  EXPECT_EQ(*NormalisedTrendValue(Trend, TTrendIndex::HR, 0), 0);   // the slowest
  EXPECT_EQ(*NormalisedTrendValue(Trend, TTrendIndex::HR, 1), 100); // the fastest
  Page->SetNormalised(false);

  // Another participant empties the page; one without examinations shows none.
  Focus("Анна");
  while (Page->Busy())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_TRUE(Page->Trend().Points.empty());
  EXPECT_EQ(Page->sgTrend->rowCount(), 0);
}

TEST_F(TDynamics, RowOrPointSelectsTheExaminationAndThePageStays) {
  Focus("Борис");
  ShowAndWait();
  // A row.
  const QRect Row = Page->sgTrend->visualItemRect(Page->sgTrend->item(1, 0));
  QTest::mouseClick(Page->sgTrend->viewport(), Qt::LeftButton, {}, Row.center());
  SettleMainWindow(*W);
  EXPECT_FALSE(W->PatientListShowing());
  EXPECT_EQ(W->Selection->Current().ExamID, Exam(1));
  EXPECT_EQ(PageControl->currentWidget(), Page);
  EXPECT_EQ(Page->SelectedPoint(), 1);

  // A point of the chart.
  Page->SetChosenIndices({TTrendIndex::HR});
  Page->ChartTrend->grab(); // painted: the axes map values to pixels
  TChart& C = *Page->ChartTrend->Charts()[0];
  const double HR = *Page->Trend().Points[2].Value(TTrendIndex::HR);
  const QPoint At(int(C.BottomAxis.CalcPosValue(3)), int(C.LeftAxis.CalcPosValue(HR)));
  QTest::mouseClick(Page->ChartTrend, Qt::LeftButton, {}, At);
  SettleMainWindow(*W);
  EXPECT_EQ(W->Selection->Current().ExamID, Exam(4));
  EXPECT_EQ(Page->SelectedPoint(), 2);
  EXPECT_EQ(PageControl->currentWidget(), Page);
}

TEST_F(TDynamics, ChartPicturesAndComparison) {
  Focus("Борис");
  ShowAndWait();
  Page->SetChosenIndices({TTrendIndex::HR, TTrendIndex::TP, TTrendIndex::V});
  const fs::path Png = T.Path() / "trend.png", Svg = T.Path() / "trend.svg";
  ASSERT_TRUE(Page->SaveChart(PathToQString(Png)));
  ASSERT_TRUE(Page->SaveChart(PathToQString(Svg)));
  const QImage Picture(PathToQString(Png));
  EXPECT_EQ(Picture.size(), QSize(900, 660)); // three charts of 220 px
  std::ifstream In(Svg);
  const std::string Text((std::istreambuf_iterator<char>(In)), {});
  EXPECT_NE(Text.find("<svg"), std::string::npos);

  // The table for a spreadsheet: CSV in the Russian form, and a workbook that reads back.
  QString Error;
  const fs::path Csv = T.Path() / "trend.csv", Xlsx = T.Path() / "trend.xlsx";
  ASSERT_TRUE(Page->ExportCsv(PathToQString(Csv), Error)) << Error.toStdString();
  std::ifstream CsvIn(Csv, std::ios::binary);
  const std::string CsvText((std::istreambuf_iterator<char>(CsvIn)), {});
  EXPECT_EQ(CsvText.rfind("\xEF\xBB\xBFДата обследования;", 0), 0u);
  EXPECT_NE(CsvText.find("\r\n05.03.2010 14:07;"), std::string::npos);
  ASSERT_TRUE(Page->ExportXlsx(PathToQString(Xlsx), Error)) << Error.toStdString();
  const auto Entries = ReadZipEntries(Xlsx.string());
  ASSERT_TRUE(Entries.count("xl/workbook.xml"));
  EXPECT_NE(Entries.at("xl/workbook.xml").find("Динамика"), std::string::npos);
  EXPECT_FALSE(Page->ExportCsv(PathToQString(T.Path() / "нет" / "trend.csv"), Error));
  EXPECT_FALSE(Error.isEmpty());

  // The first examination against the last: indices side by side with their difference,
  // both tachograms, both spectra on one chart, both profiles, the meridians that moved.
  Page->pcDynamics->setCurrentIndex(1);
  Page->Compare(0, 2);
  const QTableWidget* T2 = Page->sgCompare;
  int HRRow = -1;
  for (int r = 0; r < T2->rowCount(); ++r)
    if (T2->item(r, 0)->text() == QStringLiteral("HR, уд./мин."))
      HRRow = r;
  ASSERT_GE(HRRow, 0);
  const double A = T2->item(HRRow, 1)->text().replace(',', '.').toDouble();
  const double B = T2->item(HRRow, 2)->text().replace(',', '.').toDouble();
  EXPECT_GT(B, A);
  EXPECT_NEAR(T2->item(HRRow, 3)->text().replace(',', '.').toDouble(), B - A, 0.01);
  EXPECT_EQ(T2->horizontalHeaderItem(1)->text(), QStringLiteral("05.03.2010"));
  EXPECT_EQ(T2->horizontalHeaderItem(2)->text(), QStringLiteral("01.06.2011"));
  EXPECT_GT(Page->ChartCompareRR1->Chart().Series(0).Count(), 100);
  EXPECT_GT(Page->ChartCompareRR2->Chart().Series(0).Count(), 100);
  TChart& Spectrum = Page->ChartCompareSpectrum->Chart();
  ASSERT_EQ(Spectrum.SeriesCount(), 2);
  EXPECT_GT(Spectrum.Series(0).Count(), 10);
  EXPECT_GT(Spectrum.Series(1).Count(), 10);
  EXPECT_EQ(Page->ChartCompareVPK1->Chart().Series(0).Count(), 3);
  EXPECT_GE(Page->sgMeridianChanges->rowCount(), 1);
}

TEST_F(TDynamics, StartPageMustExistForTheOpenedFolder) {
  Focus("Борис");
  // A participant without an examination shown has the trend, not the results pages.
  EXPECT_TRUE(W->ResultsPageCaptions().contains(QStringLiteral("Динамика")));
  EXPECT_FALSE(W->ShowResultsPage(QStringLiteral("Спектр")));
  EXPECT_FALSE(W->ShowResultsPage(QStringLiteral("Нет такой")));
  W->SetPatientObservationView(false, true);
  SettleMainWindow(*W);
  EXPECT_TRUE(W->ShowResultsPage(QStringLiteral("Спектр")));
  EXPECT_TRUE(W->ShowResultsPage(QStringLiteral("Динамика")));
}

// The desktop program: the page by its caption at start, with a picture; a page the folder
// does not have is an error with exit code 2, as other bad options are.
TEST(DynamicsStart, PageOptionOnTheProgram) {
  TTempDir T;
  const auto IDs = MakeFixtureDatabase(T.Dir(), {{"Борис", "M", {{}, {"06-03-2010 14:07"}}, {}}});
  const fs::path Err = T.Path() / "err.txt", Png = T.Path() / "d.png";
  auto Run = [&](const std::string& Open, const std::string& Page, bool Picture) {
    const std::string Command = "QT_QPA_PLATFORM=offscreen '" + std::string(KESAN_APP_DIR) +
                                "/kesan-ritm' --open '" + Open + "' --page '" + Page + "'" +
                                (Picture ? " --screenshot '" + Png.string() + "'" : "") +
                                " >/dev/null 2>'" + Err.string() + "'";
    const int Status = std::system(Command.c_str());
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  };
  EXPECT_EQ(Run(IDs[0], "Динамика", true), 0);
  const QImage Picture(PathToQString(Png));
  EXPECT_FALSE(Picture.isNull());
  EXPECT_EQ(Run(IDs[0] + "Testblock02", "Сравнение двух обследований", true), 0);

  for (const auto& [Open, Page] :
       {std::pair{IDs[0], std::string("Спектр")}, std::pair{IDs[0], std::string("Нет такой")}}) {
    EXPECT_EQ(Run(Open, Page, true), 2) << Page;
    std::ifstream In(Err);
    const std::string Text((std::istreambuf_iterator<char>(In)), {});
    EXPECT_NE(Text.find(Page), std::string::npos) << Text;
  }
}

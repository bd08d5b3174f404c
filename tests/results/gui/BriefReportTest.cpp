/*
 * Checks that a brief report fills exactly one PDF page, for real examinations and for texts far
 * too long. The first test builds a demo database with the command-line program, walks its
 * patients and their examinations, and takes each through analysis, summary and report to a PDF.
 * The second feeds an empty result and inflated texts through the same summary and report, then
 * also prints it. Both count pages in the written file itself, so they don't depend on what the
 * report says about its own fit.
 */
#include "results/gui/BriefReport.h"

#include "TempDir.h"
#include "base/SharedRoutines.h"
#include "recommend/ConstitutionProfile.h"
#include "results/MarkerEdits.h"
#include "store/Data.h"

#include <QImage>
#include <QPrinter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Searches the raw bytes for page objects. The newline in the pattern keeps the page tree node
// "/Type /Pages" from being counted. A missing file, or one without the PDF header at offset 0,
// gives 0, so a comparison with 1 fails.
std::size_t PdfPages(const fs::path& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  const std::string Bytes = S.str();
  std::size_t Pages = 0;
  for (std::size_t At = 0; (At = Bytes.find("/Type /Page\n", At)) != std::string::npos; ++At)
    ++Pages;
  return Bytes.rfind("%PDF-", 0) == 0 ? Pages : 0;
}

// The examination analysed as the window shows it: corrections, automatic exclusions and
// the blended profile.
TExaminationResult Analysed(const std::string& ExamID) {
  TExaminationResult R = AnalyseExamination(ExamID);
  TSilentMessageSink Silent;
  ApplyMarkerEdits(R, Silent);
  BlendProfile(R, Silent);
  return R;
}

} // namespace

// Every examination of the demo database: its texts fit the page, and the PDF is one page.
// With KESAN_REPORT_PICTURES set, the pages are also kept there as PNG to be looked at.
TEST(BriefReport, EveryDemoExaminationIsOnePage) {
  TTempDir Dir;
  const std::string Db = Dir.Dir() + "db";
  ASSERT_EQ(std::system(("'" + std::string(KESAN_APP_DIR) + "/kesan-ritm-cli' demo-db '" + Db +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  const char* Pictures = std::getenv("KESAN_REPORT_PICTURES");
  TDB Database;
  Database.Open(Db + "/");
  int Count = 0;
  for (bool P = Database.Patient->First(); P; P = Database.Patient->Next()) {
    const std::string PatientID = Database.Patient->ID();
    // The parent has to be set before First(), because the inner loop walks the examinations of
    // this patient.
    Database.Seance->SetParentID(PatientID);
    for (bool S = Database.Seance->First(); S; S = Database.Seance->Next()) {
      if (Database.Seance->GetValue(SeanceKey::Status) != "1")
        continue;
      const std::string ExamID = Database.Seance->ID();
      const TExaminationResult R = Analysed(ExamID);
      ASSERT_TRUE(R.HasRR) << ExamID;
      const TExaminationSummary Summary = SummariseExamination(
          R, ReadSummaryParticipant(PatientID), Database.Seance->GetValue(SeanceKey::Date));
      EXPECT_FALSE(Summary.Participant.Name.empty());
      // 16 characters is the length of a date with minutes, as in "02.01.2020 10:05".
      EXPECT_EQ(Summary.Date.size(), 16u) << Summary.Date;
      EXPECT_GT(Summary.Used, 100);
      EXPECT_FALSE(Summary.Indices.front().Verdict.empty());
      TBriefReport Report(R, Summary);
      const fs::path Pdf = Dir.Path() / "r.pdf";
      QString Error;
      ASSERT_TRUE(Report.WritePdf(QString::fromStdString(Pdf.string()), &Error))
          << Error.toStdString();
      EXPECT_TRUE(Report.Fits()) << ExamID;
      EXPECT_EQ(PdfPages(Pdf), 1u) << ExamID;
      if (Pictures) {
        const QImage Page = Report.Render(110);
        Page.save(QString::fromStdString(std::string(Pictures) + "/report-" +
                                         std::to_string(++Count) + ".png"));
      } else {
        // Counted in both branches, so the check after the loops works with or without pictures.
        ++Count;
      }
    }
  }
  // Without this, a database with no matching examinations would pass, as the loops would check
  // nothing.
  EXPECT_GE(Count, 5);
}

// Texts far too long for the page are cut, never carried onto a second page.
TEST(BriefReport, OverlongTextsStayOnThePage) {
  TExaminationResult R;
  TSummaryParticipant Who{"Участник", std::string(3000, 'x') + " Иванова", "W", "40"};
  TExaminationSummary S = SummariseExamination(R, Who, "02-01-2020 10:05");
  EXPECT_EQ(S.SexText, "женский");
  EXPECT_EQ(S.Date, "02.01.2020 10:05");
  for (TSummaryIndex& I : S.Indices) {
    EXPECT_TRUE(I.Verdict.empty()) << I.Caption; // nothing to judge without an analysis
    I.Verdict = std::string(600, 'y') + " конец";
  }
  TBriefReport Report(R, S);
  TTempDir Dir;
  const fs::path Pdf = Dir.Path() / "long.pdf";
  ASSERT_TRUE(Report.WritePdf(QString::fromStdString(Pdf.string())));
  // The cut text is reported as not fitting, yet the page count stays 1.
  EXPECT_FALSE(Report.Fits());
  EXPECT_EQ(PdfPages(Pdf), 1u);
  // Printed, too: on a printer's paper, one sheet.
  QPrinter Printer(QPrinter::HighResolution);
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setPageSize(QPageSize(QPageSize::A4));
  const fs::path Printed = Dir.Path() / "printed.pdf";
  Printer.setOutputFileName(QString::fromStdString(Printed.string()));
  ASSERT_TRUE(Report.Print(Printer));
  EXPECT_EQ(PdfPages(Printed), 1u);
  // The colon of the time becomes an underscore in the file name: 10:05 gives 10_05.
  EXPECT_EQ(BriefReportFileName(S), QStringLiteral("Отчёт_Участник_02.01.2020 10_05.pdf"));
}

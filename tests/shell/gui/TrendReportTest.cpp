// The participant's trend report as a PDF.
#include "shell/gui/TrendReport.h"

#include "../ShellFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const std::filesystem::path& F) {
  std::ifstream In(F, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), {});
}

int PdfPages(const std::string& Pdf) {
  int N = 0;
  for (std::size_t At = Pdf.find("/Type /Page"); At != std::string::npos;
       At = Pdf.find("/Type /Page", At + 1))
    if (Pdf.compare(At, 12, "/Type /Pages") != 0)
      ++N;
  return N;
}

} // namespace

TEST(TrendReport, OnePageForAFewExaminationsMoreForMany) {
  TTempDir T;
  std::vector<TFixtureExam> Few, Many;
  for (int i = 0; i < 3; ++i)
    Few.push_back({"0" + std::to_string(i + 1) + "-02-2011 10:00", "1", 200, 0.7 + 0.05 * i});
  for (int i = 0; i < 14; ++i)
    Many.push_back(
        {(i < 9 ? "0" : "") + std::to_string(i + 1) + "-03-2011 10:00", "1", 200, 0.7 + 0.01 * i});
  const auto IDs = MakeFixtureDatabase(
      T.Dir(), {{"Анна", "W", Few, {}}, {"Борис", "M", Many, {}}, {"Вера", "W", {}, {}}});

  std::string Error;
  const auto Pdf = T.Path() / "a.pdf";
  ASSERT_TRUE(WriteTrendReport(IDs[0], Pdf.string(), Error)) << Error;
  const std::string A = ReadAll(Pdf);
  EXPECT_EQ(A.rfind("%PDF", 0), 0u);
  EXPECT_EQ(PdfPages(A), 1);

  // The table goes on over a second page.
  ASSERT_TRUE(WriteTrendReport(IDs[1], Pdf.string(), Error)) << Error;
  EXPECT_EQ(PdfPages(ReadAll(Pdf)), 2);

  // Nothing to report, or nowhere to write: refused, and no file left behind.
  const auto None = T.Path() / "none.pdf";
  EXPECT_FALSE(WriteTrendReport(IDs[2], None.string(), Error));
  EXPECT_NE(Error.find("нет завершённых обследований"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(None));
  EXPECT_FALSE(WriteTrendReport(IDs[0], (T.Path() / "нет" / "a.pdf").string(), Error));
}

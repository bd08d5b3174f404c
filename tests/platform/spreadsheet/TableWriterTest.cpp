#include "platform/spreadsheet/TableWriter.h"

#include "TempDir.h"
#include "XlsxEntries.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const std::string kBom = "\xEF\xBB\xBF";

TTable SmallTable() {
  TTable T;
  T.Headers = {"Участник", "Дата", "SDNN, мс", "ИН, у.е."};
  T.Rows = {{TTableCell::Text("Иванова; \"Анна\""), TTableCell::Date("02.01.2020 10:05"),
             TTableCell::Number("41.25"), TTableCell::Number("-")},
            {TTableCell::Text("две\r\nстроки"), TTableCell::Date("03.01.2020 09:00"), {}},
            {TTableCell::Text("1.5, 2"), TTableCell::Date("не дата"), TTableCell::Number("-0.5"),
             TTableCell::Number("300")}};
  return T;
}

} // namespace

TEST(TableWriter, CsvInBothForms) {
  const TTable T = SmallTable();
  // For a spreadsheet set to Russian: the mark, ";", "," only in numbers, quoting of ";",
  // quotes and line breaks, short rows filled with empty cells, CR LF.
  EXPECT_EQ(CsvText(T, TCsvForm::Russian),
            kBom + "Участник;Дата;SDNN, мс;ИН, у.е.\r\n"
                   "\"Иванова; \"\"Анна\"\"\";02.01.2020 10:05;41,25;-\r\n"
                   "\"две\r\nстроки\";03.01.2020 09:00;;\r\n"
                   "1.5, 2;не дата;-0,5;300\r\n");
  // Machine-readable: no mark, ",", numbers as printed, "," now quoted and ";" not.
  EXPECT_EQ(CsvText(T, TCsvForm::Machine), "Участник,Дата,\"SDNN, мс\",\"ИН, у.е.\"\r\n"
                                           "\"Иванова; \"\"Анна\"\"\",02.01.2020 10:05,41.25,-\r\n"
                                           "\"две\r\nстроки\",03.01.2020 09:00,,\r\n"
                                           "\"1.5, 2\",не дата,-0.5,300\r\n");
  EXPECT_EQ(CsvText(TTable{}, TCsvForm::Russian), kBom + "\r\n");
}

TEST(TableWriter, XlsxReadsBack) {
  TTempDir Dir;
  const auto Path = Dir.Path() / "t.xlsx";
  WriteBytes(Path, "old");
  std::string Error;
  ASSERT_TRUE(WriteXlsx(SmallTable(), Path, "Показатели", Error)) << Error;
  // Only the workbook is left in the folder, readable as any new file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path()), {}), 1);
  struct stat St {};
  ASSERT_EQ(::stat(Path.c_str(), &St), 0);
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  EXPECT_EQ(St.st_mode & 0777, 0666 & ~Mask);

  const auto Parts = ReadZipEntries(Path.string());
  ASSERT_TRUE(Parts.count("xl/workbook.xml")) << "not a zip archive";
  EXPECT_NE(Parts.at("xl/workbook.xml").find("<sheet name=\"Показатели\""), std::string::npos);
  EXPECT_EQ(Parts.count("xl/worksheets/sheet2.xml"), 0u);
  const std::string& Sheet = Parts.at("xl/worksheets/sheet1.xml");
  const std::string& Strings = Parts.at("xl/sharedStrings.xml");
  // Headers frozen above the rows.
  EXPECT_NE(Sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                       "state=\"frozen\"/>"),
            std::string::npos)
      << Sheet;
  // Numbers as numbers; a text that is no number, and a date that is no date, as strings;
  // a real date as a date-time number with a date format.
  EXPECT_NE(Sheet.find("<c r=\"C2\"><v>41.25</v></c>"), std::string::npos) << Sheet;
  EXPECT_NE(Sheet.find("<c r=\"C4\"><v>-0.5</v></c><c r=\"D4\"><v>300</v></c>"), std::string::npos);
  EXPECT_NE(Sheet.find("<c r=\"D2\" t=\"s\">"), std::string::npos);
  EXPECT_NE(Sheet.find("<c r=\"B4\" t=\"s\">"), std::string::npos);
  EXPECT_NE(Sheet.find("<c r=\"B2\" s=\"2\"><v>43832.420138"), std::string::npos) << Sheet;
  EXPECT_NE(Parts.at("xl/styles.xml").find("formatCode=\"dd.mm.yyyy hh:mm\""), std::string::npos);
  // The empty cell is not written.
  EXPECT_EQ(Sheet.find("r=\"C3\""), std::string::npos);
  for (const char* S : {"Участник", "ИН, у.е.", "Иванова; \"Анна\"", "не дата"})
    EXPECT_NE(Strings.find(S), std::string::npos) << S;
}

TEST(TableWriter, XlsxFailureKeepsTheOldFile) {
  TTempDir Dir;
  std::string Error;
  EXPECT_FALSE(WriteXlsx(SmallTable(), Dir.Path() / "нет" / "t.xlsx", "Показатели", Error));
  EXPECT_NE(Error.find("нет"), std::string::npos) << Error;
  EXPECT_TRUE(std::filesystem::is_empty(Dir.Path()));
}

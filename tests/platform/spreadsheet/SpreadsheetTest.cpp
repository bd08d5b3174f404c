#include "platform/spreadsheet/Workbook.h"

#include "TempDir.h"
#include "recommend/FixtureWorkbook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

TEST(Spreadsheet, SheetsByPositionCellsAsText) {
  const TWorkbook& Book = FixtureWorkbook();
  ASSERT_EQ(Book.SheetCount(), 13);
  EXPECT_EQ(Book.SheetName(1), "Арома-таблица");
  EXPECT_EQ(Book.SheetName(9), "Диетотерапия");
  EXPECT_EQ(Book.SheetName(0), "");
  EXPECT_EQ(Book.SheetName(14), "");

  // Data row 1 is the row under the headers; numbers read as plain integers.
  EXPECT_EQ(Book.ReadCellText(1, Column('B'), 0), "Бытовое название");
  EXPECT_EQ(Book.ReadCellText(1, Column('B'), 1), "ЛАВАНДА");
  EXPECT_EQ(Book.ReadCellText(1, Column('J'), 1), "6");
  EXPECT_EQ(Book.ReadCellInt(1, Column('K'), 1), 8);
  // A text cell that looks like a fraction stays text; an empty cell is "".
  EXPECT_EQ(Book.ReadCellText(1, Column('J'), 4), "5.5");
  EXPECT_EQ(Book.ReadCellText(1, Column('A'), 1), "");
  // Blanks inside a text cell are kept.
  EXPECT_EQ(Book.ReadCellText(1, Column('P'), 2), "  Не применять детям до 6 лет.  ");
  // Outside the sheet or the workbook every cell is empty.
  EXPECT_EQ(Book.ReadCellText(1, Column('Z'), 1), "");
  EXPECT_EQ(Book.ReadCellText(1, Column('B'), 5000), "");
  EXPECT_EQ(Book.ReadCellText(40, Column('B'), 1), "");
  EXPECT_EQ(Book.ReadCellText(1, 0, 1), "");
  EXPECT_EQ(Book.RowCount(13), 3);
}

TEST(Spreadsheet, ActiveSheetAndIntegerCells) {
  TWorkbook Book = FixtureWorkbook();
  Book.SetActiveSheet(2);
  EXPECT_EQ(Book.ReadCellText(Column('B'), 3), "ИМБИРЬ");
  EXPECT_EQ(Book.ReadCellText(Column('A'), 3), "1, 2");
  Book.SetActiveSheet(7);
  EXPECT_EQ(Book.ReadCellInt(Column('E'), 2), 7);
  int V = -1;
  EXPECT_FALSE(Book.TryReadCellInt(Column('B'), 2, V));
  EXPECT_EQ(V, -1);
  EXPECT_THROW(Book.ReadCellInt(Column('B'), 2), ESpreadsheetError);
  EXPECT_THROW(Book.ReadCellInt(Column('H'), 2), ESpreadsheetError); // empty
}

TEST(Spreadsheet, NumberAndIntegerTexts) {
  const std::pair<double, const char*> Numbers[] = {
      {5.0, "5"}, {-3.0, "-3"}, {0.0, "0"}, {2.5, "2.5"}, {0.1, "0.1"}, {123456789.0, "123456789"}};
  for (const auto& [Value, Text] : Numbers)
    EXPECT_EQ(CellNumberText(Value), Text) << Value;

  const std::pair<const char*, int> Good[] = {{"7", 7}, {" 10 ", 10}, {"-2", -2}, {"0", 0}};
  for (const auto& [Text, Value] : Good) {
    int V = 99;
    EXPECT_TRUE(CellTextToInt(Text, V)) << Text;
    EXPECT_EQ(V, Value) << Text;
  }
  for (const char* Bad : {"", " ", "5.5", "5a", "x", "99999999999", "+", "1 2"}) {
    int V = 99;
    EXPECT_FALSE(CellTextToInt(Bad, V)) << Bad;
    EXPECT_EQ(V, 99);
  }
}

// A damaged workbook gives an empty workbook and an error, never a crash; an earlier
// content is dropped.
TEST(Spreadsheet, DamagedFilesGiveAnEmptyWorkbookAndAnError) {
  const auto Good = FixtureWorkbookBytes();
  ASSERT_GT(Good.size(), 4096u);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Cases;
  Cases.push_back({"empty", {}});
  Cases.push_back({"truncated header", {Good.begin(), Good.begin() + 300}});
  Cases.push_back({"truncated half", {Good.begin(), Good.begin() + Good.size() / 2}});
  Cases.push_back({"text", {'h', 'e', 'l', 'l', 'o', '\n'}});
  std::mt19937 Random(7);
  std::vector<std::uint8_t> Garbage(20000);
  for (auto& B : Garbage)
    B = static_cast<std::uint8_t>(Random());
  Cases.push_back({"garbage", Garbage});
  // The compound-file signature followed by garbage.
  auto Signed = Garbage;
  std::copy(Good.begin(), Good.begin() + 8, Signed.begin());
  Cases.push_back({"signature and garbage", Signed});

  for (const auto& [Name, Bytes] : Cases) {
    TWorkbook Book;
    std::string Error;
    ASSERT_TRUE(Book.LoadFromBytes(Good, Error)) << Error;
    EXPECT_FALSE(Book.LoadFromBytes(Bytes, Error)) << Name;
    EXPECT_FALSE(Error.empty()) << Name;
    EXPECT_EQ(Book.SheetCount(), 0) << Name;
    EXPECT_EQ(Book.ReadCellText(1, Column('B'), 1), "") << Name;
  }
}

// Damage inside the file's structures: the reader may fail or not, but the program goes on
// and what it keeps is a well-formed workbook.
TEST(Spreadsheet, CorruptedBytesNeverCrash) {
  const auto Good = FixtureWorkbookBytes();
  std::mt19937 Random(11);
  int Opened = 0;
  for (int i = 0; i < 60; ++i) {
    auto Bytes = Good;
    const int Changes = 1 + static_cast<int>(Random() % 16);
    for (int k = 0; k < Changes; ++k)
      Bytes[Random() % Bytes.size()] = static_cast<std::uint8_t>(Random());
    TWorkbook Book;
    std::string Error;
    if (Book.LoadFromBytes(Bytes, Error)) {
      ++Opened;
      EXPECT_GT(Book.SheetCount(), 0);
    } else {
      EXPECT_EQ(Book.SheetCount(), 0);
      EXPECT_FALSE(Error.empty());
    }
  }
  EXPECT_GT(Opened, 0); // most single-byte changes hit cell text only
}

TEST(Spreadsheet, OpensAFileAndReportsAMissingOne) {
  TTempDir Dir;
  const auto Bytes = FixtureWorkbookBytes();
  WriteBytes(Dir.Path() / "book.xls", std::string(Bytes.begin(), Bytes.end()));
  TWorkbook Book;
  std::string Error;
  ASSERT_TRUE(Book.LoadFromFile(Dir.Path() / "book.xls", Error)) << Error;
  EXPECT_EQ(Book.SheetCount(), 13);
  EXPECT_FALSE(Book.LoadFromFile(Dir.Path() / "none.xls", Error));
  EXPECT_EQ(Book.SheetCount(), 0);
  EXPECT_FALSE(Error.empty());
}

// The workbook is read by a program of its own: what that program does decides the result,
// and whatever it does, this process goes on with an empty workbook and an error.
TEST(Spreadsheet, TheReaderIsAProgramOfItsOwn) {
  const auto Reader = WorkbookReaderPath();
  ASSERT_FALSE(Reader.empty());
  EXPECT_EQ(Reader.filename(), "kesan-xls-reader");
  const auto Good = FixtureWorkbookBytes();

  TTempDir Dir;
  struct TRestore {
    ~TRestore() { SetWorkbookReaderForTesting({}, 0); }
  } Restore;
  auto Script = [&](const std::string& Name, const std::string& Body) {
    const auto Path = Dir.Path() / Name;
    WriteBytes(Path, "#!/bin/sh\n" + Body + "\n");
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all);
    return Path;
  };
  // The real reader behind a script: the workbook reaches a program started afresh.
  SetWorkbookReaderForTesting(Script("passes-on", "exec '" + Reader.string() + "' \"$1\""), 0);
  TWorkbook Book;
  std::string Error;
  ASSERT_TRUE(Book.LoadFromBytes(Good, Error)) << Error;
  EXPECT_EQ(Book.SheetCount(), 13);

  const std::pair<std::filesystem::path, const char*> Cases[] = {
      {Script("hangs", "exec sleep 60"), "did not finish"},
      {Script("crashes", "kill -SEGV $$"), "stopped"},
      {Script("fails", "exit 3"), "stopped"},
      {Script("talks", "echo hello"), "no answer"},
      {Dir.Path() / "missing", "cannot start the workbook reader"},
  };
  for (const auto& [Program, Why] : Cases) {
    SetWorkbookReaderForTesting(Program, 300);
    EXPECT_FALSE(Book.LoadFromBytes(Good, Error)) << Program;
    EXPECT_THAT(Error, ::testing::HasSubstr(Why)) << Program;
    EXPECT_EQ(Book.SheetCount(), 0) << Program;
  }
}

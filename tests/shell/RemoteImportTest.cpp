#include "shell/RemoteImport.h"

#include "ShellFixtures.h"
#include "shell/ListRules.h"
#include "shell/NewExamination.h"
#include "store/RecordText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string InfoBytes(const std::string& ExamID) {
  return ReadBytes(fs::path(ExamID) / "Info.txt");
}

} // namespace

TEST(RemoteImportTest, PastedLinesAreStoredAsTheyStandAndSexAndAgeRead) {
  struct TCase {
    std::string Text; // UTF-8, as pasted
    std::string Bytes;
    char Sex;
    std::string Age;
  } Cases[] = {
      // Every line ends with CR LF, whatever ended it in the paste; ^n stays as it is.
      {"SEX=W\r\nAge=41\r\nStatus=1\nNote=a^nb\rDate=01-02-2020 10:00",
       "SEX=W\r\nAge=41\r\nStatus=1\r\nNote=a^nb\r\nDate=01-02-2020 10:00\r\n", 'W', "41"},
      // Keys are found whatever their letter case, the first one counting; values are not.
      {"sex=M\nSEX=W\nAGE=30", "sex=M\r\nSEX=W\r\nAGE=30\r\n", 'M', "30"},
      {"SEX=m\nAge= 7 ", "SEX=m\r\nAge= 7 \r\n", 0, " 7 "},
      {"SEX=MW", "SEX=MW\r\n", 0, ""},
      // Cyrillic goes to Windows-1251; empty lines stay; a final break adds no line.
      {"Имя=Анна\n\nЖ=€\n", "\xC8\xEC\xFF=\xC0\xED\xED\xE0\r\n\r\n\xC6=\x88\r\n", 0, ""},
      {std::string("A=1\0B\n", 6), "A=1B\r\n", 0, ""}, // NULs are dropped
      {"", "", 0, ""},
      {"\r\n", "\r\n", 0, ""},
  };
  for (const auto& C : Cases) {
    TRemoteText R;
    ASSERT_EQ(ReadRemoteText(C.Text, R), TRemoteTextCheck::Ok) << C.Text;
    EXPECT_EQ(R.Bytes, C.Bytes) << C.Text;
    EXPECT_EQ(R.Sex(), C.Sex) << C.Text;
    EXPECT_EQ(R.Value("Age"), C.Age) << C.Text;
    EXPECT_EQ(RemoteTextMessage(TRemoteTextCheck::Ok), "");
  }
}

TEST(RemoteImportTest, SummarySaysWhichKeysCameAndWhetherThereAreResults) {
  const std::string Complete = "Обследование завершено (Status=1): его результаты будут показаны.";
  const std::string Incomplete =
      "Нет строки Status=1: обследование будет показано незавершённым, без результатов.";
  const auto RunTogether = [](const std::string& Line) {
    return "Похоже, несколько ключей слились в одну строку: «" + Line +
           "». Каждый ключ должен стоять в своей строке.";
  };
  const std::pair<std::string, std::string> Cases[] = {
      {"SEX=W\nAge=41\nStatus=1\nMeridians=;101=25;105=25\nNote=a = b",
       "Найдено ключей: 5 (SEX, Age, Status, Meridians, Note).\n" + Complete},
      // A key given twice counts once; lines without a key are not keys.
      {"Age=41\nтекст письма\nage=42\n=1", "Найдено ключей: 1 (Age).\n" + Incomplete},
      {"", "В тексте нет ни одного ключа (строк вида ключ=значение).\n" + Incomplete},
      // The line breaks of the letter were lost: one key holding the others.
      {"SEX=W Age=41 Status=1",
       "Найдено ключей: 1 (SEX).\n" + Incomplete + "\n" + RunTogether("SEX=W Age=41 Status=1")},
      {"Age=41\nSEX=WStatus=1",
       "Найдено ключей: 2 (Age, SEX).\n" + Incomplete + "\n" + RunTogether("SEX=WStatus=1")},
      {"Status=1\nX=" + std::string(70, 'a') + " B=1",
       "Найдено ключей: 2 (Status, X).\n" + Complete + "\n" +
           RunTogether("X=" + std::string(58, 'a') + "…")},
  };
  for (const auto& [Text, Summary] : Cases) {
    TRemoteText R;
    ASSERT_EQ(ReadRemoteText(Text, R), TRemoteTextCheck::Ok) << Text;
    EXPECT_EQ(RemoteTextSummary(R), Summary) << Text;
  }
}

TEST(RemoteImportTest, TextTheRecordCannotHoldIsRefused) {
  const std::string Limit(RemoteTextLimit - 2, 'a'); // plus CR LF: exactly the limit
  std::string LoneBreaks;
  for (std::size_t i = 0; i < RemoteTextLimit / 3 + 1; ++i)
    LoneBreaks += "a\n"; // shorter than the limit as pasted, longer once stored with CR LF
  struct TCase {
    std::string Text;
    TRemoteTextCheck Check;
  } Cases[] = {
      {"Name=漢字", TRemoteTextCheck::NotAnsi},
      {"Name=\xFF\xFE", TRemoteTextCheck::NotAnsi}, // not UTF-8 at all
      {"Name=🙂", TRemoteTextCheck::NotAnsi},
      {Limit, TRemoteTextCheck::Ok},
      {Limit + "a", TRemoteTextCheck::TooLarge},
      {LoneBreaks, TRemoteTextCheck::TooLarge},
      {std::string(3 * RemoteTextLimit + 1, 'a'), TRemoteTextCheck::TooLarge},
  };
  for (const auto& C : Cases) {
    TRemoteText R;
    R.Bytes = "old";
    EXPECT_EQ(ReadRemoteText(C.Text, R), C.Check) << C.Text.substr(0, 20);
    if (C.Check != TRemoteTextCheck::Ok) {
      EXPECT_TRUE(R.Bytes.empty());
      EXPECT_TRUE(R.Record.Empty());
      EXPECT_NE(RemoteTextMessage(C.Check).find("ничего не изменено"), std::string::npos);
    }
  }
}

TEST(RemoteImportTest, FirstExaminationReceivesTheTextAndOneIsCreatedWhenThereIsNone) {
  TTempDir T;
  const auto IDs = MakeFixtureDatabase(
      T.Dir(), {{"REMOTE", "", {}, {}},
                {"Two", "", {{"01-01-2020 10:00", "1", 0}, {"02-01-2020 10:00", "", 0}}, {}}});
  TDB Db;
  Db.Open(T.Dir());

  const std::string Created = RemoteTargetExamination(*Db.Seance, IDs[0], "05-03-2010 14:07");
  EXPECT_EQ(Created, IDs[0] + "Testblock01/");
  EXPECT_EQ(InfoBytes(Created), "Date=05-03-2010 14:07\r\n");
  // A second import goes to the same examination and creates none.
  EXPECT_EQ(RemoteTargetExamination(*Db.Seance, IDs[0], "06-03-2010 14:07"), Created);
  EXPECT_FALSE(fs::exists(IDs[0] + "Testblock02"));
  EXPECT_EQ(RemoteTargetExamination(*Db.Seance, IDs[1], "06-03-2010 14:07"),
            IDs[1] + "Testblock01/");
  EXPECT_EQ(RemoteTargetExamination(*Db.Seance, "", "06-03-2010 14:07"), "");

  // The whole file is replaced: the Date written at creation goes unless the text has one.
  TRemoteText R;
  ASSERT_EQ(ReadRemoteText("Age=42\nNote=a^nb", R), TRemoteTextCheck::Ok);
  SaveRemoteText(Created, R);
  EXPECT_EQ(InfoBytes(Created), "Age=42\r\nNote=a^nb\r\n");
  TRecordText Back;
  Back.LoadFromFile(fs::path(Created) / "Info.txt");
  EXPECT_EQ(Back.Read("Date"), "");
  EXPECT_EQ(Back.Read("Note"), "a\r\nb"); // stored without escaping, so ^n reads as a break
}

TEST(NewExaminationTest, CreatedIncompleteAndMarkedByHowTheRecordingEnded) {
  TTempDir T;
  const auto IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {}, {}}});
  TDB Db;
  Db.Open(T.Dir());
  const std::string First = CreateExamination(*Db.Seance, IDs[0], "05-03-2010 14:07");
  const std::string Second = CreateExamination(*Db.Seance, IDs[0], "05-03-2010 14:09");
  EXPECT_EQ(First, IDs[0] + "Testblock01/");
  EXPECT_EQ(Second, IDs[0] + "Testblock02/");
  EXPECT_EQ(InfoBytes(First), "Date=05-03-2010 14:07\r\n");
  EXPECT_EQ(CreateExamination(*Db.Seance, "", "05-03-2010 14:07"), "");

  // How each ending marks the record, one after another on the same examination (as when
  // it is recorded again): samples, intervals, duration reached, write error.
  const struct {
    TRecordingResult Result;
    TExaminationMark Mark;
    const char* After; // the record's lines after the date
  } Cases[] = {
      // An interruption before the first sample leaves it as it was, to be resumed.
      {{0, 0, false, 0}, TExaminationMark::Unchanged, ""},
      {{153601, 350, true, 0}, TExaminationMark::Complete, "Status=1\r\n"},
      // Cut short, or whole but with too few intervals: a stub, flagged.
      {{1300, 1, false, 0}, TExaminationMark::Aborted, "Status=1\r\nAborted=1\r\n"},
      {{153601, 350, true, 0}, TExaminationMark::Complete, "Status=1\r\n"},
      {{1025, 2, true, 0}, TExaminationMark::Aborted, "Status=1\r\nAborted=1\r\n"},
      {{153601, 3, true, 0}, TExaminationMark::Complete, "Status=1\r\n"},
      // A file that failed: not complete, so that it is recorded again.
      {{11776, 27, false, ENOSPC}, TExaminationMark::Incomplete, ""},
      {{0, 0, false, ENOSPC}, TExaminationMark::Unchanged, ""},
  };
  for (const auto& C : Cases) {
    const TRecordingResult& R = C.Result;
    SCOPED_TRACE(std::to_string(R.ECGRecords) + " " + std::to_string(R.RRRecords));
    EXPECT_EQ(FinishExamination(*Db.Seance, First, R), C.Mark);
    EXPECT_EQ(InfoBytes(First), std::string("Date=05-03-2010 14:07\r\n") + C.After);
  }
  EXPECT_EQ(InfoBytes(Second), "Date=05-03-2010 14:09\r\n"); // the other one is untouched
  EXPECT_EQ(FinishExamination(*Db.Seance, IDs[0] + "Testblock09/", {100, 5, true, 0}),
            TExaminationMark::Unchanged);

  // The list's captions.
  TSeanceData S;
  S.Date = "05-03-2010 14:07";
  EXPECT_EQ(SeanceCaption(S), "Обследование от 05-03-2010 14:07 [не завершено]");
  S.Status = "1";
  EXPECT_EQ(SeanceCaption(S), "Обследование от 05-03-2010 14:07");
  S.Aborted = true;
  EXPECT_EQ(SeanceCaption(S), "Обследование от 05-03-2010 14:07 [прервано]");
  S.Status.clear(); // a flag left from an earlier recording does not hide "not complete"
  EXPECT_EQ(SeanceCaption(S), "Обследование от 05-03-2010 14:07 [не завершено]");

  // An examination made for a recording that never began goes again, folder and all.
  EXPECT_TRUE(DiscardExamination(*Db.Seance, Second));
  EXPECT_FALSE(fs::exists(Second));
  EXPECT_TRUE(fs::exists(First));
  EXPECT_FALSE(DiscardExamination(*Db.Seance, Second));
}

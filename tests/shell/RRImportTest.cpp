// Interval files of other programs: what is read from them, what is refused, and the
// examination an import leaves.
#include "shell/RRImport.h"

#include "acquisition/SignalFiles.h"
#include "store/DBEngine.h"
#include "store/Data.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TParseCase {
  const char* Name;
  const char* Text;
  std::vector<double> Values;
  int Columns;
  TRRUnit Unit;
};

} // namespace

TEST(RRImport, ReadsTheFormsAppsExport) {
  const TParseCase Cases[] = {
      {"one column of ms", "812\n830\n845\n", {812, 830, 845}, 1, TRRUnit::Milliseconds},
      {"header, CR LF, blank line",
       "RR (ms)\r\n812\r\n\r\n830\r\n845\r\n",
       {812, 830, 845},
       1,
       TRRUnit::Milliseconds},
      {"seconds", "0.812\n0.830\n0.845", {0.812, 0.830, 0.845}, 1, TRRUnit::Seconds},
      {"time and interval, commas",
       "time,rr\n0.812,812\n1.642,830\n2.487,845\n",
       {812, 830, 845},
       2,
       TRRUnit::Milliseconds},
      {"semicolons and decimal commas",
       "Время;RR\n0,812;0,812\n1,642;0,830\n2,487;0,845\n",
       {0.812, 0.830, 0.845},
       2,
       TRRUnit::Seconds},
      {"tabs, a separator at the line's end",
       "1\t812\t\n2\t830\t\n3\t845\t\n",
       {812, 830, 845},
       2,
       TRRUnit::Milliseconds},
      {"spaces",
       "  0.8  812.5\n 1.6 830 \n2.4   845\n",
       {812.5, 830, 845},
       2,
       TRRUnit::Milliseconds},
      {"one column of seconds with decimal commas",
       "0,812\n0,830\n1,045\n",
       {0.812, 0.830, 1.045},
       1,
       TRRUnit::Seconds},
      {"byte-order mark and a comment",
       "\xEF\xBB\xBF# Elite HRV\n812\n830\n845\n",
       {812, 830, 845},
       1,
       TRRUnit::Milliseconds},
      {"neither unit", "40\n41\n42\n", {40, 41, 42}, 1, TRRUnit::Unknown},
  };
  for (const auto& C : Cases) {
    TRRFileText F;
    std::string Error;
    ASSERT_TRUE(ParseRRText(C.Text, F, Error)) << C.Name << ": " << Error;
    EXPECT_EQ(F.Values, C.Values) << C.Name;
    EXPECT_EQ(F.Columns, C.Columns) << C.Name;
    EXPECT_EQ(F.Unit, C.Unit) << C.Name;
  }
}

TEST(RRImport, RefusesWhatIsNoIntervalList) {
  const std::pair<std::string, const char*> Cases[] = {
      {"", "нет RR-интервалов"},
      {"RR\n", "нет RR-интервалов"},
      {"812\nabc\n830\n", "строка 2 — не числа: «abc»"},
      {"title\nsecond title\n812\n", "строка 2 — не числа"},
      {"1,812,3\n", "больше двух столбцов"},
      {"812\n1 830\n", "строка 2: 2 числа вместо 1"},
      {"812\nnan\n", "не числа"},
      {std::string("0       X X X\0\x01\x02", 16), "не текстовый"}, // an EDF file
  };
  for (const auto& [Text, Expected] : Cases) {
    TRRFileText F;
    std::string Error;
    EXPECT_FALSE(ParseRRText(Text, F, Error)) << Text;
    EXPECT_NE(Error.find(Expected), std::string::npos) << Text << " -> " << Error;
  }
}

TEST(RRImport, IntervalsInSecondsAreChecked) {
  auto Seconds = [](std::vector<double> Values, TRRUnit Unit, std::string& Error) {
    TRRFileText F;
    F.Values = std::move(Values);
    std::vector<double> Out;
    return RRIntervalsSeconds(F, Unit, Out, Error) ? Out : std::vector<double>{};
  };
  // 100000 s, then 1 ms: beyond the precision of a 32-bit time there.
  std::vector<double> LongThenTiny(2000, 50.0);
  LongThenTiny.push_back(0.001);
  std::string Error;
  EXPECT_EQ(Seconds({812, 830, 845}, TRRUnit::Milliseconds, Error),
            (std::vector<double>{0.812, 0.830, 0.845}));
  const std::tuple<std::vector<double>, TRRUnit, const char*> Bad[] = {
      {{812, 830, 845}, TRRUnit::Unknown, "единицы"},
      {{812, 830}, TRRUnit::Milliseconds, "нужно не меньше 3"},
      {{812, 0, 845}, TRRUnit::Milliseconds, "интервал 2 не положителен"},
      {{812, -5, 845}, TRRUnit::Milliseconds, "интервал 2 не положителен"},
      {{812, 830, 845}, TRRUnit::Seconds, "интервал 1 длиннее 60 с"},
      {std::vector<double>(700000, 1.0), TRRUnit::Seconds, "длиннее 7 суток"},
      {LongThenTiny, TRRUnit::Seconds, "интервал 2001 слишком короток"},
  };
  for (const auto& [Values, Unit, Expected] : Bad) {
    Error.clear();
    EXPECT_TRUE(Seconds(Values, Unit, Error).empty()) << Expected;
    EXPECT_NE(Error.find(Expected), std::string::npos) << Error;
  }
}

TEST(RRImport, RefusesFilesThatAreNotPlainTextFiles) {
  TTempDir Dir;
  TRRFileText F;
  std::string Error;
  EXPECT_FALSE(ReadRRFile(Dir.Path() / "missing.txt", F, Error));
  EXPECT_NE(Error.find("не удалось открыть"), std::string::npos) << Error;

  // A FIFO nobody writes to: refused at once, never waited on.
  const fs::path Fifo = Dir.Path() / "fifo.txt";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadRRFile(Fifo, F, Error));
  EXPECT_NE(Error.find("не обычный файл"), std::string::npos) << Error;

  // 2 GB, sparse: refused by its size before anything is read.
  const fs::path Big = Dir.Path() / "big.txt";
  {
    const int Fd = ::open(Big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::ftruncate(Fd, 2LL << 30), 0);
    ::close(Fd);
  }
  EXPECT_FALSE(ReadRRFile(Big, F, Error));
  EXPECT_NE(Error.find("слишком велик"), std::string::npos) << Error;

  WriteBytes(Dir.Path() / "rr.csv", "t;rr\n0,8;800\n1,6;800\n2,4;800\n");
  ASSERT_TRUE(ReadRRFile(Dir.Path() / "rr.csv", F, Error)) << Error;
  EXPECT_EQ(F.Header, "t;rr");
  EXPECT_EQ(F.Values.size(), 3u);
}

namespace {

class RRImportExamination : public ::testing::Test {
protected:
  TTempDir Dir;
  TDB Db;
  std::string PatientID;
  void SetUp() override {
    Db.Open(Dir.Dir());
    ASSERT_TRUE(Db.Patient->Add("Петров"));
    PatientID = Db.Patient->ID();
  }
};

} // namespace

TEST_F(RRImportExamination, NIntervalsGiveNPlusOneBeatsFromTimeZero) {
  std::string Error;
  const std::string Exam = ImportRRExamination(Db, PatientID, {0.8, 0.9, 0.75, 1.0}, "polar.txt",
                                               "01-02-2026 10:30", Error);
  ASSERT_FALSE(Exam.empty()) << Error;
  EXPECT_FALSE(fs::exists(Exam + "ECG.bfd"));
  TSignalFileHolder View(OpenSignalFile(Exam + "RR.bfd"));
  ASSERT_TRUE(View);
  ASSERT_EQ(View->Count, 5);
  const float Times[] = {0, 0.8f, 1.7f, 2.45f, 3.45f};
  const float Intervals[] = {0, 0.8f, 0.9f, 0.75f, 1.0f};
  for (int k = 0; k < 5; ++k) {
    EXPECT_FLOAT_EQ(SignalRecordAt(*View, k).First, Times[k]) << k;
    EXPECT_FLOAT_EQ(SignalRecordAt(*View, k).Second, Intervals[k]) << k;
  }
  // The header names the participant, as a recording's does.
  EXPECT_EQ(
      std::string(reinterpret_cast<const char*>(View->ViewBase), View->Records - View->ViewBase),
      SignalFileHeader("Петров"));
  Db.Seance->SetParentID(PatientID);
  ASSERT_TRUE(Db.Seance->Find(Exam));
  EXPECT_EQ(Db.Seance->GetValue(SeanceKey::Status), "1");
  EXPECT_EQ(Db.Seance->GetValue(SeanceKey::Date), "01-02-2026 10:30");
  EXPECT_EQ(Db.Seance->GetValue("Source"), "RR:polar.txt");
}

// An import over 9 hours gets the beats' sample indices beside RR.bfd; a shorter one does not.
TEST_F(RRImportExamination, LongImportsKeepExactBeatTimes) {
  for (const int Beats : {100, 41000}) { // 80 s; 9 h 6 min 40 s
    std::string Error;
    const std::string Exam = ImportRRExamination(Db, PatientID, std::vector<double>(Beats, 0.8),
                                                 "rr.txt", "01-02-2026 10:30", Error);
    ASSERT_FALSE(Exam.empty()) << Error;
    std::vector<std::int64_t> Samples;
    ASSERT_EQ(LoadRRTimes(Exam + "RR.bfd", std::size_t(Beats) + 1, Samples), Beats > 100);
    if (!Samples.empty()) {
      EXPECT_EQ(Samples[1], 410);          // 0.8 s: 409.6 samples, rounded
      EXPECT_EQ(Samples.back(), 16793600); // 32,800 s
    }
  }
}

TEST_F(RRImportExamination, AFailedWriteLeavesNoExamination) {
  std::string Error;
  SetSignalDiskSpaceForTesting(8); // room for the first record only
  const std::string Exam =
      ImportRRExamination(Db, PatientID, {0.8, 0.9, 0.75}, "rr.txt", "01-02-2026 10:30", Error);
  SetSignalDiskSpaceForTesting(-1);
  EXPECT_EQ(Exam, "");
  EXPECT_NE(Error.find("не удалось записать"), std::string::npos) << Error;
  Db.Seance->SetParentID(PatientID);
  EXPECT_EQ(Db.Seance->RecordCount(), 0);
}

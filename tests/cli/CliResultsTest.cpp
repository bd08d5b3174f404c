// The result commands of kesan-ritm-cli, run as a user runs them: exit codes and stderr.
#include "acquisition/BeatScoring.h"
#include "acquisition/SignalFiles.h"
#include "results/MarkerEdits.h"
#include "store/Data.h"
#include "store/DatabaseLock.h"

#include "FileFaults.h"
#include "SignalFixtures.h"
#include "TempDir.h"
#include "XlsxEntries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct TRun {
  int Exit = -1;
  std::string Out, Err;
};

std::string ReadAll(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

class CliResults : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string Exam; // an examination record with its RR.bfd

  void SetUp() override {
    TDB Db;
    Db.Open(Dir.Dir());
    Db.Patient->Add("A");
    TSeanceData S;
    S.Date = "01-01-2020 10:00";
    AddSeanceRecord(Db.Patient->ID(), S, *Db.Seance);
    Exam = S.ID;
    WriteBeats(Exam + "RR.bfd");
  }

  // 20 beats, 800 ms apart: 15 s, too short for any VLF line.
  static void WriteBeats(const fs::path& File) {
    fs::create_directories(File.parent_path());
    const int H = CreateSignalFileAt(File, "A");
    ASSERT_NE(H, -1);
    for (int i = 0; i < 20; ++i)
      WriteSignalRecord(H, 0.8f * static_cast<float>(i), 0.8f);
    CloseSignalHandle(H);
  }

  // Every file and folder under Root, to show that a refused command changed nothing.
  static std::vector<std::string> Tree(const fs::path& Root) {
    std::vector<std::string> All;
    for (auto& E : fs::recursive_directory_iterator(Root))
      if (E.path().filename() != "out.txt" && E.path().filename() != "err.txt")
        All.push_back(fs::relative(E.path(), Root).string());
    std::sort(All.begin(), All.end());
    return All;
  }

  TRun Run(const std::string& Args, const std::string& Env = {}) {
    const fs::path Out = Dir.Path() / "out.txt", Err = Dir.Path() / "err.txt";
    const std::string Command = Env + "'" + KESAN_APP_DIR + "/kesan-ritm-cli' " + Args + " >'" +
                                Out.string() + "' 2>'" + Err.string() + "'";
    const int Status = std::system(Command.c_str());
    TRun R;
    R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    R.Out = ReadAll(Out);
    R.Err = ReadAll(Err);
    return R;
  }
};

} // namespace

TEST_F(CliResults, AnExaminationOfTheDatabaseGivesItsProfile) {
  const TRun R = Run("profile '" + Exam + "'");
  EXPECT_EQ(R.Exit, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_NE(R.Out.find("Profile: V="), std::string::npos);
}

// The body rules read a stored height with a decimal as the rounded whole number.
TEST_F(CliResults, ProfileRoundsADecimalHeight) {
  auto ProfileWith = [&](const std::string& Height) {
    TDB Db;
    Db.Open(Dir.Dir());
    Db.Patient->Find(TDB::GetParentIDFromID(Exam));
    Db.Patient->SetValue(PatientKey::Gender, "W");
    Db.Patient->SetValue(PatientKey::Antro1, Height);
    Db.Patient->SetValue(PatientKey::Antro3_W, "44");
    Db.Patient->Update();
    Db.Seance->SetParentID(TDB::GetParentIDFromID(Exam));
    Db.Seance->Find(Exam);
    for (const char* K :
         {"VataSum", "PitaSum", "KaphaSum", "VataTotalSum", "PitaTotalSum", "KaphaTotalSum"})
      Db.Seance->SetValue(K, "0");
    Db.Seance->Update();
    const TRun R = Run("profile '" + Exam + "'");
    EXPECT_EQ(R.Exit, 0) << R.Err;
    return R.Out;
  };
  const std::string Whole = ProfileWith("160"), None = ProfileWith("");
  ASSERT_NE(Whole, None); // 160 cm expects size 44
  EXPECT_EQ(ProfileWith("160,5"), Whole);
  EXPECT_EQ(ProfileWith("159.5"), Whole);
}

TEST_F(CliResults, MissingRecordsAreReportedAndFailTheCommand) {
  // Hidden folders are no records: an examination folder the participant does not list, and
  // one whose participant folder the database does not list.
  const std::string Stray = TDB::GetParentIDFromID(Exam) + ".Testblock77/";
  WriteBeats(Stray + "RR.bfd");
  const std::string Loose = Dir.Dir() + ".loose/Testblock01/";
  WriteBeats(Loose + "RR.bfd");

  struct TCase {
    std::string Args;
    const char* Said; // part of what stderr must hold
  };
  const TCase Cases[] = {
      {"profile '" + Stray + "'", "Сеанс не найден"},
      {"recommend '" + Stray + "' --page aroma", "Сеанс не найден"},
      {"profile '" + Loose + "'", "participant not found"},
      {"recommend '" + Loose + "' --page fito", "participant not found"},
      {"profile '" + Dir.Dir() + "nowhere/Testblock01/'", "examination folder not found"},
  };
  for (const auto& C : Cases) {
    const TRun R = Run(C.Args);
    EXPECT_NE(R.Exit, 0) << C.Args;
    EXPECT_NE(R.Err.find(C.Said), std::string::npos) << C.Args << "\n" << R.Err;
    EXPECT_EQ(R.Out.find("Profile:"), std::string::npos) << C.Args; // no 0, 0, 0 profile
  }
}

TEST_F(CliResults, AnalyseReadsOnlyTheSignalFiles) {
  const std::string Loose = Dir.Dir() + ".loose/Testblock01/";
  WriteBeats(Loose + "RR.bfd");
  const TRun Plain = Run("analyze '" + Loose + "'");
  EXPECT_EQ(Plain.Exit, 0) << Plain.Err;
  EXPECT_EQ(Plain.Out, Run("analyze '" + Exam + "'").Out);
  EXPECT_NE(Plain.Out.find("\nIC=-\n"), std::string::npos);
  const TRun Json = Run("analyze '" + Loose + "' --json");
  EXPECT_EQ(Json.Exit, 0) << Json.Err;
  EXPECT_NE(Json.Out.find("\"N\": 19,"), std::string::npos);
  EXPECT_NE(Json.Out.find("\"IC\": null,\n  \"Statement\": [\"Исключено автоматически: 0 из 19 "
                          "интервалов\"]\n}"),
            std::string::npos);
  const TRun Missing = Run("analyze '" + Dir.Dir() + ".loose/'");
  EXPECT_NE(Missing.Exit, 0);
  EXPECT_NE(Missing.Err.find("RR.bfd"), std::string::npos);
}

TEST_F(CliResults, SavedCorrectionsAreUsedUnlessTheRecordingIsAsked) {
  const TRun Before = Run("analyze '" + Exam + "'");
  ASSERT_EQ(Before.Exit, 0) << Before.Err;
  const TRun BeforeOriginal = Run("analyze '" + Exam + "' --original");
  const TRun Edit = Run("markers '" + Exam + "' --delete 5");
  ASSERT_EQ(Edit.Exit, 0) << Edit.Err;
  struct TCase {
    std::string Args;
    const char* Text; // a line that holds the beat count or depends on it
  };
  // The deleted marker joins two intervals into one of twice the rhythm, which the default
  // analysis then excludes as a missed beat: 17 of the 18 intervals are taken.
  const TCase Cases[] = {
      {"analyze '" + Exam + "'", "N=17\n"},
      {"analyze '" + Exam + "' --json", "\"N\": 17,"},
  };
  for (const auto& C : Cases) {
    const TRun Edited = Run(C.Args);
    EXPECT_EQ(Edited.Exit, 0) << C.Args << Edited.Err;
    EXPECT_NE(Edited.Out.find(C.Text), std::string::npos) << C.Args << "\n" << Edited.Out;
    const TRun Original = Run(C.Args + " --original");
    EXPECT_EQ(Original.Exit, 0) << C.Args << Original.Err;
    EXPECT_EQ(Original.Out.find(C.Text), std::string::npos) << C.Args;
  }
  EXPECT_EQ(Run("analyze '" + Exam + "' --original").Out, BeforeOriginal.Out);
  EXPECT_NE(
      Run("analyze '" + Exam + "'").Out.find("# Исключено автоматически: 1 из 18 интервалов\n"),
      std::string::npos);
  // The profile follows the corrected markers too, and --original goes back.
  const TRun Profile = Run("profile '" + Exam + "'");
  const TRun ProfileOriginal = Run("profile '" + Exam + "' --original");
  EXPECT_EQ(Profile.Exit, 0) << Profile.Err;
  EXPECT_EQ(ProfileOriginal.Exit, 0) << ProfileOriginal.Err;
  EXPECT_EQ(Run("recommend '" + Exam + "' --page aroma --original").Exit, 0);

  // A damaged corrections file is reported; the recording is used and the command succeeds.
  std::ofstream(fs::path(Exam) / "RRedit.txt", std::ios::trunc) << "garbage";
  const TRun Damaged = Run("analyze '" + Exam + "'");
  EXPECT_EQ(Damaged.Exit, 0);
  EXPECT_EQ(Damaged.Out, Before.Out);
  EXPECT_NE(Damaged.Err, "");
}

// An examination recorded with a threshold that takes tall T waves for beats is repaired from
// its stored ECG: the corrections hold the true beats, RR.bfd stays as recorded, and going
// back to the recording's markers still works.
TEST_F(CliResults, RedetectionRepairsAnExaminationRecordedWithABadThreshold) {
  const fs::path Truth = Dir.Path() / "truth.txt";
  const std::string Env = "HRVLINK_SPEED=0 HRVLINK_SEED=3 HRVLINK_HR=60 HRVLINK_T_AMP=2 "
                          "HRVLINK_T_WIDTH=0.7 HRVLINK_T_DELAY=1.6 HRVLINK_TRUTH='" +
                          Truth.string() + "' ";
  const std::string Db = Dir.Dir() + "db";
  const TRun Rec =
      Run("record --db '" + Db + "' --participant B --duration 01:00 --threshold 100", Env);
  ASSERT_EQ(Rec.Exit, 0) << Rec.Err;
  std::string NewExam = Rec.Out.substr(0, Rec.Out.find('\n'));
  std::vector<double> TrueBeats;
  std::ifstream In(Truth);
  for (double T; In >> T;)
    TrueBeats.push_back(T);
  const auto Beats = [](const TRRList& M) {
    std::vector<double> S;
    for (const TRRData& D : M)
      S.push_back(D.Rtime / 1000.0);
    return S;
  };
  TRRList Recorded;
  ASSERT_TRUE(LoadRRMarkers(NewExam + "RR.bfd", Recorded));
  const TBeatScore Before = ScoreBeats(TrueBeats, Beats(Recorded), 60, {0.15, 5});
  EXPECT_GT(Before.FalsePositives, 20); // the T waves
  const std::string RRBytes = ReadAll(NewExam + "RR.bfd");

  const TRun Again = Run("redetect '" + NewExam + "' --auto");
  ASSERT_EQ(Again.Exit, 0) << Again.Err;
  EXPECT_NE(Again.Out.find("RRedit.txt"), std::string::npos);
  TRRList Corrected;
  ASSERT_EQ(LoadMarkerEdits(NewExam, Corrected), TEditsStatus::Loaded);
  const TBeatScore After = ScoreBeats(TrueBeats, Beats(Corrected), 60, {0.15, 5});
  EXPECT_EQ(After.FalsePositives, 0);
  EXPECT_EQ(After.FalseNegatives, 0);
  EXPECT_EQ(ReadAll(NewExam + "RR.bfd"), RRBytes);
  EXPECT_NE(Run("analyze '" + NewExam + "'").Out, Run("analyze '" + NewExam + "' --original").Out);

  // A fixed threshold and skip time are taken as given: the recording's markers come back,
  // with the first beat, which the recording keeps only as the start of the first interval.
  ASSERT_EQ(Run("redetect '" + NewExam + "' --threshold 100 --skip-time 400").Exit, 0);
  ASSERT_EQ(LoadMarkerEdits(NewExam, Corrected), TEditsStatus::Loaded);
  ASSERT_EQ(Corrected.size(), Recorded.size() + 1);
  for (std::size_t K = 0; K < Recorded.size(); ++K)
    EXPECT_EQ(Corrected[K + 1].Rtime, Recorded[K].Rtime) << K;

  // By default the participant's detector, for a new participant the QRS detector: every
  // beat from the first one on, and the same as when it is named.
  ASSERT_EQ(Run("redetect '" + NewExam + "'").Exit, 0);
  ASSERT_EQ(LoadMarkerEdits(NewExam, Corrected), TEditsStatus::Loaded);
  const TBeatScore Qrs = ScoreBeats(TrueBeats, Beats(Corrected), 60, {0.15, 0.5});
  EXPECT_EQ(Qrs.FalsePositives, 0);
  EXPECT_EQ(Qrs.FalseNegatives, 0);
  ASSERT_EQ(Run("redetect '" + NewExam + "' --detector qrs").Exit, 0);
  TRRList Named;
  ASSERT_EQ(LoadMarkerEdits(NewExam, Named), TEditsStatus::Loaded);
  EXPECT_EQ(Beats(Named), Beats(Corrected));
  EXPECT_EQ(Run("markers '" + NewExam + "' --revert").Exit, 0);
  // Back to the recording's markers, with only the automatic exclusions of the T waves.
  TRRList Reverted;
  if (LoadMarkerEdits(NewExam, Reverted) == TEditsStatus::Loaded) {
    ASSERT_EQ(Reverted.size(), Recorded.size());
    for (std::size_t K = 0; K < Recorded.size(); ++K) {
      EXPECT_EQ(Reverted[K].Rtime, Recorded[K].Rtime) << K;
      EXPECT_TRUE(!Reverted[K].IsBad || Reverted[K].AutoBad) << K;
    }
  }

  // Recorded with the automatic threshold in the first place, the examination needs no repair.
  const TRun AutoRec =
      Run("record --db '" + Db + "' --participant C --duration 01:00 --auto-threshold", Env);
  ASSERT_EQ(AutoRec.Exit, 0) << AutoRec.Err;
  TRRList AutoMarkers;
  ASSERT_TRUE(LoadRRMarkers(AutoRec.Out.substr(0, AutoRec.Out.find('\n')) + "RR.bfd", AutoMarkers));
  TrueBeats.clear();
  std::ifstream In2(Truth);
  for (double T; In2 >> T;)
    TrueBeats.push_back(T);
  const TBeatScore AutoScore = ScoreBeats(TrueBeats, Beats(AutoMarkers), 60, {0.15, 5});
  EXPECT_EQ(AutoScore.FalsePositives, 0);
  EXPECT_EQ(AutoScore.FalseNegatives, 0);
  for (const char* Options : {"--auto-threshold --threshold 100", "--detector qrs --threshold 100",
                              "--detector qrs --auto-threshold", "--detector pulse"})
    EXPECT_EQ(Run("record --db '" + Db + "' --participant C --duration 00:05 " + Options, Env).Exit,
              1)
        << Options;

  const std::string Bad[] = {"redetect",
                             "redetect '" + NewExam + "' --auto --threshold 100",
                             "redetect '" + NewExam + "' --threshold -5",
                             "redetect '" + NewExam + "' --skip-time x",
                             "redetect '" + NewExam + "' --detector bogus",
                             "redetect '" + NewExam + "' --detector qrs --threshold 100",
                             "redetect '" + Dir.Dir() + "nowhere/'",
                             "redetect '" + Exam + "'"}; // no ECG.bfd
  for (const std::string& Args : Bad) {
    const TRun R = Run(Args);
    EXPECT_EQ(R.Exit, 1) << Args;
    EXPECT_NE(R.Err.find("redetect"), std::string::npos) << Args;
  }
}

// A record that cannot begin leaves no examination behind, and one that ends too short is
// marked so: nothing looks like a result that is none.
TEST_F(CliResults, RecordLeavesNoStubExamination) {
  const std::string Db = Dir.Dir() + "db";
  const std::string Participant = Db + "/DATA/Student0001_B/";
  const TRun Ok = Run("record --db '" + Db + "' --participant B --duration 00:10",
                      "HRVLINK_SPEED=0 HRVLINK_SEED=3 ");
  ASSERT_EQ(Ok.Exit, 0) << Ok.Err;
  EXPECT_EQ(Ok.Out, Participant + "Testblock01/\n");
  const struct {
    const char* Env;
    const char* Duration;
    const char* Says;
  } Fails[] = {
      {"HRVLINK_FAULT=open ", "00:05", "sensor could not be opened"},
      {"", "00:00", "from 00:01 to 59:59"},
      {"", "  :  ", "from 00:01 to 59:59"},
  };
  for (const auto& F : Fails) {
    SCOPED_TRACE(F.Duration);
    const TRun R = Run("record --db '" + Db + "' --participant B --duration '" + F.Duration + "'",
                       std::string("HRVLINK_SPEED=0 ") + F.Env);
    EXPECT_EQ(R.Exit, 1);
    EXPECT_NE(R.Err.find(F.Says), std::string::npos) << R.Err;
    EXPECT_FALSE(fs::exists(Participant + "Testblock02")) << R.Err;
  }
  // 1 s holds fewer than 3 intervals: kept, but flagged as no full result.
  const TRun Short = Run("record --db '" + Db + "' --participant B --duration 00:01",
                         "HRVLINK_SPEED=0 HRVLINK_SEED=3 ");
  EXPECT_EQ(Short.Exit, 1);
  EXPECT_NE(Short.Err.find("marked aborted"), std::string::npos) << Short.Err;
  TDB Check;
  Check.Open(Db + "/");
  ASSERT_TRUE(Check.Patient->First());
  Check.Seance->SetParentID(Check.Patient->ID());
  ASSERT_TRUE(Check.Seance->Find(Participant + "Testblock02/"));
  EXPECT_EQ(Check.Seance->GetValue("Status"), "1");
  EXPECT_EQ(Check.Seance->GetValue("Aborted"), "1");
}

// Beat times that no heartbeat has: every command that reads the markers fails with the file
// and its record on stderr and prints no results; batch reports that row and goes on.
TEST_F(CliResults, DamagedBeatTimesFailTheCommandAndBatchGoesOn) {
  struct TCase {
    const char* Name;
    std::vector<float> Seconds;
    int Record; // 0: a sound file
  };
  const std::vector<TCase> Cases = {
      {"sound", {0.2f, 1.0f, 1.8f, 2.6f, 3.4f}, 0},
      {"NaN", {0.2f, 1.0f, NAN, 2.6f, 3.4f}, 3},
      {"+inf", {0.2f, 1.0f, 1.8f, INFINITY}, 4},
      {"reversed pair", {0.2f, 1.8f, 1.0f, 2.6f}, 3},
      {"all equal", {1.0f, 1.0f, 1.0f, 1.0f}, 2},
      {"equal neighbours", {0.2f, 1.0f, 1.0f, 1.8f}, 3},
  };
  const std::string RR = Exam + "RR.bfd";
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ASSERT_TRUE(WriteRRMarkers(Exam, C.Seconds));
    const TRun R = Run("analyze '" + Exam + "'");
    if (C.Record == 0) {
      EXPECT_EQ(R.Exit, 0) << R.Err;
      EXPECT_NE(R.Out.find("N=4\n"), std::string::npos) << R.Out;
      continue;
    }
    EXPECT_EQ(R.Exit, 1);
    EXPECT_EQ(R.Out, "");
    EXPECT_NE(R.Err.find(RR + " повреждён: время удара в записи " + std::to_string(C.Record) + " "),
              std::string::npos)
        << R.Err;
    EXPECT_EQ(R.Err.find("Маленькая выборка"), std::string::npos);
  }

  // Every other reader of the markers, on the last damaged recording and on damaged
  // corrections of a sound one (which --original leaves aside).
  const std::string Readers[] = {
      "profile '" + Exam + "'",
      "recommend '" + Exam + "' --page aroma",
      "markers '" + Exam + "'",
      "export-rr '" + Exam + "' '" + Dir.Dir() + "rr.txt'",
      "charts '" + Exam + "' --out '" + Dir.Dir() + "charts'",
      "conclusion '" + Exam + "' --out '" + Dir.Dir() + "c.rtf'",
  };
  for (const std::string& Args : Readers) {
    const TRun R = Run(Args);
    EXPECT_EQ(R.Exit, 1) << Args;
    EXPECT_NE(R.Err.find(RR + " повреждён: время удара в записи 3 "), std::string::npos)
        << Args << "\n"
        << R.Err;
  }
  EXPECT_FALSE(fs::exists(Dir.Path() / "rr.txt"));
  WriteBeats(RR);
  TRRSource Source;
  ASSERT_TRUE(ReadRRSource(RR, Source));
  TRRList Reversed;
  for (float Ms : {800.0f, 1600.0f, 2400.0f, 2000.0f, 3200.0f})
    Reversed.push_back({Ms, false, 0});
  WriteBytes(MarkerEditsPath(Exam), MarkerEditsText(Source, Reversed));
  const std::string Edits = MarkerEditsPath(Exam).string();
  for (const std::string& Args : {"analyze '" + Exam + "'", Readers[0], Readers[2], Readers[3]}) {
    const TRun R = Run(Args);
    EXPECT_EQ(R.Exit, 1) << Args;
    EXPECT_EQ(R.Out, "") << Args;
    EXPECT_NE(R.Err.find(Edits + " повреждён: время удара в записи 4 не больше, чем в записи 3"),
              std::string::npos)
        << Args << "\n"
        << R.Err;
  }
  const TRun Original = Run("analyze '" + Exam + "' --original");
  EXPECT_EQ(Original.Exit, 0) << Original.Err;
  EXPECT_NE(Original.Out.find("N=19\n"), std::string::npos);

  // batch: three complete examinations, the middle one recorded backwards.
  std::vector<std::string> Complete;
  {
    TDB Db;
    Db.Open(Dir.Dir());
    ASSERT_TRUE(Db.Patient->Find(TDB::GetParentIDFromID(Exam)));
    for (int i = 0; i < 3; ++i) {
      TSeanceData S;
      S.Date = "02-01-2020 10:0" + std::to_string(i);
      S.Status = "1";
      AddSeanceRecord(Db.Patient->ID(), S, *Db.Seance);
      Complete.push_back(S.ID);
    }
  }
  WriteBeats(Complete[0] + "RR.bfd");
  std::vector<float> Backwards;
  for (int i = 300; i > 0; --i)
    Backwards.push_back(0.8f * float(i));
  ASSERT_TRUE(WriteRRMarkers(Complete[1], Backwards));
  WriteBeats(Complete[2] + "RR.bfd");
  const fs::path Csv = Dir.Path() / "batch.csv";
  const TRun Batch = Run("batch '" + Dir.Dir() + "' --csv '" + Csv.string() + "' --csv-format c");
  EXPECT_EQ(Batch.Exit, 0) << Batch.Err;
  const std::string Said = Complete[1] + "RR.bfd повреждён: время удара в записи 2 не больше, "
                                         "чем в записи 1. Обследование не обработано.";
  EXPECT_NE(Batch.Err.find(Said), std::string::npos) << Batch.Err;
  EXPECT_NE(Batch.Err.find("3 examinations, 1 not analysed"), std::string::npos) << Batch.Err;
  std::vector<std::string> Rows;
  std::istringstream Lines(ReadAll(Csv));
  for (std::string Line; std::getline(Lines, Line);)
    Rows.push_back(Line);
  ASSERT_EQ(Rows.size(), 4u);
  for (int i : {0, 2}) {
    EXPECT_EQ(Rows[std::size_t(i) + 1].find(Complete[std::size_t(i)] + ","), std::size_t(2))
        << Rows[std::size_t(i) + 1]; // after the participant's "A,"
    // No ECG.bfd: the duration is the last beat's, 19 × 0.8 s.
    EXPECT_NE(Rows[std::size_t(i) + 1].find(",15,20,no,,19,"), std::string::npos)
        << Rows[std::size_t(i) + 1];
  }
  EXPECT_NE(Rows[2].find(",,,,\"Файл " + Said + "\""), std::string::npos) << Rows[2];
  EXPECT_EQ(Rows[2].find("Маленькая выборка"), std::string::npos);

  // The same table for a spreadsheet set to Russian, as CSV and as a workbook.
  const fs::path Xlsx = Dir.Path() / "batch.xlsx";
  const TRun Ru =
      Run("batch '" + Dir.Dir() + "' --csv '" + Csv.string() + "' --xlsx '" + Xlsx.string() + "'");
  EXPECT_EQ(Ru.Exit, 0) << Ru.Err;
  const std::string Text = ReadAll(Csv);
  ASSERT_EQ(Text.substr(0, 3), "\xEF\xBB\xBF");
  std::vector<std::vector<std::string>> Cells; // no field of this table needs quotes
  for (std::size_t At = 3, End; (End = Text.find("\r\n", At)) != std::string::npos; At = End + 2) {
    Cells.emplace_back();
    std::istringstream Fields(Text.substr(At, End - At) + ";");
    for (std::string F; std::getline(Fields, F, ';');)
      Cells.back().push_back(F);
  }
  ASSERT_EQ(Cells.size(), 4u);
  const std::vector<std::string> Head(Cells[0].begin(), Cells[0].begin() + 11);
  EXPECT_EQ(Head, (std::vector<std::string>{"Участник", "Обследование", "Дата", "Длительность, с",
                                            "Кардиоинтервалов", "Исправления", "Примечание",
                                            "RRNN, мс", "SDNN, мс", "RMSSD, мс", "HR, уд./мин."}));
  EXPECT_EQ(Cells[0].back(), "LF/HF, у.е.");
  EXPECT_EQ(Text.find("FF0"), std::string::npos); // no spectrum bins
  for (const auto& Row : Cells)
    EXPECT_EQ(Row.size(), Cells[0].size());
  EXPECT_EQ(Cells[1][2], "02.01.2020 10:00");
  EXPECT_EQ(Cells[1][5], "нет");
  EXPECT_EQ(Cells[1][7], "800,0"); // RRNN as the record prints it, "800.0"
  for (auto F = Cells[1].begin() + 7; F != Cells[1].end(); ++F)
    EXPECT_EQ(F->find('.'), std::string::npos) << *F;
  EXPECT_EQ(Cells[2][7], "");
  EXPECT_NE(Cells[2][6].find(Said), std::string::npos);

  const auto Parts = ReadZipEntries(Xlsx.string());
  ASSERT_TRUE(Parts.count("xl/worksheets/sheet1.xml"));
  EXPECT_NE(Parts.at("xl/workbook.xml").find("name=\"Показатели\""), std::string::npos);
  const std::string& Sheet = Parts.at("xl/worksheets/sheet1.xml");
  EXPECT_NE(Sheet.find("state=\"frozen\""), std::string::npos);
  EXPECT_NE(Sheet.find("<c r=\"H2\"><v>800</v></c>"), std::string::npos) << Sheet;
  EXPECT_EQ(Sheet.find("r=\"H3\""), std::string::npos);
  EXPECT_NE(Sheet.find("<row r=\"4\""), std::string::npos);

  for (const std::string Bad : {" --csv-format c", " --csv x.csv --csv-format ru,c", ""}) {
    const TRun R = Run("batch '" + Dir.Dir() + "'" + Bad);
    EXPECT_EQ(R.Exit, 1) << Bad;
    EXPECT_NE(R.Err.find("batch:"), std::string::npos) << R.Err;
  }
}

// One writer per database: while another program holds the database (here this test, as the
// window would), every command that writes refuses and creates nothing; the commands that
// only read work on.
TEST_F(CliResults, WritingCommandsRefuseADatabaseOpenElsewhere) {
  TDatabaseLock Window;
  ASSERT_EQ(Window.Acquire(Dir.Dir()), TDatabaseLock::TResult::Locked);
  const std::vector<std::string> Before = Tree(Dir.Path());
  const std::string Busy = "База данных уже открыта в другой программе: " + Dir.Path().string();
  const std::string Writing[] = {"record --db '" + Dir.Dir() + "' --participant A --duration 00:05",
                                 "record --db '" + Dir.Dir() +
                                     "' --participant Новый --duration 00:05",
                                 "demo-db '" + Dir.Dir() + "'",
                                 "markers '" + Exam + "' --exclude 1", "redetect '" + Exam + "'"};
  for (const std::string& Args : Writing) {
    const TRun R = Run(Args, "HRVLINK_SPEED=0 ");
    EXPECT_EQ(R.Exit, 1) << Args;
    EXPECT_NE(R.Err.find(Busy), std::string::npos) << Args << "\n" << R.Err;
    EXPECT_EQ(Tree(Dir.Path()), Before) << Args;
  }
  const std::string Reading[] = {"analyze '" + Exam + "'", "profile '" + Exam + "'",
                                 "markers '" + Exam + "'", "list '" + Dir.Dir() + "'",
                                 "batch '" + Dir.Dir() + "' --csv '" + Dir.Dir() + "../x.csv'"};
  for (const std::string& Args : Reading) {
    const TRun R = Run(Args);
    EXPECT_EQ(R.Exit, 0) << Args << "\n" << R.Err;
  }
  fs::remove(Dir.Path().parent_path() / "x.csv");
  // Once the database is free, the same command writes.
  Window.Release();
  EXPECT_EQ(Run("markers '" + Exam + "' --exclude 1").Exit, 0);
}

// A name that would not read back as given (a line break splits the record's line, a
// character outside Windows-1251 becomes "?") would make a new participant on every run:
// it is refused with the reason.
TEST_F(CliResults, RecordRefusesNamesThatDoNotReadBack) {
  const std::vector<std::string> Before = Tree(Dir.Path());
  const std::pair<std::string, std::string> Names[] = {
      {"Иванов\nСергей", "перевод строки"},
      {"Иванов\rСергей", "перевод строки"},
      {"Чжан 张伟", "张 伟"},
      {"Smile 🙂", "🙂"},
  };
  for (const auto& [Name, Said] : Names) {
    const TRun R =
        Run("record --db '" + Dir.Dir() + "' --participant '" + Name + "' --duration 00:05");
    EXPECT_EQ(R.Exit, 1) << Name;
    EXPECT_NE(R.Err.find(Said), std::string::npos) << R.Err;
    EXPECT_EQ(Tree(Dir.Path()), Before) << Name;
  }
}

// A record that fails before it has recorded anything undoes what it made: no empty
// examination, no participant folder without its Info.txt (a nameless row in the list), and
// the reason in words.
TEST_F(CliResults, FailedRecordLeavesNothingBehind) {
  TDatabaseLock First; // the lock file, which the first writer leaves, is there already
  First.Acquire(Dir.Dir());
  First.Release();
  const std::vector<std::string> Before = Tree(Dir.Path());
  // A full disk: no file of the command may grow, stderr going through a pipe to be seen.
  const fs::path Err = Dir.Path().parent_path() / (Dir.Path().filename().string() + ".err");
  for (const char* Who : {"Новиков", "A"}) {
    const std::string Command =
        "( (trap '' XFSZ; ulimit -f 0; HRVLINK_SPEED=0 exec '" + std::string(KESAN_APP_DIR) +
        "/kesan-ritm-cli' record --db '" + Dir.Dir() + "' --participant " + Who +
        " --duration 00:05) 2>&1 >/dev/null; echo \"rc=$?\") | cat >'" + Err.string() + "'";
    std::system(Command.c_str());
    const std::string Said = ReadAll(Err);
    fs::remove(Err);
    EXPECT_NE(Said.find("rc=1"), std::string::npos) << Said;
    EXPECT_NE(Said.find("файл слишком велик"), std::string::npos) << Said;
    EXPECT_EQ(Tree(Dir.Path()), Before) << Who;
  }
  // No sensor: the examination and the participant made for it go again.
  const fs::path NoDriver = Dir.Path().parent_path() / (Dir.Path().filename().string() + "-none");
  fs::create_directories(NoDriver);
  const TRun R = Run("record --db '" + Dir.Dir() + "' --participant Новиков --duration 00:05 " +
                     "--driver '" + NoDriver.string() + "'");
  fs::remove_all(NoDriver);
  EXPECT_EQ(R.Exit, 1);
  EXPECT_EQ(Tree(Dir.Path()), Before);

  // A participant whose record cannot be read is named on stderr (it may be the one meant).
  fs::create_directories(Dir.Path() / "DATA" / "Student0002_B");
  fs::create_symlink(IOErrorFile, Dir.Path() / "DATA" / "Student0002_B" / "Info.txt");
  const TRun Unreadable = Run("record --db '" + Dir.Dir() + "' --participant B --duration 00:05 " +
                              "--driver '" + Dir.Dir() + "nowhere/libhrvlink.so'");
  EXPECT_NE(Unreadable.Err.find("не удалось прочитать " + Dir.Dir() +
                                "DATA/Student0002_B/"
                                "Info.txt: ошибка ввода-вывода"),
            std::string::npos)
      << Unreadable.Err;
}

// A signal file the readers refuse is named with the reason, not a bare "cannot read".
TEST_F(CliResults, UnusableRRFileIsNamedWithTheReason) {
  const std::string File = Exam + "RR.bfd";
  WriteBytes(File, "");
  for (const char* Command : {"analyze", "profile"}) {
    const TRun R = Run(std::string(Command) + " '" + Exam + "'");
    EXPECT_EQ(R.Exit, 1) << Command;
    EXPECT_NE(R.Err.find("файл " + File + " пуст (0 байт)"), std::string::npos) << R.Err;
  }
  fs::remove(File);
  const TRun Missing = Run("analyze '" + Exam + "'");
  EXPECT_NE(Missing.Err.find("нет файла " + File), std::string::npos) << Missing.Err;
}

// A database that cannot be written: the command says why before it records anything.
TEST_F(CliResults, RecordOnADatabaseThatCannotBeWrittenSaysWhy) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not stop the superuser";
  const fs::path Db = Dir.Path() / "readonly";
  fs::create_directories(Db);
  fs::permissions(Db, fs::perms::owner_read | fs::perms::owner_exec);
  const TRun R = Run("record --db '" + Db.string() + "' --participant A --duration 00:05");
  fs::permissions(Db, fs::perms::owner_all);
  EXPECT_EQ(R.Exit, 1);
  EXPECT_NE(R.Err.find("в базу данных нельзя записывать: " + Db.string() + ": нет доступа"),
            std::string::npos)
      << R.Err;
  EXPECT_TRUE(fs::is_empty(Db));
}

// A participant record that cannot be read gives an empty card: the results are computed
// without it, and stderr says so.
TEST_F(CliResults, UnreadableParticipantRecordIsNamed) {
  const std::string Info = TDB::GetParentIDFromID(Exam) + "Info.txt";
  fs::remove(Info);
  fs::create_symlink(IOErrorFile, Info);
  const TRun R = Run("profile '" + Exam + "'");
  EXPECT_EQ(R.Exit, 0) << R.Err;
  EXPECT_NE(R.Err.find("warning: не удалось прочитать " + Info + ": ошибка ввода-вывода"),
            std::string::npos)
      << R.Err;
  const TRun List = Run("list '" + Dir.Dir() + "'");
  EXPECT_EQ(List.Exit, 1);
  EXPECT_NE(List.Err.find("не удалось прочитать " + Info), std::string::npos) << List.Err;
}

namespace {

// RR.bfd of beats after each interval (ms), the first at 0.
void WriteIntervals(const fs::path& File, const std::vector<double>& RR) {
  const int H = CreateSignalFileAt(File, "A");
  ASSERT_NE(H, -1);
  double T = 0;
  WriteSignalRecord(H, 0, 0.8f);
  for (double V : RR) {
    T += V / 1000;
    WriteSignalRecord(H, static_cast<float>(T), 0.8f);
  }
  CloseSignalHandle(H);
}

// Five minutes of breathing rhythm with a ventricular beat (early, then the pause) every
// 50 beats.
std::vector<double> RhythmWithEctopicBeats() {
  std::vector<double> RR;
  for (int i = 0; i < 375; ++i)
    RR.push_back(800 + 40 * std::sin(i * 1.46) + (i * 7919 % 13) - 6);
  for (std::size_t i = 25; i + 1 < RR.size(); i += 50) {
    RR[i] = 520;
    RR[i + 1] = 1080;
  }
  return RR;
}

std::map<fs::path, std::string> FolderContents(const fs::path& Dir) {
  std::map<fs::path, std::string> Files;
  for (const auto& E : fs::recursive_directory_iterator(Dir))
    if (E.is_regular_file() && E.path().filename() != "out.txt" && E.path().filename() != "err.txt")
      Files[E.path()] = ReadAll(E.path());
  return Files;
}

} // namespace

// An examination stored before the classification existed: every reading command classifies
// it on the fly, agrees with the others, and writes nothing.
TEST_F(CliResults, ReadingCommandsClassifyOnTheFlyAndNeverWrite) {
  WriteIntervals(Exam + "RR.bfd", RhythmWithEctopicBeats());
  TRRList Old3; // a correction stored before: interval 3 excluded, in the first format
  ASSERT_TRUE(LoadRRMarkers(Exam + "RR.bfd", Old3));
  const TRRList Recorded = Old3;
  Old3[2].IsBad = true;
  std::string Error;
  ASSERT_TRUE(SaveMarkerEdits(Exam, Old3, Recorded, Error)) << Error;
  const std::string Old = ReadAll(Exam + "RRedit.txt");
  ASSERT_EQ(Old.substr(0, Old.find('\n')), "KesanRitm RR edits 1");
  const auto Before = FolderContents(Dir.Path());
  const fs::path Out = Dir.Path() / "export";
  fs::create_directories(Out);
  const std::string Reading[] = {"analyze '" + Exam + "'",
                                 "analyze '" + Exam + "' --json",
                                 "profile '" + Exam + "'",
                                 "markers '" + Exam + "'",
                                 "batch '" + Dir.Dir() + "' --csv '" + (Out / "b.csv").string() +
                                     "'",
                                 "export-rr '" + Exam + "' '" + (Out / "rr.txt").string() + "'"};
  for (const std::string& Args : Reading) {
    const TRun R = Run(Args);
    EXPECT_EQ(R.Exit, 0) << Args << R.Err;
  }
  fs::remove_all(Out);
  EXPECT_EQ(FolderContents(Dir.Path()), Before);

  // 7 ectopic pairs excluded automatically, the practitioner's one besides.
  const TRun A = Run("analyze '" + Exam + "'");
  EXPECT_NE(A.Out.find("N=360\nMean"), std::string::npos) << A.Out;
  EXPECT_NE(A.Out.find("# Исключено автоматически: 14 из 375 интервалов\n"), std::string::npos);
  const TRun M = Run("markers '" + Exam + "'");
  EXPECT_NE(M.Out.find("\t520\tauto\tэкстрасистола: преждевременный интервал\n"),
            std::string::npos);
  EXPECT_NE(M.Out.find("\t1080\tauto\tэкстрасистола: компенсаторная пауза\n"), std::string::npos);
  // The original analysis takes the recording as it is, without any correction.
  EXPECT_NE(Run("analyze '" + Exam + "' --original").Out.find("N=375\nMean"), std::string::npos);
}

// "Analysis.AutoExclude=0": the original analysis of the practitioner's markers.
TEST_F(CliResults, AutoExclusionOffGivesTheOriginalRecord) {
  WriteIntervals(Exam + "RR.bfd", RhythmWithEctopicBeats());
  {
    TDB Db;
    Db.Open(Dir.Dir());
    ASSERT_TRUE(Db.Patient->Find(TDB::GetParentIDFromID(Exam)));
    Db.Patient->SetValue(PatientKey::AutoExclude, "0");
    Db.Patient->Update();
  }
  const TRun Off = Run("analyze '" + Exam + "'");
  EXPECT_EQ(Off.Exit, 0) << Off.Err;
  EXPECT_EQ(Off.Out, Run("analyze '" + Exam + "' --original").Out);
  EXPECT_EQ(Off.Out.find("Исключено"), std::string::npos);
}

// Series the analysis cannot take say so instead of failing.
TEST_F(CliResults, WhatCannotBeAnalysedIsStated) {
  struct TCase {
    const char* Name;
    std::vector<double> RR;
    std::vector<const char*> Said;
  };
  std::vector<double> Gap(300, 800);
  Gap[150] = 600000; // ten minutes without a beat
  const TCase Cases[] = {
      {"one beat", {}, {"Интервалов нет", "Error=Маленькая выборка"}},
      {"250 per minute",
       std::vector<double>(200, 240),
       {"короче 300 мс", "Индексы не рассчитаны", "Error=Маленькая выборка"}},
      {"30 per minute",
       std::vector<double>(60, 2000),
       {"длиннее 1700 мс", "самый длинный 2.0 с", "Error=Маленькая выборка"}},
      {"ten-minute gap", Gap, {"длиннее 1700 мс", "самый длинный 600.0 с", "N=299\nMean"}},
  };
  for (const TCase& C : Cases) {
    WriteIntervals(Exam + "RR.bfd", C.RR);
    const TRun R = Run("analyze '" + Exam + "'");
    EXPECT_EQ(R.Exit, 0) << C.Name << R.Err;
    for (const char* Text : C.Said)
      EXPECT_NE(R.Out.find(Text), std::string::npos) << C.Name << ": " << Text << "\n" << R.Out;
  }
}

// `analyze --original` is the original record of the recording's markers, line for line (the
// analysis tests hold that record to the independent reference script), whatever the default
// analysis makes of the same beats and of stored corrections.
TEST_F(CliResults, OriginalAnalysisIsTheOriginalRecord) {
  WriteIntervals(Exam + "RR.bfd", RhythmWithEctopicBeats());
  ASSERT_EQ(Run("markers '" + Exam + "' --exclude 40 --delete 100").Exit, 0);
  TRRList Stored;
  ASSERT_TRUE(LoadRRMarkers(Exam + "RR.bfd", Stored));
  std::string Expected;
  const THRVResult Record = CalcHRVIndices(Stored, THRVOptions{});
  for (const std::string& Line : Record.Record().Lines)
    Expected += Line + "\n";
  const TRun Original = Run("analyze '" + Exam + "' --original");
  EXPECT_EQ(Original.Exit, 0) << Original.Err;
  EXPECT_EQ(Original.Out, Expected);
  EXPECT_NE(Run("analyze '" + Exam + "'").Out.substr(0, 40), Expected.substr(0, 40));
}

// report tells an examination from a participant by the folder's place, and refuses an
// examination that holds no recording yet.
TEST_F(CliResults, ReportOfAnExaminationIsOnePdfPage) {
  const fs::path Pdf = Dir.Path() / "r.pdf";
  const std::string Out = " --out '" + Pdf.string() + "'";
  const TRun Incomplete = Run("report '" + Exam + "'" + Out);
  EXPECT_EQ(Incomplete.Exit, 1);
  EXPECT_NE(Incomplete.Err.find("not complete"), std::string::npos) << Incomplete.Err;
  EXPECT_FALSE(fs::exists(Pdf));
  {
    TDB Db;
    Db.Open(Dir.Dir());
    Db.Seance->SetParentID(TDB::GetParentIDFromID(Exam));
    ASSERT_TRUE(Db.Seance->Find(Exam));
    Db.Seance->SetValue("Status", "1");
    Db.Seance->Update();
  }
  const TRun Done = Run("report '" + Exam + "'" + Out);
  EXPECT_EQ(Done.Exit, 0) << Done.Err;
  const std::string Bytes = ReadAll(Pdf);
  EXPECT_EQ(Bytes.substr(0, 5), "%PDF-");
  std::size_t Pages = 0;
  for (std::size_t At = 0; (At = Bytes.find("/Type /Page\n", At)) != std::string::npos; ++At)
    ++Pages;
  EXPECT_EQ(Pages, 1u);

  const struct {
    std::string Args, Said;
  } Refused[] = {
      {"'" + Dir.Dir() + "'" + Out, "not a participant or an examination folder"},
      {"'" + Exam + "' --out '" + Dir.Dir() + "r.txt'", "must end in .pdf"},
      {"'" + Dir.Dir() + "DATA/nowhere'" + Out, "folder not found"},
  };
  for (const auto& C : Refused) {
    const TRun R = Run("report " + C.Args);
    EXPECT_EQ(R.Exit, 1) << C.Args;
    EXPECT_NE(R.Err.find(C.Said), std::string::npos) << R.Err;
  }
}

// report of a participant folder: the trend report of its complete examinations, refused
// while it has none.
TEST_F(CliResults, ReportOfAParticipantIsItsTrend) {
  const fs::path Pdf = Dir.Path() / "trend.pdf";
  const std::string Participant = TDB::GetParentIDFromID(Exam);
  const TRun None = Run("report '" + Participant + "' --out '" + Pdf.string() + "'");
  EXPECT_EQ(None.Exit, 1);
  EXPECT_NE(None.Err.find("нет завершённых обследований"), std::string::npos) << None.Err;
  EXPECT_FALSE(fs::exists(Pdf));
  {
    TDB Db;
    Db.Open(Dir.Dir());
    Db.Seance->SetParentID(Participant);
    ASSERT_TRUE(Db.Seance->Find(Exam));
    Db.Seance->SetValue("Status", "1");
    Db.Seance->Update();
  }
  const TRun Done = Run("report '" + Participant + "' --out '" + Pdf.string() + "'");
  EXPECT_EQ(Done.Exit, 0) << Done.Err;
  EXPECT_EQ(ReadAll(Pdf).substr(0, 5), "%PDF-");
  EXPECT_NE(Done.Out.find("trend.pdf"), std::string::npos);
}

// An interval file of a chest-strap app becomes an examination without ECG that every result
// command reads; the commands that need the ECG say there is none.
TEST_F(CliResults, ImportedIntervalsAreAnExaminationWithoutECG) {
  std::string Text = "Время;RR, с\n";
  double T = 0;
  for (int i = 0; i < 400; ++i) {
    const double RR = 0.8 + 0.05 * std::sin(i * 0.7);
    T += RR;
    char Line[64];
    std::snprintf(Line, sizeof Line, "%.3f;%.4f\n", T, RR);
    std::string L = Line;
    std::replace(L.begin(), L.end(), '.', ','); // the decimal commas of a Russian spreadsheet
    Text += L;
  }
  const fs::path File = Dir.Path() / "strap export.csv";
  WriteBytes(File, Text);
  const std::string DB = Dir.Dir() + "imported";
  const TRun Import =
      Run("import-rr '" + File.string() + "' --db '" + DB + "' --participant 'Новикова Мария'");
  ASSERT_EQ(Import.Exit, 0) << Import.Err;
  ASSERT_FALSE(Import.Out.empty());
  const std::string Imported = Import.Out.substr(0, Import.Out.size() - 1);
  EXPECT_NE(Imported.find("Новикова Мария"), std::string::npos) << Imported;
  EXPECT_TRUE(fs::exists(Imported + "RR.bfd"));
  EXPECT_FALSE(fs::exists(Imported + "ECG.bfd"));

  const TRun Analyze = Run("analyze '" + Imported + "'");
  EXPECT_EQ(Analyze.Exit, 0) << Analyze.Err;
  EXPECT_NE(Analyze.Out.find("N=400"), std::string::npos) << Analyze.Out;
  for (const std::string& Args :
       {"profile '" + Imported + "'", "recommend '" + Imported + "' --page fito",
        "conclusion '" + Imported + "' --out '" + Dir.Dir() + "c.rtf'",
        "charts '" + Imported + "' --out '" + Dir.Dir() + "charts'",
        "batch '" + DB + "' --csv '" + Dir.Dir() + "b.csv'"}) {
    const TRun R = Run(Args);
    EXPECT_EQ(R.Exit, 0) << Args << ": " << R.Err;
  }
  EXPECT_NE(ReadAll(Dir.Path() / "b.csv").find("Новикова Мария"), std::string::npos);
  // The conclusion's duration is the last beat's time.
  EXPECT_NE(ReadAll(Dir.Path() / "c.rtf").find("(" + std::to_string(int(T)) + " "),
            std::string::npos)
      << T;

  const fs::path Edf = Dir.Path() / "out.edf";
  const TRun Export = Run("export-edf '" + Imported + "' '" + Edf.string() + "'");
  EXPECT_EQ(Export.Exit, 1);
  EXPECT_NE(Export.Err.find("Запись без ЭКГ: только RR-интервалы"), std::string::npos)
      << Export.Err;
  EXPECT_FALSE(fs::exists(Edf));
}

TEST_F(CliResults, AnImportThatFailsLeavesNothingBehind) {
  const std::string DB = Dir.Dir() + "imported";
  const fs::path File = Dir.Path() / "rr.txt";
  // 40..42: neither seconds nor milliseconds.
  WriteBytes(File, "40\n41\n42\n");
  const std::string Args = "import-rr '" + File.string() + "' --db '" + DB + "' --participant X";
  const std::pair<std::string, std::string> Cases[] = {
      {"812\nabc\n", "rr.txt: строка 2 — не числа"},
      {"40\n41\n42\n", "--unit ms|s"},
      {"812\n830\n", "нужно не меньше 3"},
  };
  for (const auto& [Content, Expected] : Cases) {
    WriteBytes(File, Content);
    const TRun R = Run(Args);
    EXPECT_EQ(R.Exit, 1);
    EXPECT_NE(R.Err.find(Expected), std::string::npos) << R.Err;
    EXPECT_EQ(R.Out, "");
    EXPECT_FALSE(fs::exists(DB + "/DATA") && !fs::is_empty(DB + "/DATA"));
  }
  WriteBytes(File, "40\n41\n42\n");
  EXPECT_EQ(Run(Args + " --unit kg").Exit, 1);
  EXPECT_FALSE(fs::exists(DB + "/DATA") && !fs::is_empty(DB + "/DATA"));
  const TRun Forced = Run(Args + " --unit s"); // the unit given decides
  EXPECT_EQ(Forced.Exit, 0) << Forced.Err;
}

TEST_F(CliResults, RRExportFormsForOtherPrograms) {
  TRRList Markers;
  ASSERT_TRUE(LoadRRMarkers(Exam + "RR.bfd", Markers));
  const fs::path Out = Dir.Path() / "rr.txt";
  ASSERT_EQ(Run("export-rr '" + Exam + "' '" + Out.string() + "'").Exit, 0);
  EXPECT_EQ(ReadAll(Out), RRIntervalsText(Markers)); // what it always wrote

  // Lines of "." numbers, LF only: 19 intervals of 800 ms (to the beat times' float
  // precision), ending at 0.8, 1.6, ... s.
  auto Lines = [&](const std::string& Format) {
    EXPECT_EQ(Run("export-rr '" + Exam + "' '" + Out.string() + "' --format " + Format).Exit, 0);
    std::vector<std::string> L;
    std::istringstream In(ReadAll(Out));
    for (std::string Line; std::getline(In, Line);)
      L.push_back(Line);
    return L;
  };
  const std::vector<std::string> Ms = Lines("ms");
  ASSERT_EQ(Ms.size(), 19u);
  for (const std::string& L : Ms)
    EXPECT_NEAR(std::stod(L), 800, 0.002) << L;
  const std::vector<std::string> Csv = Lines("csv");
  ASSERT_EQ(Csv.size(), 20u);
  EXPECT_EQ(Csv[0], "time_s,rr_ms");
  for (int i = 1; i < 20; ++i) {
    double Time = 0, RR = 0;
    ASSERT_EQ(std::sscanf(Csv[std::size_t(i)].c_str(), "%lf,%lf", &Time, &RR), 2) << Csv[i];
    EXPECT_NEAR(Time, 0.8 * i, 1e-6);
    EXPECT_NEAR(RR, 800, 0.002);
    EXPECT_EQ(Csv[std::size_t(i)].find_first_of("\r;"), std::string::npos);
  }

  const TRun Bad = Run("export-rr '" + Exam + "' '" + Out.string() + "' --format xls");
  EXPECT_EQ(Bad.Exit, 1);
  EXPECT_NE(Bad.Err.find("--format must be ms or csv"), std::string::npos);
}

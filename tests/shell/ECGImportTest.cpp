/*
 * Runs the ECG import end to end on a real database in a temporary directory and checks what it
 * leaves there. A fresh participant is made for each test; the Import helper reads the file's
 * description and hands it to ImportECGFile, and the other helpers then look at the database
 * record, the marker file and the participant's folder. The identifiers double as path prefixes,
 * so one string both finds a record and opens its files. EDF inputs are written on the spot, while
 * the WFDB test needs the sample directory and is skipped without it.
 */
#include "shell/ECGImport.h"

#include "acquisition/BeatScoring.h"
#include "acquisition/SignalFiles.h"
#include "base/SystemErrors.h"
#include "results/EDFExport.h"
#include "results/MarkerEdits.h"
#include "store/Data.h"

#include "ECGFileWriters.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace fs = std::filesystem;

namespace {

const fs::path Samples = KESAN_FORMAT_SAMPLES_DIR;

class ECGImport : public ::testing::Test {
protected:
  // Declared before Db, so Db is destroyed first, while the directory object still exists.
  TTempDir Dir;
  TDB Db;
  std::string PatientID;

  void SetUp() override {
    Db.Open(Dir.Dir());
    ASSERT_TRUE(Db.Patient->Add("Иванов"));
    PatientID = Db.Patient->ID();
  }

  TECGReadResult Import(const fs::path& File, TECGImportResult& Result, std::string& Error,
                        const TECGImportOptions& Options = {},
                        const TECGImportProgress& Progress = nullptr) {
    TECGFileInfo Info;
    // A file whose description can't be read gives the same Failed as a failed import, so tests
    // tell the causes apart by the text in Error.
    if (!ReadECGFileInfo(File, Info, Error))
      return TECGReadResult::Failed;
    return ImportECGFile(Db, PatientID, File, Info, Options, Progress, Result, Error);
  }

  std::string Value(const std::string& ExamID, const char* Key) {
    // Find works under the current parent, so the participant is selected first. A missing
    // examination gives "(none)", which can't be mistaken for an empty field.
    Db.Seance->SetParentID(PatientID);
    return Db.Seance->Find(ExamID) ? Db.Seance->GetValue(Key) : "(none)";
  }

  // What the participant's folder holds besides its own record.
  std::vector<std::string> Examinations() {
    std::vector<std::string> Found;
    for (const auto& E : fs::directory_iterator(PatientID))
      if (E.is_directory())
        Found.push_back(E.path().filename().string());
    return Found;
  }

  static std::vector<double> MarkerTimes(const std::string& ExamID) {
    TRRList Markers;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns
    // a vector.
    EXPECT_TRUE(LoadRRMarkers(ExamID + "RR.bfd", Markers));
    std::vector<double> T;
    for (const auto& M : Markers)
      T.push_back(M.Rtime / 1000);
    // Markers hold milliseconds; the callers compare in seconds.
    return T;
  }
};

// The sample record: its annotations become the markers; without them the detector finds the
// same beats.
TEST_F(ECGImport, WfdbRecordWithItsAnnotationsOrTheDetector) {
  if (!fs::exists(Samples / "100.hea"))
    GTEST_SKIP() << "the public format samples are not at " << Samples;
  TECGImportResult R;
  std::string Error;
  ASSERT_EQ(Import(Samples / "100.hea", R, Error), TECGReadResult::Done) << Error;
  EXPECT_TRUE(R.FromAnnotations);
  EXPECT_EQ(R.Beats, 2273);
  EXPECT_EQ(R.ECGRecords, 924445); // 30:05.6 at 512 samples/s
  EXPECT_EQ(Value(R.ExamID, SeanceKey::Status), "1");
  EXPECT_EQ(Value(R.ExamID, SeanceKey::Source), "WFDB:100.hea");
  EXPECT_TRUE(fs::exists(R.ExamID + kMarkerEditsFileName)); // the automatic corrections
  TSignalFileHolder ECG(OpenSignalFile(R.ExamID + "ECG.bfd"));
  ASSERT_TRUE(ECG);
  EXPECT_EQ(ECG->Count, 924445);
  // At 512 samples/s record 512 lies exactly one second from the start.
  EXPECT_FLOAT_EQ(SignalRecordAt(*ECG, 512).First, 1.0f);
  const auto Annotated = MarkerTimes(R.ExamID);
  ASSERT_EQ(Annotated.size(), 2273u);
  // Sample 77 at 360 samples/s is 0.21389 s, or 109.51 records at 512 samples/s. The tolerance is
  // far below one record (about 2 ms), so a marker rounded to the nearest record would fail.
  EXPECT_NEAR(Annotated[0], 77 / 360.0, 1e-6);
  TECGFileInfo Annotations;
  // One beat is enough to stand for a file with annotations; the 2273 in the expected text comes
  // from R.
  Annotations.BeatTimes = {1};
  EXPECT_EQ(ECGImportSummary(Annotations, R),
            "Запись импортирована: 2273 сокращений — маркеры взяты из аннотаций файла "
            "(повторное обнаружение даст маркеры детектора).");

  TECGImportResult D;
  // Importing the same file again makes a second examination instead of replacing the first, which
  // the folder count below confirms.
  ASSERT_EQ(Import(Samples / "100.hea", D, Error, {.Channel = 0, .UseAnnotations = false}),
            TECGReadResult::Done)
      << Error;
  EXPECT_FALSE(D.FromAnnotations);
  const TBeatScore Score = ScoreBeats(Annotated, MarkerTimes(D.ExamID), 924445 / 512.0);
  EXPECT_GT(Score.Sensitivity(), 99.5);
  EXPECT_GT(Score.Predictivity(), 99.5);
  EXPECT_EQ(Examinations().size(), 2u);
}

TEST_F(ECGImport, EdfDatedByItsStartWithTheDetectorsBeats) {
  const fs::path File = Dir.Path() / "holter.edf";
  ASSERT_TRUE(WriteEdfFile(File, EDFLIB_FILETYPE_EDFPLUS, {TEdfChannel{}}, 60));
  TECGImportResult R;
  std::string Error;
  ASSERT_EQ(Import(File, R, Error), TECGReadResult::Done) << Error;
  EXPECT_EQ(Value(R.ExamID, SeanceKey::Date), "05-03-2024 09:30");
  EXPECT_EQ(Value(R.ExamID, SeanceKey::Source), "EDF+:holter.edf");
  std::vector<double> Written;
  // Beats at 0.4, 1.2, ... 59.6 s, 75 in all.
  for (double T = 0.4; T < 60; T += 0.8)
    Written.push_back(T);
  const auto Found = MarkerTimes(R.ExamID);
  const TBeatScore Score = ScoreBeats(Written, Found, 60);
  EXPECT_EQ(Score.FalseNegatives + Score.FalsePositives, 0);
  // The filters delay the R wave by a few milliseconds, never more.
  const TBeatMatch M = MatchBeats(Written, Found, 0.02);
  // At least 72 of the 75 must match within 20 ms, a tighter demand than the absence of missed and
  // extra beats above.
  EXPECT_GE(std::count(M.Detected.begin(), M.Detected.end(), true), 72);
}

// An examination exported as EDF+ comes back with the same beats (its "R" annotations) and
// the same date.
TEST_F(ECGImport, ExportedEdfPlusImportsWithItsBeats) {
  const fs::path File = Dir.Path() / "holter.edf", Out = Dir.Path() / "out.edf";
  ASSERT_TRUE(WriteEdfFile(File, EDFLIB_FILETYPE_EDFPLUS, {TEdfChannel{}}, 60));
  TECGImportResult First, Again;
  std::string Error;
  ASSERT_EQ(Import(File, First, Error), TECGReadResult::Done) << Error;
  TRRList Markers;
  ASSERT_TRUE(LoadRRMarkers(First.ExamID + "RR.bfd", Markers));
  ASSERT_TRUE(ExportExaminationEDF(First.ExamID, Markers, Out, Error)) << Error;
  ASSERT_EQ(Import(Out, Again, Error), TECGReadResult::Done) << Error;
  EXPECT_TRUE(Again.FromAnnotations);
  EXPECT_EQ(Value(Again.ExamID, SeanceKey::Date), "05-03-2024 09:30");
  const auto Before = MarkerTimes(First.ExamID), After = MarkerTimes(Again.ExamID);
  // Must be fatal: the loop indexes After by the size of Before.
  ASSERT_EQ(After.size(), Before.size());
  for (std::size_t K = 0; K < Before.size(); ++K)
    EXPECT_NEAR(After[K], Before[K], 1e-4) << K; // EDF+ keeps onsets to 100 µs
}

// A cancelled import, and every failing one, leaves neither the examination nor its files.
TEST_F(ECGImport, CancelledOrFailedImportLeavesNothing) {
  const fs::path File = Dir.Path() / "long.edf";
  ASSERT_TRUE(WriteEdfFile(File, EDFLIB_FILETYPE_EDFPLUS, {TEdfChannel{}}, 300));
  TECGImportResult R;
  std::string Error;
  std::int64_t Seen = 0, Total = 0;
  const auto Cancel = [&](std::int64_t Done, std::int64_t Of) {
    Seen = Done;
    Total = Of;
    // Returning false stops the import. With 75000 samples, the first report at 37500 or later
    // cancels it, so Seen stays below Total.
    return Done < Of / 2;
  };
  EXPECT_EQ(Import(File, R, Error, {}, Cancel), TECGReadResult::Stopped);
  EXPECT_EQ(Total, 300 * 250);
  EXPECT_LT(Seen, Total);

  const fs::path Flat = Dir.Path() / "flat.edf", Noise = Dir.Path() / "noise.edf";
  ASSERT_TRUE(WriteEdfFile(Flat, EDFLIB_FILETYPE_EDFPLUS,
                           {{"ECG", "uV", 250, 5000, [](double) { return 42.0; }}}, 10));
  // A slow sine varies, so it passes the check for a constant channel and fails only when beats
  // are looked for.
  ASSERT_TRUE(WriteEdfFile(Noise, EDFLIB_FILETYPE_EDFPLUS,
                           {{"ECG", "uV", 250, 5000, [](double T) { return 2 * std::sin(T); }}},
                           10));
  // Channel counts from zero and the message from one, so Channel = 1 in a one-channel file is
  // reported as channel 2.
  struct TCase {
    fs::path File;
    TECGImportOptions Options;
    const char* Error;
  } Cases[] = {
      {Flat, {}, "канал «ECG» постоянен (все отсчёты равны): в нём нет ЭКГ"},
      {Noise,
       {},
       "в канале «ECG» не найдено сердечных сокращений (нужно не менее 3 интервалов): это не ЭКГ?"},
      {File, {.Channel = 1}, "в файле нет канала 2"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Import(C.File, R, Error, C.Options), TECGReadResult::Failed);
    EXPECT_EQ(Error, C.Error);
  }
  // The disk fills while ECG.bfd is written (inside a block, inside a record).
  SetSignalDiskSpaceForTesting(8 * 50000 + 3);
  // The limit is 400003 bytes, three past 50000 records of 8 bytes. The whole 300 s at 512
  // samples/s needs about 153600 records, so writing is bound to hit it.
  const TECGReadResult Full = Import(File, R, Error);
  // The limit outlives the call, so it is lifted before anything else is written or checked.
  SetSignalDiskSpaceForTesting(-1);
  EXPECT_EQ(Full, TECGReadResult::Failed);
  EXPECT_EQ(Error, "не удалось записать ECG.bfd: " + SystemErrorText(ENOSPC));
  // Checked once for the cancelled import, the three bad inputs and the full disk together: the
  // folder here, the database records below.
  EXPECT_TRUE(Examinations().empty());
  Db.Seance->SetParentID(PatientID);
  EXPECT_EQ(Db.Seance->RecordCount(), 0);
}

} // namespace

#include "acquisition/SignalFiles.h"

#include "acquisition/ECGSignal.h"

#include "base/AnsiText.h"
#include "store/Data.h"

#include "SignalFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// When set, every flock call of this test program fails with this error, as on a file system
// without locks.
std::atomic<int> FlockFailure{0};
} // namespace

// Stands in for the C library's flock in this test program.
extern "C" int flock(int Fd, int Operation) noexcept {
  if (const int Error = FlockFailure.load()) {
    errno = Error;
    return -1;
  }
  using TFlock = int (*)(int, int);
  static const auto Real = reinterpret_cast<TFlock>(::dlsym(RTLD_NEXT, "flock"));
  return Real(Fd, Operation);
}

namespace {

// One record as the file holds it (the test machine is little-endian).
std::string Rec(float First, float Second) {
  std::string R(8, '\0');
  std::memcpy(R.data(), &First, 4);
  std::memcpy(R.data() + 4, &Second, 4);
  return R;
}

const std::string EmptyNameHeader("ECG DATA FILE\r\nVersion=1.01\r\nPatient=\r\n<DATA>\0", 46);

std::vector<TSignalRecord> ReadAll(const fs::path& File, bool* Opened = nullptr) {
  std::vector<TSignalRecord> Out;
  TSignalFileHolder View(OpenSignalFile(File));
  if (Opened)
    *Opened = View != nullptr;
  if (View)
    for (std::int32_t i = 0; i < View->Count; ++i)
      Out.push_back(SignalRecordAt(*View, i));
  return Out;
}

class SignalFiles : public ::testing::Test {
protected:
  TTempDir Dir;
  fs::path File() const { return Dir.Path() / "ECG.bfd"; }
};

} // namespace

TEST(SignalFileNames, BuiltFromSessionBaseAndExtension) {
  EXPECT_EQ(SignalFileName("/db/DATA/Student0001_A/Testblock01/", "ECG", "bfd"),
            "/db/DATA/Student0001_A/Testblock01/ECG.bfd");
  EXPECT_EQ(SignalFileName("/x/", "RR", "bfd"), "/x/RR.bfd");
  EXPECT_EQ(SignalFileName("/x/", "RR", ""), "/x/RR");
}

TEST(SignalFileHeaders, AreByteExact) {
  EXPECT_EQ(SignalFileHeader(""), EmptyNameHeader);
  EXPECT_EQ(SignalHeaderStart.size(), 37u);
  // Windows-1251: "Ё" is 0xA8, "я" 0xFF; a character the code page lacks becomes "?".
  EXPECT_EQ(SignalFileHeader("Ёжик я€✓"), std::string(SignalHeaderStart) +
                                              "\xA8\xE6\xE8\xEA \xFF\x88?" + "\r\n<DATA>" +
                                              std::string(1, '\0'));
  // A zero byte in the name would end the header early and shift every record.
  const std::string WithZero = SignalFileHeader(std::string("a\0b", 3));
  EXPECT_EQ(WithZero.size(), 49u);
  EXPECT_EQ(WithZero.find('\0'), 48u);
}

TEST_F(SignalFiles, RecordingWritesHeaderOfTheParticipantAndRecords) {
  TDB Db;
  Db.Open(Dir.Dir());
  ASSERT_TRUE(Db.Patient->Add("Иванов"));
  const std::string PatientID = Db.Patient->ID();
  ASSERT_TRUE(Db.Patient->Add("Петров"));
  TSeanceData S;
  ASSERT_TRUE(AddSeanceRecord(PatientID, S, *Db.Seance));

  const int ECG = CreateSignalFile(*Db.Patient, S.ID, "ECG");
  const int RR = CreateSignalFile(*Db.Patient, S.ID, "RR");
  ASSERT_NE(ECG, -1);
  ASSERT_NE(RR, -1);
  EXPECT_EQ(Db.Patient->ID(), PatientID); // the lookup moved the cursor to the participant
  EXPECT_TRUE(WriteSignalRecord(ECG, 0.0f, 12.5f));
  EXPECT_TRUE(WriteSignalRecord(ECG, 0.001953125f, -3.25f));
  EXPECT_TRUE(WriteSignalRecord(RR, -0.01f, 0.8f));
  CloseSignalHandle(ECG);
  CloseSignalHandle(RR);

  const std::string Header =
      std::string(SignalHeaderStart) + Utf8ToCp1251("Иванов") + "\r\n<DATA>" + std::string(1, '\0');
  EXPECT_EQ(ReadBytes(S.ID + "ECG.bfd"), Header + Rec(0, 12.5f) + Rec(0.001953125f, -3.25f));
  EXPECT_EQ(ReadBytes(S.ID + "RR.bfd"), Header + Rec(-0.01f, 0.8f));

  // An examination folder outside any participant gets an empty name.
  const std::string Loose = Dir.Dir() + "loose/";
  fs::create_directories(Loose);
  const int H = CreateSignalFile(*Db.Patient, Loose, "ECG");
  ASSERT_NE(H, -1);
  CloseSignalHandle(H);
  EXPECT_EQ(ReadBytes(Loose + "ECG.bfd"), EmptyNameHeader);
}

TEST_F(SignalFiles, CreatingReplacesAnOldFileEntirely) {
  WriteBytes(File(), EmptyNameHeader + std::string(8000, 'x'));
  const int H = CreateSignalFileAt(File(), "");
  ASSERT_NE(H, -1);
  CloseSignalHandle(H);
  EXPECT_EQ(ReadBytes(File()), EmptyNameHeader);

  // A symbolic link in its place is replaced, its target left alone.
  const fs::path Target = Dir.Path() / "target";
  WriteBytes(Target, "keep");
  fs::remove(File());
  fs::create_symlink(Target, File());
  const int L = CreateSignalFileAt(File(), "");
  ASSERT_NE(L, -1);
  CloseSignalHandle(L);
  EXPECT_FALSE(fs::is_symlink(File()));
  EXPECT_EQ(ReadBytes(Target), "keep");

  EXPECT_EQ(CreateSignalFileAt(Dir.Path() / "missing" / "ECG.bfd", ""), -1);
  EXPECT_FALSE(WriteSignalRecord(-1, 1, 2));
  CloseSignalHandle(-1); // no effect
}

TEST_F(SignalFiles, RecordingHoldsTheFileExclusively) {
  const int H = CreateSignalFileAt(File(), "A");
  ASSERT_NE(H, -1);
  ASSERT_TRUE(WriteSignalRecord(H, 0, 1));
  bool Opened = true;
  ReadAll(File(), &Opened);
  EXPECT_FALSE(Opened); // a reader does not get a file that is being recorded
  EXPECT_EQ(CreateSignalFileAt(File(), "B"), -1); // nor does a second recording replace it
  ASSERT_TRUE(WriteSignalRecord(H, 0.001953125f, 2));
  CloseSignalHandle(H);

  auto Records = ReadAll(File(), &Opened);
  ASSERT_TRUE(Opened);
  ASSERT_EQ(Records.size(), 2u);
  EXPECT_EQ(Records[1].Second, 2.0f);

  // While a reader has it open, it is not replaced under the reader either.
  TSignalFileHolder View(OpenSignalFile(File()));
  ASSERT_TRUE(View);
  EXPECT_EQ(CreateSignalFileAt(File(), "B"), -1);
  EXPECT_EQ(SignalRecordAt(*View, 0).Second, 1.0f);
}

TEST_F(SignalFiles, WithoutLocksTheRecordingGoesOnUnlocked) {
  struct TNoLocks {
    explicit TNoLocks(int Error) { FlockFailure = Error; }
    ~TNoLocks() { FlockFailure = 0; }
  };
  for (const int Error : {ENOLCK, EOPNOTSUPP, EBADF}) {
    SCOPED_TRACE(Error);
    TNoLocks NoLocks(Error);
    WriteBytes(File(), EmptyNameHeader + Rec(9, 9)); // an old file is still replaced
    const int H = CreateSignalFileAt(File(), "A");
    ASSERT_NE(H, -1);
    EXPECT_TRUE(WriteSignalRecord(H, 0, 1));
    CloseSignalHandle(H);
    bool Opened = false;
    const auto Records = ReadAll(File(), &Opened);
    EXPECT_TRUE(Opened);
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Second, 1.0f);
  }
  // A file in use is still refused.
  TNoLocks InUse(EWOULDBLOCK);
  EXPECT_EQ(CreateSignalFileAt(File(), "B"), -1);
  bool Opened = true;
  ReadAll(File(), &Opened);
  EXPECT_FALSE(Opened);
  FlockFailure = 0;
  EXPECT_EQ(ReadAll(File()).size(), 1u);
}

// A file-size limit stands in for a full disk: the write that crosses it is cut short.
TEST_F(SignalFiles, FullDiskNeverLeavesPartialRecordsOrHeaders) {
  struct Limit {
    rlimit Old{};
    void (*OldHandler)(int);
    explicit Limit(rlim_t Bytes) {
      OldHandler = std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &Old);
      rlimit New = Old;
      New.rlim_cur = Bytes;
      setrlimit(RLIMIT_FSIZE, &New);
    }
    ~Limit() {
      setrlimit(RLIMIT_FSIZE, &Old);
      std::signal(SIGXFSZ, OldHandler);
    }
  };

  const int H = CreateSignalFileAt(File(), "");
  ASSERT_NE(H, -1);
  {
    Limit L(46 + 8 * 2 + 4); // room for two records and half of a third
    EXPECT_TRUE(WriteSignalRecord(H, 0, 1));
    EXPECT_TRUE(WriteSignalRecord(H, 1, 2));
    EXPECT_FALSE(WriteSignalRecord(H, 2, 3));
    EXPECT_EQ(fs::file_size(File()), 46u + 16u);
    EXPECT_FALSE(WriteSignalRecord(H, 3, 4));
  }
  EXPECT_TRUE(WriteSignalRecord(H, 4, 5)); // space again: the records stay aligned
  CloseSignalHandle(H);
  auto Records = ReadAll(File());
  ASSERT_EQ(Records.size(), 3u);
  EXPECT_EQ(Records[2].First, 4.0f);
  EXPECT_EQ(Records[2].Second, 5.0f);

  const fs::path Other = Dir.Path() / "RR.bfd";
  {
    Limit L(20); // not even the header fits
    EXPECT_EQ(CreateSignalFileAt(Other, ""), -1);
  }
  EXPECT_FALSE(fs::exists(Other));
}

// Blocks of records give the same bytes as one write a record, across the writer's blocks
// and the pieces a block is written in; a full disk mid-block (the test's hook, at a byte count
// inside a record) keeps the whole records before it and says ENOSPC.
TEST_F(SignalFiles, BlockWritesMatchSingleWritesAndStopOnWholeRecords) {
  std::vector<TSignalRecord> Records;
  for (int i = 0; i < 70001; ++i)
    Records.push_back({float(i) / 512, float(i % 977) - 400.25f});
  std::string Expected = EmptyNameHeader;
  for (const auto& R : Records)
    Expected += Rec(R.First, R.Second);

  const fs::path Whole = Dir.Path() / "whole.bfd";
  const int W = CreateSignalFileAt(Whole, "");
  ASSERT_NE(W, -1);
  EXPECT_EQ(WriteSignalRecords(W, Records.data(), Records.size()), Records.size());
  CloseSignalHandle(W);
  EXPECT_EQ(ReadBytes(Whole), Expected);

  const int H = CreateSignalFileAt(File(), "");
  ASSERT_NE(H, -1);
  {
    TSignalFileWriter Writer(H);
    bool Ok = true;
    for (const auto& R : Records)
      Ok = Writer.Append(R.First, R.Second) && Ok;
    EXPECT_TRUE(Ok);
    EXPECT_LT(Writer.Written(), std::int64_t(Records.size())); // the last block is still held
    EXPECT_TRUE(Writer.Flush());
    EXPECT_EQ(Writer.Written(), std::int64_t(Records.size()));
  }
  CloseSignalHandle(H);
  EXPECT_EQ(ReadBytes(File()), Expected);

  const int F = CreateSignalFileAt(File(), "");
  ASSERT_NE(F, -1);
  {
    TSignalFileWriter Writer(F);
    SetSignalDiskSpaceForTesting(8 * 40000 + 5);
    bool Ok = true;
    for (const auto& R : Records)
      Ok = Writer.Append(R.First, R.Second) && Ok;
    const int Error = errno;
    SetSignalDiskSpaceForTesting(-1);
    EXPECT_FALSE(Ok);
    EXPECT_EQ(Error, ENOSPC);
    EXPECT_EQ(Writer.Written(), 40000);
  }
  CloseSignalHandle(F);
  EXPECT_EQ(ReadBytes(File()), Expected.substr(0, 46 + 8 * 40000));
}

TEST_F(SignalFiles, DamagedOrForeignFilesGiveNothingOrTheWholeRecords) {
  struct Case {
    const char* What;
    std::string Bytes;
    bool Opens;
    std::size_t Records;
  };
  const Case Cases[] = {
      {"empty", "", false, 0},
      {"header only", EmptyNameHeader, true, 0},
      {"ends inside a record", EmptyNameHeader + Rec(0, 1) + Rec(1, 2) + "\1\2\3\4\5", true, 2},
      {"no zero byte", "ECG DATA FILE\r\nVersion=1.01\r\nPatient=\r\n<DATA>", true, 0},
      {"zero byte first", std::string(1, '\0') + Rec(5, 6), true, 1},
      {"zero byte last of a long text", std::string(1000, 'a') + std::string(1, '\0'), true, 0},
  };
  for (const Case& C : Cases) {
    WriteBytes(File(), C.Bytes);
    bool Opened = false;
    const auto Records = ReadAll(File(), &Opened);
    EXPECT_EQ(Opened, C.Opens) << C.What;
    EXPECT_EQ(Records.size(), C.Records) << C.What;
  }
  EXPECT_EQ(OpenSignalFile(Dir.Path() / "none.bfd"), nullptr);

  // Things that are not regular files: nothing, and no waiting for a FIFO's writer.
  fs::remove(File());
  fs::create_directory(File());
  EXPECT_EQ(OpenSignalFile(File()), nullptr);
  const fs::path Fifo = Dir.Path() / "RR.bfd";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  EXPECT_EQ(OpenSignalFile(Fifo), nullptr);
  CloseSignalFile(nullptr);
}

TEST_F(SignalFiles, UnreadableFileGivesNothing) {
  WriteBytes(File(), EmptyNameHeader + Rec(0, 1));
  fs::permissions(File(), fs::perms::none);
  if (::access(File().c_str(), R_OK) == 0)
    GTEST_SKIP() << "permissions do not stop this user from reading";
  EXPECT_EQ(OpenSignalFile(File()), nullptr);
  TECGChartData Data;
  EXPECT_FALSE(LoadECGPoints(File(), Data));
}

TEST_F(SignalFiles, HugeFilesAreRefusedWithoutReadingThem) {
  auto Sparse = [&](std::uint64_t Size) {
    fs::remove(File());
    WriteBytes(File(), EmptyNameHeader);
    fs::resize_file(File(), Size); // a hole: nothing is written
  };
  const std::uint64_t Full = 46 + std::uint64_t(MaxSignalRecords) * 8;
  Sparse(Full + 7); // a day of records and a partial one: still a signal file
  {
    TSignalFileHolder View(OpenSignalFile(File()));
    ASSERT_TRUE(View);
    EXPECT_EQ(View->Count, MaxSignalRecords);
    EXPECT_EQ(SignalRecordAt(*View, MaxSignalRecords - 1).First, 0.0f);
  }
  for (std::uint64_t Size : {Full + 8, std::uint64_t(1) << 34}) { // one record more; 16 GiB
    Sparse(Size);
    EXPECT_EQ(OpenSignalFile(File()), nullptr) << Size;
    TRRList List;
    EXPECT_FALSE(LoadRRMarkers(File(), List));
  }
}

TEST_F(SignalFiles, ECGPointsAndRealDuration) {
  const float Inf = std::numeric_limits<float>::infinity();
  WriteBytes(File(), EmptyNameHeader + Rec(0, 10) + Rec(0.001953125f, -20.5f) +
                         Rec(150, std::nanf("")) + Rec(Inf, 1) + Rec(61, 7) + "\1\2");
  TECGChartData Data;
  Data.Points.push_back({9, 9});
  ASSERT_TRUE(LoadECGPoints(File(), Data));
  ASSERT_EQ(Data.Points.size(), 3u); // records with a non-finite number give no point
  EXPECT_DOUBLE_EQ(Data.Points[1].X, 0.001953125 / 86400);
  EXPECT_DOUBLE_EQ(Data.Points[1].Y, -20.5);
  EXPECT_DOUBLE_EQ(Data.Points[2].X, 61.0 / 86400);
  EXPECT_EQ(Data.RealSessionDuration, 61); // (61 / 86400) * 86400 would truncate to 60

  struct Case {
    float LastTime;
    int Duration;
  };
  for (Case C : {Case{299.998f, 299}, Case{0.5f, 0}, Case{3e9f, 0}}) {
    WriteBytes(File(), EmptyNameHeader + Rec(0, 1) + Rec(C.LastTime, 2));
    ASSERT_TRUE(LoadECGPoints(File(), Data));
    EXPECT_EQ(Data.RealSessionDuration, C.Duration) << C.LastTime;
  }

  WriteBytes(File(), EmptyNameHeader);
  ASSERT_TRUE(LoadECGPoints(File(), Data));
  EXPECT_TRUE(Data.Points.empty());
  EXPECT_EQ(Data.RealSessionDuration, 0);
  Data.Points.push_back({1, 1});
  EXPECT_FALSE(LoadECGPoints(Dir.Path() / "none.bfd", Data));
  EXPECT_TRUE(Data.Points.empty());
}

TEST_F(SignalFiles, BeatMarkersFromRR) {
  const fs::path RR = Dir.Path() / "RR.bfd";
  WriteBytes(RR, EmptyNameHeader + Rec(-0.05f, 0.9f) + Rec(0.75f, 0.8f) + Rec(1.5f, 0.75f));
  TRRList List(5);
  List[0].IsBad = true;
  ASSERT_TRUE(LoadRRMarkers(RR, List));
  ASSERT_EQ(List.size(), 3u);
  const float Expected[] = {-50.0f, 750.0f, 1500.0f};
  for (std::size_t i = 0; i < List.size(); ++i) {
    EXPECT_FLOAT_EQ(List[i].Rtime, Expected[i]) << i;
    EXPECT_FALSE(List[i].IsBad) << i;
  }
  EXPECT_FALSE(LoadRRMarkers(Dir.Path() / "none.bfd", List));
  EXPECT_TRUE(List.empty());
}

TEST_F(SignalFiles, ECGTextExport) {
  const fs::path Out = Dir.Path() / "ecg.txt";
  struct Case {
    const char* What;
    std::string Records;
    std::string Text;
  };
  const Case Cases[] = {
      {"none", "", ""},
      {"one", Rec(0, 5), ""},
      {"three", Rec(0, 5) + Rec(0.001953125f, 0.08f) + Rec(0.00390625f, -1234.5f),
       "Samples per second=512\r\n5\r\n0.0799999982118607\r\n-1234.5\r\n"},
      {"uneven times", Rec(1, 0) + Rec(1.25f, std::nanf("")),
       "Samples per second=4\r\n0\r\nNAN\r\n"},
      {"equal times", Rec(1, 0) + Rec(1, 1), "Samples per second=INF\r\n0\r\n1\r\n"},
  };
  for (const Case& C : Cases) {
    WriteBytes(File(), EmptyNameHeader + C.Records);
    ASSERT_TRUE(ExportECGSamplesText(File(), Out)) << C.What;
    EXPECT_EQ(ReadBytes(Out), C.Text) << C.What;
  }

  // No ECG file: nothing is written, an earlier export stays as it was.
  WriteBytes(Out, "earlier");
  EXPECT_FALSE(ExportECGSamplesText(Dir.Path() / "none.bfd", Out));
  EXPECT_EQ(ReadBytes(Out), "earlier");
  EXPECT_FALSE(ExportECGSamplesText(Dir.Path() / "none.bfd", Dir.Path() / "new.txt"));
  EXPECT_FALSE(fs::exists(Dir.Path() / "new.txt"));
}

// The signal held for the ECG page gives exactly the points LoadECGPoints gives; the times of
// a gapless recording are implied, any other times are kept, so a gap stays a gap.
TEST_F(SignalFiles, ECGSignalHoldsTheSamePointsAndKeepsGaps) {
  struct Case {
    const char* Name;
    std::vector<std::pair<float, float>> Records;
    bool Uniform;
  };
  std::vector<std::pair<float, float>> Gapless, Gap, Damaged;
  for (int i = 0; i < 1000; ++i)
    Gapless.emplace_back(RecordedSampleTime(i), float(std::sin(i / 9.0) * 500));
  Gap = Gapless;
  for (int i = 600; i < 1000; ++i) // 100 samples lost in the middle
    Gap[std::size_t(i)].first = RecordedSampleTime(i + 100);
  Damaged = Gapless;
  Damaged[10].second = std::nanf(""); // left out: the later samples move up one index
  const Case Cases[] = {{"gapless", Gapless, true},
                        {"gap", Gap, false},
                        {"damaged", Damaged, false},
                        {"empty", {}, true}};
  for (const Case& C : Cases) {
    ASSERT_TRUE(WriteSignalRecords(File(), C.Records)) << C.Name;
    TECGChartData Points;
    TECGSignal Signal;
    ASSERT_TRUE(LoadECGPoints(File(), Points));
    ASSERT_TRUE(LoadECGSignal(File(), Signal));
    EXPECT_EQ(Signal.Uniform(), C.Uniform) << C.Name;
    EXPECT_EQ(Signal.RealSessionDuration(), Points.RealSessionDuration) << C.Name;
    ASSERT_EQ(std::size_t(Signal.Count()), Points.Points.size()) << C.Name;
    for (std::int32_t i = 0; i < Signal.Count(); ++i) {
      ASSERT_EQ(Signal.Time(i) / 86400.0, Points.Points[std::size_t(i)].X) << C.Name << i;
      ASSERT_EQ(Signal.Amplitude(i), Points.Points[std::size_t(i)].Y) << C.Name << i;
    }
    // Every window's index bounds and extremes agree with a plain scan.
    for (auto [From, To] : {std::pair{0.0, 2.0}, {0.5, 0.75}, {1.17, 1.3}, {1.9, 1.91}}) {
      const std::int32_t First = Signal.LowerIndex(From, 0, Signal.Count());
      std::int32_t Plain = 0;
      while (Plain < Signal.Count() && Signal.Time(Plain) < From)
        ++Plain;
      EXPECT_EQ(First, Plain) << C.Name << From;
      const std::int32_t Last = Signal.LowerIndex(To, 0, Signal.Count()) - 1;
      float Lo = 0, Hi = 0;
      if (Signal.MinMax(First, Last, Lo, Hi)) {
        float PlainLo = INFINITY, PlainHi = -INFINITY;
        for (std::int32_t i = First; i <= Last; ++i)
          PlainLo = std::min(PlainLo, Signal.Amplitude(i)),
          PlainHi = std::max(PlainHi, Signal.Amplitude(i));
        EXPECT_EQ(Lo, PlainLo) << C.Name << From;
        EXPECT_EQ(Hi, PlainHi) << C.Name << From;
      }
    }
  }
  TECGSignal Signal;
  EXPECT_FALSE(LoadECGSignal(Dir.Path() / "none.bfd", Signal));
  EXPECT_EQ(Signal.Count(), 0);
}

// Beyond 9 hours a float no longer tells neighbouring samples apart; the implied time does.
TEST_F(SignalFiles, ECGSignalTimesStayExactOnLongRecordings) {
  const std::int64_t Far = std::int64_t(20) * 3600 * 512;
  EXPECT_EQ(RecordedSampleTime(Far), RecordedSampleTime(Far + 1));
  WriteBytes(File(), EmptyNameHeader + Rec(0, 1) + Rec(RecordedSampleTime(1), 2));
  TECGSignal Signal;
  ASSERT_TRUE(LoadECGSignal(File(), Signal));
  ASSERT_TRUE(Signal.Uniform());
  EXPECT_NE(Signal.Time(std::int32_t(Far)), Signal.Time(std::int32_t(Far + 1)));
}

// RR.times goes beside RR.bfd for a recording longer than 9 hours only, and the markers take
// their times from it as long as it holds as many beats as RR.bfd.
TEST_F(SignalFiles, RRTimesBesideLongRecordings) {
  const fs::path RR = Dir.Path() / "RR.bfd";
  const fs::path Times = RRTimesFileName(RR);
  const std::int64_t Hour = 3600 * 512;
  const std::vector<std::int64_t> Beats = {512, 20 * Hour, 20 * Hour + 401, 20 * Hour + 803};

  ASSERT_TRUE(WriteRRFile(RR, "A", Beats, 9 * Hour)); // 9 h exactly: RR.bfd alone
  EXPECT_FALSE(fs::exists(Times));
  TRRList List;
  ASSERT_TRUE(LoadRRMarkers(RR, List));
  EXPECT_EQ(List[2].Rtime, float(double(Beats[2]) / 512) * 1000.0f); // the float seconds

  ASSERT_TRUE(WriteRRFile(RR, "A", Beats, 9 * Hour + 1));
  ASSERT_EQ(fs::file_size(Times), Beats.size() * 8);
  std::string Bytes(Beats.size() * 8, '\0');
  {
    std::FILE* F = std::fopen(Times.c_str(), "rb");
    ASSERT_NE(F, nullptr);
    ASSERT_EQ(std::fread(Bytes.data(), 1, Bytes.size(), F), Bytes.size());
    std::fclose(F);
  }
  EXPECT_EQ(Bytes.substr(8, 8), std::string("\x00\x80\x32\x02\x00\x00\x00\x00", 8)); // LE
  ASSERT_TRUE(LoadRRMarkers(RR, List));
  ASSERT_EQ(List.size(), Beats.size());
  for (std::size_t b = 0; b < Beats.size(); ++b)
    EXPECT_EQ(List[b].Rtime, float(double(Beats[b]) * 1000 / 512)) << b;

  // A count that differs from RR.bfd's: the file's own times are used.
  std::vector<std::int64_t> Back;
  EXPECT_TRUE(LoadRRTimes(RR, Beats.size(), Back));
  EXPECT_FALSE(LoadRRTimes(RR, Beats.size() - 1, Back));
  EXPECT_TRUE(Back.empty());
  // A new RR.bfd through the writer takes the stale RR.times away.
  TRRFileWriter W;
  ASSERT_TRUE(W.CreateAt(RR, "A"));
  EXPECT_FALSE(fs::exists(Times));
  EXPECT_TRUE(W.Append(0.5, 0.5f));
  EXPECT_TRUE(W.Append(1.25, 0.75f));
  EXPECT_TRUE(W.DropLast());
  EXPECT_TRUE(W.Append(1.5, 1.0f));
  EXPECT_TRUE(W.Finish(10 * Hour));
  ASSERT_TRUE(LoadRRTimes(RR, 2, Back));
  EXPECT_EQ(Back, (std::vector<std::int64_t>{256, 768}));
  const auto Records = ReadAll(RR);
  ASSERT_EQ(Records.size(), 2u);
  EXPECT_EQ(Records[1].First, 1.5f);
  EXPECT_EQ(Records[1].Second, 1.0f);
}

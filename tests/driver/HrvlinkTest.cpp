// The simulated sensor, loaded with dlopen from the program folder exactly as the program loads
// a sensor driver, and checked through its five C entry points only.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <numeric>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// POSIX has the program declare environ itself. It is the null-terminated array of "NAME=value"
// strings that ClearEnv walks.
extern char** environ;

namespace {

// The path contains a slash, so dlopen takes exactly this file and does not search the system
// library directories.
const std::string LibraryPath = std::string(KESAN_APP_DIR) + "/libhrvlink.so";
// Kept as a double so that dividing a sample counter by it gives fractional seconds: 256 / 512 is
// 0.5, not 0.
constexpr double SampleRate = 512;

using TOpen = std::int32_t (*)(std::int32_t);
using TStart = std::uint8_t (*)(std::int32_t, std::int32_t);
using TStop = std::int32_t (*)(std::int32_t);
using TClose = std::int32_t (*)(std::int32_t);
using TRead = const void* (*)(std::int32_t);

// Holds the five entry points as typed pointers. The signatures are written out by hand because
// dlsym knows nothing about types, so a change to the driver's interface has to be repeated in the
// aliases above.
struct TDriver {
  TOpen Open = nullptr;
  TStart Start = nullptr;
  TStop Stop = nullptr;
  TClose Close = nullptr;
  TRead Read = nullptr;

  static const TDriver& Get() {
    // Loaded on the first call and shared by all tests in the process. If Load throws, the static
    // stays uninitialised and the next call tries again.
    static const TDriver Driver = Load();
    return Driver;
  }

private:
  static TDriver Load() {
    // RTLD_NOW resolves the library's references here, so a missing dependency fails at load time
    // and not in the middle of a test. RTLD_LOCAL keeps general names such as Open and Close out
    // of the lookup of other libraries. The handle is not kept, so the library stays loaded and
    // the pointers stay valid until the process ends.
    void* Library = ::dlopen(LibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Library)
      throw std::runtime_error(::dlerror());
    TDriver D;
    // dlsym gives null for a name the library lacks. That is not checked here but in
    // ExportsExactlyTheFiveEntryPoints.
    D.Open = reinterpret_cast<TOpen>(::dlsym(Library, "Open"));
    D.Start = reinterpret_cast<TStart>(::dlsym(Library, "Start"));
    D.Stop = reinterpret_cast<TStop>(::dlsym(Library, "Stop"));
    D.Close = reinterpret_cast<TClose>(::dlsym(Library, "Close"));
    D.Read = reinterpret_cast<TRead>(::dlsym(Library, "Read"));
    return D;
  }
};

// The two fields the program reads, taken from the raw record as the program takes them.
struct TSample {
  float Value;           // device units
  std::uint32_t Counter; // samples, 512 per second
  double Uv() const { return 0.5 * Value; }
};

// Record must not be null and must have at least 132 readable bytes, since the counter occupies
// bytes 128 to 131. Copying with memcpy avoids any demand on the alignment or type of the driver's
// buffer, and the result stays usable whatever later reads do to that buffer.
TSample Decode(const void* Record) {
  TSample S;
  std::memcpy(&S.Value, Record, 4);
  std::memcpy(&S.Counter, static_cast<const char*>(Record) + 128, 4);
  return S;
}

// Compares the representation and not the number: 0.0 and -0.0 count as different, and a NaN
// equals a NaN with the same bits. This is what makes "the same samples" an exact claim.
bool SameBits(float A, float B) {
  return std::memcmp(&A, &B, 4) == 0;
}

// Every HRVLINK_* variable is cleared for the test and again afterwards.
class Hrvlink : public ::testing::Test {
protected:
  void SetUp() override {
    ClearEnv();
    // The process id and the test name keep test processes that run side by side out of each
    // other's files.
    FDir = std::filesystem::temp_directory_path() /
           ("hrvlink-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can come round again, so a folder left by an earlier run is emptied before use.
    std::filesystem::remove_all(FDir);
    std::filesystem::create_directories(FDir);
  }
  void TearDown() override {
    ClearEnv();
    // The overload with an error code does not throw for a file that cannot be removed, so
    // cleaning up does not fail a test that passed.
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }

  static void ClearEnv() {
    // The names are gathered first and unset afterwards, because unsetenv changes the very array
    // the loop is walking and entries could be skipped.
    std::vector<std::string> Names;
    for (char** E = environ; *E; ++E) {
      const std::string Entry = *E;
      // Matches only at position 0. An entry "HRVLINK_HR=55" leaves the name "HRVLINK_HR".
      if (Entry.rfind("HRVLINK_", 0) == 0)
        Names.push_back(Entry.substr(0, Entry.find('=')));
    }
    for (const std::string& Name : Names)
      ::unsetenv(Name.c_str());
  }
  static void Set(const std::string& Name, const std::string& Value) {
    ::setenv(Name.c_str(), Value.c_str(), 1);
  }
  // A quiet, unpaced, seeded signal for tests that compare sample by sample.
  static void SetBatch(std::uint64_t Seed) {
    // Call this after ClearEnv, which would remove both values again. Noise, mains hum, wander and
    // breathing keep their defaults; tests that want them off set them to 0 themselves.
    Set("HRVLINK_SEED", std::to_string(Seed));
    Set("HRVLINK_SPEED", "0");
  }

  std::filesystem::path File(const std::string& Name) const { return FDir / Name; }

  // Bound while the fixture is constructed, so the library is loaded before SetUp runs. A load
  // failure surfaces there as an exception.
  const TDriver& D = TDriver::Get();

  // Opens and starts a device; -1 when either fails.
  std::int32_t OpenStarted() const {
    const std::int32_t H = D.Open(0);
    if (H == -1)
      return -1;
    // A device that opened but did not start still has to be closed. The caller sees only -1 and
    // would have no handle to close it with.
    if (!D.Start(H, 3)) {
      D.Close(H);
      return -1;
    }
    return H;
  }

  // Count samples from an unpaced device; nulls are passed over (at most MaxNulls of them).
  std::vector<TSample> Record(std::size_t Count, std::size_t MaxNulls = 0) const {
    const std::int32_t H = OpenStarted();
    // ASSERT_NE returns without a value and so cannot be used in a function that returns a vector.
    // The failure is recorded here, and the checks of H below keep an invalid handle away from the
    // driver.
    EXPECT_NE(H, -1);
    std::vector<TSample> Out;
    std::size_t Nulls = 0;
    // The loop ends on the first null beyond MaxNulls; with the default of 0, that is the very
    // first one. The result can therefore be shorter than Count, which is why callers check its
    // size before indexing.
    while (H != -1 && Out.size() < Count && Nulls <= MaxNulls) {
      if (const void* R = D.Read(H))
        Out.push_back(Decode(R));
      else
        ++Nulls;
    }
    // The device is closed before returning, so callers read the truth file only after its writer
    // has finished with it.
    if (H != -1)
      D.Close(H);
    return Out;
  }

  // Expects one beat time in seconds on each line. A file that cannot be opened gives an empty
  // vector, the same as an empty file, so a test that cares must check for existence separately. A
  // line without a number makes std::stod throw.
  static std::vector<double> ReadTruth(const std::filesystem::path& Path) {
    std::ifstream In(Path);
    std::vector<double> Times;
    for (std::string Line; std::getline(In, Line);)
      Times.push_back(std::stod(Line));
    return Times;
  }

  std::filesystem::path FDir;
};

std::vector<double> Intervals(const std::vector<double>& Times) {
  std::vector<double> RR;
  for (std::size_t I = 1; I < Times.size(); ++I)
    RR.push_back(Times[I] - Times[I - 1]);
  return RR;
}

double Mean(const std::vector<double>& X) {
  return std::accumulate(X.begin(), X.end(), 0.0) / static_cast<double>(X.size());
}

// Sample standard deviation with N - 1 in the divisor, so it needs at least two values; a single
// one gives 0 / 0, which is NaN.
double Sd(const std::vector<double>& X) {
  const double M = Mean(X);
  double Sum = 0;
  for (double V : X)
    Sum += (V - M) * (V - M);
  return std::sqrt(Sum / static_cast<double>(X.size() - 1));
}

// Takes its argument by value because nth_element reorders it. X must not be empty. For an even
// count the upper of the two middle values is returned, not their mean: {1, 2, 3, 4} gives 3.
double Median(std::vector<double> X) {
  std::nth_element(X.begin(), X.begin() + static_cast<long>(X.size() / 2), X.end());
  return X[X.size() / 2];
}

// Power of the RR series in a band, treating the intervals as equally spaced at their mean
// (one value per beat, the way the program's spectrum takes them).
double BandPower(const std::vector<double>& RR, double LowHz, double HighHz) {
  const double M = Mean(RR);
  const std::size_t N = RR.size();
  // The span sets the frequency step. 300 intervals with a mean of 1 s span 300 s, so bin K lies
  // at K / 300 Hz and the band from 0.04 to 0.15 Hz takes bins 12 to 44.
  const double Span = M * static_cast<double>(N); // seconds
  double Power = 0;
  for (std::size_t K = 1; K < N / 2; ++K) {
    const double F = static_cast<double>(K) / Span;
    // The upper limit is excluded, so two bands that meet at 0.15 Hz do not both count the bin
    // lying there.
    if (F < LowHz || F >= HighHz)
      continue;
    // A plain Fourier sum for one bin. Nothing is scaled by N or by the bin width, so the returned
    // power means something only as a ratio to another band of the same series.
    double Re = 0, Im = 0;
    for (std::size_t J = 0; J < N; ++J) {
      const double A = 2 * std::numbers::pi * static_cast<double>(K * J) / static_cast<double>(N);
      Re += (RR[J] - M) * std::cos(A);
      Im -= (RR[J] - M) * std::sin(A);
    }
    Power += Re * Re + Im * Im;
  }
  return Power;
}

// Defined symbols of the shared library's dynamic symbol table.
std::set<std::string> ExportedSymbols(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  Elf64_Ehdr Header;
  if (Bytes.size() < sizeof Header)
    return {};
  // The structures are copied out of the byte string, since nothing guarantees that their offsets
  // in it are aligned for direct access.
  std::memcpy(&Header, Bytes.data(), sizeof Header);
  std::vector<Elf64_Shdr> Sections(Header.e_shnum);
  for (std::size_t I = 0; I < Sections.size(); ++I)
    std::memcpy(&Sections[I], Bytes.data() + Header.e_shoff + I * Header.e_shentsize,
                sizeof(Elf64_Shdr));
  std::set<std::string> Names;
  for (const Elf64_Shdr& S : Sections) {
    if (S.sh_type != SHT_DYNSYM)
      continue;
    // For a dynamic symbol table, sh_link is the index of the section holding its names; st_name
    // is an offset into that section.
    const Elf64_Shdr& Strings = Sections[S.sh_link];
    for (std::size_t Off = 0; Off + sizeof(Elf64_Sym) <= S.sh_size; Off += sizeof(Elf64_Sym)) {
      Elf64_Sym Sym;
      std::memcpy(&Sym, Bytes.data() + S.sh_offset + Off, sizeof Sym);
      // Undefined entries are what the library imports, local ones cannot be bound from outside,
      // and a zero st_name marks an entry without a name. What remains is what the library offers
      // to others.
      if (Sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(Sym.st_info) == STB_LOCAL || !Sym.st_name)
        continue;
      Names.insert(Bytes.data() + Strings.sh_offset + Sym.st_name);
    }
  }
  return Names;
}

TEST_F(Hrvlink, ExportsExactlyTheFiveEntryPoints) {
  // Comparing whole sets makes an additional export fail the test just as a missing one does.
  EXPECT_EQ(ExportedSymbols(LibraryPath),
            (std::set<std::string>{"Close", "Open", "Read", "Start", "Stop"}));
  EXPECT_TRUE(D.Open && D.Start && D.Stop && D.Close && D.Read);
  EXPECT_TRUE(std::filesystem::is_regular_file(LibraryPath));
  // is_regular_file follows links and would accept a link to a regular file, so the link itself
  // has to be ruled out separately.
  EXPECT_FALSE(std::filesystem::is_symlink(LibraryPath));
}

TEST_F(Hrvlink, SampleRecordAndCounter) {
  SetBatch(1);
  const std::int32_t H = OpenStarted();
  ASSERT_NE(H, -1);
  std::optional<std::uint32_t> Last;
  for (int I = 0; I < 5000; ++I) {
    const void* R = D.Read(H);
    ASSERT_NE(R, nullptr) << "an unpaced device always has a sample due";
    const auto* Bytes = static_cast<const unsigned char*>(R);
    // The value takes bytes 0 to 3 and the counter starts at byte 128; everything between them
    // must be zero.
    ASSERT_TRUE(std::all_of(Bytes + 4, Bytes + 128, [](unsigned char B) { return B == 0; }));
    const TSample S = Decode(R);
    ASSERT_TRUE(std::isfinite(S.Value));
    ASSERT_LT(std::fabs(S.Uv()), 5000);
    // The first sample must carry 0 and each later one exactly one more than its predecessor.
    ASSERT_EQ(S.Counter, Last ? *Last + 1 : 0u);
    Last = S.Counter;
  }
  D.Close(H);

  // The counter may start anywhere and wraps like a 32-bit device counter.
  Set("HRVLINK_COUNTER", "4294967290");
  const std::vector<TSample> Wrapped = Record(10);
  ASSERT_EQ(Wrapped.size(), 10u);
  // 4294967290 is 6 below 2^32, so samples 0 to 5 carry 4294967290 to 4294967295, sample 6 carries
  // 0 and sample 9 carries 3. The cast to 32 bits makes the expected value wrap in the same way.
  for (std::size_t I = 0; I < Wrapped.size(); ++I)
    EXPECT_EQ(Wrapped[I].Counter, static_cast<std::uint32_t>(4294967290u + I));
}

TEST_F(Hrvlink, Lifecycle) {
  SetBatch(2);
  const std::int32_t H = D.Open(0);
  ASSERT_NE(H, -1);
  EXPECT_EQ(D.Read(H), nullptr) << "not started";
  ASSERT_NE(D.Start(H, 3), 0);
  std::uint32_t Last = 0;
  // A hundred reads leave Last at 99, so the first sample after the restart has to carry 100. Time
  // spent stopped must not use up counter values.
  for (int I = 0; I < 100; ++I)
    Last = Decode(D.Read(H)).Counter;
  EXPECT_EQ(D.Stop(H), 1);
  EXPECT_EQ(D.Read(H), nullptr) << "stopped";
  ASSERT_NE(D.Start(H, 3), 0);
  const void* R = D.Read(H);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(Decode(R).Counter, Last + 1) << "a paused device resumes where it stood";

  // A second device runs independently of the first.
  const std::int32_t H2 = OpenStarted();
  ASSERT_NE(H2, -1);
  EXPECT_NE(H2, H);
  EXPECT_EQ(Decode(D.Read(H2)).Counter, 0u);

  EXPECT_EQ(D.Close(H), 1);
  EXPECT_EQ(D.Read(H), nullptr);
  EXPECT_EQ(D.Close(H), 0);
  EXPECT_EQ(D.Close(H2), 1);
  // Both devices are closed by now, so none of these numbers names an open one. H is in the list
  // to show that a closed handle is refused like one that was not handed out.
  for (std::int32_t Bad : {-1, 0, 17, 1000, H}) {
    EXPECT_EQ(D.Start(Bad, 3), 0) << Bad;
    EXPECT_EQ(D.Read(Bad), nullptr) << Bad;
    EXPECT_EQ(D.Stop(Bad), 0) << Bad;
    EXPECT_EQ(D.Close(Bad), 0) << Bad;
  }
}

TEST_F(Hrvlink, SameSeedSameSamplesWhateverThePacing) {
  SetBatch(42);
  // Two separate devices are opened one after the other, so equal samples also show that nothing
  // of the first device's signal state carries over into the second.
  const std::vector<TSample> A = Record(4 * 512);
  const std::vector<TSample> B = Record(4 * 512);
  ASSERT_EQ(A.size(), 4u * 512);
  ASSERT_EQ(B.size(), A.size());
  for (std::size_t I = 0; I < A.size(); ++I)
    ASSERT_TRUE(SameBits(A[I].Value, B[I].Value)) << I;

  // Paced at 5 times real time and read as fast as the loop goes: the same samples, with
  // nulls in between while no sample is due.
  Set("HRVLINK_SPEED", "5");
  const std::int32_t H = OpenStarted();
  ASSERT_NE(H, -1);
  std::vector<TSample> Paced;
  std::size_t Nulls = 0;
  // Four seconds of signal at 5 times real time take about 0.8 s. The deadline is there only so
  // that a driver that stops delivering fails the size check instead of hanging the test.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Paced.size() < A.size() && std::chrono::steady_clock::now() < Deadline) {
    if (const void* R = D.Read(H))
      Paced.push_back(Decode(R));
    else
      ++Nulls;
  }
  D.Close(H);
  ASSERT_EQ(Paced.size(), A.size());
  // Without a null the driver would not have paced at all, and the comparison below would merely
  // repeat the unpaced one.
  EXPECT_GT(Nulls, 0u);
  for (std::size_t I = 0; I < A.size(); ++I) {
    ASSERT_EQ(Paced[I].Counter, A[I].Counter);
    ASSERT_TRUE(SameBits(Paced[I].Value, A[I].Value)) << I;
  }

  Set("HRVLINK_SPEED", "0");
  Set("HRVLINK_SEED", "43");
  const std::vector<TSample> C = Record(512);
  std::size_t Same = 0;
  for (std::size_t I = 0; I < C.size(); ++I)
    Same += SameBits(C[I].Value, A[I].Value);
  // Single samples may coincide by chance, so fewer than 51 matches among 512 are accepted.
  EXPECT_LT(Same, C.size() / 10) << "another seed gives another signal";
}

// A null string leaves that variable unset. The Want values are then the driver's defaults, so
// changing a default means changing the first case too.
struct TRhythmCase {
  const char* Hr;
  const char* Hrv;
  const char* LfHf;
  double WantHr, WantSdMs, WantLfHf;
};

// Mean rate and SD from the truth file of ten minutes; LF/HF of the RR series of five minutes.
TEST_F(Hrvlink, RhythmFollowsTheSettings) {
  const TRhythmCase Cases[] = {
      {nullptr, nullptr, nullptr, 70, 50, 1.5}, // the defaults
      {"55", "90", "4", 55, 90, 4},
      {"95", "25", "0.5", 95, 25, 0.5},
  };
  for (const TRhythmCase& C : Cases) {
    SCOPED_TRACE(C.Hr ? C.Hr : "defaults");
    // Settings of the previous case would otherwise remain in force. Clearing has to come before
    // SetBatch, as it removes the seed and speed too.
    ClearEnv();
    SetBatch(7);
    for (auto [Name, Value] : {std::pair{"HRVLINK_HR", C.Hr}, std::pair{"HRVLINK_HRV", C.Hrv},
                               std::pair{"HRVLINK_LFHF", C.LfHf}})
      if (Value)
        Set(Name, Value);
    Set("HRVLINK_TRUTH", File("truth.txt").string());
    ASSERT_EQ(Record(600 * 512).size(), 600u * 512);

    const std::vector<double> RR = Intervals(ReadTruth(File("truth.txt")));
    const double Hr = 60 / Mean(RR);
    const double SdMs = 1000 * Sd(RR);
    // The limits scale with the target: for the defaults the rate may be off by 1.4 beats/min and
    // the SD by 7.5 ms.
    EXPECT_NEAR(Hr, C.WantHr, 0.02 * C.WantHr);
    EXPECT_NEAR(SdMs, C.WantSdMs, 0.15 * C.WantSdMs);

    // Converts five minutes into a number of intervals. At 70 beats/min the mean interval is about
    // 0.857 s, which gives about 350 of them.
    const std::vector<double> Five(RR.begin(), RR.begin() + static_cast<long>(300 / Mean(RR)));
    const double LfHf = BandPower(Five, 0.04, 0.15) / BandPower(Five, 0.15, 0.4);
    EXPECT_GT(LfHf, 0.8 * C.WantLfHf);
    EXPECT_LT(LfHf, 1.25 * C.WantLfHf);
    std::printf("HR %s: measured %.2f beats/min, RR SD %.1f ms, LF/HF %.2f\n",
                C.Hr ? C.Hr : "default", Hr, SdMs, LfHf);
  }
}

// R heights above the T-P baseline, µV after the program's x0.5.
std::vector<double> RHeights(const std::vector<TSample>& S, const std::vector<double>& Beats,
                             std::vector<long>* PeakOffsets = nullptr) {
  std::vector<double> Heights;
  // Beat times count from counter 0, while S may begin later. Subtracting the time of the first
  // sample turns a beat time into an index into S.
  const double Origin = S.front().Counter / SampleRate;
  // The first beat has no interval before it and the last may be cut off by the end of the
  // recording, so both are left out.
  for (std::size_t K = 1; K + 1 < Beats.size(); ++K) {
    const double RR = Beats[K] - Beats[K - 1];
    const long At = std::lround((Beats[K] - Origin) * SampleRate);
    // Keeps both the baseline window before the beat and the peak search after it inside S.
    if (At - RR * SampleRate < 0 || At + 10 >= static_cast<long>(S.size()))
      continue;
    // Searches 10 samples to either side, about 20 ms, so that the T wave or a neighbouring beat
    // cannot be taken for the R peak.
    long Peak = At - 10;
    for (long I = At - 10; I <= At + 10; ++I)
      if (S[static_cast<std::size_t>(I)].Uv() > S[static_cast<std::size_t>(Peak)].Uv())
        Peak = I;
    std::vector<double> Base;
    // The window scales with the interval before the beat: at 0.857 s it runs from about 0.39 s to
    // 0.26 s ahead of the R peak. The median keeps single noisy samples from shifting the
    // baseline.
    for (long I = At - std::lround(0.45 * RR * SampleRate);
         I <= At - std::lround(0.3 * RR * SampleRate); ++I)
      Base.push_back(S[static_cast<std::size_t>(I)].Uv());
    Heights.push_back(S[static_cast<std::size_t>(Peak)].Uv() - Median(Base));
    if (PeakOffsets)
      PeakOffsets->push_back(Peak - At);
  }
  return Heights;
}

TEST_F(Hrvlink, RPeaksWhereTheTruthSaysAndOfRealisticHeight) {
  // Clean: the highest sample is the one at the listed time, at the configured height.
  SetBatch(8);
  for (const char* Name : {"HRVLINK_NOISE", "HRVLINK_MAINS", "HRVLINK_WANDER", "HRVLINK_RESP_MOD"})
    Set(Name, "0");
  Set("HRVLINK_TRUTH", File("clean.txt").string());
  const std::vector<TSample> Clean = Record(60 * 512);
  std::vector<long> Offsets;
  const std::vector<double> CleanHeights = RHeights(Clean, ReadTruth(File("clean.txt")), &Offsets);
  // A minute at the default 70 beats/min holds about 70 beats. The check keeps the loop below from
  // passing on an empty or nearly empty list.
  ASSERT_GT(CleanHeights.size(), 60u);
  for (std::size_t I = 0; I < CleanHeights.size(); ++I) {
    EXPECT_LE(std::abs(Offsets[I]), 1) << I;
    EXPECT_NEAR(CleanHeights[I], 1200, 60) << I;
  }

  // Defaults (noise, hum, wander, breathing): R peaks of about 1 to 1.5 mV.
  ClearEnv();
  SetBatch(8);
  Set("HRVLINK_TRUTH", File("truth.txt").string());
  const std::vector<TSample> Real = Record(300 * 512);
  const std::vector<double> Heights = RHeights(Real, ReadTruth(File("truth.txt")));
  ASSERT_GT(Heights.size(), 300u);
  EXPECT_NEAR(Median(Heights), 1200, 100);
  EXPECT_GT(*std::min_element(Heights.begin(), Heights.end()), 850);
  EXPECT_LT(*std::max_element(Heights.begin(), Heights.end()), 1600);
  std::printf("R heights: median %.0f, range %.0f .. %.0f uV\n", Median(Heights),
              *std::min_element(Heights.begin(), Heights.end()),
              *std::max_element(Heights.begin(), Heights.end()));

  // The height is a setting, at any rate.
  ClearEnv();
  SetBatch(8);
  Set("HRVLINK_R_AMP", "600");
  // The faster rate shortens the intervals, so this also tests that height and baseline hold when
  // the waves lie closer together.
  Set("HRVLINK_HR", "110");
  Set("HRVLINK_TRUTH", File("small.txt").string());
  const std::vector<TSample> Small = Record(60 * 512);
  EXPECT_NEAR(Median(RHeights(Small, ReadTruth(File("small.txt")))), 600, 60);
}

TEST_F(Hrvlink, EctopicBeatsArePrematureWithACompensatoryPause) {
  for (const char* Rate : {"0", "6"}) {
    SCOPED_TRACE(Rate);
    ClearEnv();
    SetBatch(9);
    Set("HRVLINK_HRV", "10"); // a steady sinus rhythm shows the pause plainly
    Set("HRVLINK_ECTOPIC", Rate);
    Set("HRVLINK_TRUTH", File("truth.txt").string());
    // Only the truth file is wanted; the samples are dropped. The device must still run the full
    // ten minutes for the beats to be generated.
    Record(600 * 512);
    const std::vector<double> RR = Intervals(ReadTruth(File("truth.txt")));
    const double Typical = Median(RR);
    int Premature = 0;
    for (std::size_t K = 0; K + 1 < RR.size(); ++K) {
      // At 70 beats/min the typical interval is 0.857 s and the limit 0.686 s. A beat after 0.6 s
      // counts as premature, and the next interval must then be about 1.114 s to bring the pair
      // back to 1.714 s, within about 0.05 s.
      if (RR[K] >= 0.8 * Typical)
        continue;
      ++Premature;
      // The sinus node is not reset: the next sinus beat comes on time.
      EXPECT_NEAR(RR[K] + RR[K + 1], 2 * Typical, 0.06 * Typical) << K;
    }
    if (std::string(Rate) == "0")
      EXPECT_EQ(Premature, 0);
    else
      EXPECT_NEAR(Premature, 60, 20);
  }
}

// Each disturbance alone: the difference from the same seed's quiet signal (every part of the
// signal draws from its own random stream, so the rest is identical).
TEST_F(Hrvlink, DisturbancesHaveTheirSetSizeAndCharacter) {
  using TSettings = std::vector<std::pair<const char*, const char*>>;
  // Each run starts from the same seed with the four disturbances at 0. The given settings are
  // applied last, so they override those zeros.
  const auto Run = [&](const TSettings& Settings) {
    ClearEnv();
    SetBatch(10);
    for (const char* Quiet :
         {"HRVLINK_NOISE", "HRVLINK_MAINS", "HRVLINK_WANDER", "HRVLINK_RESP_MOD"})
      Set(Quiet, "0");
    for (const auto& [Name, Value] : Settings)
      Set(Name, Value);
    Set("HRVLINK_TRUTH", File("truth.txt").string());
    const std::vector<TSample> S = Record(120 * 512);
    std::vector<double> Uv;
    for (const TSample& X : S)
      Uv.push_back(X.Uv());
    return Uv;
  };
  const std::vector<double> Quiet = Run({});
  // Read straight after the quiet run, because every further Run writes to the same path.
  const std::vector<double> Beats = ReadTruth(File("truth.txt"));
  const auto Extra = [&](const TSettings& Settings) {
    // This D hides the fixture's driver table inside the lambda. Only the samples are needed here.
    std::vector<double> D = Run(Settings);
    for (std::size_t I = 0; I < D.size(); ++I)
      D[I] -= Quiet[I];
    return D;
  };
  const auto Rms = [](const std::vector<double>& X) {
    double S = 0;
    for (double V : X)
      S += V * V;
    return std::sqrt(S / static_cast<double>(X.size()));
  };
  const auto Amplitude = [](const std::vector<double>& X, double Hz) {
    double Re = 0, Im = 0;
    for (std::size_t I = 0; I < X.size(); ++I) {
      // Projects the signal onto one frequency; the factor 2 / N below turns the sum into a peak
      // amplitude, so a 100 µV sine reads 100. Over 120 s both 50 and 60 Hz complete whole cycles
      // (6000 and 7200), so neither leaks into the reading of the other.
      const double A = 2 * std::numbers::pi * Hz * static_cast<double>(I) / SampleRate;
      Re += X[I] * std::cos(A);
      Im += X[I] * std::sin(A);
    }
    return 2 * std::hypot(Re, Im) / static_cast<double>(X.size());
  };

  const std::vector<double> Noise = Extra({{"HRVLINK_NOISE", "40"}});
  EXPECT_NEAR(Rms(Noise), 40, 2);
  double Lag1 = 0;
  for (std::size_t I = 1; I < Noise.size(); ++I)
    Lag1 += Noise[I] * Noise[I - 1];
  // 1600 is the square of the set 40 µV, which turns the mean product of neighbours into a
  // correlation. Smoothed noise would come out well above 0.05.
  EXPECT_LT(std::fabs(Lag1 / static_cast<double>(Noise.size()) / 1600), 0.05) << "white";

  const std::vector<double> Hum = Extra({{"HRVLINK_MAINS", "100"}});
  EXPECT_NEAR(Amplitude(Hum, 50), 100, 10);
  EXPECT_LT(Amplitude(Hum, 60), 5);
  const std::vector<double> Hum60 = Extra({{"HRVLINK_MAINS", "100"}, {"HRVLINK_MAINS_HZ", "60"}});
  EXPECT_NEAR(Amplitude(Hum60, 60), 100, 10);
  EXPECT_LT(Amplitude(Hum60, 50), 5);

  const std::vector<double> Wander = Extra({{"HRVLINK_WANDER", "200"}});
  EXPECT_NEAR(Rms(Wander), 200, 70);
  std::vector<double> Step;
  for (std::size_t I = 1; I < Wander.size(); ++I)
    Step.push_back(Wander[I] - Wander[I - 1]);
  EXPECT_LT(Rms(Step), 1.0) << "slow: under 1 µV from one sample to the next";

  // Breathing changes the size of the heart signal, and with it the R heights.
  const std::vector<double> Mod = Extra({{"HRVLINK_RESP_MOD", "0.3"}});
  std::vector<double> Ratio;
  for (double B : Beats) {
    const auto At = static_cast<std::size_t>(std::lround(B * SampleRate));
    // Mod already holds the difference from the quiet signal, so the ratio is the relative change:
    // 300 µV more on a peak of 1200 gives 0.25. The 500 µV limit avoids dividing by small values
    // where no R peak was sampled.
    if (At < Quiet.size() && Quiet[At] > 500)
      Ratio.push_back(Mod[At] / Quiet[At]);
  }
  ASSERT_GT(Ratio.size(), 100u);
  EXPECT_NEAR(Mean(Ratio), 0, 0.1);
  EXPECT_NEAR(Sd(Ratio), 0.3, 0.1);
}

TEST_F(Hrvlink, ReplaysTextAndFloat32Files) {
  {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // device opens it. Its lines cover a comment, CRLF and LF endings, leading and trailing
    // blanks, an empty line, a plus sign and an exponent.
    std::ofstream(File("rec.txt"), std::ios::binary)
        << "# exported recording, uV\r\n12.5\r\n  -3 \r\n\r\n+4e2\n0\n";
    const float F32[] = {1.5f, -2.25f, 1000.0f};
    std::ofstream(File("rec.f32"), std::ios::binary)
        .write(reinterpret_cast<const char*>(F32), sizeof F32);
    std::ofstream(File("f32.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(F32), sizeof F32);
  }
  struct TCase {
    const char* Name;
    const char* Format;
    std::vector<float> Want; // device units
  };
  // Files hold µV and the record holds device units of half a µV, so 12.5 in the file must arrive
  // as 25.
  const TCase Cases[] = {
      {"rec.txt", nullptr, {25, -6, 800, 0}}, {"rec.f32", nullptr, {3, -4.5f, 2000}},
      {"f32.dat", "f32", {3, -4.5f, 2000}},   {"rec.txt", "text", {25, -6, 800, 0}},
      {"rec.f32", "mp3", {3, -4.5f, 2000}}, // an unknown format: chosen by the extension
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearEnv();
    SetBatch(1);
    Set("HRVLINK_REPLAY", File(C.Name).string());
    if (C.Format)
      Set("HRVLINK_REPLAY_FORMAT", C.Format);
    Set("HRVLINK_REPLAY_LOOP", "0");
    Set("HRVLINK_TRUTH", File("truth.txt").string());
    // Record is not used here, because the nulls after the last sample are part of what is tested.
    const std::int32_t H = OpenStarted();
    ASSERT_NE(H, -1);
    for (std::size_t I = 0; I < C.Want.size(); ++I) {
      const void* R = D.Read(H);
      ASSERT_NE(R, nullptr);
      EXPECT_EQ(Decode(R).Value, C.Want[I]);
      EXPECT_EQ(Decode(R).Counter, I);
    }
    for (int I = 0; I < 10; ++I)
      EXPECT_EQ(D.Read(H), nullptr) << "the file is over";
    D.Close(H);
    // ReadTruth returns an empty vector for a missing file too, so existence has to be checked
    // first.
    EXPECT_TRUE(std::filesystem::exists(File("truth.txt")));
    EXPECT_TRUE(ReadTruth(File("truth.txt")).empty()) << "a replay has no known beats";

    // Looping (the default) starts the file again and the counter runs on.
    ::unsetenv("HRVLINK_REPLAY_LOOP");
    // Two passes and one sample cross the join between end and start twice: for four values that
    // is 9 samples, the last being the first value again.
    const std::vector<TSample> Looped = Record(2 * C.Want.size() + 1);
    ASSERT_EQ(Looped.size(), 2 * C.Want.size() + 1);
    for (std::size_t I = 0; I < Looped.size(); ++I) {
      EXPECT_EQ(Looped[I].Value, C.Want[I % C.Want.size()]);
      EXPECT_EQ(Looped[I].Counter, I);
    }
  }
}

TEST_F(Hrvlink, UnusableReplayFilesFailOpen) {
  // In the first two files a good line comes before the bad one, so a single unreadable line must
  // reject the whole file. The others overflow a double, hold no values, or have 7 bytes, which is
  // not a multiple of 4.
  std::ofstream(File("comma.txt")) << "12.5\n12,5\n";
  std::ofstream(File("word.txt")) << "12.5\nabc\n";
  std::ofstream(File("huge.txt")) << "1e999\n";
  std::ofstream(File("empty.txt")) << "# nothing\n\n";
  std::ofstream(File("odd.f32"), std::ios::binary) << "1234567";
  std::ofstream(File("none.f32"), std::ios::binary) << "";
  std::filesystem::create_directories(File("folder.txt"));
  for (const char* Name : {"comma.txt", "word.txt", "huge.txt", "empty.txt", "odd.f32", "none.f32",
                           "missing.txt", "folder.txt"}) {
    Set("HRVLINK_REPLAY", File(Name).string());
    EXPECT_EQ(D.Open(0), -1) << Name;
  }
  // Removes the replay setting, which would make Open fail by itself and hide the effect of the
  // truth path.
  ClearEnv();
  Set("HRVLINK_TRUTH", File("no/such/folder/truth.txt").string());
  EXPECT_EQ(D.Open(0), -1) << "a truth file that cannot be written";
}

TEST_F(Hrvlink, OpenAndStartFaults) {
  Set("HRVLINK_FAULT", "open");
  EXPECT_EQ(D.Open(0), -1);

  Set("HRVLINK_FAULT", "start");
  const std::int32_t H = D.Open(0);
  ASSERT_NE(H, -1);
  EXPECT_EQ(D.Start(H, 3), 0);
  EXPECT_EQ(D.Read(H), nullptr);
  // A device whose start failed is still open and must accept one Close.
  EXPECT_EQ(D.Close(H), 1);
}

// A gap loses the samples and the counter jumps over them; a stall delivers nothing for a while
// and the counter goes on where it stood. Either way the samples that arrive are the
// fault-free device's samples with the same counter.
TEST_F(Hrvlink, GapsAndStalls) {
  SetBatch(12);
  Set("HRVLINK_TRUTH", File("clean.txt").string());
  // Five seconds are needed as reference although only three are read from the faulty device:
  // after a gap of 256 samples the 1536 received ones reach up to counter 1791.
  const std::vector<TSample> Clean = Record(5 * 512);
  const std::vector<double> CleanBeats = ReadTruth(File("clean.txt"));

  for (const char* Speed : {"0", "50"}) {
    for (const char* Fault : {"gap:1:0.5", "stall:1:0.5", "gap:1:0.5,stall:2:0.25"}) {
      SCOPED_TRACE(std::string(Fault) + " at speed " + Speed);
      ClearEnv();
      SetBatch(12);
      Set("HRVLINK_SPEED", Speed);
      Set("HRVLINK_FAULT", Fault);
      Set("HRVLINK_TRUTH", File("truth.txt").string());
      const std::int32_t H = OpenStarted();
      ASSERT_NE(H, -1);
      std::vector<TSample> Got;
      std::vector<std::size_t> NullsBefore; // nulls between a sample and the one before it
      std::size_t Nulls = 0;
      const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (Got.size() < 3 * 512 && std::chrono::steady_clock::now() < Deadline) {
        if (const void* R = D.Read(H)) {
          Got.push_back(Decode(R));
          // NullsBefore grows together with Got, so both can be indexed by the same sample number.
          NullsBefore.push_back(Nulls);
          Nulls = 0;
        } else {
          ++Nulls;
        }
      }
      D.Close(H);
      ASSERT_EQ(Got.size(), 3u * 512);

      const bool Gap = std::string(Fault).rfind("gap", 0) == 0;
      for (std::size_t I = 0; I < Got.size(); ++I) {
        std::uint32_t Want = static_cast<std::uint32_t>(I);
        // "gap:1:0.5" begins at 1 s, which is sample 512, and loses 0.5 s, which is 256 samples.
        // Got[512] therefore carries counter 768. A stall leaves the counters as they are.
        if (Gap && I >= 512)
          Want += 256;
        ASSERT_EQ(Got[I].Counter, Want) << I;
        ASSERT_TRUE(SameBits(Got[I].Value, Clean[Want].Value)) << I;
      }
      // Only an unpaced device gives a predictable number of nulls; when paced, it depends on how
      // fast the loop polls.
      if (std::string(Speed) == "0") {
        EXPECT_EQ(NullsBefore[512], 256u) << "one null per sample slot of the fault";
        if (std::string(Fault).find("stall:2") != std::string::npos) {
          // The stall at 2 s begins at counter 1024. After the gap that sample is number 1024 -
          // 256 = 768 in Got, and 0.25 s makes 128 nulls.
          EXPECT_EQ(NullsBefore[Gap ? 2 * 512 - 256 : 2 * 512], 128u);
        }
      }
      // A beat is listed with the first sample at or after its peak; when that sample is lost
      // in the gap, the beat is not listed. All others are, at the same times.
      const auto Lost = [&](double B) {
        // A beat at 0.999 s is at 511.49 samples, so sample 512 would list it and it is lost. One
        // at 1.499 s is at 767.49 and belongs to sample 768, the first to arrive after the gap.
        const double Next = std::ceil(B * SampleRate);
        return Gap && Next >= 512 && Next < 768;
      };
      std::vector<double> Want;
      for (double B : CleanBeats)
        if (B < Got.back().Counter / SampleRate && !Lost(B))
          Want.push_back(B);
      std::vector<double> Listed = ReadTruth(File("truth.txt"));
      // The driver may have listed beats beyond the last sample read, so extra entries are cut
      // off. A list that is too short stays short and fails the comparison.
      Listed.resize(std::min(Listed.size(), Want.size()));
      EXPECT_EQ(Listed, Want);
    }
  }
}

TEST_F(Hrvlink, NonFiniteSamplesNowAndThen) {
  SetBatch(13);
  const std::vector<TSample> Clean = Record(60 * 512);
  Set("HRVLINK_FAULT", "nan:60");
  const std::vector<TSample> Faulty = Record(60 * 512);
  ASSERT_EQ(Faulty.size(), Clean.size());
  int NaNs = 0, Infs = 0;
  for (std::size_t I = 0; I < Clean.size(); ++I) {
    ASSERT_EQ(Faulty[I].Counter, Clean[I].Counter);
    // Faulty values are sorted out before the bit comparison; every other sample must be
    // untouched, and the counter must run on through the faults.
    if (std::isnan(Faulty[I].Value))
      ++NaNs;
    else if (std::isinf(Faulty[I].Value))
      ++Infs;
    else
      ASSERT_TRUE(SameBits(Faulty[I].Value, Clean[I].Value)) << I;
  }
  EXPECT_GT(NaNs, 5);
  EXPECT_GT(Infs, 10);
  // The setting of 60 over one minute of signal is expected to give about 60 faults, NaN and
  // infinity together.
  EXPECT_NEAR(NaNs + Infs, 60, 25);
}

// A value that cannot be used changes nothing: the samples are those of the defaults.
TEST_F(Hrvlink, InvalidSettingsFallBackToDefaults) {
  SetBatch(14);
  const std::vector<TSample> Defaults = Record(3 * 512);
  // The values are unreadable, carry trailing text, or lie outside the accepted range; 4294967296
  // is the first number too large for the 32-bit counter. In the long fault list no entry may take
  // effect: if "open:1" did, no samples would arrive at all.
  const std::pair<const char*, const char*> Cases[] = {
      {"HRVLINK_HR", "abc"},          {"HRVLINK_HR", "72,5"},
      {"HRVLINK_HR", "-70"},          {"HRVLINK_HR", "1e999"},
      {"HRVLINK_HR", "nan"},          {"HRVLINK_HR", "500"},
      {"HRVLINK_HR", "70 bpm"},       {"HRVLINK_HRV", "-1"},
      {"HRVLINK_LFHF", "0"},          {"HRVLINK_VLF", "1.5"},
      {"HRVLINK_RESP_RATE", "1"},     {"HRVLINK_ECTOPIC", "often"},
      {"HRVLINK_R_AMP", "0"},         {"HRVLINK_NOISE", "-3"},
      {"HRVLINK_MAINS", "inf"},       {"HRVLINK_MAINS_HZ", "1000"},
      {"HRVLINK_WANDER", "12abc"},    {"HRVLINK_RESP_MOD", "2"},
      {"HRVLINK_COUNTER", "-1"},      {"HRVLINK_COUNTER", "4294967296"},
      {"HRVLINK_COUNTER", "1.5"},     {"HRVLINK_REPLAY_FORMAT", "mp3"},
      {"HRVLINK_REPLAY_LOOP", "yes"}, {"HRVLINK_FAULT", "bogus,gap:1,nan:-1,open:1,stall:x:1"},
      {"HRVLINK_FAULT", ",,"},        {"HRVLINK_HR", ""},
  };
  for (const auto& [Name, Value] : Cases) {
    ClearEnv();
    SetBatch(14);
    Set(Name, Value);
    const std::vector<TSample> Got = Record(3 * 512);
    ASSERT_EQ(Got.size(), Defaults.size()) << Name << "=" << Value;
    // Collected into one flag so that a bad setting reports one failure naming it, and not one for
    // each sample.
    bool Same = true;
    for (std::size_t I = 0; I < Got.size(); ++I)
      Same = Same && Got[I].Counter == Defaults[I].Counter &&
             SameBits(Got[I].Value, Defaults[I].Value);
    EXPECT_TRUE(Same) << Name << "=" << Value;
  }

  // An unreadable seed or speed still gives a working device (a seed from the clock, speed 1).
  for (const auto& [Name, Value] :
       {std::pair{"HRVLINK_SEED", "-5"}, std::pair{"HRVLINK_SPEED", "-2"}}) {
    // SetBatch is left out on purpose, so the invalid seed or speed is the only setting. The
    // signal cannot be predicted then, so only opening and starting are checked.
    ClearEnv();
    Set(Name, Value);
    const std::int32_t H = OpenStarted();
    ASSERT_NE(H, -1) << Name;
    D.Close(H);
  }
}

} // namespace

// The natures that trouble a fixed detector threshold are options; left at their defaults
// the signal is today's, sample for sample.
TEST_F(Hrvlink, BeatNaturesAreOptionsThatDefaultToTodaysSignal) {
  using TSettings = std::vector<std::pair<const char*, const char*>>;
  const auto Run = [&](const TSettings& Settings, bool Clean) {
    ClearEnv();
    SetBatch(11);
    Set("HRVLINK_HR", "60");
    // Besides the disturbances this also sets the rate variability to 0, which gives the T wave
    // measurements evenly spaced beats.
    if (Clean)
      for (const char* Quiet :
           {"HRVLINK_NOISE", "HRVLINK_MAINS", "HRVLINK_WANDER", "HRVLINK_RESP_MOD", "HRVLINK_HRV"})
        Set(Quiet, "0");
    for (const auto& [Name, Value] : Settings)
      Set(Name, Value);
    Set("HRVLINK_TRUTH", File("truth.txt").string());
    std::vector<double> Uv;
    for (const TSample& X : Record(60 * 512))
      Uv.push_back(X.Uv());
    return Uv;
  };
  // Compares the full vectors for exact equality, with the usual noise and variability left on, so
  // even one additional random draw in a shared stream would show.
  EXPECT_EQ(Run({}, false), Run({{"HRVLINK_T_AMP", "1"},
                                 {"HRVLINK_T_WIDTH", "1"},
                                 {"HRVLINK_T_DELAY", "1"},
                                 {"HRVLINK_ECTOPIC_WIDTH", "1"},
                                 {"HRVLINK_BURSTS", "0"}},
                                false));

  // The T wave: its peak after each R (clean signal, steady rate of 60/min) and its steepest
  // climb over 37 ms, the span the beat detector measures.
  struct TTWave {
    double Height = 0, DelaySec = 0, Climb = 0;
  };
  const auto TWave = [&](const TSettings& Settings) {
    const std::vector<double> S = Run(Settings, true);
    const std::vector<double> Beats = ReadTruth(File("truth.txt"));
    std::vector<double> Heights, Delays, Climbs;
    for (double R : Beats) {
      // The search runs from 0.12 to 0.6 s after the R peak: late enough to leave out the R wave,
      // and early enough to end before the next beat at 1 s.
      const auto From = static_cast<std::size_t>(std::lround((R + 0.12) * SampleRate));
      const auto To = static_cast<std::size_t>(std::lround((R + 0.6) * SampleRate));
      if (To >= S.size())
        break;
      std::size_t Peak = From;
      double Climb = 0;
      for (std::size_t I = From; I < To; ++I) {
        if (S[I] > S[Peak])
          Peak = I;
        // 19 samples at 512 per second are 37.1 ms. The index cannot fall below zero, because the
        // window begins at least 61 samples after a beat at time 0 or later.
        Climb = std::max(Climb, S[I] - S[I - 19]);
      }
      Heights.push_back(S[Peak]);
      Delays.push_back(static_cast<double>(Peak) / SampleRate - R);
      Climbs.push_back(Climb);
    }
    return TTWave{Median(Heights), Median(Delays), Median(Climbs)};
  };
  const TTWave Usual = TWave({});
  const TTWave Tall = TWave({{"HRVLINK_T_AMP", "2"}});
  const TTWave Late = TWave({{"HRVLINK_T_DELAY", "1.6"}});
  const TTWave Steep = TWave({{"HRVLINK_T_WIDTH", "0.6"}});
  EXPECT_NEAR(Tall.Height / Usual.Height, 2, 0.25);
  EXPECT_NEAR(Late.DelaySec / Usual.DelaySec, 1.6, 0.15);
  EXPECT_NEAR(Steep.Height / Usual.Height, 1, 0.2); // as tall, but climbing faster
  EXPECT_GT(Steep.Climb, 1.4 * Usual.Climb);
  std::printf("T wave: %.0f uV at %.3f s, climb %.0f uV / 37 ms\n", Usual.Height, Usual.DelaySec,
              Usual.Climb);

  // Bursts: nothing between them; 1 to 4 s of muscle noise and electrode motion each, a few
  // per minute.
  const std::vector<double> Quiet = Run({}, true);
  std::vector<double> Burst = Run({{"HRVLINK_BURSTS", "6"}}, true);
  for (std::size_t I = 0; I < Burst.size(); ++I)
    Burst[I] -= Quiet[I];
  std::vector<double> Lengths;
  std::size_t Start = 0;
  bool In = false;
  // Runs one step past the end, where Active is false, so that a burst reaching the last sample is
  // closed and counted too.
  for (std::size_t I = 0; I <= Burst.size(); ++I) {
    // Inside a burst the signal differs at (nearly) every sample; gaps of up to 0.1 s are
    // zero crossings of its envelope's edges, not ends.
    const bool Active = I < Burst.size() && std::fabs(Burst[I]) > 0;
    if (Active && !In) {
      In = true;
      Start = I;
    } else if (!Active && In) {
      // Looks ahead up to 51 samples, 0.1 s, for the signal to return. If a zero run starts at
      // 1000 and the difference is back at 1020, the burst goes on; with nothing before 1051 it
      // ended at 1000.
      std::size_t J = I;
      while (J < Burst.size() && J < I + 51 && Burst[J] == 0)
        ++J;
      if (J < Burst.size() && J < I + 51)
        continue;
      In = false;
      Lengths.push_back(static_cast<double>(I - Start) / SampleRate);
    }
  }
  // Stops the test here when too few bursts were found; max_element below must not be dereferenced
  // on an empty list.
  ASSERT_GE(Lengths.size(), 2u);
  EXPECT_LE(Lengths.size(), 14u);
  for (double L : Lengths)
    EXPECT_LE(L, 4.05);
  EXPECT_GT(*std::max_element(Lengths.begin(), Lengths.end()), 1.0);
}

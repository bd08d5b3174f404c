/*
 * Reads ECG recordings through three back ends: EDFlib inside the process, the WFDB functions, and
 * a separate BioSig reader process that answers over a binary stream. ReadECGFileInfo picks the
 * back end, fills the channel list and beat times and stores its choice in Info.Reader;
 * ReadECGChannel then takes that same Info and streams one channel to a sink in blocks. The EDF
 * and BioSig paths scale samples to microvolts with the factor stored for the channel. Between the
 * two calls, ECGChannelProblem and PreferredECGChannel judge which channel is usable.
 */
#include "acquisition/ECGFiles.h"

#include "acquisition/BiosigReply.h"
#include "acquisition/WfdbFiles.h"
#include "base/FileUtils.h"
#include "base/ReaderProcess.h"

#include <edflib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ----------------------------------------------------------------------------- common

std::string Lower(std::string S) {
  // The cast matters: labels may hold UTF-8 bytes above 127, and tolower is undefined for a
  // negative char.
  for (char& C : S)
    C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return S;
}

std::string Trim(const std::string& S) {
  // Strips spaces only, not tabs or line ends. For "  II " B is 2 and the last non-space is at 3,
  // so two characters remain; text of nothing but spaces gives an empty string.
  const auto B = S.find_first_not_of(' ');
  if (B == std::string::npos)
    return {};
  return S.substr(B, S.find_last_not_of(' ') - B + 1);
}

// Only a regular file is opened: a FIFO or a device would block the reader for ever.
bool CheckRegularFile(const fs::path& File, std::string& Error) {
  // stat comes before open, so a special file is refused without being opened. The open that
  // follows tests readability; O_NONBLOCK keeps it from hanging should the path turn into a FIFO
  // between the two calls.
  struct stat St {};
  if (::stat(File.c_str(), &St) != 0) {
    Error = "файл не найден: " + File.string();
    return false;
  }
  if (!S_ISREG(St.st_mode)) {
    Error = "это не обычный файл: " + File.string();
    return false;
  }
  TFileHandle Fd(::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!Fd.Valid()) {
    Error = "не удалось открыть файл " + File.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// A WFDB header is recognised by its extension, EDF and BDF by their first eight bytes whatever
// the file is called. Everything else, including a file that is shorter or cannot be opened, falls
// to BioSig, whose reader then reports the failure.
TECGReader ReaderFor(const fs::path& File) {
  if (Lower(File.extension().string()) == ".hea")
    return TECGReader::Wfdb;
  TFileHandle Fd(::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  char Head[8] = {};
  // The BDF mark is written as two literals because a hex escape takes in all hex digits that
  // follow: in "\xffBIOSEMI" the B would become part of the number.
  if (Fd.Valid() && ::read(Fd.Get(), Head, sizeof Head) == sizeof Head &&
      (std::memcmp(Head, "0       ", 8) == 0 || std::memcmp(Head,
                                                            "\xff"
                                                            "BIOSEMI",
                                                            8) == 0))
    return TECGReader::Edf;
  return TECGReader::Biosig;
}

// Beat annotations as EDF+ writers name them (our own export writes "R").
bool IsBeatAnnotation(const std::string& Text) {
  static const char* const Names[] = {"r",      "n",      "qrs",   "beat",
                                      "r-peak", "r peak", "rpeak", "normal beat"};
  // The whole text has to match, not a part of it: " QRS " becomes "qrs" and counts as a beat,
  // while "rhythm" does not, although it starts with "r".
  const std::string T = Lower(Trim(Text));
  return std::any_of(std::begin(Names), std::end(Names), [&](const char* N) { return T == N; });
}

// ----------------------------------------------------------------------------- EDFlib

std::string EdfErrorText(int Code) {
  switch (Code) {
  case EDFLIB_MALLOC_ERROR:
    return "не хватает памяти для чтения файла";
  case EDFLIB_NO_SUCH_FILE_OR_DIRECTORY:
    return "файл не найден";
  case EDFLIB_FILE_CONTAINS_FORMAT_ERRORS:
    return "файл EDF/BDF повреждён: заголовок неверен или не сходится с размером файла "
           "(например, обещает больше отсчётов, чем в файле есть)";
  case EDFLIB_FILE_READ_ERROR:
    return "файл EDF/BDF оборван или не читается";
  case EDFLIB_NUMBER_OF_SIGNALS_INVALID:
    return "недопустимое число каналов в заголовке EDF/BDF (не более " +
           std::to_string(EDFLIB_MAXSIGNALS) + ")";
  case EDFLIB_FILE_IS_DISCONTINUOUS:
    return "прерывистые записи EDF+D/BDF+D не поддерживаются";
  default:
    return "файл EDF/BDF не удалось прочитать (код " + std::to_string(Code) + ")";
  }
}

// An open EDF file; the header struct is large, so it lives on the heap.
class TEdfFile {
public:
  bool Open(const fs::path& File, bool Annotations, std::string& Error, int& Code) {
    FHdr = std::make_unique<edf_hdr_struct>();
    if (edfopen_file_readonly(File.c_str(), FHdr.get(),
                              Annotations ? EDFLIB_READ_ALL_ANNOTATIONS
                                          : EDFLIB_DO_NOT_READ_ANNOTATIONS) != 0) {
      // After a failed open EDFlib leaves its error code in filetype. The caller gets it in Code
      // to decide on a fallback, and FOpen stays false so that the destructor closes nothing.
      Code = FHdr->filetype;
      Error = EdfErrorText(Code);
      return false;
    }
    FOpen = true;
    return true;
  }
  ~TEdfFile() {
    if (FOpen)
      edfclose_file(FHdr->handle);
  }
  edf_hdr_struct& Hdr() { return *FHdr; }

private:
  std::unique_ptr<edf_hdr_struct> FHdr;
  bool FOpen = false;
};

// What makes an EDF or BDF header that EDFlib refused unusable also for another reader: more
// channels than EDFlib takes, a channel whose physical or digital range is empty (its values
// cannot be recovered), a file shorter than the header promises. Empty when none of these
// (or when the header is too damaged to say).
std::string EdfHeaderProblem(const fs::path& File) {
  TFileHandle Fd(::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  std::string Head(256, '\0');
  struct stat St {};
  if (!Fd.Valid() || ::fstat(Fd.Get(), &St) != 0 || ::pread(Fd.Get(), Head.data(), 256, 0) != 256)
    return {};
  // Text that does not start with a number gives -1, which Count below turns into 0.
  auto Number = [](const std::string& Field) {
    double V = -1;
    return std::sscanf(Field.c_str(), "%lf", &V) == 1 ? V : -1.0;
  };
  // A count from a header field: eight digits at most in a sound file, though "%lf" also
  // reads "1e300", "inf" and "nan" there; anything not a positive finite number is none.
  auto Count = [](double V) {
    return std::isfinite(V) && V > 0 ? static_cast<long long>(std::min(V, 99999999.0)) : 0LL;
  };
  // The fixed header holds the number of data records at byte 236 and the number of signals at
  // byte 252. A record count of "-1", which EDF uses for unknown, becomes 0 here, and the function
  // returns without a verdict.
  const long long Records = Count(Number(Head.substr(236, 8)));
  const long long Signals = Count(Number(Head.substr(252, 4)));
  if (Records <= 0 || Signals <= 0)
    return {};
  if (Signals > EDFLIB_MAXSIGNALS)
    return "в файле " + std::to_string(Signals) +
           " каналов: больше, чем может быть в записи ЭКГ (не более " +
           std::to_string(EDFLIB_MAXSIGNALS) + ")";
  const auto N = static_cast<std::size_t>(Signals);
  std::string Fields(N * 256, '\0');
  if (::pread(Fd.Get(), Fields.data(), Fields.size(), 256) != static_cast<ssize_t>(Fields.size()))
    return "файл оборван: заголовок неполон";
  // Signal headers are stored field by field, not channel by channel: all N values of one field,
  // then all N of the next. Offset is the total width of the preceding fields for one channel.
  // With N = 2 the physical minimum of channel 1 starts at 2 × 104 + 1 × 8 = 216 in Fields.
  auto Field = [&](std::size_t Offset, std::size_t K) {
    return Number(Fields.substr(N * Offset + K * 8, 8));
  };
  long long PerRecord = 0; // at most 640 × 99,999,999
  for (std::size_t K = 0; K < N; ++K) {
    // Offsets 104 and 112 are the physical minimum and maximum, 120 and 128 the digital ones. The
    // scaling divides by the digital span, and an empty physical span would map all samples to one
    // value.
    if (Field(104, K) == Field(112, K) || Field(120, K) == Field(128, K))
      return "в канале " + std::to_string(K + 1) +
             " заголовок задаёт пустой диапазон (минимум равен максимуму): значения не "
             "восстановить";
    PerRecord += Count(Field(216, K));
  }
  // EDF stores a sample in two bytes, BDF in three. Two channels of 256 samples in each of 10 EDF
  // records promise 256 × 3 + 10 × 512 × 2 = 11008 bytes; a file of 11000 bytes is then reported
  // as short, while a longer file passes.
  const long long Width = Head[0] == '0' ? 2 : 3;
  // Counted in doubles: records × samples × width may pass the range of 64-bit integers.
  const double Promised =
      256.0 * (static_cast<double>(N) + 1) +
      static_cast<double>(Records) * static_cast<double>(PerRecord) * static_cast<double>(Width);
  if (static_cast<double>(St.st_size) < Promised) {
    char Bytes[32];
    std::snprintf(Bytes, sizeof Bytes, "%.0f", Promised);
    return "файл короче, чем обещает заголовок: " + std::to_string(St.st_size) + " байт из " +
           Bytes + " (файл оборван?)";
  }
  return {};
}

bool ReadEdfInfo(const fs::path& File, TECGFileInfo& Info, std::string& Error, int& Code) {
  TEdfFile F;
  if (!F.Open(File, true, Error, Code))
    return false;
  const edf_hdr_struct& H = F.Hdr();
  static const char* const Names[] = {"EDF", "EDF+", "BDF", "BDF+"};
  // The four names are indexed by EDFlib's file type, 0 to 3; the range test guards the array.
  Info.Format = H.filetype >= 0 && H.filetype <= 3 ? Names[H.filetype] : "EDF";
  for (int K = 0; K < H.edfsignals; ++K) {
    const auto& S = H.signalparam[K];
    TECGChannelInfo C;
    C.Label = Trim(S.label);
    C.Unit = Trim(S.physdimension);
    // EDFlib gives the record duration in units of 100 ns, with EDFLIB_TIME_DIMENSION of them in a
    // second: 256 samples in a record of 10,000,000 units are 256 Hz. A duration of zero gives
    // rate 0, which ECGChannelProblem refuses later.
    C.SampleRate = H.datarecord_duration > 0 ? static_cast<double>(S.smp_in_datarecord) *
                                                   EDFLIB_TIME_DIMENSION / H.datarecord_duration
                                             : 0;
    C.Samples = S.smp_in_file;
    // An empty physical range gets factor 0, the same mark as a unit that is not a voltage, so one
    // test in ECGChannelProblem covers both.
    C.MicrovoltsPerUnit = S.phys_max == S.phys_min ? 0 : MicrovoltsPerUnit(C.Unit);
    Info.Channels.push_back(C);
  }
  Info.StartDate = ECGDateText(H.startdate_day, H.startdate_month, H.startdate_year,
                               H.starttime_hour, H.starttime_minute);
  for (long long N = 0; N < H.annotations_in_file; ++N) {
    // An annotation that cannot be fetched is skipped and does not fail the file. Onsets have the
    // same 100 ns unit as the record duration and become seconds.
    edf_annotation_struct A{};
    if (edf_get_annotation(H.handle, static_cast<int>(N), &A) == 0 &&
        IsBeatAnnotation(A.annotation))
      Info.BeatTimes.push_back(static_cast<double>(A.onset) / EDFLIB_TIME_DIMENSION);
  }
  std::sort(Info.BeatTimes.begin(), Info.BeatTimes.end());
  return true;
}

// Channel indexes both Info.Channels and EDFlib's signal table, so Info must come from ReadEdfInfo
// on this same file. The sink may already have received blocks when Failed is returned; a caller
// has to treat those as incomplete.
TECGReadResult ReadEdfChannel(const fs::path& File, const TECGFileInfo& Info, int Channel,
                              std::int64_t MaxSamples, const TECGSampleSink& Sink,
                              std::string& Error) {
  TEdfFile F;
  int Code = 0;
  if (!F.Open(File, false, Error, Code))
    return TECGReadResult::Failed;
  const double Scale = Info.Channels[static_cast<std::size_t>(Channel)].MicrovoltsPerUnit;
  // MaxSamples is an upper limit: the shorter of it and the channel decides, and a limit of zero
  // or less ends in Done without a call to the sink.
  std::int64_t Left = std::min<std::int64_t>(MaxSamples, F.Hdr().signalparam[Channel].smp_in_file);
  constexpr int kBlock = 1 << 16;
  std::vector<double> Buf(kBlock);
  std::vector<float> Out(kBlock);
  while (Left > 0) {
    const int N = static_cast<int>(std::min<std::int64_t>(Left, kBlock));
    // EDFlib advances its own read position, so successive calls continue where the last one
    // ended. 100,000 samples come as 65,536 and then 34,464. Getting nothing while Left is
    // positive means that the file ended early.
    const int Got = edfread_physical_samples(F.Hdr().handle, Channel, N, Buf.data());
    if (Got <= 0) {
      Error = "файл EDF/BDF оборван: не удалось прочитать отсчёты";
      return TECGReadResult::Failed;
    }
    for (int K = 0; K < Got; ++K)
      Out[static_cast<std::size_t>(K)] =
          static_cast<float>(Buf[static_cast<std::size_t>(K)] * Scale);
    if (!Sink(Out.data(), static_cast<std::size_t>(Got)))
      return TECGReadResult::Stopped;
    Left -= Got;
  }
  return TECGReadResult::Done;
}

// ----------------------------------------------------------------------------- BioSig

constexpr int kBiosigTimeoutMs = 30000;

struct TBiosigSettings {
  fs::path Program;
  int TimeoutMs = kBiosigTimeoutMs;
};
// One shared instance for path and timeout: BiosigReaderPath, Deadline and TimeoutText read it,
// SetBiosigReaderForTesting changes it.
TBiosigSettings& BiosigSettings() {
  static TBiosigSettings S;
  return S;
}

std::string TimeoutText() {
  const int Ms = BiosigSettings().TimeoutMs;
  // Whole seconds are shown as seconds, other values in milliseconds: 30000 gives "30 с", 1500
  // gives "1500 мс".
  return "программа чтения файла не ответила за " +
         (Ms % 1000 == 0 ? std::to_string(Ms / 1000) + " с" : std::to_string(Ms) + " мс") +
         ": файл, по-видимому, повреждён или имеет неподдерживаемый формат";
}

// Reads exactly Size bytes of the reader's answer; the deadline restarts with every piece,
// so a long file may take its time as long as the reader keeps answering.
class TBiosigAnswer {
public:
  explicit TBiosigAnswer(TReaderProcess& P) : FP(P) {}
  bool Bytes(void* To, std::size_t Size) {
    auto* P = static_cast<char*>(To);
    while (Size > 0) {
      // One read may bring more than was asked for. The surplus stays in FBuf for the next call,
      // so the whole answer has to be read through the same TBiosigAnswer; a second one on this
      // process would miss those bytes.
      if (FPos == FBuf.size()) {
        FBuf.resize(1 << 16);
        std::size_t Got = 0;
        const auto R = FP.Read(FBuf.data(), FBuf.size(), Deadline(), Got);
        FBuf.resize(Got);
        FPos = 0;
        if (R != TReaderProcess::TRead::Data) {
          // Separates a silent reader from one whose output ended or failed, so that callers can
          // choose between the timeout text and the damaged-file text.
          FTimedOut = R == TReaderProcess::TRead::TimedOut;
          return false;
        }
      }
      const std::size_t N = std::min(Size, FBuf.size() - FPos);
      std::memcpy(P, FBuf.data() + FPos, N);
      FPos += N;
      P += N;
      Size -= N;
    }
    return true;
  }
  // Copies raw bytes into the value, so T must be a plain type with the same size and byte order
  // as the reader writes.
  template <typename T> bool Get(T& V) { return Bytes(&V, sizeof V); }
  bool Text(std::string& T) {
    std::uint32_t N = 0;
    // The length is checked before the resize, so a damaged answer cannot ask for a huge
    // allocation.
    if (!Get(N) || N > BiosigReply::kMaxTextBytes)
      return false;
    T.resize(N);
    return Bytes(T.data(), N);
  }
  bool TimedOut() const { return FTimedOut; }

private:
  static TReaderProcess::TClock::time_point Deadline() {
    return TReaderProcess::TClock::now() + std::chrono::milliseconds(BiosigSettings().TimeoutMs);
  }
  TReaderProcess& FP;
  std::string FBuf;
  std::size_t FPos = 0;
  bool FTimedOut = false;
};

// Starts the reader and reads the head of its answer; false with Error set.
bool StartBiosig(TReaderProcess& P, TBiosigAnswer& A, const std::vector<std::string>& Args,
                 std::string& Error) {
  // On false the process may already be running; both callers then call P.Finish(true).
  const fs::path Program = BiosigReaderPath();
  if (Program.empty()) {
    Error = "нет программы чтения kesan-biosig-reader в папке программы";
    return false;
  }
  std::string Why;
  if (!P.Start(Program, Args, Why)) {
    Error = "не удалось запустить программу чтения: " + Why;
    return false;
  }
  std::uint32_t Magic = 0, Status = 0;
  // The mark comes first, so output in some other form is refused before its bytes are taken for a
  // status.
  if (!A.Get(Magic) || Magic != BiosigReply::kMagic || !A.Get(Status)) {
    Error = A.TimedOut() ? TimeoutText() : "программа чтения файла остановилась: файл повреждён";
    return false;
  }
  if (Status != BiosigReply::kStatusOk) {
    // With a status other than OK the reader's own message follows; a missing or empty one is
    // replaced so that Error is never left blank.
    if (!A.Text(Error) || Error.empty())
      Error = "файл не удалось прочитать";
    return false;
  }
  return true;
}

bool ReadBiosigInfo(const fs::path& File, TECGFileInfo& Info, std::string& Error) {
  TReaderProcess P;
  TBiosigAnswer A(P);
  if (!StartBiosig(P, A, {"info", File.string()}, Error)) {
    P.Finish(true);
    return false;
  }
  std::uint32_t Count = 0, Beats = 0, End = 0;
  // The order of these reads is the wire format: format, date, channel count, channels, beat
  // count, beat times, end mark. Each && stops at the first failure, because after a missing piece
  // the following bytes would be misread. The counts are checked against their limits before the
  // loops use them.
  bool Ok = A.Text(Info.Format) && A.Text(Info.StartDate) && A.Get(Count) &&
            Count <= BiosigReply::kMaxChannels;
  for (std::uint32_t K = 0; Ok && K < Count; ++K) {
    TECGChannelInfo C;
    Ok = A.Text(C.Label) && A.Text(C.Unit) && A.Get(C.SampleRate) && A.Get(C.Samples);
    C.Label = Trim(C.Label);
    C.MicrovoltsPerUnit = MicrovoltsPerUnit(C.Unit);
    // A channel that was only partly read is added too, but Ok then ends the loop and
    // ReadECGFileInfo clears Info on failure.
    Info.Channels.push_back(C);
  }
  Ok = Ok && A.Get(Beats) && Beats <= BiosigReply::kMaxBeats;
  for (std::uint32_t K = 0; Ok && K < Beats; ++K) {
    double T = 0;
    Ok = A.Get(T);
    // A beat time that is negative, infinite or NaN is dropped, though its bytes are consumed to
    // stay in step with the stream. Dropping NaN also matters for the sort below, which needs a
    // consistent order.
    if (std::isfinite(T) && T >= 0)
      Info.BeatTimes.push_back(T);
  }
  // Without the end mark the answer counts as broken, even if all fields before it arrived.
  Ok = Ok && A.Get(End) && End == BiosigReply::kEnd;
  P.Finish(!Ok);
  if (!Ok) {
    Error = A.TimedOut() ? TimeoutText() : "программа чтения файла остановилась: файл повреждён";
    return false;
  }
  std::sort(Info.BeatTimes.begin(), Info.BeatTimes.end());
  return true;
}

TECGReadResult ReadBiosigChannel(const fs::path& File, const TECGFileInfo& Info, int Channel,
                                 std::int64_t MaxSamples, const TECGSampleSink& Sink,
                                 std::string& Error) {
  TReaderProcess P;
  TBiosigAnswer A(P);
  if (!StartBiosig(P, A,
                   {"read", File.string(), std::to_string(Channel), std::to_string(MaxSamples)},
                   Error)) {
    P.Finish(true);
    return TECGReadResult::Failed;
  }
  // Info must describe this same file as BioSig numbers its channels: the index goes to the reader
  // as an argument and also selects the scale here.
  const double Scale = Info.Channels[static_cast<std::size_t>(Channel)].MicrovoltsPerUnit;
  std::vector<float> Block;
  // The samples come as blocks, each a count N followed by N floats. A count of 0 closes the
  // stream and is followed by the end mark; kFailedBlock in place of a count announces an error
  // text. Each break leads to the common failure exit below the loop.
  for (;;) {
    std::uint32_t N = 0;
    if (!A.Get(N))
      break;
    // Tested before the size limit, because this value is a marker and not a length.
    if (N == BiosigReply::kFailedBlock) {
      if (!A.Text(Error) || Error.empty())
        Error = "ошибка чтения";
      Error = "файл не удалось дочитать: " + Error;
      P.Finish(true);
      return TECGReadResult::Failed;
    }
    if (N == 0) {
      std::uint32_t End = 0;
      // The end mark alone is not enough: Finish must also report success before the channel
      // counts as complete. Otherwise control drops to the failure exit, even though the sink has
      // seen all blocks.
      if (A.Get(End) && End == BiosigReply::kEnd && P.Finish(false))
        return TECGReadResult::Done;
      break;
    }
    if (N > BiosigReply::kMaxBlock)
      break;
    Block.resize(N);
    if (!A.Bytes(Block.data(), N * sizeof(float)))
      break;
    for (float& V : Block)
      V = static_cast<float>(V * Scale);
    // A sink that returns false has had enough. That is no error, so Error stays empty and the
    // reader process is ended early.
    if (!Sink(Block.data(), Block.size())) {
      P.Finish(true);
      return TECGReadResult::Stopped;
    }
  }
  P.Finish(true);
  Error = A.TimedOut() ? TimeoutText() : "программа чтения файла остановилась: файл повреждён";
  return TECGReadResult::Failed;
}

} // namespace

// Returns the factor that turns a value in Unit into microvolts, or 0 when Unit is not a known
// voltage. A blank unit is taken as microvolts. "mV" gives 1000, so 1.2 mV becomes 1200 µV; "mmHg"
// gives 0.
double MicrovoltsPerUnit(const std::string& Unit) {
  std::string U = Trim(Unit);
  if (U.empty())
    return 1;
  // Both Unicode forms of µ take two bytes in UTF-8; swapping them for "u" lets "µV" match the
  // plain "uV" below.
  if (U.rfind("\xC2\xB5", 0) == 0 || U.rfind("\xCE\xBC", 0) == 0) // µ (micro sign, mu)
    U = "u" + U.substr(2);
  if (U == "uV")
    return 1;
  if (U == "mV")
    return 1e3;
  if (U == "V")
    return 1e6;
  if (U == "nV")
    return 1e-3;
  // Only after the exact spellings fail is case ignored, which accepts "UV" or "MV" from writers
  // that use capitals.
  const std::string L = Lower(U);
  if (L == "uv")
    return 1;
  if (L == "mv")
    return 1e3;
  if (L == "v")
    return 1e6;
  return 0;
}

std::string ECGDateText(int Day, int Month, int Year, int Hour, int Minute) {
  // A field out of range, as when a file gives no date, yields an empty string. The limits also
  // fix the length: 5, 3, 2021, 9, 7 gives "05-03-2021 09:07", 16 characters in the buffer of 32.
  if (Day < 1 || Day > 31 || Month < 1 || Month > 12 || Year < 1900 || Year > 9999 || Hour < 0 ||
      Hour > 23 || Minute < 0 || Minute > 59)
    return {};
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%02d-%02d-%04d %02d:%02d", Day, Month, Year, Hour, Minute);
  return Buf;
}

bool ReadECGFileInfo(const fs::path& File, TECGFileInfo& Info, std::string& Error,
                     TECGReader Reader) {
  Info = {};
  Error.clear();
  if (!CheckRegularFile(File, Error))
    return false;
  if (Reader == TECGReader::Auto)
    Reader = ReaderFor(File);
  bool Ok = false;
  if (Reader == TECGReader::Edf) {
    int Code = 0;
    Ok = ReadEdfInfo(File, Info, Error, Code);
    // Only a format error leads further. A damage that EdfHeaderProblem can name is reported as
    // such; otherwise BioSig gets a try, as it may accept a header that EDFlib refuses. Its
    // message goes to a separate string, so if it fails too, Error still holds EDFlib's text.
    if (!Ok && Code == EDFLIB_FILE_CONTAINS_FORMAT_ERRORS) {
      if (const std::string Short = EdfHeaderProblem(File); !Short.empty()) {
        Error = Short;
      } else {
        std::string BiosigError;
        Info = {};
        Ok = ReadBiosigInfo(File, Info, BiosigError);
        Reader = TECGReader::Biosig;
      }
    }
  } else {
    Ok = Reader == TECGReader::Wfdb ? ReadWfdbInfo(File, Info, Error)
                                    : ReadBiosigInfo(File, Info, Error);
  }
  // Stores the reader that was used in the end, including a fallback from EDF to BioSig, so that
  // ReadECGChannel goes to the same one and channel numbers keep their meaning.
  Info.Reader = Reader;
  // A file that was read but has no channels is a failure as well; EDF+ and BDF+ get their own
  // message because they may hold annotations alone.
  if (Ok && Info.Channels.empty()) {
    Error = Info.Format.rfind("EDF+", 0) == 0 || Info.Format.rfind("BDF+", 0) == 0
                ? "в файле нет сигналов: только аннотации"
                : "в файле нет каналов";
    return false;
  }
  if (!Ok)
    Info = {};
  return Ok;
}

std::string ECGChannelProblem(const TECGChannelInfo& C) {
  if (C.Samples <= 0)
    return "в канале «" + C.Label + "» нет отсчётов";
  if (C.MicrovoltsPerUnit <= 0)
    return "канал «" + C.Label + "» записан не в единицах напряжения (" +
           (C.Unit.empty() ? std::string("единицы не указаны") : C.Unit) +
           ") или без диапазона: это не ЭКГ";
  // Written as a negated range so that a NaN rate is refused too: both comparisons are false for
  // it.
  if (!(C.SampleRate >= kMinECGSampleRate && C.SampleRate <= kMaxECGSampleRate)) {
    char Rate[32];
    std::snprintf(Rate, sizeof Rate, "%g", C.SampleRate);
    return "частота дискретизации канала «" + C.Label + "» " + Rate +
           " Гц: для ЭКГ нужна от 50 до 20000 Гц";
  }
  return {};
}

// Three ranks among the usable channels: a label containing an ECG word wins at once, then the
// first label that names a lead, then the first usable channel. For "Resp", "II", "ECG 1", all
// usable, the result is 2, although "II" comes earlier. Returns -1 when no channel is usable.
int PreferredECGChannel(const TECGFileInfo& Info) {
  static const char* const Words[] = {"ecg", "ekg", "\xD1\x8D\xD0\xBA\xD0\xB3", "mlii"};
  static const char* const Leads[] = {"i",  "ii", "iii", "avr", "avl", "avf", "v1",
                                      "v2", "v3", "v4",  "v5",  "v6",  "ml2"};
  int First = -1, Lead = -1;
  for (std::size_t K = 0; K < Info.Channels.size(); ++K) {
    const auto& C = Info.Channels[K];
    if (!ECGChannelProblem(C).empty())
      continue;
    if (First < 0)
      First = static_cast<int>(K);
    // Each replacement below swaps two bytes for two others that no longer match the capital, so
    // the search loop ends.
    std::string L = Lower(C.Label);
    // "ЭКГ" in Cyrillic capitals: lower-cased by hand, tolower knows only ASCII.
    for (const auto& [Upper, LowerText] :
         {std::pair{"\xD0\xAD", "\xD1\x8D"}, std::pair{"\xD0\x9A", "\xD0\xBA"},
          std::pair{"\xD0\x93", "\xD0\xB3"}})
      for (std::size_t P; (P = L.find(Upper)) != std::string::npos;)
        L.replace(P, 2, LowerText);
    for (const char* W : Words)
      if (L.find(W) != std::string::npos)
        return static_cast<int>(K);
    // Takes the last word of the label, or all of it when there is no space: "Lead V2" gives "v2".
    // Lead names are compared whole, since a search for "i" inside the label would also hit
    // "spiro".
    const std::string Word = Trim(L.substr(L.rfind(' ') == std::string::npos ? 0 : L.rfind(' ')));
    if (Lead < 0 && std::any_of(std::begin(Leads), std::end(Leads),
                                [&](const char* N) { return Word == N || L == N; }))
      Lead = static_cast<int>(K);
  }
  return Lead >= 0 ? Lead : First;
}

TECGReadResult ReadECGChannel(const fs::path& File, const TECGFileInfo& Info, int Channel,
                              std::int64_t MaxSamples, const TECGSampleSink& Sink,
                              std::string& Error) {
  TECGReader Reader = Info.Reader;
  Error.clear();
  // Channel counts from 0, the message from 1. The negative case is tested first, because the cast
  // would turn it into a huge index.
  if (Channel < 0 || static_cast<std::size_t>(Channel) >= Info.Channels.size()) {
    Error = "в файле нет канала " + std::to_string(Channel + 1);
    return TECGReadResult::Failed;
  }
  // Checked again because the file may have gone or changed since its info was read.
  if (!CheckRegularFile(File, Error))
    return TECGReadResult::Failed;
  // Info filled by ReadECGFileInfo already names a definite reader; Auto is left only when Info
  // was made some other way.
  if (Reader == TECGReader::Auto)
    Reader = ReaderFor(File);
  switch (Reader) {
  case TECGReader::Edf:
    return ReadEdfChannel(File, Info, Channel, MaxSamples, Sink, Error);
  case TECGReader::Wfdb:
    return ReadWfdbChannel(File, Channel, MaxSamples, Sink, Error);
  default:
    return ReadBiosigChannel(File, Info, Channel, MaxSamples, Sink, Error);
  }
}

fs::path BiosigReaderPath() {
  const auto& S = BiosigSettings();
  // A program that was set explicitly is returned unchecked, so a wrong path shows up when
  // StartBiosig tries to run it. After that comes the file beside the executable, then the build
  // path if one was compiled in; an empty result means that none was found.
  if (!S.Program.empty())
    return S.Program;
  std::error_code Ec;
  const fs::path Exe = fs::read_symlink("/proc/self/exe", Ec);
  if (!Ec) {
    const fs::path Beside = Exe.parent_path() / "kesan-biosig-reader";
    if (::access(Beside.c_str(), X_OK) == 0)
      return Beside;
  }
#ifdef KESAN_BIOSIG_READER_BUILD_PATH
  if (::access(KESAN_BIOSIG_READER_BUILD_PATH, X_OK) == 0)
    return KESAN_BIOSIG_READER_BUILD_PATH;
#endif
  return {};
}

void SetBiosigReaderForTesting(const fs::path& Program, int TimeoutMs) {
  // An empty path brings back the normal search, and a timeout of zero or less the default of
  // 30000 ms. The settings stay in force for later reads until the next call.
  BiosigSettings().Program = Program;
  BiosigSettings().TimeoutMs = TimeoutMs > 0 ? TimeoutMs : kBiosigTimeoutMs;
}

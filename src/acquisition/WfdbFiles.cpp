/*
 * Reads ECG records stored as a WFDB text header with binary signal files beside it, and the beats
 * of an annotation file. ParseWfdbHeader turns the header text into a TWfdbHeader, from which both
 * ReadWfdbInfo and ReadWfdbChannel start. ReadWfdbInfo checks the signal files, describes the
 * channels and adds the beats of an .atr file of the same name when it can be read.
 * ReadWfdbChannel opens the one file that holds the requested channel, unpacks it block by block
 * and hands microvolts to the sink. Groups gives both the mapping from signals to files.
 */
#include "acquisition/WfdbFiles.h"

#include "base/FileUtils.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxHeaderBytes = 1 << 20;
constexpr std::size_t kMaxSignals = 1024;
// Must stay even. With format 212 and an odd number of signals, an odd block would end inside a
// three-byte pair and the next read would start in the wrong place. Three signals make 49152
// samples, exactly 73728 bytes.
constexpr std::size_t kBlockFrames = 16384;

// The whole text must be a number, so "360Hz" fails. from_chars also accepts "inf" and "nan",
// hence the isfinite test.
bool ToDouble(const std::string& T, double& V) {
  const auto R = std::from_chars(T.data(), T.data() + T.size(), V);
  return R.ec == std::errc() && R.ptr == T.data() + T.size() && std::isfinite(V);
}
// An empty text, trailing characters and a value beyond 64 bits all fail.
bool ToInt64(const std::string& T, std::int64_t& V) {
  const auto R = std::from_chars(T.data(), T.data() + T.size(), V);
  return R.ec == std::errc() && R.ptr == T.data() + T.size();
}

// What separates the fields of a header line: every blank that reading words from a stream
// skips, so that fields and the description after them are found alike.
constexpr const char* kBlanks = " \t\n\v\f\r";

std::vector<std::string> Words(const std::string& Line) {
  std::vector<std::string> W;
  for (auto Start = Line.find_first_not_of(kBlanks); Start != std::string::npos;) {
    // At the last word End is npos: substr then takes the rest of the line, and the next search
    // returns npos, which ends the loop.
    const auto End = Line.find_first_of(kBlanks, Start);
    W.push_back(Line.substr(Start, End - Start));
    Start = Line.find_first_not_of(kBlanks, End);
  }
  return W;
}

// Reads a whole small file; false when it cannot be read or is larger than Max.
bool ReadSmallFile(const fs::path& File, std::size_t Max, std::string& Text) {
  // O_NONBLOCK keeps open from waiting on a pipe that has no writer. The type and size are then
  // checked on the open descriptor, so they belong to the very file that is read.
  TFileHandle Fd(::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat St {};
  if (!Fd.Valid() || ::fstat(Fd.Get(), &St) != 0 || !S_ISREG(St.st_mode) ||
      static_cast<std::size_t>(St.st_size) > Max)
    return false;
  Text.clear();
  return ReadAll(Fd.Get(), Text, Max);
}

// Reads up to Size bytes, fewer only at the end of the file or on an error.
std::size_t ReadUpTo(int Fd, void* Buffer, std::size_t Size) {
  std::size_t Done = 0;
  while (Done < Size) {
    const ssize_t R = ::read(Fd, static_cast<char*>(Buffer) + Done, Size - Done);
    // A read interrupted by a signal is repeated; otherwise it would look like the end of the
    // file.
    if (R < 0 && errno == EINTR)
      continue;
    if (R <= 0)
      break;
    Done += static_cast<std::size_t>(R);
  }
  return Done;
}

// The signal line's format field: "212", "16", with an optional "x1", ":skew", "+offset".
bool ParseFormat(const std::string& Field, TWfdbSignal& S, std::string& Error) {
  // The suffixes are cut from the right, the offset before the skew. "212x1:3+24" gives format 212
  // and leaves "x1:3+24"; cutting at the plus sets ByteOffset to 24, and cutting at the colon
  // leaves "x1", which is accepted.
  std::size_t End = 0;
  while (End < Field.size() && std::isdigit(static_cast<unsigned char>(Field[End])))
    ++End;
  std::int64_t Format = 0;
  if (!ToInt64(Field.substr(0, End), Format)) {
    Error = "в заголовке WFDB неверный формат сигнала «" + Field + "»";
    return false;
  }
  std::string Rest = Field.substr(End);
  if (const auto Plus = Rest.find('+'); Plus != std::string::npos) {
    if (!ToInt64(Rest.substr(Plus + 1), S.ByteOffset) || S.ByteOffset < 0) {
      Error = "в заголовке WFDB неверное смещение сигнала «" + Field + "»";
      return false;
    }
    Rest.erase(Plus);
  }
  if (const auto Colon = Rest.find(':'); Colon != std::string::npos)
    Rest.erase(Colon); // skew: the samples are taken as they stand
  if (!Rest.empty() && Rest != "x1") {
    Error = "сигналы WFDB с несколькими отсчётами в кадре не поддерживаются";
    return false;
  }
  if (Format != 212 && Format != 16) {
    Error = "формат сигнала WFDB " + std::to_string(Format) +
            " не поддерживается (поддерживаются 212 и 16)";
    return false;
  }
  S.Format = static_cast<int>(Format);
  return true;
}

// "gain(baseline)/units".
bool ParseGain(const std::string& Field, TWfdbSignal& S, std::string& Error) {
  // Units are cut off first, then the baseline, so that only the gain remains. "200(1024)/mV"
  // gives units "mV", baseline 1024 and gain 200. Without parentheses Baseline is left alone, and
  // ParseWfdbHeader fills it in.
  std::string G = Field;
  if (const auto Slash = G.find('/'); Slash != std::string::npos) {
    S.Units = G.substr(Slash + 1);
    G.erase(Slash);
  }
  if (const auto Open = G.find('('); Open != std::string::npos) {
    const auto Close = G.find(')', Open);
    if (Close == std::string::npos || !ToDouble(G.substr(Open + 1, Close - Open - 1), S.Baseline)) {
      Error = "в заголовке WFDB неверное усиление «" + Field + "»";
      return false;
    }
    G.erase(Open);
  }
  double Gain = 0;
  if (!ToDouble(G, Gain) || Gain < 0) {
    Error = "в заголовке WFDB неверное усиление «" + Field + "»";
    return false;
  }
  S.Gain = Gain == 0 ? 200 : Gain; // 0 means "not given"
  return true;
}

// A run of neighbouring signals stored in one file. Its samples are interleaved: one of each
// signal in header order, then the next frame. Format and offset come from the first signal of the
// run.
struct TFileGroup {
  std::string FileName;
  int Format = 0;
  std::int64_t ByteOffset = 0;
  int Count = 0; // signals in the file
};

// The signal files in header order, each with the signals it interleaves.
std::vector<TFileGroup> Groups(const TWfdbHeader& H, int Channel, int& IndexInGroup,
                               std::size_t& Group) {
  std::vector<TFileGroup> G;
  for (std::size_t K = 0; K < H.Signals.size(); ++K) {
    const auto& S = H.Signals[K];
    if (G.empty() || G.back().FileName != S.FileName)
      G.push_back({S.FileName, S.Format, S.ByteOffset, 0});
    // Count is read before it is raised, so it is the channel's position within its file. For
    // files a, a, b channel 1 is at index 1 of group 0, and channel 2 at index 0 of group 1. A
    // Channel of -1 matches nothing and leaves both outputs as they were.
    if (static_cast<int>(K) == Channel) {
      IndexInGroup = G.back().Count;
      Group = G.size() - 1;
    }
    ++G.back().Count;
  }
  return G;
}

// Bytes of one frame of a file group.
std::int64_t FrameBytes(const TFileGroup& G) {
  return G.Format == 16 ? 2LL * G.Count : (3LL * G.Count + 1) / 2;
}

// A group takes its format from its first signal, so neighbours in one file must agree, or the
// others would be unpacked with the wrong layout.
bool SameFormats(const TWfdbHeader& H, std::string& Error) {
  for (std::size_t K = 1; K < H.Signals.size(); ++K) {
    const auto& A = H.Signals[K - 1];
    const auto& B = H.Signals[K];
    if (A.FileName == B.FileName && A.Format != B.Format) {
      Error = "в заголовке WFDB сигналы одного файла записаны в разных форматах";
      return false;
    }
  }
  return true;
}

} // namespace

bool ParseWfdbHeader(const std::string& Text, TWfdbHeader& H, std::string& Error) {
  H = {};
  std::vector<std::string> Lines;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) {
    if (!Line.empty() && Line.back() == '\r')
      Line.pop_back();
    // Blank lines and comments are dropped here, so Lines[0] is the record line and signal K is at
    // Lines[K + 1].
    const auto First = Line.find_first_not_of(" \t");
    if (First == std::string::npos || Line[First] == '#')
      continue;
    Lines.push_back(Line.substr(First));
  }
  if (Lines.empty()) {
    Error = "заголовок WFDB пуст";
    return false;
  }
  const auto R = Words(Lines[0]);
  std::int64_t Count = 0;
  if (R.size() < 2 || !ToInt64(R[1], Count) || Count < 0) {
    Error = "первая строка заголовка WFDB неверна";
    return false;
  }
  if (R[0].find('/') != std::string::npos) {
    Error = "многосегментные записи WFDB не поддерживаются";
    return false;
  }
  H.RecordName = R[0];
  if (Count == 0) {
    Error = "в записи нет каналов";
    return false;
  }
  // Checked before the signal lines are read, so a huge declared count is refused with its own
  // message.
  if (static_cast<std::size_t>(Count) > kMaxSignals) {
    Error = "в записи " + std::to_string(Count) + " каналов: это больше, чем может быть в ЭКГ (" +
            std::to_string(kMaxSignals) + ")";
    return false;
  }
  if (R.size() > 2) {
    std::string F = R[2];
    // Only the number before a slash or parenthesis is the sampling frequency: "360/720(5)" gives
    // 360.
    F = F.substr(0, F.find_first_of("/("));
    if (!ToDouble(F, H.Frequency) || H.Frequency <= 0) {
      Error = "в заголовке WFDB неверная частота дискретизации «" + R[2] + "»";
      return false;
    }
  }
  if (R.size() > 3 && (!ToInt64(R[3], H.Samples) || H.Samples < 0)) {
    Error = "в заголовке WFDB неверное число отсчётов «" + R[3] + "»";
    return false;
  }
  if (R.size() > 3 && H.Samples == 0)
    H.Samples = -1; // 0: not given
  if (R.size() > 4)
    H.BaseTime = R[4];
  if (R.size() > 5)
    H.BaseDate = R[5];
  // Having enough lines makes the indexing below valid. Lines beyond the declared count are
  // ignored.
  if (Lines.size() < static_cast<std::size_t>(Count) + 1) {
    Error = "в заголовке WFDB описано меньше каналов, чем объявлено";
    return false;
  }
  for (std::int64_t K = 0; K < Count; ++K) {
    const std::string& Line = Lines[static_cast<std::size_t>(K) + 1];
    const auto W = Words(Line);
    TWfdbSignal S;
    if (W.size() < 2) {
      Error = "строка канала в заголовке WFDB неполна";
      return false;
    }
    S.FileName = W[0];
    // A plain name is required, because callers join it to the header's folder. A dash or a path
    // is refused.
    if (S.FileName == "-" || S.FileName.find('/') != std::string::npos) {
      Error = "файл сигнала «" + S.FileName + "» должен лежать рядом с заголовком";
      return false;
    }
    if (!ParseFormat(W[1], S, Error))
      return false;
    if (W.size() > 2 && !ParseGain(W[2], S, Error))
      return false;
    // adcres, adczero: baseline defaults to adczero.
    double AdcZero = 0;
    if (W.size() > 4 && !ToDouble(W[4], AdcZero)) {
      Error = "в заголовке WFDB неверный ноль АЦП «" + W[4] + "»";
      return false;
    }
    // An explicit baseline in the gain field wins, even when it is 0; that is why the text is
    // searched for the parenthesis instead of testing the value.
    if (W.size() <= 2 || W[2].find('(') == std::string::npos)
      S.Baseline = AdcZero;
    // The description is the rest of the line after the eighth field.
    if (W.size() > 8) {
      // Each pass skips blanks and then one field, so after eight passes Pos is just behind the
      // eighth. The ninth word guaranteed by the size test keeps the last search from returning
      // npos, on which substr would throw. Cutting from the line preserves the spacing inside the
      // description.
      std::size_t Pos = 0;
      for (int Field = 0; Field < 8; ++Field) {
        Pos = Line.find_first_not_of(kBlanks, Pos);
        Pos = Line.find_first_of(kBlanks, Pos);
      }
      S.Description = Line.substr(Line.find_first_not_of(kBlanks, Pos));
    }
    H.Signals.push_back(S);
  }
  return SameFormats(H, Error);
}

// Annotations are 16-bit words whose intervals add up to a running sample number; dividing it by
// Frequency gives seconds. Frequency must not be zero.
bool ReadWfdbBeats(const fs::path& File, double Frequency, std::vector<double>& Times,
                   std::string& Error) {
  Times.clear();
  std::string Bytes;
  if (!ReadSmallFile(File, std::size_t(256) << 20, Bytes)) {
    Error = "не удалось прочитать файл аннотаций " + File.filename().string();
    return false;
  }
  // Codes of beats (the QRS complexes), from PhysioNet's annotation codes.
  auto IsBeat = [](int Code) {
    return (Code >= 1 && Code <= 13) || Code == 25 || Code == 30 || Code == 34 || Code == 35 ||
           Code == 37 || Code == 38 || Code == 41;
  };
  std::int64_t Time = 0;
  std::size_t P = 0;
  auto Word = [&](std::uint16_t& W) {
    if (P + 2 > Bytes.size())
      return false;
    // Low byte first; the casts to unsigned char stop bytes above 0x7f from being sign-extended.
    W = static_cast<std::uint16_t>(static_cast<unsigned char>(Bytes[P]) |
                                   static_cast<unsigned char>(Bytes[P + 1]) << 8);
    P += 2;
    return true;
  };
  for (;;) {
    std::uint16_t W = 0;
    if (!Word(W))
      break; // a file without its end mark: what was read stands
    // The upper six bits are the code, the lower ten the value: 0x0412 is code 1 with an interval
    // of 18 samples.
    const int Code = W >> 10, Value = W & 0x3FF;
    if (Code == 0 && Value == 0)
      break;
    if (Code == 59) { // SKIP: a 32-bit interval follows, high word first
      std::uint16_t Hi = 0, Lo = 0;
      if (!Word(Hi) || !Word(Lo)) {
        Error = "файл аннотаций " + File.filename().string() + " оборван";
        return false;
      }
      // Each word is low byte first, but the high word comes first: 1 then 0 moves on by 65536
      // samples. The interval is signed, so it may go backwards.
      Time += static_cast<std::int32_t>(static_cast<std::uint32_t>(Hi) << 16 | Lo);
    } else if (Code == 63) { // AUX: Value bytes of text, padded to an even length
      // Five bytes of text take up six. A length past the end is harmless to the reading, since
      // the next Word call then fails and ends the loop.
      P += static_cast<std::size_t>(Value + (Value & 1));
    } else if (Code >= 60) { // NUM, SUB, CHN: no time
    } else {
      // Time advances for annotations that are not beats too; leaving their intervals out would
      // shift every later beat.
      Time += Value;
      if (IsBeat(Code))
        Times.push_back(static_cast<double>(Time) / Frequency);
    }
  }
  // Backward skips can leave the times out of order.
  std::sort(Times.begin(), Times.end());
  return true;
}

bool ReadWfdbInfo(const fs::path& HeaderFile, TECGFileInfo& Info, std::string& Error) {
  Info = {};
  std::string Text;
  if (!ReadSmallFile(HeaderFile, kMaxHeaderBytes, Text)) {
    Error = "не удалось прочитать заголовок WFDB " + HeaderFile.filename().string();
    return false;
  }
  TWfdbHeader H;
  if (!ParseWfdbHeader(Text, H, Error))
    return false;
  Info.Format = "WFDB";
  const fs::path Dir = HeaderFile.parent_path();
  // Only the list of files is needed here; -1 selects no channel, and these two outputs go unused.
  int Dummy = 0;
  std::size_t Dg = 0;
  const auto G = Groups(H, -1, Dummy, Dg);
  std::int64_t Frames = -1;
  for (const auto& Group : G) {
    std::error_code Ec;
    const fs::path Data = Dir / Group.FileName;
    if (!fs::is_regular_file(Data, Ec)) {
      Error = "нет файла сигнала " + Group.FileName + " рядом с заголовком";
      return false;
    }
    const auto Size = static_cast<std::int64_t>(fs::file_size(Data, Ec));
    const std::int64_t Have =
        Ec ? 0 : std::max<std::int64_t>(0, Size - Group.ByteOffset) / FrameBytes(Group);
    if (H.Samples >= 0 && Have < H.Samples) {
      Error = "файл сигнала " + Group.FileName + " короче, чем обещает заголовок (" +
              std::to_string(Have) + " отсчётов из " + std::to_string(H.Samples) + ")";
      return false;
    }
    Frames = Frames < 0 ? Have : std::min(Frames, Have);
  }
  // A declared count takes precedence; otherwise the smallest count found among the signal files
  // applies to all channels.
  if (H.Samples >= 0)
    Frames = H.Samples;
  for (const auto& S : H.Signals) {
    TECGChannelInfo C;
    C.Label = S.Description.empty() ? S.FileName : S.Description;
    C.Unit = S.Units;
    C.SampleRate = H.Frequency;
    C.Samples = Frames;
    C.MicrovoltsPerUnit = MicrovoltsPerUnit(S.Units);
    Info.Channels.push_back(C);
  }
  // "hh:mm:ss dd/mm/yyyy"
  int Hh = 0, Mm = 0, Day = 0, Month = 0, Year = 0;
  // Both texts must parse, or StartDate stays as it was reset. Seconds are ignored: "10:05:30"
  // with "01/02/2000" gives 10:05 on 1 February 2000.
  if (std::sscanf(H.BaseTime.c_str(), "%d:%d", &Hh, &Mm) == 2 &&
      std::sscanf(H.BaseDate.c_str(), "%d/%d/%d", &Day, &Month, &Year) == 3)
    Info.StartDate = ECGDateText(Day, Month, Year, Hh, Mm);
  fs::path Atr = HeaderFile;
  Atr.replace_extension(".atr");
  std::error_code Ec;
  if (fs::is_regular_file(Atr, Ec)) {
    // A separate error text keeps a bad annotation file from leaving a reason in Error while the
    // function succeeds.
    std::string AtrError;
    if (!ReadWfdbBeats(Atr, H.Frequency, Info.BeatTimes, AtrError))
      Info.BeatTimes.clear(); // the signal stays usable; the detector finds the beats
  }
  return true;
}

// Samples go to the sink in microvolts, at most MaxSamples of them, in blocks of up to
// kBlockFrames. Blocks already delivered stay with the sink even if a later one fails.
TECGReadResult ReadWfdbChannel(const fs::path& HeaderFile, int Channel, std::int64_t MaxSamples,
                               const TECGSampleSink& Sink, std::string& Error) {
  std::string Text;
  TWfdbHeader H;
  // Error must be empty on entry: ReadSmallFile gives no reason while ParseWfdbHeader does, and
  // the general message is used only when there is none.
  if (!ReadSmallFile(HeaderFile, kMaxHeaderBytes, Text) || !ParseWfdbHeader(Text, H, Error)) {
    if (Error.empty())
      Error = "не удалось прочитать заголовок WFDB " + HeaderFile.filename().string();
    return TECGReadResult::Failed;
  }
  if (Channel < 0 || static_cast<std::size_t>(Channel) >= H.Signals.size()) {
    Error = "в записи нет канала " + std::to_string(Channel + 1);
    return TECGReadResult::Failed;
  }
  int Index = 0;
  std::size_t GroupIndex = 0;
  const auto G = Groups(H, Channel, Index, GroupIndex);
  const TFileGroup& Group = G[GroupIndex];
  const TWfdbSignal& S = H.Signals[static_cast<std::size_t>(Channel)];
  const fs::path Data = HeaderFile.parent_path() / Group.FileName;
  TFileHandle Fd(::open(Data.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat St {};
  // Only a regular file is read, and reading starts at the group's offset, so the sample numbers
  // below count from there.
  if (!Fd.Valid() || ::fstat(Fd.Get(), &St) != 0 || !S_ISREG(St.st_mode) ||
      ::lseek(Fd.Get(), Group.ByteOffset, SEEK_SET) != Group.ByteOffset) {
    Error = "не удалось открыть файл сигнала " + Group.FileName;
    return TECGReadResult::Failed;
  }
  const std::int64_t Frame = FrameBytes(Group);
  // Without a declared count MaxSamples is the only limit, and the end of the file ends the loop.
  std::int64_t Left = H.Samples >= 0 ? std::min(H.Samples, MaxSamples) : MaxSamples;
  // With a gain of 200 per unit and a unit of 1000 µV, a raw value 100 above the baseline becomes
  // 500 µV.
  const double Scale = MicrovoltsPerUnit(S.Units) / S.Gain;
  std::vector<std::uint8_t> Bytes;
  std::vector<float> Out;
  // Format 212 packs pairs of samples: an odd frame of an odd group ends mid-byte, so blocks
  // always hold an even number of frames.
  while (Left > 0) {
    const std::int64_t Frames = std::min<std::int64_t>(Left, kBlockFrames);
    Bytes.resize(static_cast<std::size_t>(Group.Format == 16 ? Frames * Frame
                                                             : (3 * Frames * Group.Count + 1) / 2));
    const std::size_t Got = ReadUpTo(Fd.Get(), Bytes.data(), Bytes.size());
    // For 212 two samples take three bytes: 9 bytes hold 6 samples, which are 3 frames of a
    // two-signal file. A frame cut short at the end is not counted.
    const std::int64_t Whole = Group.Format == 16 ? static_cast<std::int64_t>(Got) / Frame
                                                  : static_cast<std::int64_t>(Got) * 2 / 3 /
                                                        Group.Count; // complete frames
    Out.clear();
    for (std::int64_t F = 0; F < std::min(Whole, Frames); ++F) {
      // K restarts with each block, since Bytes holds only the current one. In a two-signal file,
      // frame 3 of the second signal is sample 7.
      const std::int64_t K = F * Group.Count + Index; // sample number in the file
      int Raw = 0;
      if (Group.Format == 16) {
        const std::size_t P = static_cast<std::size_t>(K) * 2;
        Raw = static_cast<std::int16_t>(Bytes[P] | Bytes[P + 1] << 8);
      } else {
        // The middle byte of each three is shared: its low half holds the top bits of the even
        // sample, its high half those of the odd one. Sample 5 starts from byte 6 and takes byte 8
        // plus the high half of byte 7.
        const std::size_t P = static_cast<std::size_t>(K / 2) * 3;
        Raw = K % 2 == 0 ? (Bytes[P] | (Bytes[P + 1] & 0x0F) << 8)
                         : (Bytes[P + 2] | (Bytes[P + 1] & 0xF0) << 4);
        // Bit 11 is the sign of the 12-bit value: 0xfff becomes -1 and 0x800 becomes -2048.
        if (Raw & 0x800)
          Raw -= 0x1000;
      }
      Out.push_back(static_cast<float>((Raw - S.Baseline) * Scale));
    }
    // The sink is not called with an empty block, and its false ends the reading as Stopped, which
    // is not a failure and sets no Error.
    if (!Out.empty() && !Sink(Out.data(), Out.size()))
      return TECGReadResult::Stopped;
    Left -= static_cast<std::int64_t>(Out.size());
    // Fewer frames than asked for means the data has ended. That is an error only if the header
    // promised more than was delivered; with no declared count it is the normal end.
    if (Whole < Frames) {
      if (H.Samples >= 0 && Left > 0) {
        Error = "файл сигнала " + Group.FileName + " оборван";
        return TECGReadResult::Failed;
      }
      break;
    }
  }
  return TECGReadResult::Done;
}

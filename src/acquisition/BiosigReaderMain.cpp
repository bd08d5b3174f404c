// kesan-biosig-reader: reads a file with BioSig and answers in the form of BiosigReply.h.
// It runs as a process of its own, so whatever a damaged file does to BioSig stays here.
#include "acquisition/BiosigReply.h"

#include <biosig-dev.h>
#include <biosig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

using namespace BiosigReply;

namespace {

bool WriteOut(const std::string& Bytes) {
  std::size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::write(STDOUT_FILENO, Bytes.data() + Done, Bytes.size() - Done);
    if (N <= 0)
      return false;
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

int Fail(const std::string& Why) {
  std::string Out;
  Put(Out, kMagic);
  Put(Out, kStatusFailed);
  PutText(Out, Why);
  WriteOut(Out);
  return 0;
}

std::string DateText(HDRTYPE* Hdr) {
  struct tm T {};
  // The start is a fraction of a day in fixed point, which lands a whole minute a hair early
  // (09:29:59.99 for 09:30): it is taken to the nearest second first.
  constexpr double kHalfSecond = 0.5 / 86400 * 4294967296.0;
  if (Hdr->T0 == 0 || gdf_time2tm_time_r(Hdr->T0 + static_cast<gdf_time>(kHalfSecond), &T) != 0 ||
      T.tm_year < 0)
    return {};
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%02d-%02d-%04d %02d:%02d", T.tm_mday, T.tm_mon + 1,
                T.tm_year + 1900, T.tm_hour, T.tm_min);
  return Buf;
}

// Events of the QRS complex (GDF event table: 0x0501 QRS, 0x0502 Q, 0x0503 R peak).
bool IsBeatEvent(std::uint16_t Typ) {
  return Typ == 0x0501 || Typ == 0x0503;
}

int Info(HDRTYPE* Hdr) {
  const long Count = biosig_get_number_of_channels(Hdr);
  if (Count < 0 || static_cast<unsigned long>(Count) > kMaxChannels)
    return Fail("в файле " + std::to_string(Count) + " каналов: это больше, чем может быть в ЭКГ");
  std::string Out;
  Put(Out, kMagic);
  Put(Out, kStatusOk);
  PutText(Out, GetFileTypeString(biosig_get_filetype(Hdr)));
  PutText(Out, DateText(Hdr));
  Put<std::uint32_t>(Out, static_cast<std::uint32_t>(Count));
  const double Rate = biosig_get_samplerate(Hdr);
  const std::int64_t Samples = static_cast<std::int64_t>(biosig_get_number_of_samples(Hdr));
  for (long K = 0; K < Count; ++K) {
    CHANNEL_TYPE* C = biosig_get_channel(Hdr, static_cast<int>(K));
    const char* Label = C ? biosig_channel_get_label(C) : nullptr;
    const char* Unit = C ? biosig_channel_get_physdim(C) : nullptr;
    PutText(Out, Label ? Label : "");
    PutText(Out, Unit ? Unit : "");
    Put<double>(Out, Rate);
    Put<std::int64_t>(Out, Samples);
  }
  std::string Beats;
  std::uint32_t BeatCount = 0;
  const double EventRate = biosig_get_eventtable_samplerate(Hdr);
  const std::size_t Events = biosig_get_number_of_events(Hdr);
  for (std::size_t N = 0; N < Events && BeatCount < kMaxBeats && EventRate > 0; ++N) {
    std::uint16_t Typ = 0, Chn = 0;
    std::uint32_t Pos = 0, Dur = 0;
    gdf_time Time = 0;
    const char* Desc = nullptr;
    if (biosig_get_nth_event(Hdr, N, &Typ, &Pos, &Chn, &Dur, &Time, &Desc) == 0 &&
        IsBeatEvent(Typ)) {
      Put<double>(Beats, Pos / EventRate);
      ++BeatCount;
    }
  }
  Put(Out, BeatCount);
  Out += Beats;
  Put(Out, kEnd);
  return WriteOut(Out) ? 0 : 1;
}

int Read(HDRTYPE* Hdr, long Channel, long long Max) {
  const long Count = biosig_get_number_of_channels(Hdr);
  if (Channel < 0 || Channel >= Count)
    return Fail("в файле нет канала " + std::to_string(Channel + 1));
  // Only the channel asked for is read; the data block then holds it as its one column.
  for (long K = 0; K < Count; ++K)
    Hdr->CHANNEL[K].OnOff = K == Channel ? 1 : 0;
  Hdr->FLAG.ROW_BASED_CHANNELS = 0;
  std::string Head;
  Put(Head, kMagic);
  Put(Head, kStatusOk);
  if (!WriteOut(Head))
    return 1;
  const std::size_t Records = biosig_get_number_of_records(Hdr);
  // All records in one call: BioSig 2.5 crashes on a second call of sread for a later
  // stretch. The reader's memory is then that of the channel asked for.
  const std::size_t Step = std::max<std::size_t>(1, Records);
  long long Left = Max;
  for (std::size_t Start = 0; Start < Records && Left > 0; Start += Step) {
    const std::size_t Got = sread(nullptr, Start, Step, Hdr);
    if (serror2(Hdr)) {
      std::string Out;
      Put(Out, kFailedBlock);
      PutText(Out, biosig_get_errormsg(Hdr) ? biosig_get_errormsg(Hdr) : "ошибка чтения");
      WriteOut(Out);
      return 0;
    }
    biosig_data_type* Data = nullptr;
    std::size_t Rows = 0, Columns = 0;
    if (Got == 0 || biosig_get_datablock(Hdr, &Data, &Rows, &Columns) != 0 || !Data || Columns < 1)
      break;
    // One column of Rows samples: the channel asked for.
    for (std::size_t R = 0; R < Rows && Left > 0;) {
      const std::size_t N =
          std::min<std::size_t>({Rows - R, kMaxBlock, static_cast<std::size_t>(Left)});
      std::string Out;
      Put<std::uint32_t>(Out, static_cast<std::uint32_t>(N));
      for (std::size_t K = 0; K < N; ++K)
        Put<float>(Out, static_cast<float>(Data[R + K]));
      if (!WriteOut(Out))
        return 1;
      R += N;
      Left -= static_cast<long long>(N);
    }
  }
  std::string Tail;
  Put<std::uint32_t>(Tail, 0);
  Put(Tail, kEnd);
  return WriteOut(Tail) ? 0 : 1;
}

} // namespace

int main(int Argc, char** Argv) {
  const std::string Mode = Argc > 1 ? Argv[1] : "";
  if (!((Mode == "info" && Argc == 3) || (Mode == "read" && Argc == 5))) {
    std::fprintf(stderr, "usage: kesan-biosig-reader info FILE | read FILE CHANNEL MAX\n");
    return 2;
  }
  HDRTYPE* Hdr = sopen(Argv[2], "r", nullptr);
  if (!Hdr || serror2(Hdr)) {
    const std::string Why = Hdr && biosig_get_errormsg(Hdr) ? biosig_get_errormsg(Hdr) : "";
    if (Hdr)
      destructHDR(Hdr);
    return Fail(Why.empty() ? "формат файла не распознан"
                            : "формат файла не распознан (" + Why + ")");
  }
  const int Rc = Mode == "info" ? Info(Hdr) : Read(Hdr, std::atol(Argv[3]), std::atoll(Argv[4]));
  sclose(Hdr);
  destructHDR(Hdr);
  return Rc;
}

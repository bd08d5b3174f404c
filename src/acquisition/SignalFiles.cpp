#include "acquisition/SignalFiles.h"

#include "base/AnsiText.h"
#include "base/FileUtils.h"
#include "store/DBEngine.h"
#include "store/RecordText.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes of records that may still be written before the test's disk is full; -1: no limit.
long long GDiskSpaceForTesting = -1;

// Records are little-endian on disk whatever the machine.
void PutFloatLE(std::uint8_t* Out, float Value) {
  const std::uint32_t Bits = std::bit_cast<std::uint32_t>(Value);
  for (int i = 0; i < 4; ++i)
    Out[i] = static_cast<std::uint8_t>(Bits >> (8 * i));
}

enum class TLock { Held, InUse, Unavailable };

// Only EWOULDBLOCK means that another descriptor holds the file. Any other error (a file
// system without locks: ENOLCK, EOPNOTSUPP, ...) leaves the file usable, just unlocked.
TLock LockNoWait(int Fd, int Operation) {
  for (;;) {
    if (::flock(Fd, Operation | LOCK_NB) == 0)
      return TLock::Held;
    if (errno == EWOULDBLOCK)
      return TLock::InUse;
    if (errno != EINTR)
      return TLock::Unavailable;
  }
}

// True when the file at Name exists and some other descriptor holds a lock on it (a
// recording in progress, or a reader). Such a file must not be replaced under its user.
bool HeldByAnother(const char* Name) {
  // Closing the probe also drops its own lock.
  const TFileHandle Fd(::open(Name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!Fd.Valid())
    return false; // missing, unreadable or a link: nothing we can lock; removal decides
  struct stat St {};
  return ::fstat(Fd.Get(), &St) == 0 && S_ISREG(St.st_mode) &&
         LockNoWait(Fd.Get(), LOCK_EX) == TLock::InUse;
}

} // namespace

std::string SignalFileName(const std::string& SessionID, const std::string& BaseName,
                           const std::string& Ext) {
  return Ext.empty() ? SessionID + BaseName : SessionID + BaseName + "." + Ext;
}

std::string SignalFileHeader(std::string_view ParticipantName) {
  std::string Name = Utf8ToCp1251(ParticipantName);
  // A zero byte would end the header inside the name and turn the rest into records.
  for (char& C : Name)
    if (C == '\0')
      C = '?';
  std::string Header(SignalHeaderStart);
  Header += Name;
  Header += "\r\n<DATA>";
  Header += '\0';
  return Header;
}

int CreateSignalFile(TDBCustomObject& Patient, const std::string& SessionID,
                     const std::string& BaseName) {
  std::string Name;
  if (Patient.Find(TDB::GetParentIDFromID(SessionID)))
    Name = Patient.GetValue("Name");
  return CreateSignalFileAt(SignalFileName(SessionID, BaseName, "bfd"), Name);
}

int CreateSignalFileAt(const std::filesystem::path& FileName, std::string_view ParticipantName) {
  const std::string Header = SignalFileHeader(ParticipantName);
  const char* Name = FileName.c_str();
  if (HeldByAnother(Name))
    return -1;
  if (::unlink(Name) != 0 && errno != ENOENT)
    return -1;
  // O_EXCL: the file is new and ours, never a link planted in its place.
  TFileHandle Fd(::open(Name, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666));
  if (!Fd.Valid())
    return -1;
  // Where the file system has no locks the recording goes on unlocked.
  if (LockNoWait(Fd.Get(), LOCK_EX) == TLock::InUse ||
      WriteAll(Fd.Get(), Header.data(), Header.size()) != Header.size()) {
    Fd.Reset();
    ::unlink(Name);
    return -1;
  }
  return Fd.Release();
}

bool WriteSignalRecord(int Handle, float First, float Second) {
  const TSignalRecord Record{First, Second};
  return WriteSignalRecords(Handle, &Record, 1) == 1;
}

std::size_t WriteSignalRecords(int Handle, const TSignalRecord* Records, std::size_t Count) {
  if (Handle < 0) {
    errno = EBADF;
    return 0;
  }
  // Encoded a piece at a time on the stack: a single record (the recording) allocates nothing.
  constexpr std::size_t PieceRecords = 8192;
  std::uint8_t Bytes[PieceRecords * SignalRecordSize];
  std::size_t Done = 0;
  while (Done < Count) {
    const std::size_t N = std::min(Count - Done, PieceRecords);
    for (std::size_t i = 0; i < N; ++i) {
      PutFloatLE(Bytes + i * SignalRecordSize, Records[Done + i].First);
      PutFloatLE(Bytes + i * SignalRecordSize + 4, Records[Done + i].Second);
    }
    const std::size_t Want = N * SignalRecordSize;
    std::size_t Size = Want;
    if (GDiskSpaceForTesting >= 0) {
      Size = std::min<std::size_t>(Size, static_cast<std::size_t>(GDiskSpaceForTesting));
      GDiskSpaceForTesting -= static_cast<long long>(Size);
    }
    const std::size_t Wrote = WriteAll(Handle, Bytes, Size);
    if (Wrote == Want) {
      Done += N;
      continue;
    }
    if (Wrote == Size)
      errno = ENOSPC; // the test's disk is full
    const int Error = errno;
    if (const std::size_t Partial = Wrote % SignalRecordSize; Partial > 0) {
      // Cut the partial record off again: later records must stay on 8-byte boundaries.
      const off_t End = ::lseek(Handle, 0, SEEK_END);
      if (End >= static_cast<off_t>(Partial)) {
        while (::ftruncate(Handle, End - static_cast<off_t>(Partial)) != 0 && errno == EINTR) {
        }
      }
    }
    errno = Error;
    return Done + Wrote / SignalRecordSize;
  }
  return Count;
}

bool TSignalFileWriter::Flush() {
  const std::size_t Done = WriteSignalRecords(FHandle, FBlock.data(), FBlock.size());
  FWritten += static_cast<std::int64_t>(Done);
  const bool Ok = Done == FBlock.size();
  const int Error = errno;
  FBlock.clear();
  errno = Error;
  return Ok;
}

bool DropLastSignalRecord(int Handle) {
  struct stat St {};
  if (Handle < 0 || ::fstat(Handle, &St) != 0)
    return false;
  if (St.st_size < static_cast<off_t>(SignalRecordSize))
    return true;
  for (;;) {
    if (::ftruncate(Handle, St.st_size - static_cast<off_t>(SignalRecordSize)) == 0)
      return true;
    if (errno != EINTR)
      return false;
  }
}

void SetSignalDiskSpaceForTesting(long long Bytes) {
  GDiskSpaceForTesting = Bytes;
}

void CloseSignalHandle(int Handle) {
  if (Handle != -1)
    ::close(Handle);
}

std::filesystem::path RRTimesFileName(const std::filesystem::path& RRFile) {
  return RRFile.parent_path() / "RR.times";
}

bool TRRFileWriter::Create(TDBCustomObject& Patient, const std::string& SessionID) {
  std::string Name;
  if (Patient.Find(TDB::GetParentIDFromID(SessionID)))
    Name = Patient.GetValue("Name");
  return CreateAt(SignalFileName(SessionID, "RR", "bfd"), Name);
}

bool TRRFileWriter::CreateAt(const std::filesystem::path& FileName,
                             std::string_view ParticipantName) {
  Close();
  FSamples.clear();
  FFileName = FileName;
  FHandle = CreateSignalFileAt(FileName, ParticipantName);
  if (FHandle == -1)
    return false;
  // The sample indices of an earlier file would no longer belong to these beats.
  std::error_code Ignored;
  std::filesystem::remove(RRTimesFileName(FileName), Ignored);
  return true;
}

bool TRRFileWriter::Append(double Seconds, float Interval) {
  return AppendAt(std::llround(Seconds * 512), static_cast<float>(Seconds), Interval);
}

bool TRRFileWriter::AppendAt(std::int64_t Sample, float Seconds, float Interval) {
  if (!WriteSignalRecord(FHandle, Seconds, Interval))
    return false;
  FSamples.push_back(Sample);
  return true;
}

bool TRRFileWriter::DropLast() {
  if (FSamples.empty() || !DropLastSignalRecord(FHandle))
    return false;
  FSamples.pop_back();
  return true;
}

bool TRRFileWriter::Finish(std::int64_t RecordingSamples) {
  bool Ok = true;
  if (FHandle != -1 && RecordingSamples > RRTimesAboveSamples) {
    std::string Bytes(FSamples.size() * 8, '\0');
    for (std::size_t b = 0; b < FSamples.size(); ++b)
      for (int k = 0; k < 8; ++k)
        Bytes[b * 8 + std::size_t(k)] =
            static_cast<char>(static_cast<std::uint64_t>(FSamples[b]) >> (8 * k));
    try {
      WriteFileAtomic(RRTimesFileName(FFileName), Bytes);
    } catch (const std::exception&) {
      Ok = false;
    }
  }
  Close();
  return Ok;
}

void TRRFileWriter::Close() {
  CloseSignalHandle(FHandle);
  FHandle = -1;
}

bool WriteRRFile(const std::filesystem::path& FileName, std::string_view ParticipantName,
                 const std::vector<std::int64_t>& Samples, std::int64_t RecordingSamples) {
  TRRFileWriter W;
  if (!W.CreateAt(FileName, ParticipantName))
    return false;
  for (std::size_t b = 0; b < Samples.size(); ++b) {
    const double Interval = b == 0 ? 0.0 : double(Samples[b] - Samples[b - 1]) / 512;
    if (!W.AppendAt(Samples[b], static_cast<float>(double(Samples[b]) / 512),
                    static_cast<float>(Interval))) {
      W.Close();
      return false;
    }
  }
  return W.Finish(RecordingSamples);
}

bool LoadRRTimes(const std::filesystem::path& RRFile, std::size_t Count,
                 std::vector<std::int64_t>& Samples) {
  Samples.clear();
  const TFileHandle Fd(::open(RRTimesFileName(RRFile).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat St {};
  if (!Fd.Valid() || ::fstat(Fd.Get(), &St) != 0 || !S_ISREG(St.st_mode) ||
      static_cast<std::uint64_t>(St.st_size) != std::uint64_t(Count) * 8)
    return false;
  std::string Bytes;
  if (!ReadAll(Fd.Get(), Bytes, Count * 8 + 1) || Bytes.size() != Count * 8)
    return false;
  Samples.resize(Count);
  for (std::size_t b = 0; b < Count; ++b) {
    std::uint64_t V = 0;
    for (int k = 7; k >= 0; --k)
      V = V << 8 | static_cast<std::uint8_t>(Bytes[b * 8 + std::size_t(k)]);
    Samples[b] = static_cast<std::int64_t>(V);
    // Beats follow one another, and none lies beyond what a signal file can hold.
    if ((b > 0 && Samples[b] <= Samples[b - 1]) || Samples[b] < -512 ||
        Samples[b] > std::int64_t(MaxSignalRecords)) {
      Samples.clear();
      return false;
    }
  }
  return true;
}

TSignalFileView* OpenSignalFile(const std::filesystem::path& FileName) {
  return OpenSignalFileMapped(FileName, true);
}

TSignalFileView* OpenSignalFileMapped(const std::filesystem::path& FileName, bool Populate) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  TFileHandle Fd(::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!Fd.Valid())
    return nullptr;
  struct stat St {};
  if (::fstat(Fd.Get(), &St) != 0 || !S_ISREG(St.st_mode) || St.st_size <= 0)
    return nullptr;
  // A recording holds its files exclusively; while we map the file, nobody replaces it.
  // Without locks on this file system the file is read unlocked.
  if (LockNoWait(Fd.Get(), LOCK_SH) == TLock::InUse)
    return nullptr;
  const auto Size = static_cast<std::uint64_t>(St.st_size);
  // Refused before mapping: no header is anywhere near 1 MiB long, so a larger file holds
  // more records than any recording of ours.
  if (Size > static_cast<std::uint64_t>(MaxSignalRecords) * SignalRecordSize + (1u << 20))
    return nullptr;
  // Populated at once when the reader walks the whole file: one call beats a fault per page.
  void* Base =
      ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE | (Populate ? MAP_POPULATE : 0), Fd.Get(), 0);
  if (Base == MAP_FAILED)
    return nullptr;
  const auto* Bytes = static_cast<const std::uint8_t*>(Base);
  const auto* Zero = static_cast<const std::uint8_t*>(std::memchr(Bytes, 0, Size));
  std::uint64_t RecordCount = 0;
  const std::uint8_t* Records = Bytes + Size;
  if (Zero) {
    Records = Zero + 1;
    RecordCount = (Size - static_cast<std::uint64_t>(Records - Bytes)) / SignalRecordSize;
  }
  if (RecordCount > static_cast<std::uint64_t>(MaxSignalRecords)) {
    ::munmap(Base, Size);
    return nullptr;
  }
  auto* View = new TSignalFileView;
  View->MappingSize = Size;
  View->FileHandle = Fd.Release();
  View->Records = Records;
  View->Count = static_cast<std::int32_t>(RecordCount);
  View->ViewBase = Bytes;
  return View;
}

TSignalReadWindow::TSignalReadWindow(const TSignalFileView& View)
    : FDropped(View.ViewBase), FPage(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))),
      FChunk((4u << 20) + FPage) {
  ::madvise(const_cast<std::uint8_t*>(View.ViewBase), View.MappingSize, MADV_SEQUENTIAL);
}

void TSignalReadWindow::Drop(const std::uint8_t* Record) {
  const std::size_t Done = static_cast<std::size_t>(Record - FDropped) / FPage * FPage;
  ::madvise(const_cast<std::uint8_t*>(FDropped), Done, MADV_DONTNEED);
  FDropped += Done;
}

void CloseSignalFile(TSignalFileView* View) {
  if (!View)
    return;
  if (View->ViewBase)
    ::munmap(const_cast<std::uint8_t*>(View->ViewBase), View->MappingSize);
  if (View->FileHandle != -1)
    ::close(View->FileHandle);
  delete View;
}

bool LoadECGPoints(const std::filesystem::path& FileName, TECGChartData& Data) {
  // clear() keeps the capacity: reloading an examination reuses the memory.
  Data.Points.clear();
  Data.RealSessionDuration = 0;
  TSignalFileHolder View(OpenSignalFile(FileName));
  if (!View)
    return false;
  Data.Points.reserve(static_cast<std::size_t>(View->Count));
  float LastTime = 0; // s
  const std::uint8_t* P = View->Records;
  for (std::int32_t i = 0; i < View->Count; ++i, P += SignalRecordSize) {
    const float Time = SignalFloatAt(P);          // s
    const float Amplitude = SignalFloatAt(P + 4); // µV
    if (!std::isfinite(Time) || !std::isfinite(Amplitude)) [[unlikely]]
      continue;
    Data.Points.push_back({Time / 86400.0, Amplitude});
    LastTime = Time;
  }
  // Truncated towards zero; a damaged time outside the int range gives no duration.
  const double Whole = std::trunc(static_cast<double>(LastTime));
  Data.RealSessionDuration = Whole >= INT_MIN && Whole <= INT_MAX ? static_cast<int>(Whole) : 0;
  return true;
}

bool LoadRRMarkers(const std::filesystem::path& FileName, TRRList& List, TBeatTimeFault* Fault) {
  List.clear();
  if (Fault)
    *Fault = {};
  TSignalFileHolder View(OpenSignalFile(FileName));
  if (!View)
    return false;
  List.reserve(static_cast<std::size_t>(View->Count));
  std::vector<std::int64_t> Samples;
  const bool Exact = LoadRRTimes(FileName, static_cast<std::size_t>(View->Count), Samples);
  for (std::int32_t i = 0; i < View->Count; ++i) {
    TRRData Marker;
    if (Exact) { // one rounding, from the exact time
      Marker.Sample = Samples[std::size_t(i)];
      Marker.Rtime = static_cast<float>(MarkerTime(Marker));
    } else
      Marker.Rtime = SignalRecordAt(*View, i).First * 1000.0f; // s to ms
    List.push_back(Marker);
  }
  if (const TBeatTimeFault Found = CheckBeatTimes(List)) {
    List.clear();
    if (Fault)
      *Fault = Found;
    return false;
  }
  return true;
}

std::string ECGSamplesText(const TSignalFileView& View) {
  std::string Text;
  if (View.Count <= 1)
    return Text;
  const double T0 = SignalRecordAt(View, 0).First;
  const double T1 = SignalRecordAt(View, 1).First;
  Text.reserve(static_cast<std::size_t>(View.Count) * 12 + 40);
  Text += "Samples per second=";
  Text += DoubleToStrDot(1.0 / (T1 - T0));
  Text += "\r\n";
  for (std::int32_t i = 0; i < View.Count; ++i) {
    Text += FloatToStrDot(SignalRecordAt(View, i).Second);
    Text += "\r\n";
  }
  return Text;
}

bool ExportECGSamplesText(const std::filesystem::path& ECGFile,
                          const std::filesystem::path& TextFile) {
  std::string Text;
  {
    TSignalFileHolder View(OpenSignalFile(ECGFile));
    if (!View)
      return false;
    Text = ECGSamplesText(*View);
  }
  WriteFileAtomic(TextFile, Text);
  return true;
}

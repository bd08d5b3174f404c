#pragma once
// The two signal files of an examination, ECG.bfd (one record per ECG sample) and RR.bfd
// (one record per detected beat): a short text header ending with a zero byte, then records
// of two little-endian 32-bit floats up to the end of the file.
//
// Writing: the recording creates both files, appends one record per write call and holds
// them exclusively (an advisory flock here) until it closes them; an import writes the same
// records a block at a time (TSignalFileWriter). Reading maps a whole file
// for the duration of one load; readers never parse the header, the first zero byte alone
// separates it from the records.
#include "analysis/BeatTimes.h"
#include "analysis/RRData.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TDBCustomObject;

// Fixed start of every header (37 bytes); the participant's name, CR LF, "<DATA>" and a zero
// byte follow. The same text, "ECG" included, heads both files.
inline constexpr std::string_view SignalHeaderStart = "ECG DATA FILE\r\nVersion=1.01\r\nPatient=";
inline constexpr std::size_t SignalRecordSize = 8; // bytes

// A day of samples at 512 samples/s. Our recordings last at most 59:59; a file with more
// records than this is not a signal file of this program and is refused by the reader, so a
// damaged or foreign file can never make a consumer allocate gigabytes.
inline constexpr std::int32_t MaxSignalRecords = 512 * 86400;

// One record as stored.
struct TSignalRecord {
  // ECG.bfd: sample time, s since the first recorded sample (the first record holds 0).
  // RR.bfd: time of the R peak, s since the first recorded ECG sample (may be slightly < 0).
  float First = 0;
  // ECG.bfd: amplitude, µV (scaled, optionally inverted, filtered).
  // RR.bfd: the RR interval that ends at this beat, s.
  float Second = 0;
};

// examination ID (folder path ending with "/") + base name + "." + extension; no dot when
// the extension is empty.
std::string SignalFileName(const std::string& SessionID, const std::string& BaseName,
                           const std::string& Ext);

// The complete header for a participant name given in UTF-8: converted to Windows-1251, a
// zero byte in the name (which would end the header early) becomes "?". 46 bytes plus the
// name's length.
std::string SignalFileHeader(std::string_view ParticipantName);

// Creates SessionID + BaseName + ".bfd" for the participant that holds the examination
// (looked up with Find on the participant cursor Patient, which moves it there; an unknown
// participant gives an empty name). Returns an open file descriptor, or -1.
int CreateSignalFile(TDBCustomObject& Patient, const std::string& SessionID,
                     const std::string& BaseName);

// Creates FileName with the header of ParticipantName (UTF-8) and returns its descriptor,
// or -1. An existing file is replaced entirely, unless another process holds it (then -1 and
// the file is left alone). The new file is locked exclusively until it is closed. The header
// is written in one call; when that fails the new file is removed, so no file is ever left
// with a partial header.
int CreateSignalFileAt(const std::filesystem::path& FileName, std::string_view ParticipantName);

// Appends one record at the end of the file; true when all 8 bytes were written. A partly
// written record is cut off again, so the records already in the file stay aligned. -1 as
// Handle simply fails. On failure errno says why.
bool WriteSignalRecord(int Handle, float First, float Second);

// Appends Count records in as few write calls as the system allows; the number of whole
// records written, Count unless it failed (errno then says why). As with WriteSignalRecord a
// partly written record is cut off again, so the file ends on a record boundary whatever
// happened.
std::size_t WriteSignalRecords(int Handle, const TSignalRecord* Records, std::size_t Count);

// Records gathered and written a block at a time: for a writer of millions of records (an
// import), where one write call a record costs most of the time. Not for a recording: what is
// still held here is lost when the program dies, and a recording must keep every sample it
// has taken. The handle stays the caller's.
class TSignalFileWriter {
public:
  explicit TSignalFileWriter(int Handle) : FHandle(Handle) { FBlock.reserve(kBlockRecords); }
  TSignalFileWriter(const TSignalFileWriter&) = delete;
  TSignalFileWriter& operator=(const TSignalFileWriter&) = delete;
  // What is still held when the writer goes is dropped, never written: the handle may be
  // closed by then (its number even reused by another file), and a failure could not be
  // told. A writer that keeps its file calls Flush.
  ~TSignalFileWriter() = default;

  // False (errno set) when the block this record completed could not be written; the records
  // of that block not written are dropped, the file keeps whole records only.
  bool Append(float First, float Second) {
    FBlock.push_back({First, Second});
    return FBlock.size() < kBlockRecords || Flush();
  }
  // Writes what is held; false (errno set) as Append.
  bool Flush();
  // Records in the file so far (what is held not counted).
  std::int64_t Written() const { return FWritten; }

private:
  static constexpr std::size_t kBlockRecords = 32768; // 256 KiB a write
  int FHandle;
  std::vector<TSignalRecord> FBlock;
  std::int64_t FWritten = 0;
};

// Removes the last record of a file open for writing; false (errno set) when it cannot.
bool DropLastSignalRecord(int Handle);

// A full disk for tests: once Bytes more bytes of records have been written (over all
// files), record writes stop there and fail with ENOSPC, as on a file system that has run
// out of space. A negative value ends it.
void SetSignalDiskSpaceForTesting(long long Bytes);

// Closes the descriptor (and with it the lock) unless it is -1.
void CloseSignalHandle(int Handle);

// RR.bfd keeps beat times as 32-bit floats: beyond about 9 hours they are rounded to 3.9 ms,
// beyond 18 hours to 7.8 ms. A recording or import longer than this gets RR.times beside
// RR.bfd: one little-endian 64-bit integer a beat, its sample index at 512 samples/s since the
// first sample. Readers take it when it holds as many beats as RR.bfd.
inline constexpr std::int64_t RRTimesAboveSamples = std::int64_t(9) * 3600 * 512;

// RR.times beside RRFile (same folder).
std::filesystem::path RRTimesFileName(const std::filesystem::path& RRFile);

// The one writer of RR.bfd: the recording, re-detection and imports write through it, so a
// long recording always gets its RR.times. Records go straight to the file as they come (one
// write a beat, as the recording needs); the sample indices are kept and written to RR.times
// when the writer is finished with the length of the recording.
class TRRFileWriter {
public:
  TRRFileWriter() = default;
  TRRFileWriter(const TRRFileWriter&) = delete;
  TRRFileWriter& operator=(const TRRFileWriter&) = delete;
  ~TRRFileWriter() { Close(); }

  // CreateSignalFile / CreateSignalFileAt for RR.bfd; a stale RR.times of an earlier file is
  // removed. False when the file cannot be created (Handle() is then -1).
  bool Create(TDBCustomObject& Patient, const std::string& SessionID);
  bool CreateAt(const std::filesystem::path& FileName, std::string_view ParticipantName);

  // One beat: its time (s since the first ECG sample) as RR.bfd stores it, the sample index
  // RR.times keeps, and the interval ending at it (s). Append takes the index from the time.
  bool Append(double Seconds, float Interval);
  bool AppendAt(std::int64_t Sample, float Seconds, float Interval);
  // Takes the last beat back (a write that must be undone); false when it cannot.
  bool DropLast();

  // Ends the file of a recording RecordingSamples long: writes RR.times when that is more than
  // RRTimesAboveSamples, then closes RR.bfd. False when RR.times could not be written.
  bool Finish(std::int64_t RecordingSamples);
  // Closes RR.bfd without RR.times (an abandoned file).
  void Close();

  int Handle() const { return FHandle; }
  std::size_t Count() const { return FSamples.size(); }

private:
  std::filesystem::path FFileName;
  int FHandle = -1;
  std::vector<std::int64_t> FSamples;
};

// A whole RR.bfd at once through TRRFileWriter: beat b at sample Samples[b] with the interval
// ending at it; RR.times too when RecordingSamples is beyond RRTimesAboveSamples. False when
// any of it could not be written.
bool WriteRRFile(const std::filesystem::path& FileName, std::string_view ParticipantName,
                 const std::vector<std::int64_t>& Samples, std::int64_t RecordingSamples);

// The sample indices of RR.times beside RRFile when it holds exactly Count beats in ascending
// order; false (Samples empty) otherwise, and the RR.bfd times are used.
bool LoadRRTimes(const std::filesystem::path& RRFile, std::size_t Count,
                 std::vector<std::int64_t>& Samples);

// An opened signal file. The mapping is read-only: no reader writes to a signal file.
struct TSignalFileView {
  std::size_t MappingSize = 0;            // bytes mapped at ViewBase (the whole file)
  int FileHandle = -1;                    // open descriptor holding a shared lock; -1 when not open
  const std::uint8_t* Records = nullptr;  // first record: the byte after the header's zero byte
  std::int32_t Count = 0;                 // whole records; a trailing partial record is ignored
  const std::uint8_t* ViewBase = nullptr; // start of the mapped file
};

// Opens and maps a signal file; nullptr when it cannot be used: missing, not a regular file,
// empty, unreadable, held by a recording, or with more than MaxSignalRecords records. A file
// without a zero byte opens with Count 0.
TSignalFileView* OpenSignalFile(const std::filesystem::path& FileName);

// OpenSignalFile with the pages read only when first touched (Populate false): for a reader
// that takes one record of a long file, or that walks it and lets go of what it has read.
TSignalFileView* OpenSignalFileMapped(const std::filesystem::path& FileName, bool Populate);

// For a reader that walks a view from OpenSignalFileMapped(…, false) front to back: Passed
// lets go of the pages before the given record (they are read again from the file should
// they be touched), so a long file never stays resident as a whole.
class TSignalReadWindow {
public:
  explicit TSignalReadWindow(const TSignalFileView& View);
  void Passed(const std::uint8_t* Record) {
    if (static_cast<std::size_t>(Record - FDropped) >= FChunk)
      Drop(Record);
  }

private:
  void Drop(const std::uint8_t* Record);
  const std::uint8_t* FDropped; // page-aligned start of what may still be resident
  std::size_t FPage;
  std::size_t FChunk; // bytes let go of at a time
};

// Unmaps and closes a view from OpenSignalFile; nullptr is allowed.
void CloseSignalFile(TSignalFileView* View);

struct TSignalFileCloser {
  void operator()(TSignalFileView* View) const { CloseSignalFile(View); }
};
// Owns a view: TSignalFileHolder View(OpenSignalFile(Name));
using TSignalFileHolder = std::unique_ptr<TSignalFileView, TSignalFileCloser>;

// The little-endian float at P (any alignment).
inline float SignalFloatAt(const std::uint8_t* P) {
  std::uint32_t Bits = 0;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(&Bits, P, 4);
  else
    Bits = std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 |
           std::uint32_t(P[3]) << 24;
  return std::bit_cast<float>(Bits);
}

// Record Index (0 <= Index < View.Count). Records start at any byte offset, so they are
// copied, never accessed through a cast pointer.
inline TSignalRecord SignalRecordAt(const TSignalFileView& View, std::int32_t Index) {
  const std::uint8_t* P = View.Records + static_cast<std::size_t>(Index) * SignalRecordSize;
  return {SignalFloatAt(P), SignalFloatAt(P + 4)};
}

// A point of a chart series: X as a time of day in days (s / 86400), Y in µV.
struct TChartPoint {
  double X = 0;
  double Y = 0;
};

// What the ECG chart shows of an examination.
struct TECGChartData {
  std::vector<TChartPoint> Points; // one per sample, in file order
  int RealSessionDuration = 0;     // the last sample's time truncated to whole seconds
};

// Reads ECG.bfd into chart points. Returns false, with Data empty, when the file cannot be
// opened. Records whose time or amplitude is not a finite number (possible only in a damaged
// file or with a misbehaving sensor) give no point.
bool LoadECGPoints(const std::filesystem::path& FileName, TECGChartData& Data);

// Reads RR.bfd into beat markers in file order, record n giving marker n: Rtime = first
// float × 1000 (ms), or, when RR.times matches, Sample from it and Rtime rounded from that,
// none excluded; the interval stored in the second float is not used (the markers define the
// intervals). List is emptied first; false when the file cannot be opened. Also false, with
// List empty and Fault (when given) naming the first bad record, when the beat times break the
// rule of CheckBeatTimes (a time that is not a finite number, or one not later than the record
// before it): such a file is damaged and is not analysed.
bool LoadRRMarkers(const std::filesystem::path& FileName, TRRList& List,
                   TBeatTimeFault* Fault = nullptr);

// The ECG text export of ECG.bfd: with more than one record, "Samples per second=" and
// 1 / (t1 − t0) on the first line, then each record's amplitude on a line of its own (CR LF,
// general format with "." and up to 15 significant digits); with one record or none an
// empty file. Returns false and writes nothing when the ECG file cannot be opened. The text
// file is written atomically; a write failure throws std::system_error.
bool ExportECGSamplesText(const std::filesystem::path& ECGFile,
                          const std::filesystem::path& TextFile);

// The text ExportECGSamplesText writes, built from an open view.
std::string ECGSamplesText(const TSignalFileView& View);

#pragma once
// RR-interval files of other programs as examinations: the text and CSV files that
// chest-strap apps and HRV programs export. One or two numeric columns (the interval, or a
// time and the interval), separated by ",", ";", a tab or spaces, with an optional header
// line; milliseconds or seconds, told apart by the intervals' magnitude.
//
// n intervals give n + 1 beats, the first at time 0, written to RR.bfd as a recording writes
// its beats: record k holds the beat's time and the interval ending there (s). Such an
// examination has no ECG.bfd; its duration is its last beat's time.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TDB;

enum class TRRUnit { Unknown, Milliseconds, Seconds };

// Files larger than this are no interval list (a week of beats is a few megabytes).
inline constexpr std::size_t kMaxRRFileBytes = 64u << 20;
// Fewer intervals are no result (as for a recording).
inline constexpr int kMinimumImportedIntervals = 3;
// Longer series would lose the beat times' precision in RR.bfd (32-bit seconds).
inline constexpr double kMaxImportedSeconds = 7 * 86400.0;
// A longer "interval" is a unit mistake or no interval at all.
inline constexpr double kMaxImportedInterval = 60; // s

// What an interval file holds.
struct TRRFileText {
  std::vector<double> Values;      // the interval column as written (no unit applied)
  int Columns = 0;                 // 1: intervals only; 2: a time and the interval
  std::string Header;              // the header line skipped, or ""
  TRRUnit Unit = TRRUnit::Unknown; // by magnitude; Unknown when the values fit neither
};

// The unit the values' median suggests: 0.2..3 seconds or 200..3000 milliseconds.
TRRUnit RRUnitByMagnitude(const std::vector<double>& Values);
// "мс", "с"; "" for Unknown.
std::string RRUnitText(TRRUnit Unit);

// Parses an interval file's text. False, with Error (Russian, naming the line), when it is
// not one.
bool ParseRRText(std::string_view Text, TRRFileText& Out, std::string& Error);
// Reads and parses File: a regular file of at most kMaxRRFileBytes, with no zero byte
// (anything else, a FIFO or a device included, is refused without waiting on it).
bool ReadRRFile(const std::filesystem::path& File, TRRFileText& Out, std::string& Error);

// The intervals in seconds with Unit. False, with Error, for an unknown unit, fewer than
// kMinimumImportedIntervals intervals, an interval that is not positive or longer than
// kMaxImportedInterval, a series longer than kMaxImportedSeconds, or intervals too short
// to keep the beat times apart in RR.bfd.
bool RRIntervalsSeconds(const TRRFileText& File, TRRUnit Unit, std::vector<double>& Seconds,
                        std::string& Error);

// Creates a complete examination dated Date under the participant PatientID (folder with a
// trailing "/") with RR.bfd written from Seconds, "Source=RR:<SourceName>" in its record
// and the automatic exclusions stored as for a recording. Returns its folder, or "" with
// Error; a failed import leaves no examination behind.
std::string ImportRRExamination(TDB& Db, const std::string& PatientID,
                                const std::vector<double>& Seconds, const std::string& SourceName,
                                const std::string& Date, std::string& Error);

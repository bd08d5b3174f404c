#pragma once
// How one participant's indices change from examination to examination: the complete
// examinations in date order, each analysed the way the results window shows it (saved
// corrections and the participant's automatic exclusion applied, the blended constitution
// profile), reduced to the indices a trend follows; and the comparison of two examinations.
// Nothing here needs a window, so the analysis can run on any thread.
#include "platform/spreadsheet/TableWriter.h"
#include "results/ExaminationAnalysis.h"

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

// The indices a trend can follow, in the order they are offered.
enum class TTrendIndex { HR, SDNN, RMSSD, IN, IC, TP, LFHF, VLFShare, LFShare, HFShare, V, P, K };
inline constexpr int kTrendIndexCount = 13;

struct TTrendIndexInfo {
  const char* Key;     // of the index record; empty for the constitution factors
  const char* Caption; // with the unit, as the tables show it
  const char* Short;   // for legends and column headers
  int Decimals;        // shown after the separator
  // The range the verdicts call normal (NormLow <= value < NormHigh); no norm when both are
  // 0. An open upper end is infinite.
  double NormLow = 0, NormHigh = 0;
  bool HasNorm() const { return NormLow != 0 || NormHigh != 0; }
};
const TTrendIndexInfo& TrendIndexInfo(TTrendIndex Index);

// One examination of a trend.
struct TTrendPoint {
  std::string ExamID; // with a trailing "/"
  std::string Date;   // "dd-mm-yyyy hh:nn" as the record holds it
  bool Analysed = false;
  std::string Error; // why it could not be analysed, in words
  std::array<std::optional<double>, kTrendIndexCount> Values{};
  int RealSessionDuration = 0; // s
  int Beats = 0;
  std::optional<double> Value(TTrendIndex I) const { return Values[std::size_t(I)]; }
};

struct TParticipantTrend {
  std::string PatientID; // with a trailing "/"
  std::string Name;      // the identifier ("Name" of the record)
  std::string Surname;
  std::vector<TTrendPoint> Points; // date order
  // The change of an index from the previous examination that has it (none for the first).
  std::optional<double> Change(int Point, TTrendIndex I) const;
};

// A complete examination of a participant, as listed for a trend.
struct TTrendExamination {
  std::string ID, Date;
};
// The complete examinations (Status "1") under the participant folder PatientDir, oldest
// first: by the date of their records, folder order among equal or unreadable dates.
std::vector<TTrendExamination> CompleteExaminations(const std::string& PatientDir);
// Minutes since 1 January of year 1 for "dd-mm-yyyy hh:nn"; none for another text.
std::optional<long long> ExaminationDateMinutes(const std::string& Date);
// "05.03.2010" of "05-03-2010 14:07" (the text itself when it is not such a date).
std::string ShortExaminationDate(const std::string& Date);

// The analysis behind the results window of one examination: the signal files, the saved
// corrections and automatic exclusion, the blended profile. Error gets the reason when the
// examination cannot be analysed (the result then has no RR).
TExaminationResult AnalyseForTrend(const std::string& ExamDir, std::string& Error);
TTrendPoint TrendPointOf(const TExaminationResult& Result, const std::string& Date);

// Every complete examination of PatientDir analysed. Cancel, when set from another thread,
// stops the walk early (the trend is then cut short).
TParticipantTrend BuildParticipantTrend(const std::string& PatientDir,
                                        const std::atomic<bool>* Cancel = nullptr);

// What the trend of PatientDir is computed from, as a text that changes whenever an
// examination is added, removed, finished, corrected or re-recorded, or the participant's
// record changes (sizes and times of the files read), so a trend is computed again only then.
std::string TrendSignature(const std::string& PatientDir);

// The trend as a table for spreadsheets: a row per examination with its date, length and
// beats, every index and its change from the examination before; empty cells where an
// examination could not be analysed.
TTable TrendTable(const TParticipantTrend& Trend);

// The numeric difference B - A of two index texts; none when either is not a number.
std::optional<double> ValueDifference(const std::string& A, const std::string& B);

// A meridian whose zone differs between two examinations.
struct TMeridianChange {
  int Meridian = 0; // 0..11
  float Before = 0, After = 0;
  int ZoneBefore = -1, ZoneAfter = -1; // MeridianZoneOf
};
std::vector<TMeridianChange> ChangedMeridians(const TMeridians& Before, const TMeridians& After);

// Two examinations of a participant analysed for a side-by-side view.
struct TExaminationComparison {
  TExaminationResult First, Second;
  std::string FirstError, SecondError;    // why one could not be analysed
  std::vector<TMeridianChange> Meridians; // from the first to the second
};
TExaminationComparison CompareExaminations(const std::string& FirstDir,
                                           const std::string& SecondDir);

// A row of the side-by-side index table: the index tables' rows (empty rows left out) and
// the three constitution factors.
struct TComparisonRow {
  std::string Caption, First, Second; // the values as the index record prints them
  std::optional<double> Difference;   // Second - First, when both are numbers
  int Decimals = 0;                   // of the more precise of the two values
};
std::vector<TComparisonRow> ComparisonRows(const TExaminationComparison& C);

#pragma once
// Corrections of an examination's beat markers, without any window: the edit operations the
// results frame offers with the mouse (move, insert, delete, exclude, include, revert) with
// undo and redo, and the file that keeps them.
//
// The recording's RR.bfd is never changed. The corrected markers and their exclusions live
// beside it in RRedit.txt, a small text file:
//
//   KesanRitm RR edits 1            first line, exactly
//   Source=RR.bfd                   the file the edits were made from
//   SourceSize=18324                its size in bytes
//   SourceSHA256=3f1c...            SHA-256 of its bytes, 64 lower-case hex digits
//   Count=2290                      number of marker lines that follow
//   812.5 0                         one line per marker, in list order: Rtime in ms
//   1630.25 1                       (shortest text that reads back as the same 32-bit
//   ...                             float, "." as separator) and 1 when the interval
//                                   starting at it is excluded, else 0
//
// When the intervals were classified (IntervalClassification.h) the file is of version 2:
//
//   KesanRitm RR edits 2            first line, exactly
//   Source=RR.bfd, SourceSize=, SourceSHA256=   as above
//   Classification=Lipponen-Tarvainen-2019      the method that classified the intervals
//   Count=2290
//   812.5 0 N                       Rtime; 0 included, 1 excluded by the practitioner, a
//   1630.25 a P                     excluded automatically; the interval's class: N normal,
//   ...                             P premature, C compensatory, M missed beat, X extra
//                                   beat, L long, S short (a class other than N on an
//                                   included interval: the practitioner accepted it)
//
// Version 1 files are read as before (no class, every exclusion the practitioner's).
// The file keeps no sample indices: a marker whose time equals a recorded beat's takes that
// beat's exact time (TRRData::Sample) when the markers are read, and so does a marker moved
// or inserted there.
// Lines end with LF (a CR before it is accepted). When RR.bfd no longer has that size and
// hash (the examination was recorded again), or the file is damaged or foreign, it is not
// used and the recording's markers are shown instead. A file that is whole and made from this
// recording but whose times break the rule of BeatTimes.h (marker n, on line n + 5 or 6, not a
// finite number or not later than marker n − 1) is damaged data, not just a stale file: the
// examination is not analysed, as with such an RR.bfd.
#include "analysis/Algorithm_VKM.h"
#include "analysis/BeatTimes.h"
#include "analysis/RRData.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TMessageSink;
struct TExaminationResult;

inline constexpr const char* kMarkerEditsFileName = "RRedit.txt";
inline constexpr std::string_view kMarkerEditsHeader = "KesanRitm RR edits 1";
inline constexpr std::string_view kMarkerEditsHeader2 = "KesanRitm RR edits 2";
inline constexpr std::string_view kClassificationName = "Lipponen-Tarvainen-2019";

// ------------------------------------------------------------------------- the edit model

// The marker list of one examination with its edit history. Operations that change nothing
// (an index out of range, an interval already in the wanted state) return false and leave
// the history alone.
class TMarkerEditor {
public:
  // Starts over with the recording's markers Recorded (shown as Shown, normally the same or
  // the stored edits); the history is emptied and Shown counts as saved.
  void Load(TRRList Recorded, TRRList Shown);
  void Load(TRRList Recorded) {
    TRRList Copy = Recorded;
    Load(std::move(Recorded), std::move(Copy));
  }
  void Clear() { Load({}); }
  // Classify the intervals again after every change of the marker times, excluding what is
  // not normal (the participant's automatic exclusion); off: no classification. A change
  // classifies the shown list, the recording's and the undo history again: automatic
  // exclusions come or go, the practitioner's own exclusions stay, and an undo step does not
  // bring back the other setting's exclusions.
  void SetAutoExclude(bool On);
  bool AutoExclude() const { return FAutoExclude; }
  // The classification of the list as it is now (after a drag), without an undo step.
  void Reclassify();

  const TRRList& Markers() const { return FMarkers; }
  // The list itself, for the pixel columns that painting stores in it.
  TRRList& MutableMarkers() { return FMarkers; }
  const TRRList& Recorded() const { return FRecorded; }
  int Count() const { return int(FMarkers.size()); }
  int IntervalCount() const { return Count() > 1 ? Count() - 1 : 0; }

  // Records the current list as an undo step (a drag's first change takes one).
  void BeginChange();

  // The rule of every move, the command line's and the mouse's: marker Index goes only
  // strictly between its neighbours, to a time that is a number (the recording's start and
  // end are the caller's to check).
  bool CanMoveTo(int Index, float Rtime) const;
  // Moves marker Index to Rtime (ms) under CanMoveTo's rule: false when it does not allow
  // Rtime, or when the marker is there already.
  bool Move(int Index, float Rtime);

  // A drag of marker Index to pixel column X of the painted ECG stops one column inside its
  // neighbours' columns (XPos, as last painted), so a marker never covers another: at column
  // 1 at the least and, for the last marker, at LastColumn at the most (the last ECG sample's
  // column less one, or the plot's edge without an ECG).
  int DragColumn(int Index, int X, int LastColumn) const;
  // A drag in progress puts marker Index at Rtime (ms) under CanMoveTo's rule; the first
  // change takes the whole drag's one undo step, and the classification waits for EndDrag.
  bool DragTo(int Index, float Rtime);
  // Ends the drag: the moved list is classified once. True when the drag changed a marker.
  bool EndDrag();
  // Inserts an included marker at Rtime (ms) before the first marker that is not earlier,
  // or at the end; returns its index, or -1 for a time that is not a number or that a marker
  // already has (two beats at one time would make the list unreadable).
  int Insert(float Rtime);
  // Removes marker Index; its two intervals become one, which keeps the exclusion state of
  // the marker before it.
  bool Delete(int Index);
  // Excludes (or includes again) interval Interval, the one starting at marker Interval: the
  // practitioner's decision, which a later classification keeps. Excluding the premature
  // interval of an ectopic beat excludes its compensatory interval too (one step): the pause
  // is as far from the rhythm as the early beat.
  bool SetExcluded(int Interval, bool Excluded);
  // Carries out the marker correction the classification offers for interval Interval (a
  // missed beat inserted, an extra beat's marker deleted); false when none is offered.
  bool AcceptCorrection(int Interval);
  // Back to the recording's markers as they were first shown (one undo step).
  bool Revert();
  // The whole list at once, as beats found again in the ECG (one undo step); false when it
  // equals the current list.
  bool Replace(TRRList Markers);

  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  bool Undo();
  bool Redo();

  // The list differs from what was last saved (or loaded).
  bool Modified() const;
  // The list differs from the recording's markers.
  bool DiffersFromRecorded() const;
  // What is shown now counts as saved.
  void MarkSaved() { FSaved = FMarkers; }

  // Undo steps kept; older ones are forgotten.
  static constexpr std::size_t kMaxUndo = 500;

private:
  void Push(std::vector<TRRList>& Stack, TRRList List);

  TRRList FRecorded, FMarkers, FSaved;
  std::vector<TRRList> FUndo, FRedo;
  bool FAutoExclude = false;
  bool FDragged = false; // the drag in progress took its undo step
};

// Same times, exclusions and classes (pixel columns do not count).
bool SameMarkers(const TRRList& A, const TRRList& B);

// ---------------------------------------------------------------------------- the file

struct TRRSource {
  std::uint64_t Size = 0;
  std::string Sha256; // hex
};

// Size and hash of the examination's RR.bfd; false when it cannot be read.
bool ReadRRSource(const std::filesystem::path& RRFile, TRRSource& Source);

// The text of an edits file for Markers made from Source.
std::string MarkerEditsText(const TRRSource& Source, const TRRList& Markers);

enum class TEditsStatus {
  None,     // no edits file
  Loaded,   // Markers holds the stored edits
  Mismatch, // made from another recording
  Damaged,  // not an edits file of ours, or cut short
  BadTimes, // ours and made from this recording, but its beat times cannot be analysed
};

// Parses an edits file's text; Loaded only when it is complete, Source matches and the times
// pass CheckBeatTimes (else BadTimes, with Fault, when given, naming the first bad marker).
TEditsStatus ParseMarkerEdits(std::string_view Text, const TRRSource& Source, TRRList& Markers,
                              TBeatTimeFault* Fault = nullptr);

// ExamID (folder with a trailing "/") + "RRedit.txt".
std::filesystem::path MarkerEditsPath(const std::string& ExamID);

// Reads the stored edits of the examination ExamID. Markers is set only when Loaded.
TEditsStatus LoadMarkerEdits(const std::string& ExamID, TRRList& Markers,
                             TBeatTimeFault* Fault = nullptr);

// The message for a file that was not used ("" for None and Loaded); Fault for BadTimes.
std::string MarkerEditsStatusText(TEditsStatus Status, const std::string& ExamID,
                                  const TBeatTimeFault& Fault = {});

// Stores Markers as the examination's edits; when they equal the recording's markers
// (Recorded) and carry no classification the edits file is removed instead, so the
// recording is used as it is. False, with Error set, when RR.bfd cannot be read, the markers'
// times break the rule of CheckBeatTimes (such a file could not be read back) or the file
// cannot be written; an existing edits file is then left as it was.
bool SaveMarkerEdits(const std::string& ExamID, const TRRList& Markers, const TRRList& Recorded,
                     std::string& Error);

// ------------------------------------------------------------------ the default analysis

// The participant's "Analysis.AutoExclude" for the examination ExamID (its parent folder):
// false only for "0"; true when missing or when there is no participant record.
bool AutoExcludeOf(const std::string& ExamID);

// The analysis options that go with the automatic exclusion.
THRVOptions AnalysisOptions(bool AutoExclude);

// The markers the analysis of ExamID takes by default, starting from the recording's
// Markers (RR.bfd): the stored corrections when they fit RR.bfd (with the exact times of the
// recorded beats they keep); with the participant's automatic exclusion the stored
// classification, or, for an examination stored without it, one computed now and not
// written; without it no classification (automatic exclusions of a stored file are dropped).
// Options: the analysis options that go with it. A file that cannot be used is reported
// through Messages, except BadTimes (damaged times, Fault set), which is returned with Markers
// untouched for the caller to refuse the examination. Returns the status of the edits file.
TEditsStatus DefaultAnalysisMarkers(const std::string& ExamID, TRRList& Markers,
                                    THRVOptions& Options, TMessageSink& Messages,
                                    TBeatTimeFault* Fault = nullptr);

// The markers an examination is shown with (DefaultAnalysisMarkers on Result.Markers, which
// holds the recording's), then the analysis; the blended profile is the caller's to renew.
// BadTimes refuses the examination: Result gets BadBeatTimes, HasRR false and no markers,
// and the message is an error.
TEditsStatus ApplyMarkerEdits(TExaminationResult& Result, TMessageSink& Messages);

// What the analysis of Markers did not take, in words, for the examination's statement:
// with AutoExclude "Исключено автоматически: N из M интервалов" first, then what could not
// be analysed (no intervals, intervals outside 300..1700 ms, too few intervals, no RMSSD).
std::vector<std::string> AnalysisStatement(const TRRList& Markers, const THRVResult& HRV,
                                           bool AutoExclude);

// Classifies the intervals of RR.bfd and stores the automatic exclusions as the
// examination's corrections (when the participant's automatic exclusion is on): called when
// a recording or an import has ended. Stored corrections are replaced. False, with Error
// set, when RR.bfd cannot be read or the file cannot be written.
bool StoreAutomaticCorrections(const std::string& ExamID, std::string& Error);

// --------------------------------------------------------------------------- the export

// The RR text export: the included interval lengths (ms) after the artefact filter (300 and
// 1700 ms), one per line with CR LF, shortest general form, "." as separator.
std::string RRIntervalsText(const TRRList& Markers);
// The forms other HRV programs import, of every interval the analysis takes (those not
// excluded, no artefact filter, so their own filters see the whole series), lines ending
// with LF, "." decimals, up to 3 decimals of ms:
// "ms": one interval in ms a line;
std::string RRIntervalsMsText(const TRRList& Markers);
// "csv": a header "time_s,rr_ms", then the time of the beat that ends each interval (s)
// and the interval (ms).
std::string RRIntervalsCsvText(const TRRList& Markers);

#include "results/MarkerEdits.h"

#include "acquisition/SignalFiles.h"
#include "analysis/Algorithm_VKM.h"
#include "analysis/IntervalClassification.h"
#include "base/FileUtils.h"
#include "base/Messages.h"
#include "base/NumberFormat.h"
#include "base/Sha256.h"
#include "base/SystemErrors.h"
#include "results/ExaminationAnalysis.h"
#include "store/DBEngine.h"
#include "store/Data.h"
#include "store/RecordText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;

// --------------------------------------------------------------------------- the editor

bool SameMarkers(const TRRList& A, const TRRList& B) {
  if (A.size() != B.size())
    return false;
  for (std::size_t i = 0; i < A.size(); ++i)
    if (std::memcmp(&A[i].Rtime, &B[i].Rtime, sizeof(float)) != 0 || A[i].IsBad != B[i].IsBad ||
        A[i].AutoBad != B[i].AutoBad || A[i].Class != B[i].Class)
      return false;
  return true;
}

namespace {

// The sample index of the recorded beat at Rtime, or NoSample when no recorded beat is there.
// Marker lists are in time order, and no two recorded beats share a float time (they are far
// more than a float's step apart even a day into a recording).
std::int64_t RecordedSample(const TRRList& Recorded, float Rtime) {
  const auto It = std::lower_bound(Recorded.begin(), Recorded.end(), Rtime,
                                   [](const TRRData& M, float T) { return M.Rtime < T; });
  return It != Recorded.end() && It->Rtime == Rtime ? It->Sample : NoSample;
}

// Markers of the edits file keep their times as floats: those that stand where a recorded
// beat stands (all but the moved and inserted ones) take its exact time back.
void TakeRecordedSamples(TRRList& Markers, const TRRList& Recorded) {
  std::size_t r = 0;
  for (TRRData& M : Markers) {
    while (r < Recorded.size() && Recorded[r].Rtime < M.Rtime)
      ++r;
    M.Sample = r < Recorded.size() && Recorded[r].Rtime == M.Rtime ? Recorded[r].Sample : NoSample;
  }
}

} // namespace

void TMarkerEditor::Load(TRRList Recorded, TRRList Shown) {
  FRecorded = std::move(Recorded);
  FMarkers = std::move(Shown);
  FSaved = FMarkers;
  FUndo.clear();
  FRedo.clear();
  FDragged = false;
}

void TMarkerEditor::Push(std::vector<TRRList>& Stack, TRRList List) {
  if (Stack.size() >= kMaxUndo)
    Stack.erase(Stack.begin());
  Stack.push_back(std::move(List));
}

void TMarkerEditor::BeginChange() {
  Push(FUndo, FMarkers);
  FRedo.clear();
}

bool TMarkerEditor::CanMoveTo(int Index, float Rtime) const {
  if (Index < 0 || Index >= Count() || !std::isfinite(Rtime))
    return false;
  const auto i = std::size_t(Index);
  if (Index > 0 && !(Rtime > FMarkers[i - 1].Rtime))
    return false;
  return Index + 1 >= Count() || Rtime < FMarkers[i + 1].Rtime;
}

bool TMarkerEditor::Move(int Index, float Rtime) {
  if (!CanMoveTo(Index, Rtime) || FMarkers[std::size_t(Index)].Rtime == Rtime)
    return false;
  BeginChange();
  FMarkers[std::size_t(Index)].Rtime = Rtime;
  FMarkers[std::size_t(Index)].Sample = RecordedSample(FRecorded, Rtime);
  Reclassify();
  return true;
}

int TMarkerEditor::DragColumn(int Index, int X, int LastColumn) const {
  if (Index < 0 || Index >= Count())
    return X;
  const auto i = std::size_t(Index);
  const int Left = i > 0 ? FMarkers[i - 1].XPos + 1 : 1;
  const int Right = i + 1 < FMarkers.size() ? FMarkers[i + 1].XPos - 1 : LastColumn;
  // Neighbours a column apart leave no room: the right one wins, and CanMoveTo decides.
  return std::min(std::max(X, Left), Right);
}

bool TMarkerEditor::DragTo(int Index, float Rtime) {
  if (!CanMoveTo(Index, Rtime))
    return false;
  if (!FDragged) {
    BeginChange();
    FDragged = true;
  }
  FMarkers[std::size_t(Index)].Rtime = Rtime;
  FMarkers[std::size_t(Index)].Sample = RecordedSample(FRecorded, Rtime);
  return true;
}

bool TMarkerEditor::EndDrag() {
  if (!FDragged)
    return false;
  FDragged = false;
  Reclassify(); // the moved beat may change what its intervals are
  return true;
}

void TMarkerEditor::SetAutoExclude(bool On) {
  if (On == FAutoExclude)
    return;
  FAutoExclude = On;
  ClassifyMarkers(FRecorded, On);
  for (std::vector<TRRList>* Stack : {&FUndo, &FRedo})
    for (TRRList& L : *Stack)
      ClassifyMarkers(L, On);
  Reclassify();
}

void TMarkerEditor::Reclassify() {
  ClassifyMarkers(FMarkers, FAutoExclude);
}

int TMarkerEditor::Insert(float Rtime) {
  if (!std::isfinite(Rtime))
    return -1;
  std::size_t At = 0;
  while (At < FMarkers.size() && FMarkers[At].Rtime < Rtime)
    ++At;
  if (At < FMarkers.size() && FMarkers[At].Rtime == Rtime)
    return -1;
  BeginChange();
  TRRData M;
  M.Rtime = Rtime;
  M.Sample = RecordedSample(FRecorded, Rtime);
  FMarkers.insert(FMarkers.begin() + std::ptrdiff_t(At), M);
  Reclassify();
  return int(At);
}

bool TMarkerEditor::Delete(int Index) {
  if (Index < 0 || Index >= Count())
    return false;
  BeginChange();
  FMarkers.erase(FMarkers.begin() + Index);
  Reclassify();
  return true;
}

bool TMarkerEditor::SetExcluded(int Interval, bool Excluded) {
  if (Interval < 0 || Interval >= IntervalCount() ||
      FMarkers[std::size_t(Interval)].IsBad == Excluded)
    return false;
  BeginChange();
  const int Pause = Excluded ? CompensatoryIntervalOf(FMarkers, Interval) : -1;
  for (const int i : {Interval, Pause})
    if (i >= 0) {
      FMarkers[std::size_t(i)].IsBad = Excluded;
      FMarkers[std::size_t(i)].AutoBad = false;
    }
  return true;
}

bool TMarkerEditor::AcceptCorrection(int Interval) {
  const auto C = OfferedCorrectionFor(FMarkers, Interval);
  if (!C)
    return false;
  return C->Insert ? Insert(C->Rtime) >= 0 : Delete(C->Marker);
}

bool TMarkerEditor::Revert() {
  if (SameMarkers(FMarkers, FRecorded))
    return false;
  BeginChange();
  FMarkers = FRecorded;
  return true;
}

bool TMarkerEditor::Replace(TRRList Markers) {
  if (SameMarkers(FMarkers, Markers))
    return false;
  BeginChange();
  FMarkers = std::move(Markers);
  Reclassify();
  return true;
}

bool TMarkerEditor::Undo() {
  if (FUndo.empty())
    return false;
  // The list shown changes places with the step: a day's markers are not copied.
  Push(FRedo, std::move(FMarkers));
  FMarkers = std::move(FUndo.back());
  FUndo.pop_back();
  return true;
}

bool TMarkerEditor::Redo() {
  if (FRedo.empty())
    return false;
  Push(FUndo, std::move(FMarkers));
  FMarkers = std::move(FRedo.back());
  FRedo.pop_back();
  return true;
}

bool TMarkerEditor::Modified() const {
  return !SameMarkers(FMarkers, FSaved);
}

bool TMarkerEditor::DiffersFromRecorded() const {
  return !SameMarkers(FMarkers, FRecorded);
}

// ----------------------------------------------------------------------------- the file

namespace {

// The shortest text that reads back as the same float.
std::string ShortestFloat(float V) {
  char Buf[32];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, V);
  return std::string(Buf, R.ptr);
}

// Next line of Text from Pos without its LF (and a CR before it); false at the end.
bool NextLine(std::string_view Text, std::size_t& Pos, std::string_view& Line) {
  if (Pos >= Text.size())
    return false;
  std::size_t End = Text.find('\n', Pos);
  if (End == std::string_view::npos)
    End = Text.size();
  Line = Text.substr(Pos, End - Pos);
  if (!Line.empty() && Line.back() == '\r')
    Line.remove_suffix(1);
  Pos = End + 1;
  return true;
}

bool ValueOf(std::string_view Line, std::string_view Key, std::string_view& Value) {
  if (Line.size() <= Key.size() || Line.substr(0, Key.size()) != Key || Line[Key.size()] != '=')
    return false;
  Value = Line.substr(Key.size() + 1);
  return true;
}

template <class T> bool ParseWhole(std::string_view S, T& Value) {
  if (S.empty())
    return false;
  const auto R = std::from_chars(S.data(), S.data() + S.size(), Value);
  return R.ec == std::errc() && R.ptr == S.data() + S.size();
}

} // namespace

bool ReadRRSource(const fs::path& RRFile, TRRSource& Source) {
  std::string Bytes;
  if (ReadWholeFile(RRFile, Bytes) != TReadResult::Ok)
    return false;
  Source.Size = Bytes.size();
  Source.Sha256 = Sha256Hex(Bytes);
  return true;
}

namespace {

constexpr std::string_view kClassLetters = "NPCMXLS"; // by TIntervalClass

bool Classified(const TRRList& Markers) {
  return std::any_of(Markers.begin(), Markers.end(), [](const TRRData& M) {
    return M.AutoBad || M.Class != TIntervalClass::Normal;
  });
}

} // namespace

std::string MarkerEditsText(const TRRSource& Source, const TRRList& Markers) {
  const bool Version2 = Classified(Markers);
  std::string Text;
  Text.reserve(Markers.size() * 16 + 200);
  Text += Version2 ? kMarkerEditsHeader2 : kMarkerEditsHeader;
  Text += "\nSource=RR.bfd\nSourceSize=" + std::to_string(Source.Size) +
          "\nSourceSHA256=" + Source.Sha256 + "\n";
  if (Version2) {
    Text += "Classification=";
    Text += kClassificationName;
    Text += '\n';
  }
  Text += "Count=" + std::to_string(Markers.size()) + "\n";
  for (const TRRData& M : Markers) {
    Text += ShortestFloat(M.Rtime);
    if (!Version2) {
      Text += M.IsBad ? " 1\n" : " 0\n";
      continue;
    }
    Text += !M.IsBad ? " 0 " : M.AutoBad ? " a " : " 1 ";
    Text += kClassLetters[std::size_t(M.Class)];
    Text += '\n';
  }
  return Text;
}

TEditsStatus ParseMarkerEdits(std::string_view Text, const TRRSource& Source, TRRList& Markers,
                              TBeatTimeFault* Fault) {
  if (Fault)
    *Fault = {};
  std::size_t Pos = 0;
  std::string_view Line, Value;
  if (!NextLine(Text, Pos, Line) || (Line != kMarkerEditsHeader && Line != kMarkerEditsHeader2))
    return TEditsStatus::Damaged;
  const bool Version2 = Line == kMarkerEditsHeader2;
  if (!NextLine(Text, Pos, Line) || !ValueOf(Line, "Source", Value) || Value != "RR.bfd")
    return TEditsStatus::Damaged;
  std::uint64_t Size = 0;
  if (!NextLine(Text, Pos, Line) || !ValueOf(Line, "SourceSize", Value) || !ParseWhole(Value, Size))
    return TEditsStatus::Damaged;
  std::string_view Hash;
  if (!NextLine(Text, Pos, Line) || !ValueOf(Line, "SourceSHA256", Hash) || Hash.size() != 64 ||
      Hash.find_first_not_of("0123456789abcdef") != std::string_view::npos)
    return TEditsStatus::Damaged;
  // Classes of another method would not mean the same: such a file is not ours to read.
  if (Version2 && (!NextLine(Text, Pos, Line) || !ValueOf(Line, "Classification", Value) ||
                   Value != kClassificationName))
    return TEditsStatus::Damaged;
  std::size_t Count = 0;
  if (!NextLine(Text, Pos, Line) || !ValueOf(Line, "Count", Value) || !ParseWhole(Value, Count))
    return TEditsStatus::Damaged;
  // No more markers than the bytes could hold: a damaged count allocates nothing.
  if (Count > Text.size() / 4)
    return TEditsStatus::Damaged;
  TRRList List;
  List.reserve(Count);
  while (NextLine(Text, Pos, Line)) {
    const auto Blank = Line.find(' ');
    if (Blank == std::string_view::npos)
      return TEditsStatus::Damaged;
    TRRData M;
    std::string_view Flag = Line.substr(Blank + 1);
    if (Version2) {
      // "<flag> <class letter>"
      const auto Letter =
          Flag.size() == 3 && Flag[1] == ' ' ? kClassLetters.find(Flag[2]) : std::string_view::npos;
      if (Letter == std::string_view::npos)
        return TEditsStatus::Damaged;
      M.Class = TIntervalClass(Letter);
      Flag = Flag.substr(0, 1);
      M.AutoBad = Flag == "a";
    }
    // "nan" and "inf" read as numbers here: the time check below names the marker.
    if (!ParseWhole(Line.substr(0, Blank), M.Rtime) || (Flag != "0" && Flag != "1" && !M.AutoBad))
      return TEditsStatus::Damaged;
    M.IsBad = Flag != "0";
    List.push_back(M);
  }
  // The count guards against a file cut short (lines lost at the end).
  if (List.size() != Count || (Count > 0 && Text.back() != '\n'))
    return TEditsStatus::Damaged;
  if (Size != Source.Size || Hash != Source.Sha256)
    return TEditsStatus::Mismatch;
  if (const TBeatTimeFault Found = CheckBeatTimes(List)) {
    if (Fault)
      *Fault = Found;
    return TEditsStatus::BadTimes;
  }
  Markers = std::move(List);
  return TEditsStatus::Loaded;
}

fs::path MarkerEditsPath(const std::string& ExamID) {
  return fs::path(AddTrailingBackslash(ExamID) + kMarkerEditsFileName);
}

TEditsStatus LoadMarkerEdits(const std::string& ExamID, TRRList& Markers, TBeatTimeFault* Fault) {
  if (Fault)
    *Fault = {};
  std::string Text;
  const TReadResult Read = ReadWholeFile(MarkerEditsPath(ExamID), Text);
  if (Read == TReadResult::NotFound)
    return TEditsStatus::None;
  if (Read != TReadResult::Ok)
    return TEditsStatus::Damaged;
  TRRSource Source;
  if (!ReadRRSource(AddTrailingBackslash(ExamID) + "RR.bfd", Source))
    return TEditsStatus::Mismatch;
  return ParseMarkerEdits(Text, Source, Markers, Fault);
}

std::string MarkerEditsStatusText(TEditsStatus Status, const std::string& ExamID,
                                  const TBeatTimeFault& Fault) {
  const std::string File = MarkerEditsPath(ExamID).string();
  switch (Status) {
  case TEditsStatus::Mismatch:
    return "Исправления R-зубцов (" + File +
           ") сделаны для другой записи этого обследования и не применены. Показаны маркеры "
           "записи.";
  case TEditsStatus::Damaged:
    return "Файл исправлений R-зубцов " + File +
           " повреждён или не является файлом программы и не применён. Показаны маркеры записи.";
  case TEditsStatus::BadTimes:
    return BeatTimeFaultText(File, Fault);
  default:
    return {};
  }
}

bool SaveMarkerEdits(const std::string& ExamID, const TRRList& Markers, const TRRList& Recorded,
                     std::string& Error) {
  const fs::path Path = MarkerEditsPath(ExamID);
  std::error_code Ec;
  if (SameMarkers(Markers, Recorded) && !Classified(Markers)) {
    if (!fs::remove(Path, Ec) && Ec) {
      Error = Path.string() + ": " + SystemErrorText(Ec.value());
      return false;
    }
    return true;
  }
  if (const TBeatTimeFault Fault = CheckBeatTimes(Markers)) {
    Error = Path.string() + ": " + BeatTimeProblemText(Fault);
    return false;
  }
  TRRSource Source;
  if (!ReadRRSource(AddTrailingBackslash(ExamID) + "RR.bfd", Source)) {
    Error = "не удалось прочитать " + AddTrailingBackslash(ExamID) + "RR.bfd";
    return false;
  }
  try {
    WriteFileAtomic(Path, MarkerEditsText(Source, Markers));
  } catch (const std::system_error& E) {
    Error = Path.string() + ": " + SystemErrorText(E.code().value());
    return false;
  }
  return true;
}

bool AutoExcludeOf(const std::string& ExamID) {
  const std::string PatientID = TDB::GetParentIDFromID(AddTrailingBackslash(ExamID));
  if (PatientID.empty())
    return true;
  TDB Db;
  TDBObject& Patient = *Db.Patient;
  Patient.SetParentID(TDB::GetParentIDFromID(PatientID));
  return !Patient.Find(PatientID) || Patient.GetValue(PatientKey::AutoExclude) != "0";
}

THRVOptions AnalysisOptions(bool AutoExclude) {
  THRVOptions O;
  O.AdjacentPairsRMSSD = AutoExclude;
  return O;
}

TEditsStatus DefaultAnalysisMarkers(const std::string& ExamID, TRRList& Markers,
                                    THRVOptions& Options, TMessageSink& Messages,
                                    TBeatTimeFault* Fault) {
  TRRList Edited;
  const TEditsStatus Status = LoadMarkerEdits(ExamID, Edited, Fault);
  if (Status == TEditsStatus::BadTimes)
    return Status; // damaged data, not a stale file: the caller refuses the examination
  const bool StoredClasses = Status == TEditsStatus::Loaded && Classified(Edited);
  if (Status == TEditsStatus::Loaded) {
    TakeRecordedSamples(Edited, Markers);
    Markers = std::move(Edited);
  } else if (Status != TEditsStatus::None)
    Messages.ShowMessage(TMessageKind::Warning, TMessageButtons::Ok,
                         MarkerEditsStatusText(Status, ExamID));
  const bool Auto = AutoExcludeOf(ExamID);
  // A stored classification is kept as it was made, so an examination's indices do not move
  // with a later version of the method; without automatic exclusion it is set aside.
  if (!(Auto && StoredClasses))
    ClassifyMarkers(Markers, Auto);
  Options = AnalysisOptions(Auto);
  return Status;
}

TEditsStatus ApplyMarkerEdits(TExaminationResult& R, TMessageSink& Messages) {
  if (!R.BadBeatTimes.empty())
    return TEditsStatus::None; // the recording itself was refused
  TBeatTimeFault Fault;
  const TEditsStatus Status =
      DefaultAnalysisMarkers(R.ExamID, R.Markers, R.Options, Messages, &Fault);
  if (Status == TEditsStatus::BadTimes) {
    R.BadBeatTimes = MarkerEditsStatusText(Status, R.ExamID, Fault);
    R.HasRR = false;
    R.Markers.clear();
    Messages.ShowMessage(TMessageKind::Error, TMessageButtons::Ok, R.BadBeatTimes);
  }
  ReanalyseMarkers(R);
  return Status;
}

std::vector<std::string> AnalysisStatement(const TRRList& Markers, const THRVResult& HRV,
                                           bool AutoExclude) {
  std::vector<std::string> Lines;
  if (AutoExclude)
    Lines.push_back(AutoExclusionText(CountAutoExclusions(Markers)));
  if (Markers.size() < 2) {
    Lines.push_back("Интервалов нет: в записи меньше двух R-зубцов.");
    return Lines;
  }
  // Every interval counts here, excluded or not: a gap in the recording is worth saying
  // whoever excluded it.
  int Short = 0, Long = 0;
  float Longest = 0;
  for (std::size_t i = 0; i + 1 < Markers.size(); ++i) {
    const float L = float(MarkerTime(Markers[i + 1]) - MarkerTime(Markers[i]));
    if (L < MinRRInterval || std::isnan(L))
      ++Short;
    else if (L > MaxRRInterval) {
      ++Long;
      Longest = std::max(Longest, L);
    }
  }
  if (Short > 0)
    Lines.push_back("Не анализируются интервалы короче 300 мс (пульс выше 200 уд/мин или "
                    "помехи): " +
                    std::to_string(Short) + ".");
  if (Long > 0)
    Lines.push_back("Не анализируются интервалы длиннее 1700 мс (пульс ниже 35 уд/мин, пауза "
                    "или разрыв записи): " +
                    std::to_string(Long) + ", самый длинный " + FormatFixed(Longest / 1000, 1) +
                    " с.");
  if (!HRV.Valid)
    Lines.push_back("Индексы не рассчитаны: для анализа осталось интервалов: " +
                    std::to_string(HRV.Indices.N) + ", нужно не меньше 3.");
  else if (HRV.Indices.RMSSDPairs == 0)
    Lines.push_back("RMSSD не рассчитан: нет двух соседних интервалов, взятых в анализ.");
  return Lines;
}

bool StoreAutomaticCorrections(const std::string& ExamID, std::string& Error) {
  const std::string Exam = AddTrailingBackslash(ExamID);
  TRRList Recorded;
  if (!LoadRRMarkers(Exam + "RR.bfd", Recorded)) {
    Error = "не удалось прочитать " + Exam + "RR.bfd";
    return false;
  }
  if (!AutoExcludeOf(Exam))
    return true;
  TRRList Classified = Recorded;
  ClassifyMarkers(Classified, true);
  return SaveMarkerEdits(Exam, Classified, Recorded, Error);
}

std::string RRIntervalsText(const TRRList& Markers) {
  const std::vector<float> Included = IncludedIntervals(Markers);
  std::string Text;
  for (float L : RejectArtefacts(Included, 300, 1700)) {
    Text += FloatToStrDot(L);
    Text += "\r\n";
  }
  return Text;
}

namespace {

// Up to Decimals decimals, without trailing zeros ("857.5", "812").
std::string ShortFixed(double Value, int Decimals) {
  std::string S = FormatFixed(Value, Decimals);
  if (S.find('.') != std::string::npos) {
    S.erase(S.find_last_not_of('0') + 1);
    if (S.back() == '.')
      S.pop_back();
  }
  return S;
}

// Calls Take(end time in ms, length in ms) for every interval that is not excluded.
template <class F> void ForTakenIntervals(const TRRList& Markers, F Take) {
  for (std::size_t i = 0; i + 1 < Markers.size(); ++i)
    if (!Markers[i].IsBad)
      Take(MarkerTime(Markers[i + 1]), MarkerTime(Markers[i + 1]) - MarkerTime(Markers[i]));
}

} // namespace

std::string RRIntervalsMsText(const TRRList& Markers) {
  std::string Text;
  ForTakenIntervals(Markers, [&](double, double Length) {
    Text += ShortFixed(Length, 3);
    Text += '\n';
  });
  return Text;
}

std::string RRIntervalsCsvText(const TRRList& Markers) {
  std::string Text = "time_s,rr_ms\n";
  ForTakenIntervals(Markers, [&](double End, double Length) {
    Text += ShortFixed(End / 1000, 3);
    Text += ',';
    Text += ShortFixed(Length, 3);
    Text += '\n';
  });
  return Text;
}

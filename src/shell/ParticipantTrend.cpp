/*
 * Follows a participant's indices through the complete examinations and compares two of them.
 * Folders are listed and put in date order, each is analysed with its corrections and blended
 * profile, and the result is reduced to a trend point; the table and the changes are then computed
 * from those points alone. The comparison uses the same analysis, so both views treat an
 * examination alike. The constant index table supplies keys, captions and decimals to all of them.
 * An examination that fails to analyse keeps its place, with an error text instead of values.
 */
#include "shell/ParticipantTrend.h"

#include "base/Messages.h"
#include "base/NumberFormat.h"
#include "recommend/ConstitutionProfile.h"
#include "results/IndexTables.h"
#include "results/MarkerEdits.h"
#include "store/Data.h"
#include "store/RecordText.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;

namespace {

// Serves as an upper bound that every finite value stays below, so a norm can have a lower limit
// only.
constexpr double kOpen = std::numeric_limits<double>::infinity();

// The norms are the verdicts' middle rows: heart rate "нормакардия", total power "в пределах
// условной нормы", the stress index "эустресс", a centralisation index above 1 "оптимальное
// функционирование".
const TTrendIndexInfo kInfo[kTrendIndexCount] = {
    {"Pulse", "ЧСС, уд./мин.", "ЧСС", 1, 60, 80},
    {"StdDev", "SDNN, мс", "SDNN", 1},
    {"RMSSD", "RMSSD, мс", "RMSSD", 1},
    {"IN", "ИН, у.е.", "ИН", 1, 60, 120},
    {"IC", "ИЦ, у.е.", "ИЦ", 2, 1, kOpen},
    {"TP", "TP, мс^2", "TP", 0, 1500, 3000},
    {"LF/HF", "LF/HF, у.е.", "LF/HF", 2},
    {"%VLF", "VLF, %", "%VLF", 1},
    {"%LF", "LF, %", "%LF", 1},
    {"%HF", "HF, %", "%HF", 1},
    {"", "Вата (В)", "В", 2},
    {"", "Питта (П)", "П", 2},
    {"", "Капха (К)", "К", 2},
};

// Strips trailing slashes before adding one, so "a/b", "a/b/" and "a/b//" all give "a/b/" and IDs
// built from it agree.
std::string TrimmedSlash(const std::string& Dir) {
  std::string S = Dir;
  while (S.size() > 1 && S.back() == '/')
    S.pop_back();
  return S + '/';
}

} // namespace

// The enum value is the row number in kInfo, so the enum, the table and kTrendIndexCount must
// change together.
const TTrendIndexInfo& TrendIndexInfo(TTrendIndex Index) {
  return kInfo[std::size_t(Index)];
}

std::optional<double> TParticipantTrend::Change(int Point, TTrendIndex I) const {
  if (Point <= 0 || Point >= int(Points.size()))
    return std::nullopt;
  const auto Now = Points[std::size_t(Point)].Value(I);
  if (!Now)
    return std::nullopt;
  // Steps back over points without this index. With values 60, none, 66 the change at the third
  // point is 6, and the second point has none.
  for (int Prev = Point - 1; Prev >= 0; --Prev)
    if (const auto Before = Points[std::size_t(Prev)].Value(I))
      return *Now - *Before;
  return std::nullopt;
}

std::optional<long long> ExaminationDateMinutes(const std::string& Date) {
  int D = 0, M = 0, Y = 0, H = 0, N = 0;
  char Tail = 0;
  // The extra %c catches trailing text: exactly 5 conversions means the string ended after the
  // minutes, while 6 means something followed and fewer means a part is missing.
  if (std::sscanf(Date.c_str(), "%2d-%2d-%4d %2d:%2d%c", &D, &M, &Y, &H, &N, &Tail) != 5)
    return std::nullopt;
  if (M < 1 || M > 12 || D < 1 || D > 31 || Y < 1 || H > 23 || N > 59 || H < 0 || N < 0)
    return std::nullopt;
  // Days from the civil date (proleptic Gregorian), enough to order and to space dates.
  const int YY = M <= 2 ? Y - 1 : Y;
  // The year is counted from March, so a leap day falls at its end and needs no special case. For
  // 05-03-2010, Era is 5, Yoe 10 and Doy 4, giving 730485 + 3650 + 2 + 4 = 734141 days.
  const int Era = YY / 400;
  const int Yoe = YY - Era * 400;
  const int Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const long long Days = Era * 146097LL + Yoe * 365LL + Yoe / 4 - Yoe / 100 + Doy;
  return (Days * 24 + H) * 60 + N;
}

std::string ShortExaminationDate(const std::string& Date) {
  if (!ExaminationDateMinutes(Date))
    return Date;
  std::string S = Date.substr(0, 10);
  std::replace(S.begin(), S.end(), '-', '.');
  return S;
}

std::vector<TTrendExamination> CompleteExaminations(const std::string& PatientDir) {
  std::vector<TTrendExamination> Out;
  std::vector<std::string> Folders;
  std::error_code Ec;
  for (fs::directory_iterator It(PatientDir, Ec), End; !Ec && It != End; It.increment(Ec)) {
    const std::string Name = It->path().filename().string();
    std::error_code TypeEc;
    if (!Name.empty() && Name[0] != '.' && It->is_directory(TypeEc))
      Folders.push_back(Name);
  }
  // Directory iteration has no defined order. Sorting the names first gives the stable sort below
  // a fixed order to keep among equal or unreadable dates.
  std::sort(Folders.begin(), Folders.end());
  const std::string Base = TrimmedSlash(PatientDir);
  for (const std::string& Name : Folders) {
    TRecordText R;
    if (!R.LoadFromFile(fs::path(Base + Name) / "Info.txt"))
      continue;
    if (R.Read(SeanceKey::Status) == "1")
      Out.push_back({Base + Name + "/", R.Read(SeanceKey::Date)});
  }
  // Dates that cannot be read go last, in folder order, so nothing is lost from the list.
  std::stable_sort(Out.begin(), Out.end(),
                   [](const TTrendExamination& A, const TTrendExamination& B) {
                     const auto MA = ExaminationDateMinutes(A.Date);
                     const auto MB = ExaminationDateMinutes(B.Date);
                     if (MA && MB)
                       return *MA < *MB;
                     return MA.has_value() && !MB.has_value();
                   });
  return Out;
}

// Builds one "name:size:time;" entry per file, with folder names between them. A file that is
// absent is entered as 0:0, so its later appearance changes the text as well.
std::string TrendSignature(const std::string& PatientDir) {
  std::string S;
  auto Stamp = [&S](const fs::path& F) {
    std::error_code Ec;
    const auto Size = fs::file_size(F, Ec);
    const auto Time = fs::last_write_time(F, Ec);
    S += F.filename().string() + ':' + std::to_string(Ec ? 0 : Size) + ':' +
         std::to_string(Ec ? 0 : Time.time_since_epoch().count()) + ';';
  };
  const fs::path Dir(PatientDir);
  Stamp(Dir / "Info.txt");
  std::vector<fs::path> Folders;
  std::error_code Ec;
  for (fs::directory_iterator It(Dir, Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code TypeEc;
    if (It->is_directory(TypeEc))
      Folders.push_back(It->path());
  }
  // Without sorting, the same unchanged folders could give a different text on another run and
  // cause a needless recalculation.
  std::sort(Folders.begin(), Folders.end());
  for (const fs::path& F : Folders) {
    S += F.filename().string() + '/';
    for (const char* Name : {"Info.txt", "RR.bfd", kMarkerEditsFileName})
      Stamp(F / Name);
  }
  return S;
}

// Error must be empty on entry: it is never cleared here, and the profile is blended only while it
// is empty. Corrections are applied before the index record is checked for its own "Error" entry,
// and only when there are intervals with good beat times.
TExaminationResult AnalyseForTrend(const std::string& ExamDir, std::string& Error) {
  TExaminationResult R = AnalyseExamination(ExamDir);
  TSilentMessageSink Silent;
  if (R.BadBeatTimes.empty() && R.HasRR)
    ApplyMarkerEdits(R, Silent);
  if (!R.BadBeatTimes.empty())
    Error = R.BadBeatTimes;
  else if (!R.HasRR)
    Error = "нет записи кардиоинтервалов (RR.bfd)";
  else if (R.Index.Has("Error"))
    Error = R.Index.Text("Error");
  if (Error.empty())
    BlendProfile(R, Silent);
  return R;
}

TTrendPoint TrendPointOf(const TExaminationResult& R, const std::string& Date) {
  TTrendPoint P;
  P.ExamID = R.ExamID;
  P.Date = Date;
  P.RealSessionDuration = R.RealSessionDuration;
  P.Beats = int(R.Markers.size());
  // Repeats the failure conditions of AnalyseForTrend, so a failed examination leaves all its
  // values empty rather than zero.
  P.Analysed = R.HasRR && R.BadBeatTimes.empty() && !R.Index.Has("Error");
  if (!P.Analysed)
    return P;
  for (int i = 0; i < kTrendIndexCount; ++i) {
    const TTrendIndexInfo& Info = kInfo[i];
    // The constitution factors have an empty key and are filled from the profile after the loop.
    // An index that is missing or not numeric stays empty.
    if (*Info.Key) {
      float V = 0;
      if (R.Index.TryFloat(Info.Key, V))
        P.Values[std::size_t(i)] = V;
    }
  }
  P.Values[std::size_t(TTrendIndex::V)] = R.Profile.V;
  P.Values[std::size_t(TTrendIndex::P)] = R.Profile.P;
  P.Values[std::size_t(TTrendIndex::K)] = R.Profile.K;
  return P;
}

TParticipantTrend BuildParticipantTrend(const std::string& PatientDir,
                                        const std::atomic<bool>* Cancel) {
  TParticipantTrend T;
  T.PatientID = TrimmedSlash(PatientDir);
  TRecordText Card;
  Card.LoadFromFile(fs::path(T.PatientID) / "Info.txt");
  T.Name = Card.Read(PatientKey::Name);
  T.Surname = Card.Read(PatientKey::Surname);
  for (const TTrendExamination& E : CompleteExaminations(PatientDir)) {
    // Checked between examinations, so one already being analysed is finished first and the points
    // gathered so far are returned.
    if (Cancel && Cancel->load())
      break;
    // Declared inside the loop so that each analysis starts with an empty text; a leftover error
    // would mark the next examination as failed too.
    std::string Error;
    const TExaminationResult R = AnalyseForTrend(E.ID, Error);
    TTrendPoint P = TrendPointOf(R, E.Date);
    P.ExamID = E.ID;
    P.Error = Error;
    T.Points.push_back(std::move(P));
  }
  return T;
}

// Cells must be pushed in the order of the headers: 3 leading columns, a value and a change for
// each of the 13 indices, then the note, 30 in all.
TTable TrendTable(const TParticipantTrend& Trend) {
  TTable T;
  T.Headers = {"Дата обследования", "Длительность, с", "Интервалов"};
  for (int i = 0; i < kTrendIndexCount; ++i) {
    T.Headers.push_back(kInfo[i].Caption);
    T.Headers.push_back(std::string(kInfo[i].Short) + ", изменение");
  }
  T.Headers.push_back("Примечание");
  // A missing value becomes an empty cell, so it can't be mistaken for a measured zero.
  auto Number = [](std::optional<double> V, int Decimals) {
    return V ? TTableCell::Number(FormatFixed(*V, Decimals)) : TTableCell{};
  };
  for (int r = 0; r < int(Trend.Points.size()); ++r) {
    const TTrendPoint& P = Trend.Points[std::size_t(r)];
    std::vector<TTableCell> Row{TTableCell::Date(ExportDateText(P.Date))};
    Row.push_back(P.Analysed ? TTableCell::Number(std::to_string(P.RealSessionDuration))
                             : TTableCell{});
    Row.push_back(P.Analysed ? TTableCell::Number(std::to_string(P.Beats)) : TTableCell{});
    for (int i = 0; i < kTrendIndexCount; ++i) {
      Row.push_back(Number(P.Values[std::size_t(i)], kInfo[i].Decimals));
      Row.push_back(Number(Trend.Change(r, TTrendIndex(i)), kInfo[i].Decimals));
    }
    Row.push_back(TTableCell::Text(P.Error));
    T.Rows.push_back(std::move(Row));
  }
  return T;
}

std::optional<double> ValueDifference(const std::string& A, const std::string& B) {
  float VA = 0, VB = 0;
  if (!TryStrToFloatDot(A, VA) || !TryStrToFloatDot(B, VB))
    return std::nullopt;
  return double(VB) - double(VA);
}

// Compares zones, not values: a meridian that moved within its zone is left out, however large the
// move.
std::vector<TMeridianChange> ChangedMeridians(const TMeridians& Before, const TMeridians& After) {
  std::vector<TMeridianChange> Out;
  for (int i = 0; i < 12; ++i) {
    const int ZB = MeridianZoneOf(Before[std::size_t(i)]);
    const int ZA = MeridianZoneOf(After[std::size_t(i)]);
    if (ZB != ZA)
      Out.push_back({i, Before[std::size_t(i)], After[std::size_t(i)], ZB, ZA});
  }
  return Out;
}

TExaminationComparison CompareExaminations(const std::string& FirstDir,
                                           const std::string& SecondDir) {
  TExaminationComparison C;
  C.First = AnalyseForTrend(FirstDir, C.FirstError);
  C.Second = AnalyseForTrend(SecondDir, C.SecondError);
  // If either analysis failed, the list stays empty, since zones of a failed result would show up
  // as false changes.
  if (C.FirstError.empty() && C.SecondError.empty())
    C.Meridians = ChangedMeridians(C.First.Meridians, C.Second.Meridians);
  return C;
}

namespace {
// Counts the characters after the dot: "12.50" gives 2 and "72" gives 0.
int DecimalsOf(const std::string& Value) {
  const auto Dot = Value.find('.');
  return Dot == std::string::npos ? 0 : int(Value.size() - Dot - 1);
}
} // namespace

std::vector<TComparisonRow> ComparisonRows(const TExaminationComparison& C) {
  std::vector<TComparisonRow> Rows;
  // Rows are paired by position, and the caption is taken from the first examination. This relies
  // on the table functions returning the same rows in the same order for both; surplus rows of a
  // longer list are dropped.
  auto Add = [&Rows](const std::vector<TIndexTableRow>& A, const std::vector<TIndexTableRow>& B) {
    for (std::size_t i = 0; i < A.size() && i < B.size(); ++i)
      if (!A[i].Caption.empty())
        Rows.push_back({A[i].Caption, A[i].Value, B[i].Value,
                        ValueDifference(A[i].Value, B[i].Value),
                        std::max(DecimalsOf(A[i].Value), DecimalsOf(B[i].Value))});
  };
  Add(IndexTableRows(C.First.Index), IndexTableRows(C.Second.Index));
  Add(BandTableRows(C.First.Index), BandTableRows(C.Second.Index));
  const float A[3] = {C.First.Profile.V, C.First.Profile.P, C.First.Profile.K};
  const float B[3] = {C.Second.Profile.V, C.Second.Profile.P, C.Second.Profile.K};
  // Adding f to the position of V works because V, P and K are consecutive in the enum, in the
  // same order as the arrays above. The difference is taken from the unrounded factors, so it may
  // differ slightly from that of the two printed values.
  for (int f = 0; f < 3; ++f)
    Rows.push_back({kInfo[int(TTrendIndex::V) + f].Caption, FormatFixed(A[f], 2),
                    FormatFixed(B[f], 2), double(B[f]) - double(A[f]), 2});
  return Rows;
}

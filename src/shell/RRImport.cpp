/*
 * Brings a text list of RR intervals into the database as an examination. ReadRRFile checks the
 * file and hands its bytes to ParseRRText, which yields the interval column as written and a
 * suggested unit. RRIntervalsSeconds then applies the unit the caller settled on and enforces the
 * limits on count, length and precision. ImportRRExamination writes the resulting seconds as beats
 * and does not repeat those checks, so it must be given a series that passed them. It works
 * through the shared Db.Patient and Db.Seance objects and moves their parent IDs.
 */
#include "shell/RRImport.h"

#include "acquisition/SignalFiles.h"
#include "base/FileUtils.h"
#include "base/SystemErrors.h"
#include "results/MarkerEdits.h"
#include "shell/NewExamination.h"
#include "store/DBEngine.h"
#include "store/Data.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <sys/stat.h>

namespace {

// Strips spaces and tabs only; ParseRRText removes the "\r" of a line end itself. The result still
// points into the caller's text.
std::string_view Trim(std::string_view S) {
  while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
    S.remove_prefix(1);
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
    S.remove_suffix(1);
  return S;
}

// A field as a number; DecimalComma: "0,857" reads as 0.857.
bool ParseNumber(std::string_view Field, bool DecimalComma, double& Value) {
  std::string Text(Trim(Field));
  // from_chars accepts a leading "-" but not a "+".
  if (!Text.empty() && Text.front() == '+')
    Text.erase(0, 1);
  // With a point present the commas stay, so "1,234.5" is refused rather than guessed at.
  if (DecimalComma && Text.find('.') == std::string::npos)
    std::replace(Text.begin(), Text.end(), ',', '.');
  if (Text.empty())
    return false;
  const char* End = Text.data() + Text.size();
  const auto [Ptr, Ec] = std::from_chars(Text.data(), End, Value);
  // The whole field must be consumed, so "857ms" is no number. from_chars also reads "inf" and
  // "nan", which isfinite turns away.
  return Ec == std::errc() && Ptr == End && std::isfinite(Value);
}

// For a space separator a run of blanks counts as one, and no field is empty. For the others each
// separator ends a field: "1;;2" gives an empty middle field, which ParseNumber later refuses. The
// fields are views into Line.
std::vector<std::string_view> SplitFields(std::string_view Line, char Sep) {
  std::vector<std::string_view> Fields;
  if (Sep == ' ') {
    std::size_t i = 0;
    while (i < Line.size()) {
      while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t'))
        ++i;
      const std::size_t Start = i;
      while (i < Line.size() && Line[i] != ' ' && Line[i] != '\t')
        ++i;
      if (i > Start)
        Fields.push_back(Line.substr(Start, i - Start));
    }
    return Fields;
  }
  std::size_t Start = 0;
  for (;;) {
    const std::size_t At = Line.find(Sep, Start);
    Fields.push_back(Trim(Line.substr(Start, At == std::string_view::npos ? At : At - Start)));
    if (At == std::string_view::npos)
      break;
    Start = At + 1;
  }
  // "857;" — a separator at the end of the line ends no column.
  while (!Fields.empty() && Fields.back().empty())
    Fields.pop_back();
  return Fields;
}

// The number is stored because blank and "#" lines are dropped, so an index in the list would not
// match the file. Text points into the buffer being parsed and must not outlive it.
struct TLine {
  int Number; // 1-based, in the file
  std::string_view Text;
};

std::string LineText(std::string_view Text) {
  constexpr std::size_t Shown = 40;
  std::string S(Text.substr(0, Shown));
  if (Text.size() > Shown)
    S += "…";
  return "«" + S + "»";
}

bool AllDigits(std::string_view S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char C) { return C >= '0' && C <= '9'; });
}

} // namespace

// Uses the median so that a few outliers do not change the unit: 800, 810, 5000 has the median 810
// and reads as milliseconds. A median between the two ranges, such as 50, stays Unknown.
TRRUnit RRUnitByMagnitude(const std::vector<double>& Values) {
  if (Values.empty())
    return TRRUnit::Unknown;
  // A copy, because nth_element reorders and the intervals' order in time matters to the caller.
  std::vector<double> Sorted = Values;
  // With an even count this is the upper of the two middle values.
  const auto Mid = Sorted.begin() + std::ptrdiff_t(Sorted.size() / 2);
  std::nth_element(Sorted.begin(), Mid, Sorted.end());
  const double Median = *Mid;
  if (Median >= 0.2 && Median <= 3)
    return TRRUnit::Seconds;
  if (Median >= 200 && Median <= 3000)
    return TRRUnit::Milliseconds;
  return TRRUnit::Unknown;
}

std::string RRUnitText(TRRUnit Unit) {
  switch (Unit) {
  case TRRUnit::Milliseconds:
    return "мс";
  case TRRUnit::Seconds:
    return "с";
  case TRRUnit::Unknown:
    break;
  }
  return {};
}

// Works in two passes: the first collects the lines that count, so that one separator can be
// chosen from all of them, and the second reads the numbers. Out may be partly filled when it
// returns false. True does not mean the unit is known: Out.Unit may still be Unknown.
bool ParseRRText(std::string_view Text, TRRFileText& Out, std::string& Error) {
  Out = {};
  if (Text.substr(0, 3) == "\xEF\xBB\xBF") // a byte-order mark
    Text.remove_prefix(3);
  if (Text.find('\0') != std::string_view::npos) {
    Error = "файл не текстовый: в нём нет списка RR-интервалов";
    return false;
  }
  std::vector<TLine> Lines;
  int Number = 0;
  // "<=" together with Start = End + 1 also handles a last line without "\n". A text that ends in
  // "\n" gives one more empty line, which is dropped below.
  for (std::size_t Start = 0; Start <= Text.size();) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos)
      End = Text.size();
    std::string_view L = Text.substr(Start, End - Start);
    if (!L.empty() && L.back() == '\r')
      L.remove_suffix(1);
    ++Number;
    L = Trim(L);
    if (!L.empty() && L.front() != '#')
      Lines.push_back({Number, L});
    Start = End + 1;
  }
  // One separator for the whole file: ";" or a tab leave "," free for decimals (as
  // spreadsheets in many locales write them); otherwise "," separates, else spaces do.
  auto Any = [&](char C) {
    return std::any_of(Lines.begin(), Lines.end(),
                       [C](const TLine& L) { return L.Text.find(C) != std::string_view::npos; });
  };
  // The header line takes part in the choice too: a ";" found only there still makes ";" the
  // separator for every row.
  const char Sep = Any(';') ? ';' : Any('\t') ? '\t' : Any(',') ? ',' : ' ';
  const bool DecimalComma = Sep != ',';

  std::vector<double> Times;
  bool CommaPairsOfDigits = Sep == ','; // every line "digits,digits": maybe decimal commas
  std::vector<std::string> CommaValues;
  for (const TLine& L : Lines) {
    const std::vector<std::string_view> Fields = SplitFields(L.Text, Sep);
    std::vector<double> Numbers;
    bool Numeric = !Fields.empty();
    for (std::string_view F : Fields) {
      double V = 0;
      if (!ParseNumber(F, DecimalComma, V)) {
        Numeric = false;
        break;
      }
      Numbers.push_back(V);
    }
    if (!Numeric) {
      // Only one line can be the header, and only before the first row of numbers. A second line
      // of words, or one further down, is an error.
      if (Out.Columns == 0 && Out.Header.empty()) {
        Out.Header = std::string(L.Text);
        continue;
      }
      Error = "строка " + std::to_string(L.Number) + " — не числа: " + LineText(L.Text);
      return false;
    }
    if (Numbers.size() > 2) {
      Error = "строка " + std::to_string(L.Number) +
              ": больше двух столбцов (ожидаются интервал или время и интервал)";
      return false;
    }
    // The first row of numbers fixes the column count for the rest of the file.
    if (Out.Columns == 0)
      Out.Columns = int(Numbers.size());
    if (int(Numbers.size()) != Out.Columns) {
      Error = "строка " + std::to_string(L.Number) + ": " + std::to_string(Numbers.size()) +
              (Numbers.size() == 1 ? " число" : " числа") + " вместо " +
              std::to_string(Out.Columns);
      return false;
    }
    if (Out.Columns == 2)
      Times.push_back(Numbers[0]);
    // The interval is the last column in both layouts.
    Out.Values.push_back(Numbers.back());
    if (CommaPairsOfDigits) {
      // Joined from the text, not from Numbers, which would lose leading zeros: "0,057" was read
      // as 0 and 57, but must become 0.057.
      if (Fields.size() == 2 && AllDigits(Fields[0]) && AllDigits(Fields[1]))
        CommaValues.push_back(std::string(Fields[0]) + "." + std::string(Fields[1]));
      else
        CommaPairsOfDigits = false;
    }
  }
  // "0,857" in every line is one column of seconds with decimal commas, not a time column
  // and an interval column: a time column rises.
  if (CommaPairsOfDigits && Out.Columns == 2 && Times.size() > 1 &&
      std::adjacent_find(Times.begin(), Times.end(), std::greater_equal<double>()) != Times.end()) {
    // Rows "0,857" and "0,861" were read as times 0, 0 and intervals 857, 861. Since 0, 0 does not
    // rise, they become 0.857 and 0.861, and the unit below comes out as seconds instead of
    // milliseconds. Rows "1,857" and "2,861" do rise and stay two columns.
    Out.Columns = 1;
    Out.Values.clear();
    for (const std::string& S : CommaValues) {
      double V = 0;
      ParseNumber(S, false, V);
      Out.Values.push_back(V);
    }
  }
  if (Out.Values.empty()) {
    Error = "в файле нет RR-интервалов";
    return false;
  }
  Out.Unit = RRUnitByMagnitude(Out.Values);
  return true;
}

bool ReadRRFile(const std::filesystem::path& File, TRRFileText& Out, std::string& Error) {
  struct stat St {};
  // Checked before the file is opened, since opening a FIFO could block. stat follows symbolic
  // links, so a link to a regular file is accepted.
  if (::stat(File.c_str(), &St) != 0) {
    Error = "не удалось открыть " + File.string() + ": " + SystemErrorText(errno);
    return false;
  }
  if (!S_ISREG(St.st_mode)) {
    Error = File.string() + " — не обычный файл";
    return false;
  }
  if (static_cast<unsigned long long>(St.st_size) > kMaxRRFileBytes) {
    Error = "файл " + File.string() + " слишком велик для списка RR-интервалов";
    return false;
  }
  std::string Bytes;
  if (ReadWholeFile(File, Bytes) != TReadResult::Ok) {
    Error = "не удалось прочитать " + File.string() + ": " + SystemErrorText(errno);
    return false;
  }
  if (Bytes.size() > kMaxRRFileBytes) { // grew while it was read
    Error = "файл " + File.string() + " слишком велик для списка RR-интервалов";
    return false;
  }
  if (!ParseRRText(Bytes, Out, Error)) {
    Error = File.filename().string() + ": " + Error;
    return false;
  }
  return true;
}

// Unit is separate from File.Unit, so the caller can override the suggestion. Seconds may hold the
// first intervals after a failure; use it only when the result is true.
bool RRIntervalsSeconds(const TRRFileText& File, TRRUnit Unit, std::vector<double>& Seconds,
                        std::string& Error) {
  Seconds.clear();
  if (Unit == TRRUnit::Unknown) {
    Error = "не удаётся определить единицы интервалов (мс или с): укажите их";
    return false;
  }
  if (int(File.Values.size()) < kMinimumImportedIntervals) {
    Error = "в файле " + std::to_string(File.Values.size()) + " RR-интервал(а): нужно не меньше " +
            std::to_string(kMinimumImportedIntervals);
    return false;
  }
  const double PerSecond = Unit == TRRUnit::Milliseconds ? 1000 : 1;
  double Total = 0;
  float Last = 0;
  Seconds.reserve(File.Values.size());
  for (std::size_t i = 0; i < File.Values.size(); ++i) {
    const double S = File.Values[i] / PerSecond;
    const std::string Which = "интервал " + std::to_string(i + 1);
    // Written as a negation so that a NaN would be refused as well.
    if (!(S > 0)) {
      Error = Which + " не положителен";
      return false;
    }
    if (S > kMaxImportedInterval) {
      Error =
          Which + " длиннее " + std::to_string(int(kMaxImportedInterval)) + " с: проверьте единицы";
      return false;
    }
    Total += S;
    if (Total > kMaxImportedSeconds) {
      Error = "интервалы длиннее 7 суток";
      return false;
    }
    // RR.bfd keeps beat times as 32-bit seconds: each must stay later than the one before.
    const float Time = static_cast<float>(Total);
    // Near the seven-day limit neighbouring floats are 0.0625 s apart, so an interval of 0.02 s
    // there can round to the time of the beat before. Last starts at 0, the time of the first
    // beat.
    if (!(Time > Last)) {
      Error = Which + " слишком короток, чтобы сохранить время удара";
      return false;
    }
    Last = Time;
    Seconds.push_back(S);
  }
  return true;
}

// The order matters: the folder is created first, then the beats are written, and only then is the
// record marked with its status. Once the folder exists, the failures handled here go through
// Fail, which discards it.
std::string ImportRRExamination(TDB& Db, const std::string& PatientID,
                                const std::vector<double>& Seconds, const std::string& SourceName,
                                const std::string& Date, std::string& Error) {
  TDBObject& Seance = *Db.Seance;
  const std::string ExamID = CreateExamination(Seance, PatientID, Date);
  if (ExamID.empty()) {
    Error = "не удалось создать обследование в " + PatientID + ": " + SystemErrorText(errno);
    return {};
  }
  // The message is built before the call, so errno is read before DiscardExamination can change
  // it.
  auto Fail = [&](const std::string& Why) {
    Error = Why;
    DiscardExamination(Seance, ExamID);
    return std::string();
  };
  try {
    Db.Patient->SetParentID(TDB::GetParentIDFromID(PatientID));
    // Through the one RR.bfd writer: an import over 9 hours gets its RR.times too.
    TRRFileWriter RR;
    if (!RR.Create(*Db.Patient, ExamID))
      return Fail("не удалось создать " + ExamID + "RR.bfd: " + SystemErrorText(errno));
    double Time = 0;
    // The opening beat has no interval before it. Seconds of 0.8 and 0.9 give the records (0, 0),
    // (0.8, 0.8) and (1.7, 0.9).
    bool Written = RR.Append(0, 0);
    for (std::size_t i = 0; Written && i < Seconds.size(); ++i) {
      Time += Seconds[i];
      Written = RR.Append(Time, static_cast<float>(Seconds[i]));
    }
    if (!Written) {
      // Kept because Close may change errno. The file is closed before Fail discards its folder.
      const int WriteErrno = errno;
      RR.Close();
      return Fail("не удалось записать " + ExamID + "RR.bfd: " + SystemErrorText(WriteErrno));
    }
    if (!RR.Finish(std::llround(Time * 512)))
      return Fail("не удалось записать " + ExamID + "RR.times: " + SystemErrorText(errno));
    Seance.SetParentID(PatientID);
    // The values set below go to the record found here, so a failed Find must stop the import.
    if (!Seance.Find(ExamID))
      return Fail("обследование исчезло: " + ExamID);
    Seance.SetValue(SeanceKey::Status, "1");
    Seance.SetValue(SeanceKey::Source, "RR:" + SourceName);
    Seance.Update();
  } catch (const std::exception& E) {
    // An exception from the store becomes an ordinary failure, with the half-made examination
    // discarded.
    return Fail(ExceptionText(E));
  }
  // As after a recording; an examination without them is classified when it is analysed.
  std::string Ignored;
  // The outcome is not looked at: the beats and the record are already stored, so the import
  // counts as done either way.
  StoreAutomaticCorrections(ExamID, Ignored);
  return ExamID;
}

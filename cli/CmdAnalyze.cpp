// analyze and profile: the results of a recorded examination.
#include "CliSupport.h"
#include "Commands.h"
#include "results/MarkerEdits.h"
#include "store/PathRoutines.h"

#include "results/ExaminationAnalysis.h"
#include "store/NumberFormat.h"

#include <cstdio>
#include <string_view>

namespace {

std::string Num(float V, int Decimals = 2) {
  return FormatFixed(V, Decimals);
}

void AppendJsonString(std::string& Out, std::string_view S) {
  Out += '"';
  for (char C : S) {
    switch (C) {
    case '"':
      Out += "\\\"";
      break;
    case '\\':
      Out += "\\\\";
      break;
    case '\r':
      Out += "\\r";
      break;
    case '\n':
      Out += "\\n";
      break;
    case '\t':
      Out += "\\t";
      break;
    default:
      if (static_cast<unsigned char>(C) < 0x20) {
        char Buf[8];
        std::snprintf(Buf, sizeof Buf, "\\u%04x", C);
        Out += Buf;
      } else {
        Out += C;
      }
    }
  }
  Out += '"';
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?: the plain decimal numbers the index record writes.
bool IsJsonNumber(std::string_view S) {
  std::size_t i = 0;
  if (i < S.size() && S[i] == '-')
    ++i;
  auto Digit = [&](std::size_t k) { return k < S.size() && S[k] >= '0' && S[k] <= '9'; };
  if (!Digit(i))
    return false;
  if (S[i] == '0')
    ++i;
  else
    while (Digit(i))
      ++i;
  if (i < S.size() && S[i] == '.') {
    ++i;
    if (!Digit(i))
      return false;
    while (Digit(i))
      ++i;
  }
  return i == S.size();
}

// The index record as JSON: numbers as numbers, an index without a value (IC when VLF is
// 0) as null, every other value as a string.
std::string IndexRecordJson(const TRecordText& Record) {
  std::string Out = "{";
  bool First = true;
  for (const auto& Line : Record.Lines) {
    const auto Eq = Line.find('=');
    if (Eq == std::string::npos)
      continue;
    Out += First ? "\n  " : ",\n  ";
    First = false;
    AppendJsonString(Out, std::string_view(Line).substr(0, Eq));
    Out += ": ";
    const std::string_view Value = std::string_view(Line).substr(Eq + 1);
    if (IsJsonNumber(Value))
      Out += Value;
    else if (Value == NotAvailableValue)
      Out += "null";
    else
      AppendJsonString(Out, Value);
  }
  Out += First ? "}" : "\n}";
  return Out;
}

} // namespace

int CmdAnalyze(const TArgs& Args) {
  const char* Cmd = "analyze";
  TOptions O;
  if (!O.Parse(Args, {}, {"json", "original"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 1)
    return CliError(Cmd, "usage: kesan-ritm-cli analyze EXAM_DIR [--json] [--original]");
  // The index record comes from the beat markers alone: the corrected ones when the
  // practitioner saved corrections for this recording.
  TRRList Markers;
  if (!LoadExamMarkers(Cmd, O.Positional[0], Markers))
    return 1;
  if (!O.Flag("original")) {
    TRRList Edited;
    TBeatTimeFault Fault;
    const std::string Exam = AddTrailingBackslash(O.Positional[0]);
    const TEditsStatus Status = LoadMarkerEdits(Exam, Edited, &Fault);
    if (Status == TEditsStatus::Loaded)
      Markers = std::move(Edited);
    else if (Status == TEditsStatus::BadTimes)
      return CliError(Cmd, MarkerEditsStatusText(Status, Exam, Fault));
    else if (Status != TEditsStatus::None)
      std::cerr << "kesan-ritm-cli analyze: " << MarkerEditsStatusText(Status, Exam) << '\n';
  }
  const THRVResult HRV = CalcHRVIndices(Markers);
  std::string Out;
  if (O.Flag("json")) {
    Out = IndexRecordJson(HRV.Record());
    Out += '\n';
  } else {
    // One write of the whole record: an hour holds thousands of lines.
    std::size_t Size = 0;
    for (const auto& Line : HRV.Record().Lines)
      Size += Line.size() + 1;
    Out.reserve(Size);
    for (const auto& Line : HRV.Record().Lines) {
      Out += Line;
      Out += '\n';
    }
  }
  std::cout.write(Out.data(), static_cast<std::streamsize>(Out.size()));
  return std::cout.flush() ? 0 : CliError(Cmd, "cannot write the record");
}

int CmdProfile(const TArgs& Arguments) {
  const char* Cmd = "profile";
  TArgs Args = Arguments;
  const bool Original = TakeOriginalFlag(Args);
  if (Args.size() != 1)
    return CliError(Cmd, "usage: kesan-ritm-cli profile EXAM_DIR [--original]");
  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, Args[0], R, !Original))
    return 1;
  std::cout << "Spectral factors: V=" << Num(R.Factors.V) << " P=" << Num(R.Factors.P)
            << " K=" << Num(R.Factors.K) << '\n'
            << "Profile: V=" << Num(R.Profile.V) << " P=" << Num(R.Profile.P)
            << " K=" << Num(R.Profile.K) << '\n'
            << "Factor order: " << R.FactorOrder << '\n'
            << "Dominant factor: " << R.Dominant << '\n'
            << "Meridians:\n";
  for (int i = 0; i < 12; ++i) {
    std::string Name = MeridianNames[i];
    for (auto Pos = Name.find("\r\n"); Pos != std::string::npos; Pos = Name.find("\r\n"))
      Name.replace(Pos, 2, "");
    const int Zone = MeridianZoneOf(R.Meridians[i]);
    std::cout << "  " << (i + 101) << '\t' << Num(R.Meridians[i], 1) << '\t'
              << (Zone >= 0 ? MeridiansZone[Zone].Name : "-") << '\t' << Name << '\n';
  }
  std::cout << "Meridian text: " << R.MeridianText << '\n';
  return 0;
}

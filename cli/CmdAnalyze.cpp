// analyze and profile: the results of a recorded examination.
#include "CliSupport.h"
#include "Commands.h"
#include "results/MarkerEdits.h"
#include "store/PathRoutines.h"

#include "base/NumberFormat.h"
#include "results/ExaminationAnalysis.h"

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
// 0) as null, every other value as a string; the statement, when there is one, as
// "Statement", an array of lines.
std::string IndexRecordJson(const TRecordText& Record, const std::vector<std::string>& Statement) {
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
  if (!Statement.empty()) {
    Out += First ? "\n  \"Statement\": [" : ",\n  \"Statement\": [";
    First = false;
    for (std::size_t i = 0; i < Statement.size(); ++i) {
      Out += i ? ", " : "";
      AppendJsonString(Out, Statement[i]);
    }
    Out += ']';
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
  // The index record comes from the beat markers alone: by default the corrected ones with
  // the automatic exclusions; with --original the recording's, analysed as they are.
  TRRList Markers;
  if (!LoadExamMarkers(Cmd, O.Positional[0], Markers))
    return 1;
  const bool Original = O.Flag("original");
  THRVOptions Options;
  std::vector<std::string> Statement;
  if (!Original) {
    TCliMessages Messages;
    TBeatTimeFault Fault;
    const std::string Exam = AddTrailingBackslash(O.Positional[0]);
    if (DefaultAnalysisMarkers(Exam, Markers, Options, Messages, &Fault) == TEditsStatus::BadTimes)
      return CliError(Cmd, MarkerEditsStatusText(TEditsStatus::BadTimes, Exam, Fault));
  }
  const THRVResult HRV = CalcHRVIndices(Markers, Options);
  if (!Original) // the options follow the participant's automatic exclusion
    Statement = AnalysisStatement(Markers, HRV, Options.AdjacentPairsRMSSD);
  std::string Out;
  if (O.Flag("json")) {
    Out = IndexRecordJson(HRV.Record(), Statement);
    Out += '\n';
  } else {
    // One write of the whole record: an hour holds thousands of lines. The statement
    // follows the record, one line each, marked so that key=value readers pass over it.
    std::size_t Size = 0;
    for (const auto& Line : HRV.Record().Lines)
      Size += Line.size() + 1;
    Out.reserve(Size);
    for (const auto& Line : HRV.Record().Lines) {
      Out += Line;
      Out += '\n';
    }
    for (const auto& Line : Statement)
      Out += "# " + Line + '\n';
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

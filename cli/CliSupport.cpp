#include "CliSupport.h"

#include "Commands.h"
#include "acquisition/SignalFiles.h"
#include "recommend/ConstitutionProfile.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

bool TOptions::Parse(const std::vector<std::string>& Args,
                     const std::vector<std::string>& WithValue,
                     const std::vector<std::string>& FlagNames) {
  for (std::size_t i = 0; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (A.rfind("--", 0) != 0 || A == "--") {
      Positional.push_back(A);
      continue;
    }
    const std::string Name = A.substr(2);
    if (std::find(FlagNames.begin(), FlagNames.end(), Name) != FlagNames.end()) {
      Flags.push_back(Name);
      continue;
    }
    if (std::find(WithValue.begin(), WithValue.end(), Name) == WithValue.end()) {
      Error = "unknown option " + A;
      return false;
    }
    if (i + 1 >= Args.size()) {
      Error = "option " + A + " needs a value";
      return false;
    }
    Values.emplace_back(Name, Args[++i]);
  }
  return true;
}

std::optional<std::string> TOptions::Value(const std::string& Name) const {
  for (auto It = Values.rbegin(); It != Values.rend(); ++It)
    if (It->first == Name)
      return It->second;
  return std::nullopt;
}

bool TOptions::Flag(const std::string& Name) const {
  return std::find(Flags.begin(), Flags.end(), Name) != Flags.end();
}

bool DetectorOption(const TOptions& O, bool ThresholdGiven, std::optional<TDetectorKind>& Kind,
                    std::string& Error) {
  const auto Name = O.Value("detector");
  if (!Name) {
    if (ThresholdGiven)
      Kind = TDetectorKind::Threshold;
    return true;
  }
  Kind = DetectorKindFromText(*Name);
  if (!Kind)
    Error = "--detector must be qrs or threshold: " + *Name;
  else if (*Kind == TDetectorKind::Qrs && ThresholdGiven)
    Error = "the threshold and skip time apply to --detector threshold only";
  return Error.empty();
}

int CliError(const std::string& Command, const std::string& Message) {
  std::cerr << "kesan-ritm-cli: " << Command << ": " << Message << '\n';
  return 1;
}

namespace {

bool IsExamFolder(const char* Cmd, const std::string& Dir) {
  std::error_code Ec;
  if (std::filesystem::is_directory(Dir, Ec))
    return true;
  CliError(Cmd, "examination folder not found: " + Dir);
  return false;
}

bool CannotRead(const char* Cmd, const std::string& Dir) {
  CliError(Cmd, "cannot read " + (std::filesystem::path(Dir) / "RR.bfd").string());
  return false;
}

} // namespace

bool LoadExamMarkers(const char* Cmd, const std::string& Dir, TRRList& Markers) {
  if (!IsExamFolder(Cmd, Dir))
    return false;
  return LoadRRMarkers(std::filesystem::path(Dir) / "RR.bfd", Markers) || CannotRead(Cmd, Dir);
}

bool TakeOriginalFlag(std::vector<std::string>& Args) {
  const auto It = std::find(Args.begin(), Args.end(), "--original");
  if (It == Args.end())
    return false;
  Args.erase(It);
  return true;
}

bool AnalyseExamDir(const char* Cmd, const std::string& Dir, TExaminationResult& R, bool UseEdits) {
  if (!IsExamFolder(Cmd, Dir))
    return false;
  TCliMessages Messages;
  R = AnalyseExamination(Dir);
  BlendProfile(R, Messages);
  if (!R.HasRR)
    return CannotRead(Cmd, Dir);
  // Results computed without the records (a 0, 0, 0 profile, an empty card) are not
  // results: every command that reads them stops here.
  if (!R.HasPatient)
    CliError(Cmd, "participant not found: " + R.PatientID);
  else if (!R.HasSeance)
    CliError(Cmd, "examination not found: " + R.ExamID);
  const bool Ok = R.HasPatient && R.HasSeance && Messages.Count == 0;
  if (Ok && UseEdits) {
    TCliMessages EditsMessages; // a warning: the recording's markers are used instead
    if (ApplyMarkerEdits(R, EditsMessages) == TEditsStatus::Loaded) {
      TSilentMessageSink Silent; // an unknown examination was reported above
      BlendProfile(R, Silent);
    }
  }
  return Ok;
}

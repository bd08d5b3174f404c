// redetect: the beats of an examination found again in its stored ECG, kept as its corrected
// markers beside the recording's RR.bfd.
#include "CliSupport.h"
#include "Commands.h"

#include "results/BeatRedetection.h"
#include "results/MarkerEdits.h"
#include "store/DatabaseLock.h"
#include "store/RecordText.h"

#include <cmath>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

int CmdRedetect(const TArgs& Args) {
  const char* Cmd = "redetect";
  const char* Usage = "usage: kesan-ritm-cli redetect EXAM_DIR [--detector qrs|threshold] "
                      "[--auto | --threshold UV] [--skip-time MS]";
  TOptions O;
  if (!O.Parse(Args, {"threshold", "skip-time", "detector"}, {"auto"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 1)
    return CliError(Cmd, Usage);
  if (O.Flag("auto") && O.Value("threshold"))
    return CliError(Cmd, "--auto and --threshold exclude each other");
  std::optional<TDetectorKind> Kind;
  std::string Error;
  if (!DetectorOption(O, O.Flag("auto") || O.Value("threshold") || O.Value("skip-time"), Kind,
                      Error))
    return CliError(Cmd, Error);
  std::error_code Ec;
  if (!fs::is_directory(O.Positional[0], Ec))
    return CliError(Cmd, "not a folder: " + O.Positional[0]);
  std::string ExamID = O.Positional[0];
  if (ExamID.back() != '/')
    ExamID += '/';
  // The participant's detector unless one is named; the threshold detector named here is
  // automatic unless a threshold is given.
  TDetectorSettings S = ParticipantDetectorSettings(ExamID);
  if (Kind && *Kind != S.Kind) {
    S = {};
    S.Kind = *Kind;
  }
  if (O.Flag("auto"))
    S.Auto = true;
  if (const auto T = O.Value("threshold")) {
    if (!TryStrToFloatDot(*T, S.Threshold) || !std::isfinite(S.Threshold) || S.Threshold <= 0)
      return CliError(Cmd, "--threshold needs a positive number of µV: " + *T);
    S.Auto = false;
  }
  if (const auto Skip = O.Value("skip-time")) {
    if (!TryStrToFloatDot(*Skip, S.SkipTime) || !std::isfinite(S.SkipTime) || S.SkipTime < 0 ||
        S.SkipTime > 5000)
      return CliError(Cmd, "--skip-time needs a number of ms from 0 to 5000: " + *Skip);
    S.FixedSkip = true;
  }
  TDatabaseLock Lock;
  if (!LockDatabaseOf(Cmd, O.Positional[0], Lock))
    return 1;
  TRRList Markers;
  if (!RedetectExamination(ExamID, S, Markers, Error))
    return CliError(Cmd, NoECGOr(ExamID, Error));
  std::cout << "beats: " << Markers.size() << ", stored in " << MarkerEditsPath(ExamID).string()
            << '\n';
  return 0;
}

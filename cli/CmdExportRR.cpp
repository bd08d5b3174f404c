// export-rr: the RR intervals of an examination as text, the same file the results window's
// export button writes (corrected markers included unless --original), or with --format in
// a form other HRV programs import.
#include "CliSupport.h"
#include "Commands.h"

#include "base/FileUtils.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"

int CmdExportRR(const TArgs& Args) {
  const char* Cmd = "export-rr";
  TOptions O;
  if (!O.Parse(Args, {"format"}, {"original"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 2)
    return CliError(Cmd, "usage: kesan-ritm-cli export-rr EXAM_DIR OUT.txt [--format ms|csv] "
                         "[--original]");
  const auto Format = O.Value("format");
  if (Format && *Format != "ms" && *Format != "csv")
    return CliError(Cmd, "--format must be ms or csv: " + *Format);
  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, O.Positional[0], R))
    return 1;
  if (!O.Flag("original")) {
    TCliMessages Messages;
    if (ApplyMarkerEdits(R, Messages) == TEditsStatus::BadTimes)
      return 1;
  }
  WriteFileAtomic(O.Positional[1], !Format           ? RRIntervalsText(R.Markers)
                                   : *Format == "ms" ? RRIntervalsMsText(R.Markers)
                                                     : RRIntervalsCsvText(R.Markers));
  return 0;
}

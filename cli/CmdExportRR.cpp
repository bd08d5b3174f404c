// export-rr: the RR intervals of an examination as text, the same file the results window's
// export button writes (corrected markers included unless --original).
#include "CliSupport.h"
#include "Commands.h"

#include "base/FileUtils.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"

int CmdExportRR(const TArgs& Args) {
  const char* Cmd = "export-rr";
  TOptions O;
  if (!O.Parse(Args, {}, {"original"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 2)
    return CliError(Cmd, "usage: kesan-ritm-cli export-rr EXAM_DIR OUT.txt [--original]");
  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, O.Positional[0], R))
    return 1;
  if (!O.Flag("original")) {
    TCliMessages Messages;
    if (ApplyMarkerEdits(R, Messages) == TEditsStatus::BadTimes)
      return 1;
  }
  WriteFileAtomic(O.Positional[1], RRIntervalsText(R.Markers));
  return 0;
}

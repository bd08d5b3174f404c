// export-edf: an examination as EDF+ with its beat markers as annotations.
#include "CliSupport.h"
#include "Commands.h"

#include "results/EDFExport.h"
#include "results/ExaminationAnalysis.h"

int CmdExportEDF(const TArgs& Args) {
  const char* Cmd = "export-edf";
  TOptions O;
  if (!O.Parse(Args, {}, {"original"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 2)
    return CliError(Cmd, "usage: kesan-ritm-cli export-edf EXAM_DIR OUT.edf [--original]");
  const std::string Dir = O.Positional[0];
  if (const std::string NoECG = NoECGOr(Dir, ""); !NoECG.empty())
    return CliError(Cmd, NoECG);
  // The markers as the examination is shown: its corrections, unless --original.
  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, Dir, R, !O.Flag("original")))
    return 1;
  std::string Error;
  if (!ExportExaminationEDF(R.ExamID, R.Markers, O.Positional[1], Error))
    return CliError(Cmd, Error);
  return 0;
}

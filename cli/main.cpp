// kesan-ritm-cli: the command-line front end of Кесан-Ритм.
//
// This program links no Qt: loading the toolkit's libraries costs more than analysing an
// hour of beats, so the commands that draw (charts, conclusion) run in the companion
// program kesan-ritm-cli-draw beside this one, which the process becomes by exec.
#include "Commands.h"

#include "base/SystemErrors.h"

#include <cerrno>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace {

// Replaces this process by the drawing companion, running Command with Args; returns only
// when that fails.
int RunInDrawingProgram(const char* Command, const TArgs& Args) {
  std::error_code Ec;
  const std::filesystem::path Self = std::filesystem::read_symlink("/proc/self/exe", Ec);
  if (Ec)
    return CliError(Command,
                    "cannot find the program's own folder: " + SystemErrorText(Ec.value()));
  const std::string Program = (Self.parent_path() / DrawingProgramName).string();
  std::vector<std::string> Texts{Program, Command};
  Texts.insert(Texts.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  for (auto& T : Texts)
    Argv.push_back(T.data());
  Argv.push_back(nullptr);
  std::cout.flush();
  ::execv(Program.c_str(), Argv.data());
  return CliError(Command, "cannot start " + Program + ": " + SystemErrorText(errno));
}

int CmdChartsElsewhere(const TArgs& Args) {
  return RunInDrawingProgram("charts", Args);
}

int CmdConclusionElsewhere(const TArgs& Args) {
  return RunInDrawingProgram("conclusion", Args);
}

int CmdReportElsewhere(const TArgs& Args) {
  return RunInDrawingProgram("report", Args);
}

const TCommand kCommands[] = {
    {"list", "DB_DIR", "every participant and, under it, every examination", CmdList},
    {"workbook", "--summary",
     "row counts of the recommendation tables, filter groups and suppliers", CmdWorkbook},
    {"record",
     "--db DB_DIR --participant NAME --duration MM:SS [--driver LIB]\n"
     "         [--detector qrs|threshold] [--auto-threshold | --threshold UV]\n"
     "         [--skip-time MS] [--scale-min UV] [--scale-max UV] [--scale-time S]\n"
     "         [--no-filter] [--invert]",
     "records an examination through the sensor driver; prints its folder", CmdRecord},
    {"import-ecg",
     "FILE --db DB_DIR --participant NAME [--channel N|LABEL] [--annotations use|ignore]",
     "an ECG file of another device (EDF, BDF, WFDB, GDF, SCP-ECG, …) as a new examination; "
     "prints its folder",
     CmdImportEcg},
    {"redetect", "EXAM_DIR [--detector qrs|threshold] [--auto | --threshold UV] [--skip-time MS]",
     "finds the beats again in the stored ECG and keeps them as corrected markers", CmdRedetect},
    {"analyze", "EXAM_DIR [--json] [--original]",
     "the index record of an examination and what its analysis left out", CmdAnalyze},
    {"profile", "EXAM_DIR [--original]",
     "constitution factors and profile, factor order, dominant factor, meridian profile",
     CmdProfile},
    {"recommend",
     "EXAM_DIR --page aroma|fito|bad|diet [--supplier N] [--filter GROUP/ENTRY]\n"
     "         [--tradition 1|2] [--original]",
     "the ideal, optimal and not-recommended lists of a page, with ratings (* in the filter)",
     CmdRecommend},
    {"conclusion", "EXAM_DIR --out FILE.rtf|FILE.pdf [--original]",
     "the filled conclusion of an examination as RTF or PDF", CmdConclusionElsewhere},
    {"report", "EXAM_DIR|PARTICIPANT_DIR --out FILE.pdf [--original]",
     "the one-page report of an examination, or the trend report of a participant",
     CmdReportElsewhere},
    {"export-ecg", "EXAM_DIR OUT.txt", "the ECG samples of an examination as text", CmdExportEcg},
    {"demo-db", "DB_DIR", "demo participants with simulated recordings", CmdDemoDb},
    {"charts", "EXAM_DIR --out DIR [--original]",
     "every result chart, the meridian diagram and the atlas picture as PNG and SVG",
     CmdChartsElsewhere},
    {"markers",
     "EXAM_DIR [--exclude N] [--include N] [--delete N] [--insert SECONDS]\n"
     "         [--move N SECONDS] [--accept N] [--revert]",
     "lists or corrects the beat markers and their classes (kept in RRedit.txt beside RR.bfd)",
     CmdMarkers},
    {"export-rr", "EXAM_DIR OUT.txt [--format ms|csv] [--original]",
     "the RR intervals of an examination as text (--format: as other HRV programs import them)",
     CmdExportRR},
    {"import-rr", "FILE --db DB_DIR --participant NAME [--unit ms|s]",
     "an RR-interval text or CSV file as an examination without ECG; prints its folder",
     CmdImportRR},
    {"export-edf", "EXAM_DIR OUT.edf [--original]",
     "the ECG of an examination as EDF+, its beat markers as annotations", CmdExportEDF},
    {"batch", "DB_DIR [--csv OUT.csv [--csv-format ru|c]] [--xlsx OUT.xlsx] [--original]",
     "the indices of every complete examination as one table (CSV, XLSX)", CmdBatch},
};

void PrintHelp(std::ostream& Out) {
  Out << "Usage: kesan-ritm-cli COMMAND [ARGS...]\n"
         "Command-line front end of Кесан-Ритм: heart-rate-variability examinations.\n\n"
         "Commands:\n";
  for (const auto& C : kCommands)
    Out << "  " << C.Name << ' ' << C.Usage << "\n      " << C.Summary << '\n';
  Out << "\n  --help   this text\n";
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintHelp(std::cerr);
    return 2;
  }
  const std::string Name = argv[1];
  if (Name == "--help" || Name == "-h" || Name == "help") {
    PrintHelp(std::cout);
    return 0;
  }
  for (const auto& C : kCommands) {
    if (Name == C.Name) {
      TArgs Args(argv + 2, argv + argc);
      try {
        return C.Run(Args);
      } catch (const std::exception& E) {
        return CliError(Name, ExceptionText(E));
      }
    }
  }
  std::cerr << "kesan-ritm-cli: unknown command \"" << Name << "\" (see --help)\n";
  return 2;
}

#pragma once
// The commands of kesan-ritm-cli. Each takes the arguments after its name and returns the
// process exit code; errors are one line on stderr.
#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

struct TCommand {
  const char* Name;
  const char* Usage;   // arguments, for the help text
  const char* Summary; // one line
  int (*Run)(const TArgs& Args);
};

// The companion program that runs the commands which draw (it links the toolkit), in the
// folder of kesan-ritm-cli.
inline constexpr const char* DrawingProgramName = "kesan-ritm-cli-draw";

// Prints "kesan-ritm-cli: <command>: <message>" on stderr and returns the exit code 1.
int CliError(const std::string& Command, const std::string& Message);

int CmdList(const TArgs& Args);
int CmdWorkbook(const TArgs& Args);
int CmdRecord(const TArgs& Args);
int CmdExportEcg(const TArgs& Args);
int CmdDemoDb(const TArgs& Args);
int CmdAnalyze(const TArgs& Args);
int CmdProfile(const TArgs& Args);
int CmdRecommend(const TArgs& Args);
int CmdCharts(const TArgs& Args);
int CmdConclusion(const TArgs& Args);
int CmdMarkers(const TArgs& Args);
int CmdExportRR(const TArgs& Args);
int CmdBatch(const TArgs& Args);
int CmdRedetect(const TArgs& Args);
int CmdImportEcg(const TArgs& Args);
int CmdImportRR(const TArgs& Args);
int CmdExportEDF(const TArgs& Args);
int CmdReport(const TArgs& Args);

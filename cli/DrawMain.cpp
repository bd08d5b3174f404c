// kesan-ritm-cli-draw: the commands of kesan-ritm-cli that draw with the toolkit (charts,
// conclusion, report). kesan-ritm-cli hands them over by exec, so its other commands never load
// the toolkit's libraries; called directly, this program takes the same arguments.
#include "Commands.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  const std::string Name = argc >= 2 ? argv[1] : "";
  int (*Run)(const TArgs&) = Name == "charts"       ? CmdCharts
                             : Name == "conclusion" ? CmdConclusion
                             : Name == "report"     ? CmdReport
                                                    : nullptr;
  if (!Run) {
    std::cerr << "kesan-ritm-cli-draw: runs the charts, conclusion and report commands of "
                 "kesan-ritm-cli (see kesan-ritm-cli --help)\n";
    return 2;
  }
  try {
    return Run(TArgs(argv + 2, argv + argc));
  } catch (const std::exception& E) {
    return CliError(Name, E.what());
  }
}

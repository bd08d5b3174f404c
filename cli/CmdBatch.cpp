// batch: the index record of every complete examination of a database as one table, CSV
// (for a spreadsheet set to Russian, or machine-readable) and XLSX.
#include "CliSupport.h"
#include "Commands.h"

#include "base/FileUtils.h"
#include "platform/spreadsheet/TableWriter.h"
#include "shell/BatchTable.h"
#include "store/PathRoutines.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

int CmdBatch(const TArgs& Args) {
  const char* Cmd = "batch";
  TOptions O;
  if (!O.Parse(Args, {"csv", "xlsx", "csv-format"}, {"original"}))
    return CliError(Cmd, O.Error);
  const auto Csv = O.Value("csv");
  const auto Xlsx = O.Value("xlsx");
  const auto Form = O.Value("csv-format");
  if (O.Positional.size() != 1 || (!Csv && !Xlsx) || (Csv && Csv->empty()) ||
      (Xlsx && Xlsx->empty()))
    return CliError(Cmd, "usage: kesan-ritm-cli batch DB_DIR [--csv OUT.csv [--csv-format ru|c]] "
                         "[--xlsx OUT.xlsx] [--original]");
  if (Form && *Form != "ru" && *Form != "c")
    return CliError(Cmd, "--csv-format must be ru or c, not " + *Form);
  if (Form && !Csv)
    return CliError(Cmd, "--csv-format needs --csv");
  std::error_code Ec;
  if (!fs::is_directory(O.Positional[0], Ec))
    return CliError(Cmd, "database folder not found: " + O.Positional[0]);

  const bool Original = O.Flag("original");
  TCliMessages Messages;
  const auto Rows = CollectBatchRows(
      O.Positional[0], Original, Messages,
      [](std::size_t i, std::size_t Count, const TBatchRow& Row) {
        std::cerr << "kesan-ritm-cli: batch: " << i << '/' << Count << ' '
                  << fs::path(RemoveTrailingBackslash(Row.Examination)).filename().string() << " ("
                  << Row.Participant << ")\n";
      },
      [](const std::string& RRFile) { return SignalFileProblem(RRFile); });
  const auto Failed = std::count_if(Rows.begin(), Rows.end(),
                                    [](const TBatchRow& Row) { return !Row.Error.empty(); });

  std::string Written;
  if (Csv) {
    const TCsvForm CsvForm = Form && *Form == "c" ? TCsvForm::Machine : TCsvForm::Russian;
    const TTable Table = CsvForm == TCsvForm::Machine ? MachineBatchTable(Rows, Original)
                                                      : UserBatchTable(Rows, Original);
    WriteFileAtomic(*Csv, CsvText(Table, CsvForm));
    Written = *Csv;
  }
  if (Xlsx) {
    std::string Error;
    if (!WriteXlsx(UserBatchTable(Rows, Original), *Xlsx, BatchSheetName, Error))
      return CliError(Cmd, Error);
    Written += (Written.empty() ? "" : ", ") + *Xlsx;
  }
  std::cerr << "kesan-ritm-cli: batch: " << Rows.size() << " examinations, " << Failed
            << " not analysed; written to " << Written << '\n';
  return 0;
}

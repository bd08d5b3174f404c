// analyze and profile: the results of a recorded examination.
#include "CliSupport.h"
#include "Commands.h"

#include "results/ExaminationAnalysis.h"
#include "store/NumberFormat.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Num(float V, int Decimals = 2) {
  return FormatFixed(V, Decimals);
}

} // namespace

int CmdAnalyze(const TArgs& Args) {
  const char* Cmd = "analyze";
  TOptions O;
  if (!O.Parse(Args, {}, {"json"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 1)
    return CliError(Cmd, "usage: kesan-ritm-cli analyze EXAM_DIR [--json]");
  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, O.Positional[0], R))
    return 1;
  if (O.Flag("json")) {
    std::cout << IndexRecordJson(R.HRV.Record()) << '\n';
  } else {
    for (const auto& Line : R.HRV.Record().Lines)
      std::cout << Line << '\n';
  }
  return 0;
}

int CmdProfile(const TArgs& Args) {
  const char* Cmd = "profile";
  if (Args.size() != 1)
    return CliError(Cmd, "usage: kesan-ritm-cli profile EXAM_DIR");
  TExaminationResult R;
  if (!AnalyseExamDir(Cmd, Args[0], R))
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

// recommend: the three recommendation lists of one page for an examination.
#include "CliSupport.h"
#include "Commands.h"

#include "base/NumberFormat.h"
#include "recommend/RecommendationTables.h"
#include "results/ExaminationAnalysis.h"

#include <filesystem>

namespace {

bool ParseIndex(const std::string& Text, int& Value) {
  Value = StrToIntDef(Text, -1);
  return Value >= 0 && Text.find_first_not_of("0123456789") == std::string::npos;
}

void PrintList(const char* Title, const std::vector<TListEntry>& List,
               const TAromaDataList& Records) {
  std::cout << Title << " (" << List.size() << "):\n";
  for (const auto& E : List) {
    if (E.IsHeading()) {
      std::cout << "  -- " << E.Heading << '\n';
      continue;
    }
    const TAromaData& R = Records[static_cast<std::size_t>(E.Record)];
    std::cout << "  " << (R.InFilter ? '*' : ' ') << ' ' << FormatFixed(R.Rating, 1, 7) << "  "
              << R.Name << '\n';
  }
}

} // namespace

int CmdRecommend(const TArgs& Args) {
  const char* Cmd = "recommend";
  const char* Usage = "usage: kesan-ritm-cli recommend EXAM_DIR --page aroma|fito|bad|diet "
                      "[--supplier N] [--filter GROUP/ENTRY] [--tradition 1|2] [--original]";
  TOptions O;
  if (!O.Parse(Args, {"page", "supplier", "filter", "tradition"}, {"original"}))
    return CliError(Cmd, O.Error);
  if (O.Positional.size() != 1 || !O.Value("page"))
    return CliError(Cmd, Usage);

  TRecommendRequest Request;
  const std::string Page = O.Value("page").value_or("");
  if (Page == "aroma")
    Request.Page = TRecommendationPage::Aroma;
  else if (Page == "fito")
    Request.Page = TRecommendationPage::Fito;
  else if (Page == "bad")
    Request.Page = TRecommendationPage::Kesan;
  else if (Page == "diet")
    Request.Page = TRecommendationPage::Diet;
  else
    return CliError(Cmd, "unknown page \"" + Page + "\" (aroma, fito, bad or diet)");
  if (const auto S = O.Value("supplier")) {
    int N = 0;
    if (!ParseIndex(*S, N) || N < 1)
      return CliError(Cmd, "--supplier takes the supplier's number, 1 or more");
    Request.Supplier = N - 1;
  }
  if (const auto F = O.Value("filter")) {
    const auto Slash = F->find('/');
    int Group = 0, Entry = 0;
    if (Slash == std::string::npos || !ParseIndex(F->substr(0, Slash), Group) ||
        !ParseIndex(F->substr(Slash + 1), Entry) || Group < 1 || Entry < 1)
      return CliError(Cmd, "--filter takes GROUP/ENTRY, both numbered from 1");
    Request.FilterGroup = Group;
    Request.FilterEntry = Entry - 1;
  }
  if (const auto T = O.Value("tradition")) {
    if (*T != "1" && *T != "2")
      return CliError(Cmd, "--tradition takes 1 (western) or 2 (eastern)");
    Request.Tradition = *T == "1" ? 0 : 1;
  }

  const std::string Dir = O.Positional[0];
  TExaminationResult Exam;
  if (!AnalyseExamDir(Cmd, Dir, Exam, !O.Flag("original")))
    return 1;
  Request.Exam.Profile = Exam.Profile;
  Request.Exam.MeridianText = Exam.MeridianText;
  Request.Exam.Sex = Exam.Sex;

  TRecommendResult Result;
  std::string Error;
  if (!Recommend(Request, Result, Error))
    return CliError(Cmd, Error);
  std::cout << "Profile: V=" << FormatFixed(Exam.Profile.V, 2)
            << " P=" << FormatFixed(Exam.Profile.P, 2) << " K=" << FormatFixed(Exam.Profile.K, 2)
            << ", order " << Exam.FactorOrder << ", meridians " << Exam.MeridianText << '\n';
  PrintList("Идеальное соответствие", Result.Lists.Ideal, Result.Records);
  PrintList("Оптимальное соответствие", Result.Lists.Optimal, Result.Records);
  PrintList("Не рекомендуется", Result.Lists.Bad, Result.Records);
  if (!Result.Advice.empty())
    std::cout << Result.Advice << '\n';
  return 0;
}

#include "recommend/RecommendationTables.h"

#include "base/SharedRoutines.h"

#include <algorithm>

namespace {

// Keeps the text of the last message instead of showing it.
class TLastMessage : public TMessageSink {
public:
  std::string Text;
  void ShowMessage(TMessageKind, TMessageButtons, const std::string& T) override { Text = T; }
};

} // namespace

const char* PageKey(TRecommendationPage Page) {
  switch (Page) {
  case TRecommendationPage::Aroma:
    return "aroma";
  case TRecommendationPage::Fito:
    return "fito";
  case TRecommendationPage::Kesan:
    return "bad";
  case TRecommendationPage::Diet:
    return "diet";
  }
  return "";
}

bool PageFromKey(const std::string& Key, TRecommendationPage& Page) {
  for (auto P : kRecommendationPages)
    if (Key == PageKey(P)) {
      Page = P;
      return true;
    }
  return false;
}

TRecommendationTables::TRecommendationTables() {
  Fito.FilterSheet = WorkbookSheet::FitoFilter;
}

TRecommendationPageState& TRecommendationTables::Page(TRecommendationPage P) {
  switch (P) {
  case TRecommendationPage::Fito:
    return Fito;
  case TRecommendationPage::Kesan:
    return Kesan;
  case TRecommendationPage::Diet:
    return Diet;
  case TRecommendationPage::Aroma:
    break;
  }
  return Aroma;
}

const TRecommendationPageState& TRecommendationTables::Page(TRecommendationPage P) const {
  return const_cast<TRecommendationTables*>(this)->Page(P);
}

bool TRecommendationTables::StartUp(std::string& Error) {
  std::string SupplierError;
  Suppliers = LoadSupplierList(SupplierError);
  const bool Opened = OpenResource(Error);
  // A sheet the workbook does not have would show an empty catalogue without a word.
  if (Opened && SupplierError.empty())
    for (const TSupplier& S : Suppliers)
      for (const int Sheet : {S.DataSheet + 1, S.MeridianSheet + 1})
        if (Sheet > Workbook.SheetCount() && SupplierError.empty()) {
          SupplierError = SupplierFilePath().string() + ": «" + S.Name + "»: листа " +
                          std::to_string(Sheet) + " нет в книге рекомендаций (в ней " +
                          std::to_string(Workbook.SheetCount()) + " листов)";
          Suppliers = DefaultSuppliers();
        }
  SupplierProblem = SupplierError;
  FitoViewType = 0;
  TSilentMessageSink Silent; // nothing is focused yet: nothing to match or advise
  if (!Suppliers.empty())
    ChooseSupplier(0, nullptr, Silent);
  if (!SupplierError.empty())
    Error += (Error.empty() ? "" : "; ") + SupplierError;
  return Opened && SupplierError.empty();
}

bool TRecommendationTables::OpenResource(std::string& Error) {
  std::vector<std::uint8_t> Bytes;
  try {
    LoadPackedResource(1, Bytes);
  } catch (const EResourceError& E) {
    Workbook.Clear();
    LoadTables();
    Error = std::string("recommendation workbook: ") + E.what();
    return false;
  }
  return Open(Bytes, Error);
}

bool TRecommendationTables::Open(const std::vector<std::uint8_t>& Bytes, std::string& Error) {
  std::string E;
  const bool Ok = Workbook.LoadFromBytes(Bytes, E);
  if (!Ok)
    Error = "recommendation workbook: " + E;
  LoadTables();
  return Ok;
}

void TRecommendationTables::LoadTables() {
  Problems.clear();
  for (auto P : kRecommendationPages) {
    auto& S = Page(P);
    S.Records.clear();
    S.Meridians.clear();
    S.NF1.Clear();
    S.NF2.Clear();
    S.Keys.clear();
    S.Lists.Clear();
    S.UseCodes.clear();
  }
  strUse.clear();
  SupplierIndex = -1;
  LoadRemedySheet(Aroma.Records, Workbook, WorkbookSheet::Aroma, &Problems);
  LoadRemedySheet(Fito.Records, Workbook, WorkbookSheet::Fito, &Problems);
  LoadDietSheet(Diet.Records, Workbook, WorkbookSheet::Diet, &Problems);
  LoadMeridian(Aroma.Meridians, Workbook, WorkbookSheet::AromaMeridians - 1);
  LoadMeridian(Fito.Meridians, Workbook, WorkbookSheet::FitoMeridians - 1);
  // An illness that none of a page's records treats would only ever bring up the advice box.
  for (auto* S : {&Aroma, &Fito, &Diet}) {
    for (const auto& R : S->Records)
      S->UseCodes += R.Use;
    FillFilterGroups(S->NF1, Workbook, S->FilterSheet, TFilterOffer::PageUse, S->UseCodes);
  }
  FStartUpProblems = Problems.size();
}

const std::string& TRecommendationTables::OfferCodes(TRecommendationPage P) const {
  return P == TRecommendationPage::Kesan ? strUse : Page(P).UseCodes;
}

const TMatchLists& TRecommendationTables::Match(TRecommendationPage P,
                                                const TExaminationInput& Exam) {
  auto& S = Page(P);
  TMatchInput In;
  In.Profile = Exam.Profile;
  In.MeridianText = Exam.MeridianText;
  In.Sex = Exam.Sex;
  In.FilterGroup = S.NF1.ItemIndex;
  In.FilterKey = FilterKey(S.NF2, S.Keys);
  if (P == TRecommendationPage::Fito)
    In.Tradition = TraditionFilter(FitoViewType);
  S.Lists = P == TRecommendationPage::Diet ? MatchFoods(S.Records, Workbook, In)
                                           : MatchRemedies(S.Records, S.Meridians, In);
  return S.Lists;
}

void TRecommendationTables::SelectExamination(const TExaminationInput& Exam) {
  for (auto P : kRecommendationPages) {
    auto& S = Page(P);
    S.NF1.ItemIndex = S.NF1.Entries.empty() ? -1 : 0;
    S.NF2.Clear();
    Match(P, Exam);
  }
}

void TRecommendationTables::FirstFilterChanged(TRecommendationPage P,
                                               const TExaminationInput* Focused,
                                               TMessageSink& Messages) {
  auto& S = Page(P);
  FillFilterEntries(S.NF1, S.NF2, Workbook, S.FilterSheet, TFilterOffer::PageUse, OfferCodes(P),
                    S.Keys);
  FilterChanged(P, Focused, Messages);
}

void TRecommendationTables::SelectFilterGroup(TRecommendationPage P, int Index,
                                              const TExaminationInput* Focused,
                                              TMessageSink& Messages) {
  auto& S = Page(P);
  S.NF1.ItemIndex = Index >= 0 && Index < static_cast<int>(S.NF1.Entries.size()) ? Index : -1;
  FirstFilterChanged(P, Focused, Messages);
}

void TRecommendationTables::SelectFilterEntry(TRecommendationPage P, int Index,
                                              const TExaminationInput* Focused,
                                              TMessageSink& Messages) {
  auto& S = Page(P);
  S.NF2.ItemIndex = Index >= 0 && Index < static_cast<int>(S.NF2.Entries.size()) ? Index : -1;
  FilterChanged(P, Focused, Messages);
}

void TRecommendationTables::SelectTradition(int Index, const TExaminationInput* Focused,
                                            TMessageSink& Messages) {
  FitoViewType = Index;
  FilterChanged(TRecommendationPage::Fito, Focused, Messages);
}

void TRecommendationTables::FilterChanged(TRecommendationPage P, const TExaminationInput* Focused,
                                          TMessageSink& Messages) {
  if (!Focused)
    return;
  Match(P, *Focused);
  const auto& S = Page(P);
  CheckFilterAdvice(S.Records, S.NF2.ItemIndex, Messages);
}

void TRecommendationTables::ChooseSupplier(int Index, const TExaminationInput* Focused,
                                           TMessageSink& Messages) {
  if (Index < 0 || Index >= static_cast<int>(Suppliers.size()))
    return;
  SupplierIndex = Index;
  const auto& Supplier = Suppliers[Index];
  strUse.clear();
  // The previous catalogue's rows go with it.
  Problems.resize(std::min(Problems.size(), FStartUpProblems));
  LoadSupplierSheet(Kesan.Records, Workbook, Supplier.DataSheet + 1, strUse, &Problems);
  LoadMeridian(Kesan.Meridians, Workbook, Supplier.MeridianSheet);
  // The old lists name records of the previous catalogue; they must not outlive it, also
  // when there is no examination to match the new one for.
  Kesan.Lists.Clear();
  Kesan.NF2.Clear();
  FillKesanFilterGroups(Kesan.NF1, Workbook, Kesan.FilterSheet, strUse);
  Kesan.NF1.ItemIndex = 0;
  FirstFilterChanged(TRecommendationPage::Kesan, Focused, Messages);
}

namespace {

// Checks every index of Request against the boxes the windows would show, computed aside:
// nothing of Tables changes here.
bool CheckRequest(const TRecommendationTables& Tables, const TRecommendRequest& Request,
                  std::string& Error) {
  const auto P = Request.Page;
  if (P == TRecommendationPage::Kesan &&
      (Request.Supplier < 0 || Request.Supplier >= static_cast<int>(Tables.Suppliers.size()))) {
    Error = "supplier " + std::to_string(Request.Supplier + 1) + " does not exist (there are " +
            std::to_string(Tables.Suppliers.size()) + ")";
    return false;
  }
  if (P == TRecommendationPage::Fito && (Request.Tradition < 0 || Request.Tradition > 1)) {
    Error = "the tradition is 0 (western) or 1 (eastern)";
    return false;
  }
  if (Request.FilterGroup == 0)
    return true;
  const auto& S = Tables.Page(P);
  TFilterBox First = S.NF1;
  std::string StrUse = Tables.OfferCodes(P);
  if (P == TRecommendationPage::Kesan && Tables.SupplierIndex != Request.Supplier) {
    TAromaDataList Catalogue;
    StrUse.clear();
    LoadSupplierSheet(Catalogue, Tables.Workbook, Tables.Suppliers[Request.Supplier].DataSheet + 1,
                      StrUse);
    FillKesanFilterGroups(First, Tables.Workbook, S.FilterSheet, StrUse);
  }
  if (Request.FilterGroup < 0 || Request.FilterGroup >= static_cast<int>(First.Entries.size())) {
    Error = "filter group " + std::to_string(Request.FilterGroup) +
            " does not exist (groups 1 to " +
            std::to_string(static_cast<int>(First.Entries.size()) - 1) + ")";
    return false;
  }
  First.ItemIndex = Request.FilterGroup;
  TFilterBox Second;
  std::vector<std::string> Keys;
  FillFilterEntries(First, Second, Tables.Workbook, S.FilterSheet, TFilterOffer::PageUse, StrUse,
                    Keys);
  if (Request.FilterEntry < 0 || Request.FilterEntry >= static_cast<int>(Second.Entries.size())) {
    Error = "filter entry " + std::to_string(Request.FilterEntry) + " of group " +
            std::to_string(Request.FilterGroup) + " does not exist (" +
            std::to_string(Second.Entries.size()) + " entries)";
    return false;
  }
  return true;
}

} // namespace

bool Recommend(TRecommendationTables& Tables, const TRecommendRequest& Request,
               TRecommendResult& Result, std::string& Error) {
  if (!CheckRequest(Tables, Request, Error))
    return false;
  const auto P = Request.Page;
  TSilentMessageSink Silent;
  if (P == TRecommendationPage::Kesan && Tables.SupplierIndex != Request.Supplier)
    Tables.ChooseSupplier(Request.Supplier, nullptr, Silent);
  if (P == TRecommendationPage::Fito)
    Tables.FitoViewType = Request.Tradition;

  auto& S = Tables.Page(P);
  // As after selecting the examination: filter off.
  S.NF1.ItemIndex = S.NF1.Entries.empty() ? -1 : 0;
  S.NF2.Clear();
  Tables.Match(P, Request.Exam);
  Result.Advice.clear();
  if (Request.FilterGroup != 0) {
    TLastMessage Advice;
    Tables.SelectFilterGroup(P, Request.FilterGroup, &Request.Exam, Silent);
    Tables.SelectFilterEntry(P, Request.FilterEntry, &Request.Exam, Advice);
    Result.Advice = Advice.Text;
  }
  Result.Lists = S.Lists;
  Result.Records = S.Records;
  return true;
}

bool Recommend(const TRecommendRequest& Request, TRecommendResult& Result, std::string& Error) {
  TRecommendationTables Tables;
  std::string StartError;
  // A missing supplier list falls back to the built-in one; only the workbook matters here.
  if (!Tables.StartUp(StartError) && Tables.Workbook.SheetCount() == 0) {
    Error = StartError;
    return false;
  }
  return Recommend(Tables, Request, Result, Error);
}

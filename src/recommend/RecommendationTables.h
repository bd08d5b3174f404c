#pragma once
// The state behind the four recommendation pages ("Арома", "Фито", "БАД", "Диета"): the
// open workbook, each page's records, meridian rows, filter boxes, key list and result
// lists, the supplier choice and the herb tradition. The main window (or the command line)
// owns one and shows its lists; every handler of the pages is a method here.
#include "recommend/Matching.h"
#include "recommend/Suppliers.h"

#include <string>
#include <vector>

enum class TRecommendationPage { Aroma, Fito, Kesan, Diet };
inline constexpr TRecommendationPage kRecommendationPages[] = {
    TRecommendationPage::Aroma, TRecommendationPage::Fito, TRecommendationPage::Kesan,
    TRecommendationPage::Diet};
// "aroma", "fito", "bad", "diet" (the command line's names of the pages).
const char* PageKey(TRecommendationPage Page);
bool PageFromKey(const std::string& Key, TRecommendationPage& Page);

struct TRecommendationPageState {
  TAromaDataList Records;      // AromaDataList, FitoDataList, KesanDataList, DietDataList
  TMeridianDataList Meridians; // the page's meridian sheet; the diet page has none
  int FilterSheet = WorkbookSheet::AromaFilter;
  // The use codes of every record, joined: the page offers only the illnesses its records
  // carry (the supplement page goes by strUse instead).
  std::string UseCodes;
  TFilterBox NF1;                // illness groups, headed by "Выключен"
  TFilterBox NF2;                // illnesses of the chosen group
  std::vector<std::string> Keys; // LAromaNF2_Keys ...: keys of the offered illnesses
  TMatchLists Lists;             // result of the last matching

  const TAromaData& Record(const TListEntry& Entry) const { return Records.at(Entry.Record); }
};

// The examination the pages are matched for. After a filter change the caller passes the
// focused examination's profile (GetVPK) with the meridian text of its record's
// "Meridians" value, not the analysis' own.
struct TExaminationInput {
  TVPK Profile;
  std::string MeridianText;
  std::string Sex; // "M", "W" or empty
};

class TRecommendationTables {
public:
  TWorkbook Workbook;
  TRecommendationPageState Aroma, Fito, Kesan, Diet;
  std::string strUse; // use codes of the current supplier's catalogue
  std::vector<TSupplier> Suppliers;
  // Why the program folder's supplier list was not used (the built-in one is), empty when it
  // was; set by StartUp.
  std::string SupplierProblem;
  int SupplierIndex = -1; // selected supplier, -1 for none
  int FitoViewType = 0;   // tradition box: 0 "западная", 1 "восточная"
  // Rows that could not be loaded: those of the start-up tables, then those of the current
  // supplier's catalogue.
  std::vector<std::string> Problems;

  TRecommendationTables();

  // Start-up: the supplier list from the program folder, the workbook from resource 1, the
  // tables and filter boxes, and the first supplier. A workbook that cannot be opened leaves
  // every table empty; the program goes on. Returns false with Error set on any problem.
  bool StartUp(std::string& Error);
  // Opens a workbook and loads the start-up tables from it (an empty workbook on failure).
  bool Open(const std::vector<std::uint8_t>& Bytes, std::string& Error);
  bool OpenResource(std::string& Error);
  // Start-up tables and filter boxes from the open workbook; the supplier lists are emptied.
  void LoadTables();

  TRecommendationPageState& Page(TRecommendationPage P);
  const TRecommendationPageState& Page(TRecommendationPage P) const;

  // Page entry points: matching with the page's current filter (MatchAroma, MatchFito,
  // MatchKesan, MatchDiet). Returns the page's new lists.
  const TMatchLists& Match(TRecommendationPage P, const TExaminationInput& Exam);
  const TMatchLists& MatchAroma(const TExaminationInput& Exam) {
    return Match(TRecommendationPage::Aroma, Exam);
  }
  const TMatchLists& MatchFito(const TExaminationInput& Exam) {
    return Match(TRecommendationPage::Fito, Exam);
  }
  const TMatchLists& MatchKesan(const TExaminationInput& Exam) {
    return Match(TRecommendationPage::Kesan, Exam);
  }
  const TMatchLists& MatchDiet(const TExaminationInput& Exam) {
    return Match(TRecommendationPage::Diet, Exam);
  }
  // Selecting an examination: every page's filter reset to "Выключен", then all four
  // matched.
  void SelectExamination(const TExaminationInput& Exam);
  // The first filter box's entry is Index ("Выключен" is 0): refills the second box and
  // runs FilterChanged.
  void SelectFilterGroup(TRecommendationPage P, int Index, const TExaminationInput* Focused,
                         TMessageSink& Messages);
  // The second filter box's entry is Index: runs FilterChanged.
  void SelectFilterEntry(TRecommendationPage P, int Index, const TExaminationInput* Focused,
                         TMessageSink& Messages);
  // The tradition box's entry is Index: re-matches the herb page as a filter change does.
  void SelectTradition(int Index, const TExaminationInput* Focused, TMessageSink& Messages);
  // A second-filter change: with a focused examination (none: nothing happens), matches the
  // page and shows the filter advice when no recommended record treats the illness.
  void FilterChanged(TRecommendationPage P, const TExaminationInput* Focused,
                     TMessageSink& Messages);
  // Choosing supplier Index: loads its catalogue and meridian sheet, refills the supplement
  // filter boxes and re-matches the page for the focused examination. Out of range: nothing.
  void ChooseSupplier(int Index, const TExaminationInput* Focused, TMessageSink& Messages);

  // The use codes that decide which illnesses page P offers in its filter boxes: an illness
  // whose key is one of them, exactly.
  const std::string& OfferCodes(TRecommendationPage P) const;

private:
  std::size_t FStartUpProblems = 0; // how many of Problems belong to the start-up tables
  void FirstFilterChanged(TRecommendationPage P, const TExaminationInput* Focused,
                          TMessageSink& Messages);
};

// One recommendation page for one examination, as the command line asks for it.
struct TRecommendRequest {
  TExaminationInput Exam;
  TRecommendationPage Page = TRecommendationPage::Aroma;
  int Supplier = 0;    // supplement page: index in the supplier list
  int FilterGroup = 0; // index in the first filter box; 0 ("Выключен"): no filter
  int FilterEntry = 0; // index in the second filter box (with a group chosen)
  int Tradition = 0;   // herb page: 0 western, 1 eastern
};

struct TRecommendResult {
  TMatchLists Lists;      // entries refer to Records
  TAromaDataList Records; // the page's records after matching (ListNo, Rating, InFilter)
  std::string Advice;     // the filter advice, or empty
};

// Matches one page as the windows would after selecting the examination, choosing the
// supplier, the tradition and the filter. False with Error for an index out of range; the
// request is checked whole before anything changes, so a rejected one leaves Tables as it
// was.
bool Recommend(TRecommendationTables& Tables, const TRecommendRequest& Request,
               TRecommendResult& Result, std::string& Error);
// The same on the program's own tables (workbook resource 1, supplier list of the program
// folder), opened for this one call.
bool Recommend(const TRecommendRequest& Request, TRecommendResult& Result, std::string& Error);

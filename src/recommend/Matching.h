#pragma once
// Matching of the recommendation tables against an examination: every record is rated for
// the constitution profile and the meridian text, put into the ideal, optimal or
// not-recommended list, and the lists are ordered, optionally narrowed to one illness.
#include "base/Messages.h"
#include "recommend/ConstitutionProfile.h"
#include "recommend/WorkbookTables.h"

#include <optional>
#include <string>
#include <vector>

// An entry of a result list: a record of the page's table, or (diet only) a group heading.
struct TListEntry {
  int Record = -1;     // index into the page's records; -1 for a heading
  std::string Heading; // group name of a heading
  bool IsHeading() const { return Record < 0; }
};

// The three lists of a page, in display order, and their selected entries.
struct TMatchLists {
  std::vector<TListEntry> Ideal;   // "Идеальное соответствие"
  std::vector<TListEntry> Optimal; // "Оптимальное соответствие"
  std::vector<TListEntry> Bad;     // "Не рекомендуется"
  int IdealSelected = -1;          // the first entry after matching, when there is one
  int OptimalSelected = -1;

  void Clear() { *this = TMatchLists(); }
};

// What one matching run needs besides the records.
struct TMatchInput {
  TVPK Profile;                // constitution profile of the examination
  std::string MeridianText;    // ";101=25;105=25": meridian code "=" points, joined by ";"
  std::string Sex;             // participant sex: "M", "W" or empty
  int FilterGroup = -1;        // selected index of the first filter box (1 or more: filter on)
  std::string FilterKey = "*"; // see FilterKey()
  std::optional<std::string> Tradition; // herbs: "1" western, "2" eastern; others: none
};

// A pair of the meridian text: code and points (0 when the points are not an integer). A
// piece without "=" has an empty code.
struct TMeridianPair {
  std::string Code;
  int Points = 0;
};
std::vector<TMeridianPair> SplitMeridianText(const std::string& Text);

// The rating of a record: the mean over the factors where both the record's weight and the
// examination's value are not 0 of weight / value * 100 (single precision), plus the points
// of each meridian pair whose code occurs in MeridianCodes (none when it is null).
float RecordRating(const TAromaData& Record, const TVPK& Profile,
                   const std::vector<TMeridianPair>& Pairs, const std::string* MeridianCodes);

// The list (1 ideal, 2 optimal, 3 not recommended) of a record for a factor order such as
// "ВПК". Diet: a "-" in Dominant means not recommended for everybody.
int ConstitutionListNo(const TAromaData& Record, const std::string& Order, bool Diet);

// Order of two ratings, largest first, by their exact values: negative when A comes first,
// 0 only when they are equal (or one is not a number). Ratings that merely lie close are not
// equal: a tolerance would chain across near neighbours and list a higher rating below a
// lower one.
int CompareOrderKeys(float A, float B);

// Where an entry goes in its list: by group (ascending; the diet page's food groups, 0
// elsewhere), then the records in the filter before the others, then by rating.
struct TOrderKey {
  int Group = 0;
  bool InFilter = false;
  float Rating = 0;
};
int CompareOrderKeys(const TOrderKey& A, const TOrderKey& B);

// Positions 0..Keys.size()-1 ordered by CompareOrderKeys. Keys that compare equal keep their
// table (workbook row) order.
std::vector<int> SortByOrderKey(const std::vector<float>& Keys);
std::vector<int> SortByOrderKey(const std::vector<TOrderKey>& Keys);

// Engine of the aromatherapy, phytotherapy and supplement pages. Writes ListNo, Rating and
// InFilter of every record; Meridians is the page's meridian sheet.
TMatchLists MatchRemedies(TAromaDataList& Records, const TMeridianDataList& Meridians,
                          const TMatchInput& Input);
// Engine of the diet page: groups in ascending order, each headed by its name (columns C and
// D of the record's row in Book) in all three lists.
TMatchLists MatchFoods(TAromaDataList& Records, const TWorkbook& Book, const TMatchInput& Input);

// The tradition filter of the herb page from the selected entry of its tradition box
// (0 "западная", 1 "восточная").
std::string TraditionFilter(int ViewTypeIndex);
inline const std::vector<std::string> kTraditionEntries = {"западная", "восточная"};

// "*" when Second has no selected entry, else ";" and the key its entry refers to.
std::string FilterKey(const TFilterBox& Second, const std::vector<std::string>& Keys);

// Refills Second with the illness entries of the group selected in First (nothing when
// "Выключен" or nothing is selected) and selects its first entry. Keys receives the group's
// pieces, each offered entry's line replaced by its key. Only the entries Offer allows
// against UseCodes are offered.
void FillFilterEntries(const TFilterBox& First, TFilterBox& Second, const TWorkbook& Book,
                       int Sheet, TFilterOffer Offer, const std::string& UseCodes,
                       std::vector<std::string>& Keys);

// The advice shown when an illness is chosen but no recommended record treats it.
extern const std::string kFilterAdviceText;
// True when SecondIndex is not -1 and no record is in the filter outside the
// not-recommended list.
bool NeedsFilterAdvice(const TAromaDataList& Records, int SecondIndex);
// Shows kFilterAdviceText as a warning when NeedsFilterAdvice.
void CheckFilterAdvice(const TAromaDataList& Records, int SecondIndex, TMessageSink& Messages);

/*
 * Rates records against a constitution profile and spreads them over the ideal, optimal and bad
 * lists. MatchRemedies and MatchFoods first write rating, filter flag and list number into the
 * caller's records, then sort positions by key and append them to the lists. List entries refer to
 * records by position, so the records must keep their order while the lists are in use. The filter
 * functions turn the choices in two boxes into a search key, and the advice check reads the flags
 * that a matching run left in the records.
 */
#include "recommend/Matching.h"

#include "base/AnsiText.h"
#include "base/NumberFormat.h"
#include "store/RecordText.h"

#include <algorithm>
#include <unordered_map>

namespace {

// An empty Part is found in every text, so a caller must rule out empty keys where that matters,
// as RecordRating does.
bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// A record is skipped when it is meant for the other sex only.
bool SexMatches(const TAromaData& R, const std::string& Sex) {
  return R.Sex.empty() || Sex.empty() || R.Sex == Sex;
}

void AddToList(TMatchLists& Lists, const TAromaData& R, int Index) {
  TListEntry E;
  E.Record = Index;
  (R.ListNo == 1 ? Lists.Ideal : R.ListNo == 2 ? Lists.Optimal : Lists.Bad).push_back(E);
}

// The first entry that is not a group heading (whose description would be empty).
int FirstRecordEntry(const std::vector<TListEntry>& List) {
  const auto It =
      std::find_if(List.begin(), List.end(), [](const TListEntry& E) { return !E.IsHeading(); });
  return It == List.end() ? -1 : static_cast<int>(It - List.begin());
}

void SelectFirst(TMatchLists& Lists) {
  Lists.IdealSelected = FirstRecordEntry(Lists.Ideal);
  Lists.OptimalSelected = FirstRecordEntry(Lists.Optimal);
}

// Rating, filter membership and constitution list of every record (steps shared by both
// engines). RatingCodes gives the meridian codes a record's bonus is read from.
template <class TCodes>
void RateRecords(TAromaDataList& Records, const TMatchInput& Input, bool Diet, TCodes RatingCodes) {
  const std::string Order = FactorOrder(Input.Profile);
  const auto Pairs = SplitMeridianText(Input.MeridianText);
  const bool FilterOn = Input.FilterGroup >= 1;
  for (auto& R : Records) {
    R.Rating = RecordRating(R, Input.Profile, Pairs, RatingCodes(R));
    // Written for every record even with the filter off, so flags from an earlier run do not
    // linger. The key is searched as plain text; "*" is no wildcard here.
    R.InFilter = FilterOn && Contains(R.Use, Input.FilterKey);
    R.ListNo = ConstitutionListNo(R, Order, Diet);
  }
}

// A record on list 3 gets no lift in the sort even when it matches the filter.
bool Boosted(const TAromaData& R) {
  return R.InFilter && R.ListNo != 3;
}

} // namespace

// "A=3;B=x;C" gives A with 3 points, B with 0 because "x" is no integer, and a pair with an empty
// code for "C", which RecordRating passes over.
std::vector<TMeridianPair> SplitMeridianText(const std::string& Text) {
  std::vector<TMeridianPair> Pairs;
  for (const auto& Piece : SplitText(Text, ';')) {
    TMeridianPair P;
    const auto Eq = Piece.find('=');
    if (Eq != std::string::npos) {
      P.Code = Piece.substr(0, Eq);
      P.Points = StrToIntDef(Piece.substr(Eq + 1), 0);
    }
    Pairs.push_back(std::move(P));
  }
  return Pairs;
}

// Averages weight / value * 100 over the factors where both are nonzero, which also avoids
// division by zero. Weights 2, 0, 3 on a profile of 5, 4, 6 give 40 and 50, the middle factor is
// left out of the count, and the mean is 45. Each pair whose code occurs in MeridianCodes then
// adds its points, so 3 points make 48. Null MeridianCodes means no such bonus.
float RecordRating(const TAromaData& Record, const TVPK& Profile,
                   const std::vector<TMeridianPair>& Pairs, const std::string* MeridianCodes) {
  float Sum = 0;
  int Count = 0;
  const std::pair<int, float> Factors[] = {
      {Record.V, Profile.V}, {Record.P, Profile.P}, {Record.K, Profile.K}};
  for (const auto& [Weight, Value] : Factors) {
    if (Weight == 0 || Value == 0)
      continue;
    Sum = static_cast<float>(Sum + static_cast<double>(Weight) / Value * 100.0);
    ++Count;
  }
  float Rating = Count > 0 ? static_cast<float>(static_cast<double>(Sum) / Count) : 0.0f;
  if (MeridianCodes)
    for (const auto& P : Pairs)
      if (!P.Code.empty() && Contains(*MeridianCodes, P.Code))
        Rating = static_cast<float>(Rating + static_cast<double>(P.Points));
  return Rating;
}

// The order of the tests matters: "=" or "o" wins over "-" and over the letter tests. The 1 set in
// the first step only means "not bad"; the pattern then decides between 1 and 2. For Order "ПВК"
// the lead is "П": Dominant "ПК" gives 3, while "В" gives 1 if Pattern is "ПВК" and 2 otherwise.
// The lead is taken as a UTF-8 character because a Cyrillic letter takes two bytes.
int ConstitutionListNo(const TAromaData& Record, const std::string& Order, bool Diet) {
  const std::string Lead = Utf8Left(Order, 1);
  const std::string& D = Record.Dominant;
  int ListNo;
  if (Contains(D, "=") || Contains(D, "o")) // Latin "o": judged by its weights only
    ListNo = 1;
  else if (Diet && Contains(D, "-"))
    ListNo = 3;
  else if (Utf8Length(D) == 2)
    ListNo = Contains(D, Lead) ? 3 : 1;
  else
    ListNo = D == Lead ? 3 : 1;
  if (ListNo != 3)
    ListNo = Record.Pattern == Order ? 1 : 2;
  return ListNo;
}

int CompareOrderKeys(float A, float B) {
  return A > B ? -1 : B > A ? 1 : 0;
}

// Lower groups come first, then filter matches, then higher ratings. Within a group a match rated
// 10 precedes a non-match rated 90.
int CompareOrderKeys(const TOrderKey& A, const TOrderKey& B) {
  if (A.Group != B.Group)
    return A.Group < B.Group ? -1 : 1;
  if (A.InFilter != B.InFilter)
    return A.InFilter ? -1 : 1;
  return CompareOrderKeys(A.Rating, B.Rating);
}

namespace {

template <class TKey> std::vector<int> StableSortByOrderKey(const std::vector<TKey>& Keys) {
  // Merge sort: stable, and it only ever moves positions between two buffers, so a rating
  // that is not a number (equal to everything) cannot break the sort.
  const int N = static_cast<int>(Keys.size());
  // A holds positions into Keys, and the keys themselves stay put; on return A[0] is the position
  // of the record that comes first.
  std::vector<int> A(N), Tmp(N);
  for (int i = 0; i < N; ++i)
    A[i] = i;
  for (int Width = 1; Width < N; Width *= 2) {
    for (int Lo = 0; Lo < N; Lo += 2 * Width) {
      // Clipping to N handles an incomplete last pair: with N = 5 and Width = 2, Lo = 4 gives Mid
      // = Hi = 5, and the lone element is just copied across.
      const int Mid = std::min(Lo + Width, N), Hi = std::min(Lo + 2 * Width, N);
      int i = Lo, j = Mid, k = Lo;
      // The right run is taken only when its key strictly precedes; on a tie the left one goes
      // first, which keeps the sort stable.
      while (i < Mid && j < Hi)
        Tmp[k++] = CompareOrderKeys(Keys[A[j]], Keys[A[i]]) < 0 ? A[j++] : A[i++];
      while (i < Mid)
        Tmp[k++] = A[i++];
      while (j < Hi)
        Tmp[k++] = A[j++];
    }
    A.swap(Tmp);
  }
  return A;
}

} // namespace

std::vector<int> SortByOrderKey(const std::vector<float>& Keys) {
  return StableSortByOrderKey(Keys);
}

std::vector<int> SortByOrderKey(const std::vector<TOrderKey>& Keys) {
  return StableSortByOrderKey(Keys);
}

TMatchLists MatchRemedies(TAromaDataList& Records, const TMeridianDataList& Meridians,
                          const TMatchInput& Input) {
  // The first row of a name serves it.
  std::unordered_map<std::string_view, const std::string*> CodesOf;
  CodesOf.reserve(Meridians.size());
  // emplace leaves an existing name alone. The map holds views and pointers into Meridians, so
  // that list must not change while the map is in use.
  for (const auto& M : Meridians)
    CodesOf.emplace(M.Name, &M.Meridians);
  RateRecords(Records, Input, false, [&](const TAromaData& R) -> const std::string* {
    const auto It = CodesOf.find(R.Name);
    return It == CodesOf.end() ? nullptr : It->second;
  });

  std::vector<TOrderKey> Keys(Records.size());
  // With the same group everywhere, only the filter flag and the rating decide the order.
  for (std::size_t i = 0; i < Records.size(); ++i)
    Keys[i] = {0, Boosted(Records[i]), Records[i].Rating};

  TMatchLists Lists;
  for (int i : SortByOrderKey(Keys)) {
    const auto& R = Records[i];
    if (!SexMatches(R, Input.Sex))
      continue;
    if (Input.Tradition && !Contains(R.ViewType, *Input.Tradition))
      continue;
    AddToList(Lists, R, i);
  }
  SelectFirst(Lists);
  return Lists;
}

TMatchLists MatchFoods(TAromaDataList& Records, const TWorkbook& Book, const TMatchInput& Input) {
  RateRecords(Records, Input, true, [](const TAromaData& R) { return &R.Meridians; });

  std::vector<int> Group(Records.size());
  std::vector<TOrderKey> Keys(Records.size());
  for (std::size_t i = 0; i < Records.size(); ++i) {
    const auto& R = Records[i];
    int G = 0; // a group that is not a number sorts first; the shipped sheet has none
    // SheetNo counts from 0 and workbook sheets from 1, hence the + 1.
    Book.TryReadCellInt(R.SheetNo + 1, Column('C'), R.Row, G);
    Group[i] = G;
    Keys[i] = {G, Boosted(R), R.Rating};
  }

  TMatchLists Lists;
  bool First = true;
  int PrevGroup = 0;
  for (int i : SortByOrderKey(Keys)) {
    const auto& R = Records[i];
    // Sorting has made equal groups adjacent, so one change of number marks a new group. First is
    // needed because a real group 0 would equal the initial PrevGroup. The heading goes to all
    // three lists before the sex check, so a list can show a heading with no records under it.
    if (First || Group[i] != PrevGroup) {
      TListEntry Heading;
      Heading.Heading = Book.ReadCellText(R.SheetNo + 1, Column('D'), R.Row);
      Lists.Ideal.push_back(Heading);
      Lists.Optimal.push_back(Heading);
      Lists.Bad.push_back(Heading);
    }
    First = false;
    PrevGroup = Group[i];
    if (!SexMatches(R, Input.Sex))
      continue;
    AddToList(Lists, R, i);
  }
  SelectFirst(Lists);
  return Lists;
}

std::string TraditionFilter(int ViewTypeIndex) {
  return ViewTypeIndex == 0 ? "1" : "2";
}

// Goes from the chosen entry to its Index and from there to Keys, since skipped pieces make the
// two positions differ. The leading ";" ties the match to the start of a code: ";7" is found in
// ";7;12" but not in ";17".
std::string FilterKey(const TFilterBox& Second, const std::vector<std::string>& Keys) {
  if (Second.ItemIndex < 0 || Second.ItemIndex >= static_cast<int>(Second.Entries.size()))
    return "*";
  const int Line = Second.Entries[Second.ItemIndex].Index;
  if (Line < 0 || Line >= static_cast<int>(Keys.size()))
    return "*";
  return ";" + Keys[Line];
}

void FillFilterEntries(const TFilterBox& First, TFilterBox& Second, const TWorkbook& Book,
                       int Sheet, TFilterOffer Offer, const std::string& UseCodes,
                       std::vector<std::string>& Keys) {
  Second.Clear();
  // Position 0 of the first box offers no entries. Keys then keeps its old content, but the
  // selection of -1 set below makes FilterKey return "*" without reading it.
  if (First.ItemIndex > 0 && First.ItemIndex < static_cast<int>(First.Entries.size())) {
    const int Row = First.Entries[First.ItemIndex].Index;
    Keys = SplitText(Book.ReadCellText(Sheet, Column('B'), Row), ';');
    for (int i = 0; i < static_cast<int>(Keys.size()); ++i) {
      const TFilterItem Item = SplitFilterItem(Keys[i]);
      // A piece without a key cannot be chosen: its filter key ";" would match every record.
      if (Item.Key.empty())
        continue;
      if (!OffersKey(Offer, UseCodes, Item.Key))
        continue;
      Second.Entries.push_back({Item.Name, i});
      // Only offered pieces are reduced to their key; skipped ones stay in place so that each
      // entry's Index still fits Keys.
      Keys[i] = Item.Key;
    }
  }
  Second.ItemIndex = Second.Entries.empty() ? -1 : 0;
}

const std::string kFilterAdviceText = "При данном заболевании применяйте средства,\r\n"
                                      "приведённые в столбце \"Идеальное соответствие\"\r\n"
                                      "с учётом их индивидуального рейтинга.";

// True when an entry is chosen but no record is both in the filter and off list 3; an empty record
// list counts as such. Records hidden by sex or tradition are still considered.
bool NeedsFilterAdvice(const TAromaDataList& Records, int SecondIndex) {
  if (SecondIndex == -1)
    return false;
  for (const auto& R : Records)
    if (Boosted(R))
      return false;
  return true;
}

// Call it after a matching run, which sets the InFilter and ListNo values tested here.
void CheckFilterAdvice(const TAromaDataList& Records, int SecondIndex, TMessageSink& Messages) {
  if (NeedsFilterAdvice(Records, SecondIndex))
    Messages.ShowMessage(TMessageKind::Warning, TMessageButtons::Ok, kFilterAdviceText);
}

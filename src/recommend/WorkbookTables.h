#pragma once
// The recommendation tables of the built-in workbook: remedies (essential oils, herbs),
// supplier catalogues of food supplements, foods, their meridian sheets and the illness
// filter sheets, loaded into plain record lists.
#include "platform/spreadsheet/Workbook.h"

#include "base/AnsiText.h"

#include <string>
#include <vector>

// Sheet positions (1-based) of the fixed sheets of the workbook.
namespace WorkbookSheet {
constexpr int Aroma = 1;
constexpr int Fito = 2;
constexpr int FitoMeridians = 3;
constexpr int AromaMeridians = 4;
constexpr int AromaFilter = 5; // also the filter of the diet and supplement pages
constexpr int FitoFilter = 6;
constexpr int Diet = 9;
} // namespace WorkbookSheet

// One loaded row of a remedy, supplier or diet sheet.
struct TAromaData {
  std::string Name;
  std::string Pattern;     // constitution order the item fits, e.g. "ВКП"
  std::string Dominant;    // factors it is not recommended for, or a mark ("=", "o", "-")
  int V = 0, P = 0, K = 0; // weights 0..10
  std::string Use;         // normalised use codes, e.g. ";3b;3f;"
  std::string Method;
  std::string Warnings;
  int ListNo = 1;        // written by matching: 1 ideal, 2 optimal, 3 not recommended
  float Rating = 0;      // written by matching
  bool InFilter = false; // written by matching
  int SheetNo = 0;       // 0-based position of its sheet
  int Row = 0;           // its data row in that sheet
  std::string ViewType;  // herbs: tradition "1", "2" or "1, 2"
  std::string Sex;       // an item for one sex only: "M" or "W"; empty for everybody
  std::string Meridians; // foods: their own meridian codes
};

// One row of a meridian sheet: the remedy's name and its codes ("110, 101").
struct TMeridianData {
  std::string Name;
  std::string Meridians;
};

using TAromaDataList = std::vector<TAromaData>;
using TMeridianDataList = std::vector<TMeridianData>;

// An entry of a drop-down box: its text and the number it carries (the data row of a
// filter group, the index of a filter entry in the key list; -1 for none).
struct TFilterEntry {
  std::string Text;
  int Index = -1;
};

// The contents and selection of a filter box, as the windows show it.
struct TFilterBox {
  std::vector<TFilterEntry> Entries;
  int ItemIndex = -1; // selected entry, -1 for none

  void Clear() {
    Entries.clear();
    ItemIndex = -1;
  }
};

// The entry that heads every first-level filter box and switches the filter off.
inline const std::string kFilterOff = "Выключен";

// Use cell(s) with every space removed and "," made ";", preceded by ";". Remedy tables
// join their two cells with ";" first: ("3b;3f", "") -> ";3b;3f;".
std::string NormaliseUse(const std::string& Cells);

// Loaders. Sheet is the 1-based position; rows with weights that are not integers are
// skipped and named in Problems (when given). Every loader reads the item's sex ("M", "W" or
// empty, without surrounding blanks): the suppliers' "Примечание" (H), and the optional "Пол"
// of the remedy sheets (Q) and of the food sheet (J), so that a remedy or food meant for one
// sex is not offered to the other.
void LoadRemedySheet(TAromaDataList& List, const TWorkbook& Book, int Sheet,
                     std::vector<std::string>* Problems = nullptr);
// Empties List first; appends every record's use codes to StrUse.
void LoadSupplierSheet(TAromaDataList& List, const TWorkbook& Book, int Sheet, std::string& StrUse,
                       std::vector<std::string>* Problems = nullptr);
void LoadDietSheet(TAromaDataList& List, const TWorkbook& Book, int Sheet,
                   std::vector<std::string>* Problems = nullptr);
// Empties List and loads the meridian sheet at 0-based position PageNo.
void LoadMeridian(TMeridianDataList& List, const TWorkbook& Book, int PageNo);

// Which illnesses of a filter sheet a page offers, judged against a text of use codes.
enum class TFilterOffer {
  All,     // every entry
  PageUse, // a key that one of the page's records carries, exactly (the supplement page: one
           // of the current supplier's supplements)
};
// True when Key is one of the codes of UseCodes (normalised codes, one or more records'
// joined): ";3b;13a" holds 3b and 13a, not 3a.
bool UsesKey(const std::string& UseCodes, const std::string& Key);
// True when a filter entry with Key is offered under Offer.
bool OffersKey(TFilterOffer Offer, const std::string& UseCodes, const std::string& Key);

// First-level filter box: "Выключен" and the illness groups of filter sheet Sheet, each
// carrying its data row. Nothing is selected afterwards.
void FillFilterGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet);
// The same, offering only groups with a key that one of the current supplier's supplements
// carries, exactly.
void FillKesanFilterGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet,
                           const std::string& StrUse);
// The same, offering only groups with an entry offered under Offer.
void FillFilterGroups(TFilterBox& Box, const TWorkbook& Book, int Sheet, TFilterOffer Offer,
                      const std::string& UseCodes);
// True when a key of a filter group's entries ("1a. гипертония; 1b. ...") is one of the codes
// of StrUse.
bool GroupHasUsedKey(const std::string& Entries, const std::string& StrUse);

// A filter entry "1a. гипертония" split at its first ".": key "1a" and name "гипертония",
// both trimmed. An entry without a key (no "." or nothing before it) gives an empty key.
struct TFilterItem {
  std::string Key;
  std::string Name;
};
TFilterItem SplitFilterItem(const std::string& Piece);
// Text split at every Separator (an empty text gives one empty piece).
std::vector<std::string> SplitText(const std::string& Text, char Separator);

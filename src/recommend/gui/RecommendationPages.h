#pragma once
// The four recommendation pages of the results area ("Фито", "Арома", "БАД", "Диета"): the
// tradition, supplier and illness filter boxes above, the three owner-drawn lists (ideal,
// optimal, not recommended) side by side, and the description of the selected entries
// below. The matching itself lives in TRecommendationTables; the pages show its lists,
// pass every box change to it and follow the examination selection.
#include "recommend/RecommendationTables.h"
#include "recommend/SelectionObserver.h"

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMouseEvent;
class QTextEdit;

// --------------------------------------------------------------------- drawing rules

enum class TListKind { Ideal, Optimal, Bad };

// List colours (RGB) and the colour of the selected entry.
inline const QColor kIdealListColor(198, 255, 198);
inline const QColor kOptimalListColor(255, 255, 198);
inline const QColor kBadListColor(255, 198, 198);
inline const QColor kSelectedEntryColor(198, 198, 255);
// Food group headings of the diet lists: bold italic, 12 pt, maroon.
inline const QColor kDietHeadingColor(128, 0, 0);
constexpr int kDietHeadingPointSize = 12;
constexpr int kEntryHeight = 16;       // pixels, every remedy and food entry
constexpr int kDietHeadingHeight = 20; // pixels
constexpr int kDietIndent = 10;        // food names stand this far right of the list's edge
constexpr int kRatingGap = 10;         // between a name and its rating

QColor ListColor(TListKind Kind);
// Background of entry Row: the selection colour, else the list colour on even rows and the
// list box's own background (Base) on odd rows.
QColor EntryBackground(TListKind Kind, int Row, bool Selected, const QColor& Base);
// The ideal and optimal lists show ratings and bold entries in the filter.
inline bool ShowsRating(TListKind Kind) {
  return Kind != TListKind::Bad;
}
// Width left for an entry's name in a list of ClientWidth pixels. Diet lists indent their
// names; RatingWidth counts only where the list shows ratings.
int AvailableNameWidth(int ClientWidth, TListKind Kind, int RatingWidth, bool Diet);
// Name itself when it fits into Available pixels; otherwise its first L - 1 characters and
// "...", then L - 2 and "...", and so on until it fits ("..." alone when nothing else does).
QString ShortenToFit(const QString& Name, int Available,
                     const std::function<int(const QString&)>& TextWidth);

// --------------------------------------------------------------------- column layout

// The three lists share the page width: each gets (client width - 64) / 3, rounded, with
// 16 pixels between them (never negative).
int ColumnWidth(int ClientWidth);
struct TColumnLayout {
  int Width = 0;
  int OptimalLeft = 0;
  int BadLeft = 0;
};
TColumnLayout ColumnLayout(int ClientWidth, int IdealLeft);

// --------------------------------------------------------------------- descriptions

// A piece of a description line in bold or regular weight.
struct TTextRun {
  QString Text;
  bool Bold = false;
};
using TDescriptionLine = std::vector<TTextRun>;
using TDescription = std::vector<TDescriptionLine>;

// The description lines of a remedy or supplement: its name (with the English name when
// FamilyLines), the family and full-name lines (FamilyLines: herbs and oils only), the
// methods and the warnings. Reads the further columns of the record's row in Book (the
// record's sheet becomes the active sheet).
void AppendRemedyDescription(TDescription& Out, const TAromaData& Record, TWorkbook& Book,
                             bool FamilyLines);
// The description lines of a food: its name, "Противопоказания: " and the warnings.
void AppendFoodDescription(TDescription& Out, const TAromaData& Record);
// Replaces the text of Box by the lines.
void WriteDescription(QTextEdit& Box, const TDescription& Lines);
// Arial 13 px, the font of the description boxes and the lifestyle box.
QFont ReadOnlyBoxFont();

// --------------------------------------------------------------------- the lists

// The entries of one list of a page. The entries refer to the page's records, which stay in
// TRecommendationTables.
class TEntryListModel : public QAbstractListModel {
  Q_OBJECT
public:
  TEntryListModel(const TRecommendationPageState& Page, QObject* Parent = nullptr);
  void SetEntries(const std::vector<TListEntry>& Entries);
  const std::vector<TListEntry>& Entries() const { return FEntries; }
  // The record of entry Row; null for a heading or a row out of range.
  const TAromaData* Record(int Row) const;
  const TListEntry* Entry(int Row) const;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  // DisplayRole: the record's name or the heading's text.
  QVariant data(const QModelIndex& Index, int Role) const override;

private:
  const TRecommendationPageState& FPage;
  std::vector<TListEntry> FEntries;
};

// What an entry shows: the name (shortened to fit), the rating text (empty where the list
// shows none) and whether it is drawn bold. A heading shows only its text.
struct TEntryText {
  QString Name;
  QString Rating;
  bool Bold = false;
  bool Heading = false;
};

class TRecommendationList;

// Paints the entries of a recommendation list; gives the entry heights.
class TEntryDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  TEntryDelegate(TRecommendationList& List);
  void paint(QPainter* Painter, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
  TRecommendationList& FList;
};

// One of the twelve lists: owner-drawn, single selection, entries of 16 pixels (food group
// headings 20).
class TRecommendationList : public QListView {
  Q_OBJECT
public:
  TRecommendationList(const TRecommendationPageState& Page, TListKind Kind, bool Diet,
                      QWidget* Parent = nullptr);

  TListKind Kind() const { return FKind; }
  bool IsDiet() const { return FDiet; }
  TEntryListModel& Entries() { return *FModel; }
  const TEntryListModel& Entries() const { return *FModel; }
  int Count() const { return FModel->rowCount(); }

  // Shows Entries with Selected selected (-1: none); no selection signal is sent.
  void SetEntries(const std::vector<TListEntry>& Entries, int Selected);
  int SelectedRow() const;
  // The record of the selected entry; null without a selection or on a heading.
  const TAromaData* SelectedRecord() const;
  // What entry Row shows at the list's present width.
  TEntryText EntryText(int Row) const;
  // The font entry Row is drawn in.
  QFont EntryFont(int Row) const;

signals:
  // The user selected another entry (mouse or keyboard).
  void EntryClicked();

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  bool viewportEvent(QEvent* Event) override;

private:
  TListKind FKind;
  bool FDiet;
  TEntryListModel* FModel;
  TEntryDelegate* FDelegate;
  bool FFilling = false;
};

// --------------------------------------------------------------------- read-only boxes

// The menu of the read-only text boxes: "Выделить все" (Ctrl+A) and "Копировать" (Ctrl+C)
// act on the box that has the input focus (ActiveRE); "Копировать" is enabled only when that
// box has selected text.
class TReadOnlyBoxMenu : public QObject {
  Q_OBJECT
public:
  explicit TReadOnlyBoxMenu(QObject* Parent = nullptr);
  ~TReadOnlyBoxMenu() override;
  // Makes Box read-only and gives it this menu; Box sets and clears ActiveRE with its focus.
  void Attach(QTextEdit* Box);
  QTextEdit* ActiveRE() const { return FActive; }
  QMenu* Menu() const { return pmEditsRO; }
  QAction* SelectAllAction() const { return N4; }
  QAction* CopyAction() const { return miCopyRO; }

  void pmEditsROPopup();
  void N4Click();
  void miCopyROClick();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QMenu* pmEditsRO;
  QAction* N4;
  QAction* miCopyRO;
  QTextEdit* FActive = nullptr;
};

// --------------------------------------------------------------------- the pages

class TRecommendationPages : public QObject, public TSelectionObserver {
  Q_OBJECT
public:
  // Builds the controls of the four pages inside the given (empty) page widgets and shows
  // the present state of Tables. Messages receives the filter advice.
  TRecommendationPages(TRecommendationTables& Tables, TMessageSink& Messages, QWidget* Fito,
                       QWidget* Aroma, QWidget* Kesan, QWidget* Diet, QObject* Parent = nullptr);
  ~TRecommendationPages() override;

  // The selection chain: every page's filter reset and the lists matched for the
  // examination (the supplement page only while it is shown). An examination that is not
  // complete has no results to match: its pages stay empty.
  void ExaminationSelected(const TSelectedExamination& Exam, bool SexChange) override;
  void SelectionCleared() override;

  // Controls for the conclusion commands and for tests.
  QWidget* Sheet(TRecommendationPage Page) const;
  QTextEdit* Description(TRecommendationPage Page) const;
  TRecommendationList* List(TRecommendationPage Page, TListKind Kind) const;
  // Level 1: the illness groups; level 2: the illnesses of the chosen group.
  QComboBox* FilterBox(TRecommendationPage Page, int Level) const;
  QComboBox* TraditionBox() const { return cbFitoViewType; }
  QComboBox* SupplierBox() const { return cBADCompany; }
  TReadOnlyBoxMenu& ReadOnlyMenu() { return *FMenu; }
  // The examination the filters re-match for; none when nothing (complete) is selected.
  const std::optional<TExaminationInput>& Focused() const { return FFocused; }

  // Handlers of the boxes, as the user's choice runs them.
  void FilterGroupChanged(TRecommendationPage Page, int Index);
  void FilterEntryChanged(TRecommendationPage Page, int Index);
  void cBADCompanyChange(int Index);
  void cbFitoViewTypeChange(int Index);

  // Description of the selected ideal entry and then of the selected optimal entry.
  void DescribeRemedies(QTextEdit& Box, const TRecommendationList& Ideal,
                        const TRecommendationList& Optimal, bool FamilyLines);
  void DescribeFoods(QTextEdit& Box, const TRecommendationList& Ideal,
                     const TRecommendationList& Optimal);
  // The description of a page from its lists' selections.
  void Describe(TRecommendationPage Page);
  // Lays out the lists of all four pages for the width of the aromatherapy page.
  void sTabSheet3Resize();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  struct TPageWidgets {
    TRecommendationPage Page = TRecommendationPage::Aroma;
    QPointer<QWidget> Sheet;    // the main window's page, which may die first
    QLabel* TopLabel = nullptr; // "Фитотерапия" or "Компания"
    QComboBox* TopBox = nullptr;
    QLabel* FilterLabel = nullptr;
    QComboBox* NF1 = nullptr;
    QComboBox* NF2 = nullptr;
    std::array<QLabel*, 3> ListLabels{};
    std::array<TRecommendationList*, 3> Lists{};
    QLabel* DescLabel = nullptr;
    QTextEdit* Desc = nullptr;
  };

  void BuildPage(TPageWidgets& W, const char* Prefix);
  TPageWidgets& Widgets(TRecommendationPage Page);
  const TPageWidgets& Widgets(TRecommendationPage Page) const;
  bool KesanShown() const;
  // The boxes, lists and description of a page from Tables.
  void FillFilterGroupBox(TRecommendationPage Page);
  void FillSupplierBox();
  void ShowPage(TRecommendationPage Page);
  void ListClicked(TRecommendationPage Page, TListKind Kind);
  // Places the controls of a page that the column rule leaves alone.
  void PlaceControls(TPageWidgets& W);
  // The column rule for a page client width of ClientWidth.
  void LayOut(int ClientWidth);
  // Runs an action of the tables; its messages are shown after the page shows the result.
  void RunDeferringMessages(TRecommendationPage Page, const std::function<void(TMessageSink&)>& F);

  TRecommendationTables& FTables;
  TMessageSink& FMessages;
  std::array<TPageWidgets, 4> FPages; // in the order of kRecommendationPages
  QComboBox* cbFitoViewType = nullptr;
  QComboBox* cBADCompany = nullptr;
  TReadOnlyBoxMenu* FMenu = nullptr;
  std::optional<TExaminationInput> FFocused;
  bool FLayingOut = false;
};

/*
 * Fills and runs the four recommendation pages (Aroma, Fito, Kesan, Diet): it creates their
 * controls, shows the state held in FTables, writes the description of the selected entries and
 * places everything on resize. A user's choice in a combo box goes to FTables first, then ShowPage
 * copies the resulting state back into the widgets, so the tables stay the source of what is
 * shown. FFocused holds the current examination's input between selections, and filter changes
 * pass null in its place when there is none. Layout goes through LayOut, which takes one client
 * width for all pages so that their columns line up. One context menu serves the description boxes
 * and acts on the box that has the focus.
 */
#include "recommend/gui/RecommendationPages.h"

#include "platform/QtText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

// ---------------------------------------------------------------------------- column layout

int ColumnWidth(int ClientWidth) {
  // (W - 64) / 3 to the nearest integer, halves to even: a third is never a half, so the
  // remainder alone decides.
  const int V = ClientWidth - 64;
  // C++ division truncates toward zero, so a negative V can leave a negative remainder; the next
  // step turns it into floor division before rounding. A width of 1001 gives V = 937, Q = 312, R =
  // 1 and stays 312; 1002 gives R = 2 and becomes 313.
  int Q = V / 3, R = V % 3;
  if (R < 0) {
    Q -= 1;
    R += 3;
  }
  if (R == 2)
    Q += 1;
  // Below 64 pixels the quotient can be negative, and a column never gets a width under zero: 60
  // gives V = -4, floor -2 with R = 2, rounded to -1 and returned as 0.
  return std::max(0, Q);
}

// The gap between columns is 16 pixels. With a client width of 1000 and IdealLeft 8 the columns
// are 312 wide and start at 8, 336 and 664, so the last one ends at 976.
TColumnLayout ColumnLayout(int ClientWidth, int IdealLeft) {
  TColumnLayout L;
  L.Width = ColumnWidth(ClientWidth);
  L.OptimalLeft = IdealLeft + L.Width + 16;
  L.BadLeft = L.OptimalLeft + L.Width + 16;
  return L;
}

// ---------------------------------------------------------------------------- descriptions

namespace {

// Text of a cell or record field as lines (a line break inside starts a new line).
void AppendLines(TDescription& Out, const std::string& Text, bool Bold) {
  // "\r\n" has to be replaced before a lone '\r', or one line break would become two. "a\r\nb"
  // gives two lines; an empty text still gives one line with an empty run, so a field without text
  // leaves a blank line under its caption.
  QString T = ToQString(Text);
  T.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  T.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString& Line : T.split(QLatin1Char('\n')))
    Out.push_back({{Line, Bold}});
}

} // namespace

// Builds the title, the optional family block read from the workbook, then the method and warnings
// held in the record. It appends without clearing Out, so two remedies can follow each other; the
// two empty lines at the end separate them.
void AppendRemedyDescription(TDescription& Out, const TAromaData& Record, TWorkbook& Book,
                             bool FamilyLines) {
  // Cell passes just a column and a row, so the record's sheet must be made active before the
  // first read. The number passed is one higher than the stored SheetNo: 0 activates sheet 1. This
  // changes the active sheet of the shared workbook and does not put the old one back.
  Book.SetActiveSheet(Record.SheetNo + 1);
  const auto Cell = [&](char C) { return ToQString(Book.ReadCellText(Column(C), Record.Row)); };
  TDescriptionLine Title{{ToQString(Record.Name), true}};
  if (FamilyLines)
    Title.push_back({QStringLiteral(" (") + Cell('E') + QStringLiteral(")"), false});
  Out.push_back(Title);
  Out.push_back({});
  if (FamilyLines) {
    Out.push_back({{QStringLiteral("Семейство: "), true},
                   {Cell('C') + QStringLiteral(" (") + Cell('F') + QStringLiteral(")"), false}});
    Out.push_back({});
    Out.push_back({{QStringLiteral("Полное название: "), true},
                   {Cell('D') + QStringLiteral(" (") + Cell('G') + QStringLiteral(")"), false}});
    Out.push_back({});
  }
  Out.push_back({{QStringLiteral("Методы применения: "), true}});
  AppendLines(Out, Record.Method, false);
  Out.push_back({});
  Out.push_back({{QStringLiteral("Предостережения: "), true}});
  AppendLines(Out, Record.Warnings, false);
  Out.push_back({});
  Out.push_back({});
}

void AppendFoodDescription(TDescription& Out, const TAromaData& Record) {
  AppendLines(Out, Record.Name, true);
  Out.push_back({{QStringLiteral("Противопоказания: "), true}});
  AppendLines(Out, Record.Warnings, false);
  Out.push_back({});
  Out.push_back({});
}

// The size is in pixels, not points, so it does not follow the screen's logical DPI setting.
QFont ReadOnlyBoxFont() {
  QFont F(QStringLiteral("Arial"));
  F.setPixelSize(13);
  return F;
}

// Replaces the whole content of Box; an empty Lines leaves the box empty. Each TDescriptionLine
// becomes one text block, and its runs switch between the regular and bold formats.
void WriteDescription(QTextEdit& Box, const TDescription& Lines) {
  // One repaint for the whole text, not one per line.
  const bool Updates = Box.updatesEnabled();
  // The former setting is put back at the end instead of a plain true, so a caller that has
  // already switched updates off keeps them off.
  Box.setUpdatesEnabled(false);
  QTextDocument& Doc = *Box.document();
  Doc.clear();
  QTextCursor C(&Doc);
  QTextCharFormat Regular;
  Regular.setFontWeight(QFont::Normal);
  QTextCharFormat Bold;
  Bold.setFontWeight(QFont::Bold);
  C.beginEditBlock();
  C.setBlockCharFormat(Regular);
  bool First = true;
  for (const TDescriptionLine& Line : Lines) {
    // A cleared document still has one block, and the first line goes into it. Inserting a block
    // before that line too would put a blank line on top: three lines must give three blocks, not
    // four.
    if (!First)
      C.insertBlock(QTextBlockFormat(), Regular);
    First = false;
    for (const TTextRun& Run : Line)
      C.insertText(Run.Text, Run.Bold ? Bold : Regular);
  }
  C.endEditBlock();
  // Brings the start of the new text into view, whatever the scroll position of the previous
  // description was.
  Box.moveCursor(QTextCursor::Start);
  Box.setUpdatesEnabled(Updates);
}

// ---------------------------------------------------------------------------- read-only boxes

TReadOnlyBoxMenu::TReadOnlyBoxMenu(QObject* Parent) : QObject(Parent), pmEditsRO(new QMenu) {
  pmEditsRO->setObjectName(QStringLiteral("pmEditsRO"));
  N4 = pmEditsRO->addAction(QStringLiteral("Выделить все"));
  N4->setObjectName(QStringLiteral("N4"));
  N4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  miCopyRO = pmEditsRO->addAction(QStringLiteral("Копировать"));
  miCopyRO->setObjectName(QStringLiteral("miCopyRO"));
  miCopyRO->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(pmEditsRO, &QMenu::aboutToShow, this, [this] { pmEditsROPopup(); });
  connect(N4, &QAction::triggered, this, [this] { N4Click(); });
  connect(miCopyRO, &QAction::triggered, this, [this] { miCopyROClick(); });
}

// The menu was created without a parent, because a widget cannot be the child of a plain QObject,
// so it has to be deleted by hand. N4 and miCopyRO belong to the menu and go with it.
TReadOnlyBoxMenu::~TReadOnlyBoxMenu() {
  delete pmEditsRO;
}

// Makes Box read-only and hooks it to the shared menu. The menu's actions carry no box of their
// own: they work on FActive, which the event filter installed here keeps up to date. A null Box is
// ignored.
void TReadOnlyBoxMenu::Attach(QTextEdit* Box) {
  if (!Box)
    return;
  Box->setReadOnly(true);
  Box->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Box, &QWidget::customContextMenuRequested, this, [this, Box](const QPoint& Pos) {
    // A scroll area reports the position in its viewport's coordinates.
    pmEditsRO->popup(Box->viewport()->mapToGlobal(Pos));
  });
  // FActive is a bare pointer as far as this handler goes: it must be cleared when its box dies,
  // or a later menu command would call into a deleted widget. Box is used here for comparing
  // addresses and is not dereferenced, since its QTextEdit part is already destroyed.
  connect(Box, &QObject::destroyed, this, [this, Box] {
    if (FActive == Box)
      FActive = nullptr;
  });
  Box->installEventFilter(this);
}

// Tracks the focused box in FActive. A box that loses the focus clears FActive only if it is still
// the active one, so it cannot wipe out another box's entry. Events are passed on, not consumed.
bool TReadOnlyBoxMenu::eventFilter(QObject* Watched, QEvent* Event) {
  auto* Box = qobject_cast<QTextEdit*>(Watched);
  if (Box && Event->type() == QEvent::FocusIn) {
    FActive = Box;
  } else if (Box && Event->type() == QEvent::FocusOut) {
    // Opening the menu takes the focus for a moment; the box stays the active one.
    if (static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason && FActive == Box)
      FActive = nullptr;
  }
  return QObject::eventFilter(Watched, Event);
}

// Copying needs a selection, so the command is switched on or off each time the menu is about to
// open, from the state of the active box at that moment.
void TReadOnlyBoxMenu::pmEditsROPopup() {
  if (FActive)
    miCopyRO->setEnabled(FActive->textCursor().hasSelection());
}

void TReadOnlyBoxMenu::N4Click() {
  if (FActive)
    FActive->selectAll();
}

void TReadOnlyBoxMenu::miCopyROClick() {
  if (FActive)
    FActive->copy();
}

// ---------------------------------------------------------------------------- the pages

namespace {

// Messages kept until the page shows what caused them.
class TDeferredMessages : public TMessageSink {
public:
  struct TMessage {
    TMessageKind Kind;
    TMessageButtons Buttons;
    std::string Text;
  };
  // In order of arrival; RunDeferringMessages replays them in the same order.
  std::vector<TMessage> List;
  void ShowMessage(TMessageKind Kind, TMessageButtons Buttons, const std::string& Text) override {
    List.push_back({Kind, Buttons, Text});
  }
};

constexpr int kMargin = 8;
constexpr int kGap = 8;

// Turns a page into its index in FPages, which is filled in the order of kRecommendationPages. A
// value not found there falls back to index 0.
int PageIndex(TRecommendationPage Page) {
  for (int i = 0; i < 4; ++i)
    if (kRecommendationPages[i] == Page)
      return i;
  return 0;
}

// Shows a filter box of the tables; entries already shown are kept (the box may be the one
// whose choice is being handled).
void FillBox(QComboBox& Box, const TFilterBox& From) {
  // Refilling moves the box's current index; with its signals blocked, nothing connected to the
  // box takes that for a choice.
  const QSignalBlocker Block(&Box);
  // The counts are compared first, so the loop never reads past the end of From.Entries. One
  // differing text is enough to rebuild the box; otherwise just the current index is set, and an
  // index of -1 leaves the box without a choice.
  bool Same = Box.count() == static_cast<int>(From.Entries.size());
  for (int i = 0; Same && i < Box.count(); ++i)
    Same = Box.itemText(i) == ToQString(From.Entries[i].Text);
  if (!Same) {
    Box.clear();
    for (const TFilterEntry& E : From.Entries)
      Box.addItem(ToQString(E.Text));
  }
  Box.setCurrentIndex(From.ItemIndex);
}

} // namespace

TRecommendationPages::TRecommendationPages(TRecommendationTables& Tables, TMessageSink& Messages,
                                           QWidget* Fito, QWidget* Aroma, QWidget* Kesan,
                                           QWidget* Diet, QObject* Parent)
    : QObject(Parent), FTables(Tables), FMessages(Messages) {
  FMenu = new TReadOnlyBoxMenu(this);
  // Sheets and Prefixes must both keep this order, since the same i picks the page, its sheet and
  // its name prefix. The constructor's parameters come in a different order (Fito before Aroma).
  QWidget* const Sheets[4] = {Aroma, Fito, Kesan, Diet}; // order of kRecommendationPages
  const char* const Prefixes[4] = {"Aroma", "Fito", "Kesan", "Diet"};
  for (int i = 0; i < 4; ++i) {
    FPages[i].Page = kRecommendationPages[i];
    FPages[i].Sheet = Sheets[i];
    BuildPage(FPages[i], Prefixes[i]);
    Sheets[i]->installEventFilter(this);
  }
  // The first supplier is chosen at start-up; the tables may have done so already.
  if (FTables.SupplierIndex < 0 && !FTables.Suppliers.empty() && KesanShown()) {
    // This runs before any examination is selected, so null is passed as the input. It has to
    // follow the building loop, because KesanShown reads the Kesan sheet from FPages, and to
    // precede FillSupplierBox, which shows the chosen index.
    TSilentMessageSink Silent;
    FTables.ChooseSupplier(0, nullptr, Silent);
  }
  FillSupplierBox();
  for (auto P : kRecommendationPages)
    ShowPage(P);
  sTabSheet3Resize();
}

// The event filters go with this object; the pages may already be gone (they die with the
// window, possibly before this object).
TRecommendationPages::~TRecommendationPages() = default;

TRecommendationPages::TPageWidgets& TRecommendationPages::Widgets(TRecommendationPage Page) {
  return FPages[PageIndex(Page)];
}

const TRecommendationPages::TPageWidgets&
TRecommendationPages::Widgets(TRecommendationPage Page) const {
  return FPages[PageIndex(Page)];
}

// Creates one page's controls as children of its sheet, so they are destroyed with it, and
// connects them. Positions are not set here: PlaceControls and LayOut do that. Object names are
// built from the prefix: "Aroma" gives lbAromaIdeal, cbAromaNF1 and reAromaDesc.
void TRecommendationPages::BuildPage(TPageWidgets& W, const char* Prefix) {
  QWidget* S = W.Sheet;
  const QString P = QLatin1String(Prefix);
  const auto MakeLabel = [S](const QString& Text, const QString& Name) {
    auto* L = new QLabel(Text, S);
    L->setObjectName(Name);
    return L;
  };
  const auto MakeBox = [S](const QString& Name) {
    auto* B = new QComboBox(S);
    B->setObjectName(Name);
    B->setEditable(false);
    return B;
  };
  if (W.Page == TRecommendationPage::Fito) {
    W.TopLabel = MakeLabel(QStringLiteral("Фитотерапия"), QStringLiteral("lblFitoViewType"));
    cbFitoViewType = MakeBox(QStringLiteral("cbFitoViewType"));
    for (const std::string& T : kTraditionEntries)
      cbFitoViewType->addItem(ToQString(T));
    // The box shows the nearest valid entry if the stored value lies outside 0 to 1, for example 1
    // for a stored 5; the value in FTables is left as it is.
    cbFitoViewType->setCurrentIndex(std::clamp(FTables.FitoViewType, 0, 1));
    connect(cbFitoViewType, &QComboBox::activated, this,
            [this](int Index) { cbFitoViewTypeChange(Index); });
    W.TopBox = cbFitoViewType;
  } else if (W.Page == TRecommendationPage::Kesan) {
    W.TopLabel = MakeLabel(QStringLiteral("Компания"), QStringLiteral("lblBADCompany"));
    cBADCompany = MakeBox(QStringLiteral("cBADCompany"));
    connect(cBADCompany, &QComboBox::activated, this,
            [this](int Index) { cBADCompanyChange(Index); });
    W.TopBox = cBADCompany;
  }
  W.FilterLabel =
      MakeLabel(QStringLiteral("Системно-нозологический фильтр"), QStringLiteral("lbl") + P + "NF");
  W.NF1 = MakeBox(QStringLiteral("cb") + P + "NF1");
  W.NF2 = MakeBox(QStringLiteral("cb") + P + "NF2");
  // The handlers capture this copy of the page by value, as they run long after BuildPage has
  // returned. They listen to activated, which Qt emits for the user's choice and not for
  // setCurrentIndex, so showing a page does not start another filter run.
  const TRecommendationPage Page = W.Page;
  connect(W.NF1, &QComboBox::activated, this,
          [this, Page](int Index) { FilterGroupChanged(Page, Index); });
  connect(W.NF2, &QComboBox::activated, this,
          [this, Page](int Index) { FilterEntryChanged(Page, Index); });

  const bool Diet = Page == TRecommendationPage::Diet;
  const char* const Kinds[3] = {"Ideal", "Optimal", "Bad"};
  const QString Captions[3] = {QStringLiteral("Идеальное соответствие"),
                               QStringLiteral("Оптимальное соответствие"),
                               Diet ? QStringLiteral("Не рекомендуется\n(желательно исключить)")
                                    : QStringLiteral("Не рекомендуется")};
  // This order fixes what Lists[0], [1] and [2] mean: ShowPage fills them by number, while List()
  // indexes them with the enum's own value, so both orders must agree.
  const TListKind ListKinds[3] = {TListKind::Ideal, TListKind::Optimal, TListKind::Bad};
  for (int k = 0; k < 3; ++k) {
    W.ListLabels[k] = MakeLabel(Captions[k], QStringLiteral("lbl") + P + QLatin1String(Kinds[k]));
    auto* L = new TRecommendationList(FTables.Page(Page), ListKinds[k], Diet, S);
    L->setObjectName(QStringLiteral("lb") + P + QLatin1String(Kinds[k]));
    W.Lists[k] = L;
    // The not-recommended lists have no click handler.
    if (k < 2) {
      const TListKind Kind = ListKinds[k];
      connect(L, &TRecommendationList::EntryClicked, this,
              [this, Page, Kind] { ListClicked(Page, Kind); });
    }
  }
  W.DescLabel = MakeLabel(QStringLiteral("Описание и рекомендации"),
                          QStringLiteral("lbl") + P + QStringLiteral("Desc"));
  W.Desc = new QTextEdit(S);
  W.Desc->setObjectName(QStringLiteral("re") + P + QStringLiteral("Desc"));
  W.Desc->setFont(ReadOnlyBoxFont());
  W.Desc->document()->setDefaultFont(ReadOnlyBoxFont());
  // The text is rewritten on every description, and without this the document would collect an
  // undo history nobody can use in a read-only box.
  W.Desc->document()->setUndoRedoEnabled(false);
  // A scroll bar that is always there keeps the text width constant, so lines do not wrap
  // differently when a description grows past the box.
  W.Desc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  FMenu->Attach(W.Desc);
}

QWidget* TRecommendationPages::Sheet(TRecommendationPage Page) const {
  return Widgets(Page).Sheet;
}

QTextEdit* TRecommendationPages::Description(TRecommendationPage Page) const {
  return Widgets(Page).Desc;
}

TRecommendationList* TRecommendationPages::List(TRecommendationPage Page, TListKind Kind) const {
  return Widgets(Page).Lists[static_cast<int>(Kind)];
}

// Level 1 is the group box; any other value gives the second box.
QComboBox* TRecommendationPages::FilterBox(TRecommendationPage Page, int Level) const {
  return Level == 1 ? Widgets(Page).NF1 : Widgets(Page).NF2;
}

bool TRecommendationPages::KesanShown() const {
  // The main window marks the supplement page shown only when there are suppliers.
  const QWidget* Sheet = Widgets(TRecommendationPage::Kesan).Sheet;
  // An unset property yields an invalid QVariant, and then the supplier list decides. A property
  // explicitly set to false wins even if there are suppliers.
  const QVariant Shown = Sheet ? Sheet->property("Shown") : QVariant();
  return Shown.isValid() ? Shown.toBool() : !FTables.Suppliers.empty();
}

void TRecommendationPages::FillSupplierBox() {
  const QSignalBlocker Block(cBADCompany);
  cBADCompany->clear();
  for (const TSupplier& S : FTables.Suppliers)
    cBADCompany->addItem(ToQString(S.Name));
  cBADCompany->setCurrentIndex(FTables.SupplierIndex);
}

// Copies the page's state from FTables into the widgets. The lists emit no EntryClicked while
// SetEntries fills them, so Describe has to be called here, after they are filled, for the text to
// match the new selection. The Bad list is always shown without a selection.
void TRecommendationPages::ShowPage(TRecommendationPage Page) {
  TPageWidgets& W = Widgets(Page);
  if (!W.Sheet)
    return; // the window is closing
  const TRecommendationPageState& S = FTables.Page(Page);
  FillBox(*W.NF1, S.NF1);
  FillBox(*W.NF2, S.NF2);
  W.Lists[0]->SetEntries(S.Lists.Ideal, S.Lists.IdealSelected);
  W.Lists[1]->SetEntries(S.Lists.Optimal, S.Lists.OptimalSelected);
  W.Lists[2]->SetEntries(S.Lists.Bad, -1);
  Describe(Page);
}

// F changes the tables and reports into a local sink; the page is refreshed before the messages go
// to FMessages, so the user reads them over the new state. F is called once and before this
// returns, which is why the callers' lambdas may capture by reference.
void TRecommendationPages::RunDeferringMessages(TRecommendationPage Page,
                                                const std::function<void(TMessageSink&)>& F) {
  TDeferredMessages Deferred;
  F(Deferred);
  ShowPage(Page);
  for (const auto& M : Deferred.List)
    FMessages.ShowMessage(M.Kind, M.Buttons, M.Text);
}

// Starts each page afresh for the examination: first filter group, empty second filter, new
// matching. An empty ID or an incomplete examination is handled as no selection at all, so no
// result of the previous one stays on screen.
void TRecommendationPages::ExaminationSelected(const TSelectedExamination& Exam, bool) {
  if (Exam.ExamID.empty() || !Exam.Complete) {
    SelectionCleared();
    return;
  }
  // Kept for the filter changes: the same profile, meridian text and sex as the selection,
  // so that a filter never changes the ratings of the remedies it does not concern.
  FFocused = TExaminationInput{Exam.Profile, Exam.MeridianText, Exam.Sex};
  for (auto Page : {TRecommendationPage::Aroma, TRecommendationPage::Fito,
                    TRecommendationPage::Diet, TRecommendationPage::Kesan}) {
    auto& S = FTables.Page(Page);
    // Index 0 is valid only if there are groups; an empty box needs -1.
    S.NF1.ItemIndex = S.NF1.Entries.empty() ? -1 : 0;
    S.NF2.Clear();
    // A hidden supplement page is not matched, but its lists are emptied so that it cannot hold
    // entries of the previous examination.
    if (Page == TRecommendationPage::Kesan && !KesanShown())
      S.Lists.Clear();
    else
      FTables.Match(Page, *FFocused);
    ShowPage(Page);
  }
}

// FFocused is dropped first, so later filter changes pass null instead of the old examination's
// data. With empty lists ShowPage finds no selected record and empties the description too.
void TRecommendationPages::SelectionCleared() {
  FFocused.reset();
  for (auto Page : kRecommendationPages) {
    auto& S = FTables.Page(Page);
    S.NF1.ItemIndex = S.NF1.Entries.empty() ? -1 : 0;
    S.NF2.Clear();
    S.Lists.Clear();
    ShowPage(Page);
  }
}

void TRecommendationPages::FilterGroupChanged(TRecommendationPage Page, int Index) {
  RunDeferringMessages(Page, [&](TMessageSink& M) {
    FTables.SelectFilterGroup(Page, Index, FFocused ? &*FFocused : nullptr, M);
  });
}

void TRecommendationPages::FilterEntryChanged(TRecommendationPage Page, int Index) {
  RunDeferringMessages(Page, [&](TMessageSink& M) {
    FTables.SelectFilterEntry(Page, Index, FFocused ? &*FFocused : nullptr, M);
  });
}

// An index below zero means that no supplier is chosen, and the tables keep the one they have.
void TRecommendationPages::cBADCompanyChange(int Index) {
  if (Index < 0)
    return;
  RunDeferringMessages(TRecommendationPage::Kesan, [&](TMessageSink& M) {
    FTables.ChooseSupplier(Index, FFocused ? &*FFocused : nullptr, M);
  });
}

void TRecommendationPages::cbFitoViewTypeChange(int Index) {
  RunDeferringMessages(TRecommendationPage::Fito, [&](TMessageSink& M) {
    FTables.SelectTradition(Index, FFocused ? &*FFocused : nullptr, M);
  });
}

void TRecommendationPages::ListClicked(TRecommendationPage Page, TListKind Kind) {
  // The tables keep the selection too (the lists' state, as the matching left it or the
  // user changed it).
  auto& S = FTables.Page(Page);
  // The row is -1 when nothing is selected. It is stored because ShowPage hands the stored row
  // back to SetEntries at the next refresh; without it the user's choice would be lost there.
  const int Row = List(Page, Kind)->SelectedRow();
  if (Kind == TListKind::Ideal)
    S.Lists.IdealSelected = Row;
  else if (Kind == TListKind::Optimal)
    S.Lists.OptimalSelected = Row;
  Describe(Page);
}

// Writes the selected Ideal remedy and then the selected Optimal one into a single text.
// SelectedRecord gives null without a selection, and that list is skipped; if both are skipped the
// box ends up empty.
void TRecommendationPages::DescribeRemedies(QTextEdit& Box, const TRecommendationList& Ideal,
                                            const TRecommendationList& Optimal, bool FamilyLines) {
  TDescription D;
  for (const TRecommendationList* L : {&Ideal, &Optimal})
    if (const TAromaData* R = L->SelectedRecord())
      AppendRemedyDescription(D, *R, FTables.Workbook, FamilyLines);
  WriteDescription(Box, D);
}

void TRecommendationPages::DescribeFoods(QTextEdit& Box, const TRecommendationList& Ideal,
                                         const TRecommendationList& Optimal) {
  TDescription D;
  for (const TRecommendationList* L : {&Ideal, &Optimal})
    if (const TAromaData* R = L->SelectedRecord())
      AppendFoodDescription(D, *R);
  WriteDescription(Box, D);
}

// The family lines, which are read from the workbook's cells, appear for Aroma and Fito but not
// for Kesan; Diet has its own shorter form.
void TRecommendationPages::Describe(TRecommendationPage Page) {
  TPageWidgets& W = Widgets(Page);
  if (!W.Sheet)
    return;
  if (Page == TRecommendationPage::Diet)
    DescribeFoods(*W.Desc, *W.Lists[0], *W.Lists[1]);
  else
    DescribeRemedies(*W.Desc, *W.Lists[0], *W.Lists[1], Page != TRecommendationPage::Kesan);
}

// ---------------------------------------------------------------------------- layout

bool TRecommendationPages::eventFilter(QObject* Watched, QEvent* Event) {
  // FLayingOut is set while LayOut moves the controls; resize and show events that arrive
  // meanwhile are passed on without starting a second layout.
  if ((Event->type() != QEvent::Resize && Event->type() != QEvent::Show) || FLayingOut)
    return QObject::eventFilter(Watched, Event);
  const QWidget* Aroma = Widgets(TRecommendationPage::Aroma).Sheet;
  const auto Shown = [this] {
    return std::any_of(FPages.begin(), FPages.end(),
                       [](const TPageWidgets& W) { return W.Sheet && W.Sheet->isVisible(); });
  };
  if (!Aroma)
    return QObject::eventFilter(Watched, Event);
  for (const auto& W : FPages) {
    if (W.Sheet != Watched)
      continue;
    // The pages share one place in the results area, but a page that is not shown keeps
    // its old size until it is: the page on the screen stands in for the aromatherapy page
    // then, and the sizes of pages not shown count for nothing.
    const QWidget* Reference = nullptr;
    // Three outcomes: a visible page lays out by the Aroma width if Aroma is visible too, else by
    // its own; a hidden Aroma counts only while no page at all is visible; another hidden page
    // changes nothing.
    if (W.Sheet->isVisible())
      Reference = Aroma->isVisible() ? Aroma : W.Sheet;
    else if (W.Sheet == Aroma && !Shown())
      Reference = Aroma;
    if (Reference)
      LayOut(Reference->contentsRect().width());
    break;
  }
  return QObject::eventFilter(Watched, Event);
}

// Stacks one page's controls from top to bottom, with Y as the running top edge. It settles the
// heights and vertical positions, and the left edge of the first column; the x and width of the
// other columns are left for LayOut, which must run its column steps afterwards.
void TRecommendationPages::PlaceControls(TPageWidgets& W) {
  const int Width = W.Sheet->width();
  const int Height = W.Sheet->height();
  const int RowH = std::max(W.NF1->sizeHint().height(), W.FilterLabel->sizeHint().height());
  // Centres the label vertically in a row of height H and returns its right edge, where the next
  // control can start after a gap.
  const auto PlaceLabel = [](QLabel* L, int X, int Y, int H) {
    const QSize S = L->sizeHint();
    L->setGeometry(X, Y + (H - S.height()) / 2, S.width(), S.height());
    return X + S.width();
  };
  int Y = kMargin;
  if (W.TopBox) {
    const int X = PlaceLabel(W.TopLabel, kMargin, Y, RowH) + kGap;
    const int BoxWidth = W.Page == TRecommendationPage::Kesan ? 260 : 160;
    W.TopBox->setGeometry(X, Y, BoxWidth, RowH);
    Y += RowH + 6;
  }
  const int X = PlaceLabel(W.FilterLabel, kMargin, Y, RowH) + kGap;
  // The two filter boxes share what is left of the row. With Width 1000 and X 200 each gets (1000
  // - 200 - 8 - 8) / 2 = 392, and the second ends at 992, one margin from the edge. Under 120
  // pixels each they stop shrinking and run past the edge instead.
  const int BoxWidth = std::max(120, (Width - X - kMargin - kGap) / 2);
  W.NF1->setGeometry(X, Y, BoxWidth, RowH);
  W.NF2->setGeometry(X + BoxWidth + kGap, Y, BoxWidth, RowH);
  Y += RowH + 10;

  // The list captions stand on one base line right above the lists.
  int LabelsHeight = 0;
  for (QLabel* L : W.ListLabels)
    LabelsHeight = std::max(LabelsHeight, L->sizeHint().height());
  for (QLabel* L : W.ListLabels) {
    const QSize S = L->sizeHint();
    const int Left = L == W.ListLabels[0] ? kMargin : L->x();
    // The tallest caption sets the height and shorter ones are pushed down to end level with it:
    // heights 16, 16 and 32 give offsets 16, 16 and 0. This is what the two-line Diet caption
    // needs.
    L->setGeometry(Left, Y + LabelsHeight - S.height(), S.width(), S.height());
  }
  const int ListsTop = Y + LabelsHeight + 2;
  const int DescLabelHeight = W.DescLabel->sizeHint().height();
  // The last 8 is the sum of the gaps used below, 6 above the description label and 2 under it.
  // With Height 700, ListsTop 100 and a label of 16, Free is 568; the lists take 568 * 55 / 100 =
  // 312 and the description gets the remaining 256.
  const int Free = Height - ListsTop - kMargin - DescLabelHeight - 8;
  const int ListsHeight = std::max(48, Free * 55 / 100);
  for (auto* L : W.Lists)
    L->setGeometry(L->x(), ListsTop, L->width(), ListsHeight);
  // LayOut takes the first list's x as the start of its columns, so it must stand at the margin
  // before the columns are computed.
  W.Lists[0]->move(kMargin, ListsTop);
  const int DescLabelTop = ListsTop + ListsHeight + 6;
  W.DescLabel->setGeometry(kMargin, DescLabelTop, W.DescLabel->sizeHint().width(), DescLabelHeight);
  const int DescTop = DescLabelTop + DescLabelHeight + 2;
  W.Desc->setGeometry(kMargin, DescTop, std::max(40, Width - 2 * kMargin),
                      std::max(40, Height - kMargin - DescTop));
}

void TRecommendationPages::sTabSheet3Resize() {
  if (Widgets(TRecommendationPage::Aroma).Sheet)
    LayOut(Widgets(TRecommendationPage::Aroma).Sheet->contentsRect().width());
}

// Lays out all four pages or, if one sheet is gone, none. The order matters: PlaceControls sets
// the vertical positions, then the Aroma columns are placed, and the captions and Diet lists copy
// their x from those columns.
void TRecommendationPages::LayOut(int ClientWidth) {
  for (const auto& W : FPages)
    if (!W.Sheet)
      return;
  FLayingOut = true;
  for (auto& W : FPages)
    PlaceControls(W);
  const TPageWidgets& Aroma = Widgets(TRecommendationPage::Aroma);
  for (auto Page :
       {TRecommendationPage::Aroma, TRecommendationPage::Fito, TRecommendationPage::Kesan}) {
    TPageWidgets& W = Widgets(Page);
    TRecommendationList* Ideal = W.Lists[0];
    const TColumnLayout L = ColumnLayout(ClientWidth, Ideal->x());
    Ideal->setGeometry(Ideal->x(), Ideal->y(), L.Width, Ideal->height());
    W.Lists[1]->setGeometry(L.OptimalLeft, Ideal->y(), L.Width, Ideal->height());
    W.Lists[2]->setGeometry(L.BadLeft, Ideal->y(), L.Width, Ideal->height());
  }
  // Captions on every page follow the Aroma columns and keep the y that PlaceControls gave them.
  // The first caption is not moved, as it already stands at the margin.
  for (auto& W : FPages) {
    W.ListLabels[1]->move(Aroma.Lists[1]->x(), W.ListLabels[1]->y());
    W.ListLabels[2]->move(Aroma.Lists[2]->x(), W.ListLabels[2]->y());
  }
  TPageWidgets& Diet = Widgets(TRecommendationPage::Diet);
  for (int k = 0; k < 3; ++k) {
    TRecommendationList* L = Diet.Lists[k];
    // The Diet lists take x and width from Aroma but keep their own y and height, because their
    // taller caption row makes them start lower.
    L->setGeometry(Aroma.Lists[k]->x(), L->y(), Aroma.Lists[0]->width(), L->height());
  }
  FLayingOut = false;
}

// The owner-drawn lists of the recommendation pages: the drawing rules of their entries,
// the model that holds the entries, the delegate that paints them and the list box itself.
#include "recommend/gui/RecommendationPages.h"

#include "base/SharedRoutines.h"
#include "platform/QtText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

// ---------------------------------------------------------------------------- drawing rules

QColor ListColor(TListKind Kind) {
  switch (Kind) {
  case TListKind::Ideal:
    return kIdealListColor;
  case TListKind::Optimal:
    return kOptimalListColor;
  case TListKind::Bad:
    break;
  }
  return kBadListColor;
}

QColor EntryBackground(TListKind Kind, int Row, bool Selected, const QColor& Base) {
  if (Selected)
    return kSelectedEntryColor;
  return Row % 2 == 0 ? ListColor(Kind) : Base;
}

int AvailableNameWidth(int ClientWidth, TListKind Kind, int RatingWidth, bool Diet) {
  int W = ClientWidth - (Diet ? kDietIndent : 0);
  if (ShowsRating(Kind))
    W -= RatingWidth + kRatingGap;
  return W;
}

QString ShortenToFit(const QString& Name, int Available,
                     const std::function<int(const QString&)>& TextWidth) {
  if (Name.isEmpty() || TextWidth(Name) <= Available)
    return Name;
  const QString Dots = QStringLiteral("...");
  for (qsizetype L = Name.size() - 1; L > 0; --L) {
    // Never cut a character in two.
    if (Name.at(L).isLowSurrogate())
      continue;
    QString S = Name.left(L) + Dots;
    if (TextWidth(S) <= Available)
      return S;
  }
  // Even one character does not fit: the dots alone say that there is a name.
  return Dots;
}

// ---------------------------------------------------------------------------- the lists

TEntryListModel::TEntryListModel(const TRecommendationPageState& Page, QObject* Parent)
    : QAbstractListModel(Parent), FPage(Page) {}

void TEntryListModel::SetEntries(const std::vector<TListEntry>& Entries) {
  beginResetModel();
  FEntries = Entries;
  endResetModel();
}

const TListEntry* TEntryListModel::Entry(int Row) const {
  return Row >= 0 && Row < static_cast<int>(FEntries.size()) ? &FEntries[Row] : nullptr;
}

const TAromaData* TEntryListModel::Record(int Row) const {
  const TListEntry* E = Entry(Row);
  if (!E || E->IsHeading() || E->Record >= static_cast<int>(FPage.Records.size()))
    return nullptr;
  return &FPage.Records[E->Record];
}

int TEntryListModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : static_cast<int>(FEntries.size());
}

QVariant TEntryListModel::data(const QModelIndex& Index, int Role) const {
  if (Role != Qt::DisplayRole && Role != Qt::AccessibleTextRole)
    return {};
  const TListEntry* E = Entry(Index.row());
  if (!E)
    return {};
  if (E->IsHeading())
    return ToQString(E->Heading);
  const TAromaData* R = Record(Index.row());
  return R ? ToQString(R->Name) : QVariant();
}

TEntryDelegate::TEntryDelegate(TRecommendationList& List)
    : QStyledItemDelegate(&List), FList(List) {}

void TEntryDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                           const QModelIndex& Index) const {
  const int Row = Index.row();
  // The entry spans the list's client width: the rating stands at its right edge.
  const QRect R(Option.rect.left(), Option.rect.top(),
                FList.viewport()->width() - Option.rect.left(), Option.rect.height());
  Painter->save();
  Painter->fillRect(R, EntryBackground(FList.Kind(), Row,
                                       Option.state.testFlag(QStyle::State_Selected),
                                       QColor(Qt::white))); // white whatever the skin
  const TEntryText T = FList.EntryText(Row);
  Painter->setFont(FList.EntryFont(Row));
  const int Flags = Qt::AlignTop | Qt::TextSingleLine;
  if (T.Heading) {
    Painter->setPen(kDietHeadingColor);
    Painter->drawText(R, Flags | Qt::AlignLeft, T.Name);
  } else {
    // The rows' backgrounds are fixed light colours whatever the skin: the text is fixed too.
    Painter->setPen(QColor(Qt::black));
    QRect NameRect = R;
    if (FList.IsDiet())
      NameRect.setLeft(R.left() + kDietIndent);
    Painter->drawText(NameRect, Flags | Qt::AlignLeft, T.Name);
    if (!T.Rating.isEmpty())
      Painter->drawText(R, Flags | Qt::AlignRight, T.Rating);
  }
  Painter->restore();
}

QSize TEntryDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const {
  const TListEntry* E = FList.Entries().Entry(Index.row());
  return {FList.viewport()->width(), E && E->IsHeading() ? kDietHeadingHeight : kEntryHeight};
}

TRecommendationList::TRecommendationList(const TRecommendationPageState& Page, TListKind Kind,
                                         bool Diet, QWidget* Parent)
    : QListView(Parent), FKind(Kind), FDiet(Diet) {
  FModel = new TEntryListModel(Page, this);
  setModel(FModel);
  FDelegate = new TEntryDelegate(*this);
  setItemDelegate(FDelegate);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Remedy entries all have one height; the diet lists mix foods and headings.
  setUniformItemSizes(!Diet);
  QPalette Pal = palette();
  Pal.setColor(QPalette::Base, Qt::white);
  setPalette(Pal);
  // The selection, not the current entry: a click moves the current entry first and
  // selects it afterwards.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!FFilling)
      emit EntryClicked();
  });
}

void TRecommendationList::SetEntries(const std::vector<TListEntry>& Entries, int Selected) {
  FFilling = true;
  FModel->SetEntries(Entries);
  if (Selected >= 0 && Selected < FModel->rowCount())
    selectionModel()->setCurrentIndex(FModel->index(Selected), QItemSelectionModel::ClearAndSelect);
  scrollToTop();
  FFilling = false;
}

int TRecommendationList::SelectedRow() const {
  const QModelIndexList Rows = selectionModel()->selectedIndexes();
  return Rows.isEmpty() ? -1 : Rows.first().row();
}

const TAromaData* TRecommendationList::SelectedRecord() const {
  return FModel->Record(SelectedRow());
}

QFont TRecommendationList::EntryFont(int Row) const {
  QFont F = font();
  const TListEntry* E = FModel->Entry(Row);
  if (E && E->IsHeading()) {
    F.setBold(true);
    F.setItalic(true);
    F.setPointSize(kDietHeadingPointSize);
    return F;
  }
  const TAromaData* R = FModel->Record(Row);
  F.setBold(R && R->InFilter && ShowsRating(FKind));
  return F;
}

TEntryText TRecommendationList::EntryText(int Row) const {
  TEntryText T;
  const TListEntry* E = FModel->Entry(Row);
  if (!E)
    return T;
  if (E->IsHeading()) {
    T.Name = ToQString(E->Heading);
    T.Heading = true;
    T.Bold = true;
    return T;
  }
  const TAromaData* R = FModel->Record(Row);
  if (!R)
    return T;
  const QFont F = EntryFont(Row);
  const QFontMetrics FM(F, viewport());
  T.Bold = F.bold();
  int RatingWidth = 0;
  if (ShowsRating(FKind)) {
    T.Rating = ToQString(FloatToFixed2(R->Rating));
    RatingWidth = FM.horizontalAdvance(T.Rating);
  }
  const int Available = AvailableNameWidth(viewport()->width(), FKind, RatingWidth, FDiet);
  T.Name = ShortenToFit(ToQString(R->Name), Available,
                        [&FM](const QString& S) { return FM.horizontalAdvance(S); });
  return T;
}

bool TRecommendationList::viewportEvent(QEvent* Event) {
  // Entries are as wide as the client area (clicks anywhere on a row hit it): a change of
  // that width, also by the scroll bar coming or going, lays them out again.
  if (Event->type() == QEvent::Resize) {
    auto* E = static_cast<QResizeEvent*>(Event);
    if (E->size().width() != E->oldSize().width())
      doItemsLayout();
  }
  return QListView::viewportEvent(Event);
}

void TRecommendationList::mousePressEvent(QMouseEvent* Event) {
  // A click below the last entry keeps the selection, as a list box does.
  if (!indexAt(Event->position().toPoint()).isValid())
    return;
  QListView::mousePressEvent(Event);
}

/*
 * Shows participants and examinations as two flat lists built on QTreeView. The model owns the
 * nodes and tells Qt about changes, but asks the view for text and picture through NodeText and
 * NodeImage, which the two list classes override; the delegate paints from the same calls. Nodes
 * live on the heap, so a TTVNode pointer survives adding and sorting and dies with Clear. Focus
 * changes, by mouse, keys or code, pass through currentChanged, which calls the owner's callbacks.
 */
#include "shell/gui/TV.h"

#include "platform/QtText.h"
#include "shell/ListRules.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// ------------------------------------------------------------------------------- model

int TTVModel::rowCount(const QModelIndex& Parent) const {
  // Only the invisible root has children; answering 0 for a real row is what keeps the tree flat.
  return Parent.isValid() ? 0 : static_cast<int>(FNodes.size());
}

QVariant TTVModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.row() >= rowCount())
    return {};
  const TTVNode* N = Node(Index.row());
  switch (Role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole:
    return FView->NodeText(N);
  case Qt::DecorationRole:
    return FView->NodeImage(N);
  case Qt::SizeHintRole:
    return QSize(0, N->Height);
  default:
    return {};
  }
}

Qt::ItemFlags TTVModel::flags(const QModelIndex& Index) const {
  return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Compares addresses without looking into Node, so null or a node that is not in the list simply
// gives -1. The search is linear.
int TTVModel::RowOf(const TTVNode* Node) const {
  for (size_t i = 0; i < FNodes.size(); ++i)
    if (FNodes[i].get() == Node)
      return static_cast<int>(i);
  return -1;
}

// Between BeginUpdate and EndUpdate the pending reset already covers new rows, so no insert
// signals are sent. The returned pointer stays valid when the vector grows, since only the
// unique_ptr moves.
TTVNode* TTVModel::Append(std::unique_ptr<TDataObject> Data) {
  const int Row = rowCount();
  if (!FUpdating)
    beginInsertRows(QModelIndex(), Row, Row);
  auto N = std::make_unique<TTVNode>();
  N->Data = std::move(Data);
  FNodes.push_back(std::move(N));
  if (!FUpdating)
    endInsertRows();
  return FNodes.back().get();
}

// Calls may nest, and only the outermost pair resets the model: two Begins count 0 to 1 (reset
// starts) and 1 to 2 (nothing), two Ends 2 to 1 (nothing) and 1 to 0 (reset ends). A surplus
// EndUpdate is ignored.
void TTVModel::BeginUpdate() {
  if (FUpdating++ == 0)
    beginResetModel();
}

void TTVModel::EndUpdate() {
  if (FUpdating > 0 && --FUpdating == 0)
    endResetModel();
}

void TTVModel::Clear() {
  beginResetModel();
  FNodes.clear();
  endResetModel();
}

// Sorts while keeping the current row and the selection on their nodes. Persistent indexes know
// only row numbers, so their nodes are noted before the move and looked up again after it. With
// keys B, A, B and row 0 current, the order becomes A, first B, second B, and the current index
// moves to row 1. Equal keys keep their earlier order.
void TTVModel::SortByKey(const std::function<std::string(const TTVNode*)>& Key) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList Before = persistentIndexList();
  std::vector<const TTVNode*> Kept;
  for (const auto& I : Before)
    Kept.push_back(I.isValid() ? Node(I.row()) : nullptr);
  std::vector<std::pair<std::string, std::unique_ptr<TTVNode>>> Keyed;
  Keyed.reserve(FNodes.size());
  // Each key is computed once, not at every comparison. Slots already passed are empty until the
  // sorted nodes return, so Key must work from the node it is given and not from the model.
  for (auto& N : FNodes) {
    std::string K = Key(N.get());
    Keyed.emplace_back(std::move(K), std::move(N));
  }
  // std::string compares its bytes as unsigned characters.
  std::stable_sort(Keyed.begin(), Keyed.end(),
                   [](const auto& A, const auto& B) { return A.first < B.first; });
  for (size_t i = 0; i < Keyed.size(); ++i)
    FNodes[i] = std::move(Keyed[i].second);
  QModelIndexList After;
  for (const TTVNode* N : Kept)
    After.push_back(N ? index(RowOf(N)) : QModelIndex());
  changePersistentIndexList(Before, After);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TTVModel::NodeChanged(const TTVNode* Node) {
  const int Row = RowOf(Node);
  if (Row >= 0)
    emit dataChanged(index(Row), index(Row));
}

// ---------------------------------------------------------------------------- delegate

TTVDelegate::TTVDelegate(TOstrelTV* View) : QStyledItemDelegate(View), FView(View) {}

void TTVDelegate::paint(QPainter* P, const QStyleOptionViewItem& Option,
                        const QModelIndex& Index) const {
  const TTVNode* N = FView->Model()->Node(Index.row());
  P->save();
  const QRect R = Option.rect;
  const bool Focused = FView->currentIndex() == Index;
  const bool Selected = Option.state & QStyle::State_Selected;
  // The participant list marks its focused node whatever has the keyboard; the examination
  // list shows its selection only while it has the focus (the unfocused selection colour
  // is the face colour).
  const bool Filled = (FView->FillsFocusedNode() && Focused) || (Selected && FView->hasFocus());
  if (Filled)
    P->fillRect(R, TOstrelTV::FocusedSelectionColor());
  // Where the keys go, in every skin: a frame round the current node of the focused list.
  if (Focused && FView->hasFocus()) {
    P->setPen(QPen(TOstrelTV::KeyboardFocusColor(), 2));
    P->drawRect(R.adjusted(1, 1, -1, -1));
  }
  const QIcon Icon = FView->NodeImage(N);
  const int IconLeft = R.left() + TOstrelTV::kTextMargin;
  if (!Icon.isNull())
    Icon.paint(P, QRect(IconLeft, R.top() + (R.height() - TOstrelTV::kIconSize) / 2,
                        TOstrelTV::kIconSize, TOstrelTV::kIconSize));
  // The icon's place is reserved even when there is no icon, so the captions stay aligned.
  const int ContentLeft = IconLeft + TOstrelTV::kIconSize + TOstrelTV::kTextMargin;
  P->setFont(FView->font());
  // The selection colour is fixed and light, so the text on it is dark whatever the skin.
  P->setPen(Filled ? QColor(Qt::black) : FView->palette().color(QPalette::WindowText));
  // The caption's top is at the middle of the node less half the font's size in points.
  const int PointSize = std::max(1, FView->font().pointSize());
  // Subtracting (ascent - PointSize) below puts the baseline at Y + PointSize. For a row with top
  // 0 and height 36, bottom() is 35; with a 10-point font Y = (0 + 35 - 10) / 2 = 12, and an
  // ascent of 14 gives a text top of 8 and a baseline of 22. A font sized in pixels reports a
  // point size of -1, hence the minimum of 1.
  const int Y = (R.top() + R.bottom() - PointSize) / 2;
  const QFontMetrics FM(FView->font());
  P->drawText(QRect(ContentLeft + TOstrelTV::kTextMargin, Y - (FM.ascent() - PointSize),
                    R.right() - ContentLeft, FM.height()),
              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, FView->NodeText(N));
  P->restore();
}

QSize TTVDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& Index) const {
  const TTVNode* N = FView->Model()->Node(Index.row());
  const QFontMetrics FM(FView->font());
  // Must agree with paint, which puts three margins and the icon before the text; the fourth
  // margin is the gap after it.
  const int W = FM.horizontalAdvance(FView->NodeText(N)) + 2 * TOstrelTV::kTextMargin;
  return QSize(TOstrelTV::kIconSize + 2 * TOstrelTV::kTextMargin + W, N->Height);
}

// --------------------------------------------------------------------------- the lists

QColor TOstrelTV::BackgroundColor() {
  return QApplication::palette().color(QPalette::Button);
}

TOstrelTV::TOstrelTV(QWidget* Parent) : QTreeView(Parent), FModel(new TTVModel(this)) {
  setModel(FModel);
  FModel->setParent(this);
  setItemDelegate(new TTVDelegate(this));
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // Qt then takes one row's height for the whole list, so nodes of one list must share the same
  // Height; both Add methods set 36.
  setUniformRowHeights(true);
  setFrameShape(QFrame::NoFrame);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAutoScroll(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(kIconSize, kIconSize));
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  header()->setStretchLastSection(false);
  setAutoFillBackground(true);
}

// Makes the single column as wide as the widest caption, but no narrower than the viewport: in a
// 200-pixel viewport a 260-pixel row gives 260 and a horizontal scroll bar, a 150-pixel row gives
// 200. The base call comes last so that the scroll bars use the new width.
void TOstrelTV::updateGeometries() {
  int Widest = 0;
  const QStyleOptionViewItem Option;
  for (int Row = 0; Row < FModel->rowCount(); ++Row)
    Widest = std::max(Widest, itemDelegate()->sizeHint(Option, FModel->index(Row)).width());
  const int Width = std::max(viewport()->width(), Widest);
  // Resizing a section makes Qt call updateGeometries again, so an unchanged width must not be
  // set.
  if (header()->sectionSize(0) != Width)
    header()->resizeSection(0, Width);
  QTreeView::updateGeometries();
}

// The parent node is ignored, as the list is flat. IsSeance fixes the data's real type, on which
// the casts in the derived lists depend.
TTVNode* TOstrelTV::AddDataNode(TTVNode*, const std::string& Caption, bool IsSeance) {
  std::unique_ptr<TDataObject> Data;
  if (IsSeance)
    Data = std::make_unique<TSeanceData>();
  else
    Data = std::make_unique<TPatientData>();
  Data->Caption = Caption;
  Data->Modify = false;
  return FModel->Append(std::move(Data));
}

TDataObject* TOstrelTV::NodeObject(const TTVNode* Node) const {
  return Node ? Node->Data.get() : nullptr;
}

std::string TOstrelTV::NodeCaption(const TTVNode* Node) const {
  return Node ? Node->Data->Caption : std::string();
}

int TOstrelTV::RootNodeCount() const {
  return FModel->rowCount();
}

TTVNode* TOstrelTV::RootNode(int Row) const {
  return Row >= 0 && Row < RootNodeCount() ? FModel->Node(Row) : nullptr;
}

TTVNode* TOstrelTV::FocusedNode() const {
  const QModelIndex I = currentIndex();
  return I.isValid() ? FModel->Node(I.row()) : nullptr;
}

void TOstrelTV::SetFocusedNode(TTVNode* Node) {
  const int Row = Node ? FModel->RowOf(Node) : -1;
  if (Row < 0) {
    selectionModel()->clearSelection();
    setCurrentIndex(QModelIndex());
    return;
  }
  setCurrentIndex(FModel->index(Row));
  scrollTo(FModel->index(Row));
}

// Focus is dropped while the nodes still exist, so OnFocusChanging receives a live old node. A
// model reset alone clears the current index without calling currentChanged.
void TOstrelTV::Clear() {
  SetFocusedNode(nullptr);
  FModel->Clear();
}

void TOstrelTV::RepaintNode(const TTVNode* Node) {
  FModel->NodeChanged(Node);
}

QRect TOstrelTV::NodeRect(const TTVNode* Node) const {
  const int Row = FModel->RowOf(Node);
  return Row < 0 ? QRect() : visualRect(FModel->index(Row));
}

QString TOstrelTV::NodeText(const TTVNode* Node) const {
  return ToQString(NodeCaption(Node));
}

// OnFocusChanging runs before the selection moves and OnFocusChanged after it; either may be
// unset. Previous may name a row beyond the list's end, in which case the old node is passed as
// null.
void TOstrelTV::currentChanged(const QModelIndex& Current, const QModelIndex& Previous) {
  TTVNode* Old = Previous.isValid() && Previous.row() < RootNodeCount()
                     ? FModel->Node(Previous.row())
                     : nullptr;
  TTVNode* New = Current.isValid() ? FModel->Node(Current.row()) : nullptr;
  if (OnFocusChanging)
    OnFocusChanging(Old, New);
  QTreeView::currentChanged(Current, Previous);
  if (Current.isValid())
    selectionModel()->select(Current, QItemSelectionModel::ClearAndSelect);
  if (OnFocusChanged)
    OnFocusChanged(New);
  viewport()->update();
}

void TOstrelTV::mouseDoubleClickEvent(QMouseEvent* E) {
  const QModelIndex I = indexAt(E->position().toPoint());
  if (I.isValid() && OnDblClick) {
    // Focus moves first, so the focus callbacks have run before OnDblClick gets the node.
    if (currentIndex() != I)
      setCurrentIndex(I);
    OnDblClick(FModel->Node(I.row()));
    return;
  }
  QTreeView::mouseDoubleClickEvent(E);
}

// Return and the keypad's Enter act as a double click on the current node; without a handler or a
// current node the key goes to QTreeView.
void TOstrelTV::keyPressEvent(QKeyEvent* E) {
  const bool Enter = E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter;
  if (Enter && OnDblClick && currentIndex().isValid()) {
    OnDblClick(FModel->Node(currentIndex().row()));
    return;
  }
  QTreeView::keyPressEvent(E);
}

// ------------------------------------------------------------------------- participants

TPatientTV::TPatientTV(QWidget* Parent) : TOstrelTV(Parent) {
  if (Parent && Parent->isWindow())
    setFont(Parent->font());
}

TTVNode* TPatientTV::AddPatient(const TPatientData& PatientData) {
  TTVNode* N = AddDataNode(nullptr, PatientData.Caption, false);
  N->Height = 36;
  N->Data->ID = PatientData.ID;
  return N;
}

void TPatientTV::SortByName() {
  // The order of CaptionLess: the folded captions compared byte by byte.
  FModel->SortByKey([](const TTVNode* N) { return UpperLatin(N->Data->Caption); });
}

// Null gives null, but a node of the wrong type throws; TCourseTV::GetSeanceData returns null in
// both cases.
TPatientData* TPatientTV::GetPatientData(const TTVNode* Node) const {
  if (!Node)
    return nullptr;
  auto* D = dynamic_cast<TPatientData*>(Node->Data.get());
  if (!D)
    throw std::logic_error("participant list node without participant data");
  return D;
}

TTVNode* TPatientTV::GetPatientNode(TTVNode* Node) const {
  // The list is flat: a participant node is its own participant.
  return Node && dynamic_cast<TPatientData*>(Node->Data.get()) ? Node : nullptr;
}

// The match is exact, including case; among equal captions the first in the present order wins.
TTVNode* TPatientTV::FindByCaption(const std::string& Caption) const {
  for (int i = 0; i < RootNodeCount(); ++i)
    if (RootNode(i)->Data->Caption == Caption)
      return RootNode(i);
  return nullptr;
}

TTVNode* TPatientTV::FindByID(const std::string& ID) const {
  for (int i = 0; i < RootNodeCount(); ++i)
    if (RootNode(i)->Data->ID == ID)
      return RootNode(i);
  return nullptr;
}

QIcon TPatientTV::NodeImage(const TTVNode*) const {
  return PatientIcon;
}

// ------------------------------------------------------------------------- examinations

TCourseTV::TCourseTV(QWidget* Parent) : TOstrelTV(Parent) {
  if (Parent && Parent->isWindow())
    setFont(Parent->font());
}

TTVNode* TCourseTV::AddSeance(const TSeanceData& SeanceData) {
  TTVNode* N = AddDataNode(nullptr, SeanceData.Caption, true);
  N->Height = 36;
  // The static_cast holds because AddDataNode was called with IsSeance true and so created a
  // TSeanceData.
  auto* D = static_cast<TSeanceData*>(N->Data.get());
  D->ID = SeanceData.ID;
  D->Date = SeanceData.Date;
  D->Status = SeanceData.Status;
  D->Aborted = SeanceData.Aborted;
  D->DataType = SeanceData.DataType;
  return N;
}

TSeanceData* TCourseTV::GetSeanceData(const TTVNode* Node) const {
  return Node ? dynamic_cast<TSeanceData*>(Node->Data.get()) : nullptr;
}

TTVNode* TCourseTV::FindByID(const std::string& ID) const {
  for (int i = 0; i < RootNodeCount(); ++i)
    if (RootNode(i)->Data->ID == ID)
      return RootNode(i);
  return nullptr;
}

QString TCourseTV::GetCaption(const TSeanceData& Data) {
  return ToQString(SeanceCaption(Data));
}

// An incomplete examination gets picture 7 whatever its type; a complete one is counted from 8, so
// DataType 0 gives 8 and DataType 2 gives 10.
int TCourseTV::ImageIndex(const TSeanceData& Data) {
  return IsSeanceComplete(Data) ? Data.DataType + 8 : 7;
}

// The row shows text built from the examination's record, not the stored Caption that NodeCaption
// returns.
QString TCourseTV::NodeText(const TTVNode* Node) const {
  const TSeanceData* D = GetSeanceData(Node);
  return D ? GetCaption(*D) : QString();
}

// Until Images is set the icon is empty, and paint then leaves its place blank.
QIcon TCourseTV::NodeImage(const TTVNode* Node) const {
  const TSeanceData* D = GetSeanceData(Node);
  return D && Images ? Images(ImageIndex(*D)) : QIcon();
}

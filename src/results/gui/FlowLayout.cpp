/*
 * Places child items left to right at their preferred sizes and starts a new row when the next one
 * would not fit. Arrange does this both for measuring and for moving, so the height heightForWidth
 * promises matches what setGeometry lays out. Items that report themselves empty take no room.
 */
#include "results/gui/FlowLayout.h"

#include <QWidget>

#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* Parent, int Spacing) : QLayout(Parent), FSpacing(Spacing) {}

TFlowLayout::~TFlowLayout() {
  // The layout owns its items; one handed out by takeAt has left the list and belongs to the
  // caller.
  for (QLayoutItem* Item : FItems)
    delete Item;
}

void TFlowLayout::addItem(QLayoutItem* Item) {
  FItems.push_back(Item);
}

QLayoutItem* TFlowLayout::itemAt(int Index) const {
  return Index >= 0 && Index < count() ? FItems[Index] : nullptr;
}

QLayoutItem* TFlowLayout::takeAt(int Index) {
  if (Index < 0 || Index >= count())
    return nullptr;
  QLayoutItem* Item = FItems[Index];
  FItems.erase(FItems.begin() + Index);
  return Item;
}

int TFlowLayout::heightForWidth(int Width) const {
  return Arrange(QRect(0, 0, Width, 0), false);
}

QSize TFlowLayout::minimumSize() const {
  QSize S;
  for (const QLayoutItem* Item : FItems)
    S = S.expandedTo(Item->minimumSize());
  const QMargins M = contentsMargins();
  return S + QSize(M.left() + M.right(), M.top() + M.bottom());
}

QSize TFlowLayout::sizeHint() const {
  // One row with everything.
  int W = 0, H = 0;
  for (const QLayoutItem* Item : FItems) {
    if (Item->isEmpty())
      continue;
    W += (W ? FSpacing : 0) + Item->sizeHint().width();
    H = std::max(H, Item->sizeHint().height());
  }
  const QMargins M = contentsMargins();
  return QSize(W + M.left() + M.right(), H + M.top() + M.bottom());
}

void TFlowLayout::setGeometry(const QRect& Rect) {
  QLayout::setGeometry(Rect);
  Arrange(Rect, true);
}

int TFlowLayout::Arrange(const QRect& Rect, bool Apply) const {
  const QRect R = Rect.marginsRemoved(contentsMargins());
  struct TPlaced {
    QLayoutItem* Item;
    int X;
  };
  std::vector<std::vector<TPlaced>> Rows(1);
  int X = R.x();
  for (QLayoutItem* Item : FItems) {
    if (Item->isEmpty())
      continue;
    const int W = Item->sizeHint().width();
    // QRect::right() is x + width - 1, hence the + 1 for the true edge. An item wider than the
    // whole row stays where it is if it comes first, so no empty row opens before it.
    if (X > R.x() && X + W > R.right() + 1) {
      Rows.emplace_back();
      X = R.x();
    }
    Rows.back().push_back({Item, X});
    X += W + FSpacing;
  }
  if (!Rows.back().empty()) {
    TPlaced& Last = Rows.back().back();
    // Only the very last item is pushed right, and max keeps it from moving left over its
    // neighbour. At width 100 with spacing 4, three 40-wide items start at 0, 44 and, wrapped, 0;
    // the third then moves to 60.
    Last.X = std::max(Last.X, R.right() + 1 - Last.Item->sizeHint().width());
  }
  int Y = R.y();
  for (const auto& Row : Rows) {
    int H = 0;
    for (const TPlaced& P : Row)
      H = std::max(H, P.Item->sizeHint().height());
    if (Apply)
      for (const TPlaced& P : Row) {
        const QSize S = P.Item->sizeHint();
        P.Item->setGeometry(QRect(QPoint(P.X, Y + (H - S.height()) / 2), S));
      }
    Y += H + (H ? FSpacing : 0);
  }
  return Y - FSpacing - Rect.y() + contentsMargins().bottom();
}

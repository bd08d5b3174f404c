#pragma once
// A row of tools that wraps onto further rows when the window is too narrow for it, so no
// button is cut off at small screen widths. The last item sits at the right end of its row.
#include <QLayout>

#include <vector>

class TFlowLayout : public QLayout {
public:
  explicit TFlowLayout(QWidget* Parent = nullptr, int Spacing = 4);
  ~TFlowLayout() override;

  void addItem(QLayoutItem* Item) override;
  int count() const override { return static_cast<int>(FItems.size()); }
  QLayoutItem* itemAt(int Index) const override;
  QLayoutItem* takeAt(int Index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int Width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& Rect) override;

private:
  // Lays the items out in Rect (moving them when Apply) and gives the height used.
  int Arrange(const QRect& Rect, bool Apply) const;
  std::vector<QLayoutItem*> FItems;
  int FSpacing;
};

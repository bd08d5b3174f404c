#pragma once
// The participant and examination lists: flat, owner-drawn lists without tree lines. Every
// node owns one record payload (a participant or an examination). The focus of a list is
// its current node; a node that receives the focus is also selected.
#include "store/Data.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

struct TTVNode {
  std::unique_ptr<TDataObject> Data;
  int Height = 36; // pixels
};

class TOstrelTV;

class TTVModel : public QAbstractListModel {
public:
  explicit TTVModel(TOstrelTV* View) : QAbstractListModel(), FView(View) {}
  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

  TTVNode* Node(int Row) const { return FNodes.at(Row).get(); }
  int RowOf(const TTVNode* Node) const;
  TTVNode* Append(std::unique_ptr<TDataObject> Data);
  void Clear();
  // Many nodes at once: between the two calls nodes are added without telling the view.
  void BeginUpdate();
  void EndUpdate();
  // Reorders the nodes by a key computed once per node (stable); the focused node stays.
  void SortByKey(const std::function<std::string(const TTVNode*)>& Key);
  void NodeChanged(const TTVNode* Node);

private:
  TOstrelTV* FView;
  std::vector<std::unique_ptr<TTVNode>> FNodes;
  int FUpdating = 0;
};

// Paints a node as the list it belongs to says.
class TTVDelegate : public QStyledItemDelegate {
public:
  explicit TTVDelegate(TOstrelTV* View);
  void paint(QPainter* P, const QStyleOptionViewItem& Option,
             const QModelIndex& Index) const override;
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

private:
  TOstrelTV* FView;
};

class TOstrelTV : public QTreeView {
  Q_OBJECT
public:
  explicit TOstrelTV(QWidget* Parent = nullptr);

  // Node colours.
  static QColor FocusedSelectionColor() { return QColor(177, 180, 191); }
  static QColor KeyboardFocusColor() { return QColor(31, 95, 174); }
  static QColor BackgroundColor(); // the panels' face colour
  static constexpr int kTextMargin = 4;
  static constexpr int kIconSize = 24;

  TTVNode* AddDataNode(TTVNode* Parent, const std::string& Caption, bool IsSeance);
  TDataObject* NodeObject(const TTVNode* Node) const;
  std::string NodeCaption(const TTVNode* Node) const;

  int RootNodeCount() const;
  TTVNode* RootNode(int Row) const;
  TTVNode* GetFirst() const { return RootNodeCount() ? RootNode(0) : nullptr; }
  TTVNode* FocusedNode() const;
  // Moves the focus (none for nullptr): the focus-changing and focus-changed reactions run.
  void SetFocusedNode(TTVNode* Node);
  void Clear();
  void BeginUpdate() { FModel->BeginUpdate(); }
  void EndUpdate() { FModel->EndUpdate(); }
  void RepaintNode(const TTVNode* Node);
  QRect NodeRect(const TTVNode* Node) const;
  TTVModel* Model() const { return FModel; }

  // The text painted for a node, and its image (none when null).
  virtual QString NodeText(const TTVNode* Node) const;
  virtual QIcon NodeImage(const TTVNode* Node) const = 0;
  // The participant list fills its focused node itself; the examination list leaves that to
  // the selection colour.
  virtual bool FillsFocusedNode() const { return false; }

  // Called before the focus moves (Old and New may be null) and after it moved.
  std::function<void(TTVNode* Old, TTVNode* New)> OnFocusChanging;
  std::function<void(TTVNode* Node)> OnFocusChanged;
  std::function<void(TTVNode* Node)> OnDblClick;

protected:
  void currentChanged(const QModelIndex& Current, const QModelIndex& Previous) override;
  // The one column is as wide as the list or as its widest caption, whichever is wider, so a
  // long caption scrolls sideways instead of being cut off.
  void updateGeometries() override;
  void mouseDoubleClickEvent(QMouseEvent* E) override;
  // Enter on a node does what a double click does.
  void keyPressEvent(QKeyEvent* E) override;

  TTVModel* FModel;
};

// Compares two captions as the participant list sorts them.
class TPatientTV : public TOstrelTV {
  Q_OBJECT
public:
  explicit TPatientTV(QWidget* Parent = nullptr);
  TTVNode* AddPatient(const TPatientData& PatientData);
  void SortByName();
  TPatientData* GetPatientData(const TTVNode* Node) const;
  TTVNode* GetPatientNode(TTVNode* Node) const;
  // The first root node whose caption is exactly Caption.
  TTVNode* FindByCaption(const std::string& Caption) const;
  TTVNode* FindByID(const std::string& ID) const;
  QIcon NodeImage(const TTVNode* Node) const override;
  bool FillsFocusedNode() const override { return true; }
  // The participant icon (image 1 of the list's image list).
  QIcon PatientIcon;
};

class TCourseTV : public TOstrelTV {
  Q_OBJECT
public:
  explicit TCourseTV(QWidget* Parent = nullptr);
  TTVNode* AddSeance(const TSeanceData& SeanceData);
  TSeanceData* GetSeanceData(const TTVNode* Node) const;
  TTVNode* GetSeanceNode(TTVNode* Node) const { return Node; }
  TTVNode* FindByID(const std::string& ID) const;
  // "Обследование от " + Date, and " [не завершено]" when not complete, " [прервано]" when
  // its recording was cut short.
  static QString GetCaption(const TSeanceData& Data);
  // 7 when not complete; DataType + 8 when complete.
  static int ImageIndex(const TSeanceData& Data);
  QString NodeText(const TTVNode* Node) const override;
  QIcon NodeImage(const TTVNode* Node) const override;

  TTVNode* PatientNode = nullptr; // the participant whose examinations are shown
  // The action and examination icons by index.
  std::function<QIcon(int)> Images;
};

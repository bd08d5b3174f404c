#pragma once
// "Ввод ВПК": the text of an examination collected elsewhere, pasted to be viewed here.
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

class TfmTextInput : public QDialog {
  Q_OBJECT
public:
  explicit TfmTextInput(QWidget* Parent = nullptr);
  // Shows the window with an empty memo; true for "Интерпретировать".
  bool Execute();
  // Empties the memo, as every showing does.
  void Prepare();

  QPlainTextEdit* sMemo1 = nullptr;
  QPushButton *sButton3 = nullptr, *sButton1 = nullptr, *sButton2 = nullptr;
};

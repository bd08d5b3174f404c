#pragma once
// Small steps shared by the tests that drive the real main window.
#include "platform/richtext/RichTextFormat.h"
#include "shell/gui/Main.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

// Ends the list transition, lets pending events run and recomputes the actions' states, as the
// program does when its event loop goes idle.
inline void SettleMainWindow(TfmMain& W) {
  W.fcTV->FinishTransition();
  QApplication::processEvents();
  W.ActionList1Update();
}

// A control of the main window by its object name.
template <class T> T* Child(TfmMain& W, const char* Name) {
  return W.findChild<T*>(QLatin1String(Name));
}

// A control of the participant card ("Информация") by its object name.
template <class T> T* CardField(TfmMain& W, const char* Name) {
  auto* Card = W.findChild<QWidget*>(QStringLiteral("TabSheet1"));
  return Card ? Card->findChild<T*>(QLatin1String(Name)) : nullptr;
}
inline QLineEdit* CardEdit(TfmMain& W, const char* Name) {
  return CardField<QLineEdit>(W, Name);
}
inline QRadioButton* CardSex(TfmMain& W, bool Male) {
  return CardField<QRadioButton>(W, Male ? "sRadioButton1" : "sRadioButton2");
}

// Top-level tables of a document with the given item name (F1 remedies, D1 diet).
inline int TablesNamed(const QTextDocument& Doc, const QString& Name) {
  int N = 0;
  for (QTextFrame* F : Doc.rootFrame()->childFrames())
    if (auto* T = qobject_cast<QTextTable*>(F); T && T->format().property(PropItemName) == Name)
      ++N;
  return N;
}

#pragma once
// Small steps shared by the tests that drive the real main window.
#include "platform/richtext/RichTextFormat.h"
#include "shell/gui/Main.h"

#include <QApplication>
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

// Top-level tables of a document with the given item name (F1 remedies, D1 diet).
inline int TablesNamed(const QTextDocument& Doc, const QString& Name) {
  int N = 0;
  for (QTextFrame* F : Doc.rootFrame()->childFrames())
    if (auto* T = qobject_cast<QTextTable*>(F); T && T->format().property(PropItemName) == Name)
      ++N;
  return N;
}

#include "shell/gui/FindPatient.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

TfmFind::TfmFind(QWidget* Parent) : QWidget(Parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("fmFind"));
  setWindowTitle(QStringLiteral("Поиск участника"));
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(6, 6, 6, 6);
  sEdit1 = new QLineEdit(this);
  sEdit1->setObjectName(QStringLiteral("sEdit1"));
  sEdit1->setPlaceholderText(QStringLiteral("Код, фамилия, телефон или дата обследования"));
  // Wide enough for the hint, which says what the window finds.
  sEdit1->setMinimumWidth(
      std::max(260, sEdit1->fontMetrics().horizontalAdvance(sEdit1->placeholderText()) + 24));
  sEdit1->installEventFilter(this);
  L->addWidget(sEdit1);
  connect(sEdit1, &QLineEdit::textChanged, this, [this](const QString& T) {
    if (OnTextChanged)
      OnTextChanged(T);
  });
  adjustSize();
}

bool TfmFind::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == sEdit1 && (E->type() == QEvent::KeyPress || E->type() == QEvent::KeyRelease)) {
    const int Key = static_cast<QKeyEvent*>(E)->key();
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Escape) {
      if (E->type() == QEvent::KeyPress)
        close();
      return true; // swallowed on press and release
    }
  }
  return QWidget::eventFilter(Watched, E);
}

void TfmFind::showEvent(QShowEvent* E) {
  QWidget::showEvent(E);
  sEdit1->setFocus();
}

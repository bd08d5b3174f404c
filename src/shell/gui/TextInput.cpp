/*
 * Collects text in a modal dialog without parsing or storing it. After Execute returns true the
 * caller reads the text from the public sMemo1, which keeps its content until the next Prepare.
 */
#include "shell/gui/TextInput.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfmTextInput::TfmTextInput(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("fmTextInput"));
  setWindowTitle(QStringLiteral("Ввод ВПК"));
  resize(700, 520);
  auto* L = new QVBoxLayout(this);
  sMemo1 = new QPlainTextEdit(this);
  sMemo1->setObjectName(QStringLiteral("sMemo1"));
  // Without wrapping, one line of the text stays one line on screen.
  sMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  sMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  sMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  L->addWidget(sMemo1, 1);
  auto* B = new QHBoxLayout;
  sButton3 = new QPushButton(QStringLiteral("Вставить информацию из буфера обмена"), this);
  sButton3->setObjectName(QStringLiteral("sButton3"));
  sButton1 = new QPushButton(QStringLiteral("Интерпретировать"), this);
  sButton1->setObjectName(QStringLiteral("sButton1"));
  sButton2 = new QPushButton(QStringLiteral("Отменить"), this);
  sButton2->setObjectName(QStringLiteral("sButton2"));
  B->addWidget(sButton3);
  B->addStretch(1);
  B->addWidget(sButton1);
  B->addWidget(sButton2);
  L->addLayout(B);
  // Pasting replaces the whole memo, typed text included, and a clipboard without text empties it.
  connect(sButton3, &QPushButton::clicked, this,
          [this] { sMemo1->setPlainText(QApplication::clipboard()->text()); });
  connect(sButton1, &QPushButton::clicked, this, &QDialog::accept);
  connect(sButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmTextInput::Prepare() {
  // Emptied before a showing and not after it; text set before Execute is therefore lost.
  sMemo1->clear();
  sMemo1->setFocus();
}

bool TfmTextInput::Execute() {
  Prepare();
  return exec() == QDialog::Accepted;
}

#include "acquisition/gui/SesDuration.h"

#include "base/SharedRoutines.h"
#include "platform/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

TfmSesDuration::TfmSesDuration(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("fmSesDuration"));
  setWindowTitle(QStringLiteral("Параметры мониторинга"));
  auto* L = new QVBoxLayout(this);
  auto* Label = new QLabel(QStringLiteral("Укажите длительность записи"), this);
  SESessionDuration = new QLineEdit(this);
  SESessionDuration->setObjectName(QStringLiteral("SESessionDuration"));
  SESessionDuration->setInputMask(QStringLiteral("99:99; "));
  SESessionDuration->setAlignment(Qt::AlignCenter);
  QFont F = SESessionDuration->font();
  F.setPointSizeF(F.pointSizeF() * 1.6);
  SESessionDuration->setFont(F);
  L->addWidget(Label);
  L->addWidget(SESessionDuration);
  auto* B = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("Продолжить"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  B->addWidget(btnOk);
  B->addWidget(btnCancel);
  L->addLayout(B);
  connect(btnOk, &QPushButton::clicked, this, &TfmSesDuration::Continue);
  Warn = [this](const QString& Text) { QMessageBox::warning(this, windowTitle(), Text); };
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(SESessionDuration, &QLineEdit::textEdited, this, &TfmSesDuration::DurationChanged);
}

std::string TfmSesDuration::FieldText() const {
  return PadTimeText(FromQString(SESessionDuration->displayText()));
}

void TfmSesDuration::DurationChanged() {
  if (FChanging)
    return;
  FChanging = true;
  const int Cursor = SESessionDuration->cursorPosition();
  SESessionDuration->setText(ToQString(CapTimeText(FromQString(SESessionDuration->displayText()))));
  SESessionDuration->setCursorPosition(Cursor);
  FChanging = false;
}

void TfmSesDuration::Continue() {
  if (TimeTextToSeconds(FieldText()) > 0) {
    accept();
    return;
  }
  Warn(QStringLiteral("Укажите длительность записи"));
  SESessionDuration->setFocus();
  SESessionDuration->setCursorPosition(0);
}

bool TfmSesDuration::Execute(std::string& Time) {
  SESessionDuration->clear();
  SESessionDuration->setFocus();
  SESessionDuration->setCursorPosition(0);
  if (exec() != QDialog::Accepted)
    return false;
  Time = FieldText();
  return true;
}

#include "shell/gui/AboutForm.h"

#include "base/gui/Icons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef KESAN_VERSION
#define KESAN_VERSION "0.0"
#endif

QString ProgramVersion() {
  return QStringLiteral(KESAN_VERSION);
}

TfmAbout::TfmAbout(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("fmAbout"));
  setWindowTitle(QStringLiteral("О программе"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  auto* L = new QVBoxLayout(this);
  auto* Row = new QHBoxLayout;
  Picture = new QLabel(this);
  Picture->setObjectName(QStringLiteral("Picture"));
  Picture->setPixmap(AppIcon().pixmap(128, 128));
  Picture->setAlignment(Qt::AlignTop);
  Row->addWidget(Picture);
  TextBlock = new QLabel(this);
  TextBlock->setObjectName(QStringLiteral("TextBlock"));
  TextBlock->setAlignment(Qt::AlignCenter);
  TextBlock->setWordWrap(true);
  TextBlock->setMinimumWidth(360);
  TextBlock->setText(
      QStringLiteral("<h2>Кесан-Ритм</h2><p>Версия %1</p>"
                     "<p>Программа для обследования с одноканальным датчиком сердечного "
                     "ритма: запись ЭКГ, поиск R-зубцов, анализ вариабельности сердечного "
                     "ритма (временные показатели, гистограмма, спектр VLF/LF/HF), профиль "
                     "конституции и меридианов, подбор рекомендаций и составление "
                     "заключения.</p><p>Программа не ставит диагноз.</p>")
          .arg(ProgramVersion()));
  Row->addWidget(TextBlock, 1);
  L->addLayout(Row);
  auto* Close = new QPushButton(QStringLiteral("Закрыть"), this);
  Close->setObjectName(QStringLiteral("btnClose"));
  Close->setDefault(true);
  connect(Close, &QPushButton::clicked, this, &QDialog::accept);
  auto* B = new QHBoxLayout;
  B->addStretch(1);
  B->addWidget(Close);
  L->addLayout(B);
  setFixedSize(sizeHint());
}

#include "shell/gui/AboutForm.h"

#include "base/gui/Icons.h"
#include "platform/QtText.h"
#include "shell/AboutInfo.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#ifndef KESAN_VERSION
#define KESAN_VERSION "0.0"
#endif

QString ProgramVersion() {
  return QStringLiteral(KESAN_VERSION);
}

namespace {

QString ContactsHtml(const TAboutInfo& Info) {
  // Underlined in the text's own colour, which every skin makes readable; the whole block is
  // what a click opens.
  QString Html = QStringLiteral("<p><u>%1</u>").arg(ToQString(Info.Site).toHtmlEscaped());
  for (const auto& [Caption, Value] : Info.Contacts)
    Html += QStringLiteral("<br>%1: %2")
                .arg(ToQString(Caption).toHtmlEscaped(), ToQString(Value).toHtmlEscaped());
  return Html + QStringLiteral("</p>");
}

} // namespace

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
          .arg(ProgramVersion()) +
      ContactsHtml(ReadAboutInfo(AboutInfoPath())));
  // A click anywhere on the text opens the program's site.
  TextBlock->setCursor(Qt::PointingHandCursor);
  TextBlock->setToolTip(QStringLiteral("Нажмите, чтобы попасть на сайт программы"));
  TextBlock->installEventFilter(this);
  OpenSite = [](const QUrl& Url) { QDesktopServices::openUrl(Url); };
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

QUrl TfmAbout::SiteUrl() const {
  return QUrl(ToQString(ReadAboutInfo(AboutInfoPath()).Site));
}

bool TfmAbout::eventFilter(QObject* Watched, QEvent* E) {
  if (Watched == TextBlock && E->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(E)->button() == Qt::LeftButton) {
    if (OpenSite)
      OpenSite(SiteUrl());
    return true;
  }
  return QDialog::eventFilter(Watched, E);
}

// Skins: a style sheet of the skin folder that passes the program's check is applied to
// widgets and painted without a crash; one that is refused changes nothing.
#include "FuzzTargets.h"

#include "platform/skins/SkinManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

std::string FuzzSkins(std::string_view Input) {
  const QByteArray Bytes = QByteArray::fromRawData(Input.data(), qsizetype(Input.size()));
  if (!TSkinManager::LooksLikeStyleSheet(Bytes))
    return {};
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return "the skins need a QApplication";
  QWidget Window;
  auto* Layout = new QVBoxLayout(&Window);
  Layout->addWidget(new QLabel(QStringLiteral("Участник")));
  Layout->addWidget(new QLineEdit(QStringLiteral("текст")));
  Layout->addWidget(new QCheckBox(QStringLiteral("Сердце")));
  Layout->addWidget(new QPushButton(QStringLiteral("Начать запись")));
  Window.setStyleSheet(QString::fromUtf8(Bytes));
  Window.resize(160, 120);
  QImage Picture(160, 120, QImage::Format_ARGB32_Premultiplied);
  Window.render(&Picture);
  return {};
}

#include "base/gui/MessageBox.h"

#include <QMessageBox>

void ShowMessageBox(QWidget* Parent, const QString& Title, TMessageKind Kind,
                    TMessageButtons Buttons, const QString& Text) {
  QMessageBox::Icon Icon = QMessageBox::Information;
  switch (Kind) {
  case TMessageKind::Information:
    break;
  case TMessageKind::Warning:
    Icon = QMessageBox::Warning;
    break;
  case TMessageKind::Error:
    Icon = QMessageBox::Critical;
    break;
  }
  const QMessageBox::StandardButton Button =
      Buttons == TMessageButtons::Cancel ? QMessageBox::Cancel : QMessageBox::Ok;
  QMessageBox Box(Icon, Title, Text, Button, Parent);
  Box.exec();
}

// Qt's own texts in Russian once the program's start-up has installed the translation.
#include "shell/gui/QtTranslation.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <memory>

namespace {

// B must be one of the buttons Box was built with, because button() returns null for others. The
// mnemonic mark is cut, so "&Cancel" reads "Cancel".
QString ButtonText(QMessageBox& Box, QMessageBox::StandardButton B) {
  return Box.button(B)->text().remove(QLatin1Char('&'));
}

} // namespace

TEST(QtTranslationTest, StandardButtonsAndEditMenuReadRussian) {
  {
    QMessageBox Box(QMessageBox::Question, QString(), QString(),
                    QMessageBox::Yes | QMessageBox::Cancel);
    ASSERT_EQ(ButtonText(Box, QMessageBox::Cancel), QStringLiteral("Cancel"))
        << "the test binary must start without a translation";
  }
  ASSERT_TRUE(InstallQtTranslation(*QCoreApplication::instance()));
  // The other tests of this binary see Qt's English texts again.
  struct TRemove {
    // Runs after a failed ASSERT too, since that returns from the test body. Box, Edit and Menu
    // are declared later and so are destroyed before the translators go.
    ~TRemove() {
      // Reaches only translators that are children of the application object.
      for (QTranslator* T : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(T);
        delete T;
      }
    }
  } Remove;

  QMessageBox Box(QMessageBox::Question, QString(), QString(),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
  EXPECT_EQ(ButtonText(Box, QMessageBox::Yes), QStringLiteral("Да"));
  EXPECT_EQ(ButtonText(Box, QMessageBox::No), QStringLiteral("Нет"));
  EXPECT_EQ(ButtonText(Box, QMessageBox::Cancel), QStringLiteral("Отмена"));
  // "OK" is the same in English, so this line alone would not prove the translation.
  EXPECT_EQ(ButtonText(Box, QMessageBox::Ok), QStringLiteral("OK"));

  QLineEdit Edit(QStringLiteral("текст"));
  std::unique_ptr<QMenu> Menu(Edit.createStandardContextMenu());
  QStringList Items;
  // A shortcut may follow the text after a tab: "&Paste\tCtrl+V" is listed as "Paste".
  for (QAction* A : Menu->actions())
    Items << A->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
  EXPECT_TRUE(Items.contains(QStringLiteral("Вставить"))) << Items.join(", ").toStdString();
}

#include "QtTranslation.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

bool InstallQtTranslation(QCoreApplication& App) {
  // Owned by the application, so that it lives as long as the texts it gives.
  auto* Translator = new QTranslator(&App);
  const QString Folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!Translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                        QStringLiteral("_"), Folder)) {
    delete Translator;
    std::fprintf(stderr,
                 "kesan-ritm: Qt's Russian translation (qtbase_ru.qm) is not in %s; "
                 "Qt's own texts stay English\n",
                 Folder.toLocal8Bit().constData());
    return false;
  }
  QCoreApplication::installTranslator(Translator);
  return true;
}

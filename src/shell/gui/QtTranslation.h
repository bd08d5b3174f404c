#pragma once
// Qt's own texts (the standard buttons of message boxes, the file and print dialogs, the
// context menu of edit fields) in Russian, whatever the user's locale: the rest of the
// interface is Russian too.
#include <QCoreApplication>

// Loads qtbase_ru from Qt's translations folder and installs it into App; call it right
// after the application object is made, before any window. When the translation is not
// there, writes one warning on stderr and returns false (Qt's texts then stay English).
bool InstallQtTranslation(QCoreApplication& App);

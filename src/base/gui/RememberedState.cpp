#include "base/gui/RememberedState.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>

namespace {

bool GRemember = false;
const QString kFolderKey = QStringLiteral("FileDialogs/LastFolder");

QSettings& Settings() {
  static QSettings S(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kesan-ritm"),
                     QStringLiteral("kesan-ritm"));
  return S;
}

} // namespace

void SetRememberState(bool On) {
  GRemember = On;
}

bool RememberState() {
  return GRemember;
}

QString SaveDialogFolder() {
  if (GRemember) {
    const QString Last = Settings().value(kFolderKey).toString();
    if (!Last.isEmpty() && QFileInfo(Last).isDir())
      return Last;
  }
  const QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!Documents.isEmpty() && QFileInfo(Documents).isDir())
    return Documents;
  return QDir::homePath();
}

void RememberSaveFolder(const QString& ChosenFile) {
  if (GRemember && !ChosenFile.isEmpty())
    Settings().setValue(kFolderKey, QFileInfo(ChosenFile).absolutePath());
}

QString SaveFileDialog(QWidget* Parent, const QString& Caption, const QString& ProposedName,
                       const QString& Filter) {
  const QString Chosen = QFileDialog::getSaveFileName(
      Parent, Caption, QDir(SaveDialogFolder()).filePath(ProposedName), Filter);
  RememberSaveFolder(Chosen);
  return Chosen;
}

void KeepSplitterSizes(QSplitter* Splitter, const QString& Key) {
  if (!GRemember)
    return;
  const QString Name = QStringLiteral("Splitters/") + Key;
  const QByteArray State = Settings().value(Name).toByteArray();
  if (!State.isEmpty())
    Splitter->restoreState(State);
  QObject::connect(Splitter, &QSplitter::splitterMoved, Splitter,
                   [Splitter, Name] { Settings().setValue(Name, Splitter->saveState()); });
}

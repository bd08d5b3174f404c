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
const QString kOpenFolderKey = QStringLiteral("FileDialogs/LastOpenFolder");

QSettings& Settings() {
  static QSettings S(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kesan-ritm"),
                     QStringLiteral("kesan-ritm"));
  return S;
}

QString LastFolder(const QString& Key) {
  if (GRemember) {
    const QString Last = Settings().value(Key).toString();
    if (!Last.isEmpty() && QFileInfo(Last).isDir())
      return Last;
  }
  const QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!Documents.isEmpty() && QFileInfo(Documents).isDir())
    return Documents;
  return QDir::homePath();
}

} // namespace

void SetRememberState(bool On) {
  GRemember = On;
}

bool RememberState() {
  return GRemember;
}

QString SaveDialogFolder() {
  return LastFolder(kFolderKey);
}

void RememberSaveFolder(const QString& ChosenFile) {
  if (GRemember && !ChosenFile.isEmpty())
    Settings().setValue(kFolderKey, QFileInfo(ChosenFile).absolutePath());
}

QString SaveFileDialog(QWidget* Parent, const QString& Caption, const QString& ProposedName,
                       const QString& Filter, QString* SelectedFilter) {
  const QString Chosen = QFileDialog::getSaveFileName(
      Parent, Caption, QDir(SaveDialogFolder()).filePath(ProposedName), Filter, SelectedFilter);
  RememberSaveFolder(Chosen);
  return Chosen;
}

QString OpenFileDialog(QWidget* Parent, const QString& Caption, const QString& Filter) {
  const QString Chosen =
      QFileDialog::getOpenFileName(Parent, Caption, LastFolder(kOpenFolderKey), Filter);
  if (GRemember && !Chosen.isEmpty())
    Settings().setValue(kOpenFolderKey, QFileInfo(Chosen).absolutePath());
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

#pragma once
// What the program remembers between runs, in a settings file in the user's configuration
// folder: splitter positions and the folders last used in the save and open dialogs. Nothing else
// (the skin lasts for the running program only). Off until the desktop program turns it on, so
// tests and screenshot runs neither read nor write it.
#include <QString>

class QSplitter;
class QWidget;

void SetRememberState(bool On);
bool RememberState();

// The folder a save dialog opens in: the last one used, else the user's documents folder.
QString SaveDialogFolder();
// Remembers the folder of a file the user chose.
void RememberSaveFolder(const QString& ChosenFile);
// The save dialog in SaveDialogFolder() with ProposedName filled in; the folder of the file
// chosen is remembered. Empty when cancelled.
QString SaveFileDialog(QWidget* Parent, const QString& Caption, const QString& ProposedName,
                       const QString& Filter, QString* SelectedFilter = nullptr);
// The open dialog in the folder last opened from (else the documents folder); the folder of
// the file chosen is remembered for the next open dialog. Empty when cancelled.
QString OpenFileDialog(QWidget* Parent, const QString& Caption, const QString& Filter);
// Gives the splitter the sizes it had when last moved (under Key) and remembers every move.
void KeepSplitterSizes(QSplitter* Splitter, const QString& Key);

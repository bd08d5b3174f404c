#pragma once
// The manual's window: contents on the left (the manual's headings), the page on the right,
// and a search box that lists the places where the words occur.
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTextBrowser>
#include <QTreeWidget>

class THelpWindow : public QDialog {
  Q_OBJECT
public:
  // Folder holds index.html and the pages it links to.
  explicit THelpWindow(const QString& Folder, QWidget* Parent = nullptr);
  bool HasManual() const { return FHasManual; }
  // Lists every heading and paragraph of the manual that holds all words of Text.
  void Search(const QString& Text);

  QTreeWidget* Contents = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QListWidget* SearchResults = nullptr;
  QTextBrowser* Browser = nullptr;

private:
  void LoadContents();
  QString FFolder;
  bool FHasManual = false;
};

// "Справка": the help file when there is one, otherwise the HTML manual in its window.
void ActHelpExecute(QWidget* Parent);

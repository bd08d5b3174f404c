#pragma once
// Pieces that the program's rich-text editors share: bold, italic and underline buttons and
// a font size box that follow the caret's format and change what is typed next (or the
// selection), and printing a document through the printer dialog.
#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

class QComboBox;
class QPrinter;
class QTextDocument;
class QTextEdit;
class QToolButton;
class QWidget;

// Documents are paper: the editor shows them on white with black text in every skin, as they
// print, whatever the skin's colours for edit boxes.
void ShowAsPaper(QTextEdit* Edit);

class TCharFormatButtons : public QObject {
  Q_OBJECT
public:
  // The three buttons become checkable (tags 1, 2, 3); Size, when given, is filled with the
  // usual point sizes and accepts a typed one.
  TCharFormatButtons(QTextEdit* Edit, QToolButton* Bold, QToolButton* Italic,
                     QToolButton* Underline, QComboBox* Size = nullptr);

  // The buttons and the box show the caret's format (done whenever it changes).
  void CurrentStyleChanged();
  // Tag 1 bold, 2 italic, 3 underline: set when Down, cleared otherwise.
  void ApplyStyleConversion(int Tag, bool Down);
  void ApplyPointSize(double Points);

private:
  QTextEdit* FEdit;
  QToolButton *FBold, *FItalic, *FUnderline;
  QComboBox* FSize;
  bool IgnoreChanges = false;
};

// Asks for a printer (Ask stands in for the printer dialog; true: print) and prints Doc on it
// with 20 mm margins under the job title JobTitle. An empty document is not printed.
// Returns the number of pages printed.
int PrintWithDialog(const QTextDocument& Doc, const QString& JobTitle, QWidget* Parent,
                    const std::function<bool(QPrinter&)>& Ask = {});

// Writes Doc to Path (atomically, RvfFile.h). When Unreadable says that the file there could
// not be read, it is first copied beside itself as Path + ".bak", so that whatever it held
// stays recoverable; Unreadable is cleared once the document is written. False with Error set
// when either write fails (the old file is then untouched).
bool SaveOverUnreadable(const QTextDocument& Doc, const std::filesystem::path& Path,
                        bool& Unreadable, QString* Error = nullptr);

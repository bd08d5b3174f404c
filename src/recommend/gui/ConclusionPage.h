#pragma once
// The page "Заключение" of the results area: the examination's conclusion document in an
// editor below two tool bars. The insert bar (sToolBar2) puts ready pieces at the caret:
// the participant lines, the lifestyle text, the constitution picture, the descriptions
// and the tables of the recommendation pages. The file bar (sToolBar1) saves the document
// as RTF or PDF, prints it, copies and pastes, and holds undo, redo and the character
// formats of typed text.
//
// The page follows the selected examination: it opens the examination's z.rvf (or an empty
// document) and writes it back, atomically, whenever the examination is left while the
// document is modified. A document that cannot be written is never dropped: the user is
// told, the document stays modified in memory and is shown again when its examination is
// selected, every later save point tries again, and closing the program asks first.
#include "base/Messages.h"
#include "base/gui/MessageBox.h"
#include "recommend/SelectionObserver.h"

#include <QTextEdit>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QMenu;
class QPrinter;
class QTextDocument;
class QToolBar;
class QToolButton;
class TCharFormatButtons;
class TRecommendationPages;
class TRecommendationTables;

// The editor of the page. What is pasted or dropped goes in as a piece of the document
// (styles, pictures and tables kept; a table never into a table cell), and what is copied
// carries RTF besides Qt's own formats, so word processors take it with its formats.
class TConclusionEdit : public QTextEdit {
  Q_OBJECT
public:
  explicit TConclusionEdit(QWidget* Parent = nullptr);

protected:
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* Source) const override;
  void insertFromMimeData(const QMimeData* Source) override;
};

// The participant as the card shows it.
struct TParticipantText {
  QString Surname;
  QString Age;
};

class TConclusionPage : public QWidget, public TSelectionObserver {
  Q_OBJECT
public:
  // Pages gives the description boxes and filter boxes (may be null: those commands insert
  // nothing); Lifestyle is the lifestyle box of the page "Образ жизни".
  TConclusionPage(TRecommendationTables& Tables, TRecommendationPages* Pages, QTextEdit* Lifestyle,
                  QWidget* Parent = nullptr);
  ~TConclusionPage() override;

  // Insert bar, left to right.
  QToolBar* sToolBar2 = nullptr;
  QToolButton *ToolButton27 = nullptr, *ToolButton2 = nullptr, *ToolButton1 = nullptr,
              *ToolButton20 = nullptr, *ToolButton4 = nullptr, *ToolButton12 = nullptr,
              *ToolButton8 = nullptr, *ToolButton15 = nullptr, *ToolButton5 = nullptr,
              *ToolButton17 = nullptr, *ToolButton6 = nullptr;
  // File bar.
  QToolBar* sToolBar1 = nullptr;
  QToolButton *ToolButton10 = nullptr, *tbSavePdf = nullptr, *tbPrint = nullptr,
              *tbPrintPreview = nullptr, *tbConclusionCopy = nullptr, *tbConclusionPaste = nullptr,
              *btnUndo = nullptr, *btnRedo = nullptr, *btnBold = nullptr, *btnItalic = nullptr,
              *btnUnderline = nullptr;
  QComboBox* cbFontSize = nullptr;
  TConclusionEdit* rve = nullptr;
  QMenu* pmEdits = nullptr;
  QAction *miSelectAll = nullptr, *miCopy = nullptr, *miPaste = nullptr;

  // What the commands read and ask; the main window and tests set them.
  std::function<TParticipantText()> Participant;
  // Whether the examination shown has analysis results (unset: complete examinations do).
  std::function<bool()> ResultsAvailable;
  // A file name for saving (empty: cancelled). Filter is a file dialog filter.
  std::function<QString(const QString& Caption, const QString& Filter)> AskSaveName;
  // The name proposed for the document's files and print jobs (participant and date, no
  // extension); unset or empty: the program's name.
  std::function<QString()> DocumentName;
  // The printer dialog (true: print).
  std::function<bool(QPrinter& Printer)> AskPrinter;
  TReport Report;

  // The selection chain.
  void LeavingExamination(const std::string& ExamID) override;
  void ExaminationSelected(const TSelectedExamination& Exam, bool SexChange) override;
  void ExaminationRenamed(const std::string& OldID, const std::string& NewID) override;
  void SelectionCleared() override;

  // The examination whose document the editor holds ("" none: the editor is read-only).
  const std::string& ExamID() const { return FExamID; }
  QTextDocument* Document() const;
  // ExamID + "z.rvf".
  static std::filesystem::path DocumentPath(const std::string& ExamID);
  // Opens the document of ExamID: the unsaved one kept from a failed save, else its z.rvf,
  // else an empty document. A file that cannot be read opens empty with a message (and is
  // kept as z.rvf.bak when the document is saved over it).
  void OpenDocument(const std::string& ExamID);
  // Writes the open document to its z.rvf when it is modified. False (after telling the
  // user) when it could not be written; the document then stays open and modified.
  bool SaveRVEChanges();
  // SaveRVEChanges and another try for every document kept from a failed save. False when
  // anything typed is still unsaved (the user was told why).
  bool SaveAllDocuments();
  // Whether the document of ExamID (or of any examination, with "") is modified and unsaved.
  bool HasUnsaved(const std::string& ExamID = {}) const;
  // The examinations under Prefix were deleted: their documents are dropped unsaved.
  void Forget(const std::string& Prefix);
  // The folders under OldPrefix moved to NewPrefix (a participant renamed).
  void FoldersRenamed(const std::string& OldPrefix, const std::string& NewPrefix);

  // Insert commands.
  void ToolButton9Click();  // participant lines at the top
  void ToolButton2Click();  // lifestyle text
  void ToolButton1Click();  // constitution picture
  void ToolButton4Click();  // herb description
  void ToolButton12Click(); // herb table
  void ToolButton8Click();  // aroma description
  void ToolButton15Click(); // aroma table
  void ToolButton5Click();  // supplement description
  void ToolButton17Click(); // supplement table
  void ToolButton6Click();  // diet table
  // File commands.
  void ToolButton10Click(); // save as RTF
  void tbSavePdfClick();
  void tbPrintClick();
  void tbPrintPreviewClick();
  // Writes the document as RTF to the name the save rule makes of Chosen, or as PDF (".pdf"
  // added unless it ends so). False (after telling the user) when the file was not written.
  bool SaveAsRtf(const QString& Chosen);
  bool SaveAsPdf(const QString& Chosen);
  // Enables the commands for the document and results at hand.
  void UpdateCommands();

private:
  QString JobName() const;
  struct TKept {
    QTextDocument* Doc = nullptr; // child of the page
    bool Unreadable = false;      // the file it would replace could not be read
  };

  void BuildToolBars();
  void BuildEditor();
  QTextDocument* NewDocument();
  void SetDocument(QTextDocument* Doc);
  bool WriteDocument(QTextDocument& Doc, const std::string& ExamID, bool& Unreadable,
                     bool ReportNow);
  void ReportFailure(const std::string& ExamID, int Revision, const QString& Error, bool Now);
  void KeepUnsaved();
  bool RetryKept(bool ReportNow);
  void DropDocument();
  // Runs an insert command at the caret (never replacing a selection) and shows the result.
  void InsertAtCaret(const std::function<void(QTextCursor&)>& Insert);
  void InsertDescription(int Page);
  void InsertRemedyTableOf(int Page);
  bool HasResults() const;
  void Tell(TMessageKind Kind, const QString& Text, bool Now);

  TRecommendationTables& FTables;
  TRecommendationPages* FPages;
  QTextEdit* FLifestyle;
  TCharFormatButtons* FFormat = nullptr;
  std::string FExamID;
  TSelectedExamination FExam;
  bool FUnreadable = false; // the open document's file could not be read
  bool FTooLarge = false;   // the examination's document is too large to open
  // An examination's document is open in the editor.
  bool HasDocument() const { return !FExamID.empty() && !FTooLarge; }
  std::map<std::string, TKept> FKept; // documents whose save failed, by examination
  // Failed saves already reported: the revision of the document that failed, by examination.
  std::map<std::string, int> FReported;
};

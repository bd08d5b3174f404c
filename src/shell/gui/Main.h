#pragma once
// The main window: the participant and examination lists on the left, the participant card
// and the examination's results on the right, the commands in the menu and the tool bar.
#include "base/WorkExecutor.h"
#include "base/gui/MessageBox.h"
#include "platform/skins/SkinManager.h"
#include "recommend/RecommendationTables.h"
#include "shell/ECGImport.h"
#include "shell/ProgramOptions.h"
#include "shell/SelectionChain.h"
#include "shell/gui/CourseTVForm.h"
#include "shell/gui/FindPatient.h"
#include "shell/gui/MyFormContainer.h"
#include "shell/gui/PatientCard.h"
#include "shell/gui/PatientTVForm.h"
#include "shell/gui/RVFEditor.h"
#include "store/DBEngine.h"
#include "store/DatabaseLock.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <memory>
#include <optional>
#include <set>

class TChartWidget;
class TConclusionPage;
class TDynamicsPage;
class TfmSignalsview;
class TRecommendationPages;
class TFrameResultsView;
class TfmSesDuration;
class TfmTraining;
class TfmTextInput;
class TfmECGChannel;

// The core's messages, shown the way the main window shows its own.
class TWindowMessageSink : public TMessageSink {
public:
  explicit TWindowMessageSink(TReport::TShow Show) : FShow(std::move(Show)) {}
  void ShowMessage(TMessageKind Kind, TMessageButtons Buttons, const std::string& Text) override;

private:
  TReport::TShow FShow;
};

struct TRRFileText;

class TfmMain : public QMainWindow, private TSelectionObserver {
  Q_OBJECT
public:
  // Executor: where the results frame loads and analyses examinations (the program's worker
  // thread; unset: at once, inside each call). It must outlive the window.
  explicit TfmMain(const TProgramOptions& Options = {}, QWidget* Parent = nullptr,
                   TWorkExecutor* Executor = nullptr);
  ~TfmMain() override;
  // The examination selected is still being loaded or analysed: the pages follow when it
  // arrives.
  bool Analysing() const { return Selection && Selection->Awaiting(); }

  // Fields the shell and the tests use.
  TFormContainer* fcTV = nullptr;
  TPatientTV* PatientTV = nullptr;
  TCourseTV* CourseTV = nullptr;
  bool IsSexChanged = false;

  // Held from start to exit: this window is the database's only writer. Declared before the
  // database, so that it is let go only after the cursors' last saves.
  TDatabaseLock DatabaseLock;
  TDB Database;
  TRecommendationTables Tables;
  std::unique_ptr<TWindowMessageSink> Messages;
  std::unique_ptr<TExaminationSelection> Selection;
  TSkinManager* sSkinManager1 = nullptr;
  TfmCourseTV* fmCourseTV = nullptr;
  TfmFind* fmFind = nullptr;
  TfmRVFEditor* fmRVFEditor = nullptr;
  TfmTextInput* fmTextInput = nullptr;
  TfmECGChannel* fmECGChannel = nullptr;
  TfmTraining* fmTraining = nullptr;
  TfmSesDuration* fmSesDuration = nullptr;

  // The pages of the results, filled by their own classes.
  TRecommendationPages* Pages = nullptr; // "Фито", "Арома", "БАД", "Диета"
  TConclusionPage* Conclusion = nullptr; // "Заключение"
  TDynamicsPage* Dynamics = nullptr;     // "Динамика", beside the card (tsDynamics)

  // Start-up after the window is first shown: the first list fades in, the database is
  // opened and the participants listed.
  void FormShow();
  void LayOutHiddenPages();
  bool FormShown() const { return FShown; }

  // Lists.
  void FillPatientTV();
  void ClearPatientTV();
  void FillCourse();
  void SetPatientObservationView(bool Patient, bool IsRefresh);
  bool PatientListShowing() const;
  void sbPatientViewClick();
  void ActionList1Update();
  // The participant whose examinations are listed, or that the card shows.
  TTVNode* FocusedPatient() const;
  TSeanceData* FocusedSeance() const;

  // Participant card: filled from the participant record ID ("": emptied).
  void FillPatientInfo(const std::string& ID);
  // Saving. Each returns false (after telling the user what was not saved) when a write
  // failed.
  bool SavePatientChanges(TTVNode* Node);
  bool SaveRVEChanges(TTVNode* Node);
  bool SaveChanges();
  void bAnamnezClick();

  // Commands.
  void ActPatientAddExecute();
  void ActPatientDelExecute();
  void ActSeanceAddExecute();
  // The examination-start step: asks the duration, creates the examination (or records
  // into Existing), records it and shows it. False when nothing was recorded.
  bool StartExamination(const TSeanceData* Existing);
  // "Начать обследование": the focused examination is recorded again.
  void RecordFocusedExamination();
  void tbPatientAddFromTextClick();
  // The import itself, after the text window: Text becomes the examination record of the
  // participant "REMOTE", after the practitioner has seen what it holds and agreed (also to
  // replacing an earlier import). False when the text was refused or the import declined.
  bool ImportRemoteText(const QString& Text);
  // "Импорт записи из файла…": a recording of another device or program becomes an
  // examination of the focused participant.
  void ActSeanceImportExecute();
  // The import of File by its kind: an ECG file, or a text of RR intervals. False when
  // nothing was imported.
  bool ImportRecordFile(const QString& File);
  void ActSeanceDelExecute();
  void ActPatientFindExecute();
  void FindTextChanged(const QString& Text);
  void ActSetupExecute();
  void ActHelpExecute();
  void ActHelpAboutExecute();
  // "Экспорт в XLSX…": every complete examination of the database as one workbook, the
  // table of the command line's batch.
  void ActExportXlsxExecute();

  // Start-up options: the record to open and the results page to show.
  void ApplyStartOptions();
  // A results page by its caption (a page of the results area or of the results frame).
  bool ShowResultsPage(const QString& Caption);
  QStringList ResultsPageCaptions() const;
  // A start page that does not exist or is not available for the opened folder; the desktop
  // program prints Text and exits with code 2. Unset: a warning only.
  std::function<void(const QString& Text)> StartOptionError;
  // Confirmation questions and error boxes; tests replace them.
  std::function<bool(const QString& Question)> Confirm;
  TReport Report;
  // The dialogs of the recording and the import; tests replace them.
  std::function<bool(std::string& Time)> AskDuration;
  std::function<bool(const std::string& ID, const std::string& Time)> Record;
  std::function<bool(QString& Text)> AskImportText;
  std::function<bool(QString& File)> AskImportFile;
  std::function<bool(const QString& FileName, const TECGFileInfo& Info, TECGImportOptions& Options)>
      AskECGChannel;
  // The confirmation of an interval file's reading: the intervals to import (s) on Accept.
  std::function<bool(const QString& FileName, const TRRFileText& Text,
                     std::vector<double>& Seconds)>
      AskRRImport;
  // The export's save dialog; "" when cancelled. Tests replace it.
  std::function<QString(const QString& DefaultName)> AskXlsxFileName;

protected:
  void showEvent(QShowEvent* E) override;
  void closeEvent(QCloseEvent* E) override;

private:
  void CreateActions();
  void CreateLeftPanel();
  void CreateRightPanel();
  void PatientTVFocusChanging(TTVNode* OldNode, TTVNode* NewNode);
  void PatientTVFocusChanged(TTVNode* Node);
  void CourseTVFocusChanging(TTVNode* OldNode, TTVNode* NewNode);
  void DatabaseIDChanged(const TDBObject& Object, const std::string& OldID,
                         const std::string& NewID);
  // What a change in the card means: a new name sorts the list, a new sex selects the
  // examination again, a new age moves the atlas.
  void CardEdited(TPatientCard::TField Field);
  // The results frame when it holds an examination of this participant, else null.
  TResultsView* ResultsViewOf(const TTVNode& Patient) const;
  // The atlas figure follows the card's sex and age.
  void AtlasFollowsCard(const TTVNode& Patient);
  void ShowError(const QString& Text);
  // The buttons of ShowError's box: a single Cancel while closing.
  TMessageButtons FErrorButtons = TMessageButtons::Ok;
  // A click on the trend: the participant's examination list shows, the examination is
  // selected, and the trend stays in view.
  void SelectFromDynamics(const std::string& ExamID);

  // Steps of the examination selection that belong to the main window.
  void ExaminationSelected(const TSelectedExamination& Exam, bool SexChange) override;
  void SelectionCleared() override;

  // Tells the user once per record and run which records could not be read (their cards show
  // empty and are not saved over them).
  void NoteUnreadable(const TDBObject& Cursor, std::vector<std::string>& Texts);
  void TellUnreadable(const std::vector<std::string>& Texts);
  // The two kinds of ImportRecordFile: an ECG file through the channel window and a worker
  // with progress; a text of RR intervals (the place where their import is called).
  bool ImportECGRecordFile(const QString& File);
  bool ImportRRFile(const QString& File);
  // Whether to write over the record at Path that another program changed since it was read.
  bool ConfirmOverwriteChanged(const std::string& Title, const std::string& Path);

  // Commands and panels; tests reach them by their object names.
  QAction *ActPatientAdd = nullptr, *ActPatientDel = nullptr, *ActSeanceAdd = nullptr,
          *ActSeanceDel = nullptr, *ActSeanceImport = nullptr;
  QToolButton* tbPatientAddFromText = nullptr;

  QLabel* PPatientCaption = nullptr;
  QToolButton* sbPatientView = nullptr;

  QTabWidget* PageControl1 = nullptr;
  QWidget *TabSheet2 = nullptr, *TabSheet3 = nullptr;
  QPushButton* sBitBtn5 = nullptr;
  // Over the results of an aborted examination: the note and "Начать обследование".
  QFrame* pAborted = nullptr;
  QPushButton* sbRecordAgain = nullptr;
  QTabWidget* pcResults = nullptr;
  QWidget *tsDiet = nullptr, *tsConstitutionChart = nullptr;
  QTextEdit* reObrazJizni = nullptr;
  std::optional<std::string> FLifestyleShown; // the constitution whose text it holds
  TChartWidget* Chart1 = nullptr;             // the constitution chart (hidden page)
  TfmSignalsview* fmSignalsView = nullptr;
  char SavedSeparator = '.';
  std::string DefDBPath;
  TfmPatientTV* fmPatientTV = nullptr;
  QAction *ActPatientFind = nullptr, *ActSetup = nullptr, *ActHelp = nullptr,
          *ActHelpAbout = nullptr, *ActExit = nullptr, *ActExportXlsx = nullptr;
  QToolBar* TB = nullptr;
  QMenu* pmPatientTV = nullptr;
  QWidget* PatientsTab = nullptr;
  QWidget* TabSheet1 = nullptr;
  TPatientCard* Card = nullptr; // "Информация" (TabSheet1)
  QWidget *tsECG = nullptr, *sTabSheet5 = nullptr, *sTabSheet2 = nullptr, *sTabSheet3 = nullptr,
          *tsAurKesan = nullptr, *tsConclusion = nullptr;
  TProgramOptions FOptions;
  std::set<std::string> FToldUnreadable;
  // The card's record as it was when the card was filled: a save over a newer version asks.
  std::string FCardID;
  TFileStamp FCardStamp;
  std::unique_ptr<TFrameResultsView> FResultsView;
  bool FShown = false;
  bool FClosing = false;
};

#include "shell/gui/Main.h"
#include "shell/gui/RRImportDialog.h"

#include "acquisition/gui/SesDuration.h"
#include "acquisition/gui/Training.h"
#include "analysis/DecimalSeparator.h"
#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "base/gui/Icons.h"
#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "platform/charts/ChartWidget.h"
#include "platform/richtext/RtfReader.h"
#include "recommend/gui/ConclusionPage.h"
#include "recommend/gui/RecommendationPages.h"
#include "results/gui/ResultCharts.h"
#include "results/gui/SignalsView.h"
#include "shell/gui/DynamicsPage.h"
#include "shell/gui/ECGImportDialog.h"
#include "shell/gui/TextInput.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <filesystem>

namespace {
const QString kShowSeancesHint =
    QStringLiteral("Показать список обследований\r\nдля указанного участника");
const QString kShowPatientsHint = QStringLiteral("Показать список участников");
constexpr int kTransitionMs = 500;
} // namespace

void TWindowMessageSink::ShowMessage(TMessageKind Kind, TMessageButtons Buttons,
                                     const std::string& Text) {
  if (FShow)
    FShow(Kind, Buttons, ToQString(Text));
}

// The results frame as the examination-selection chain sees it.
class TFrameResultsView : public TResultsView {
public:
  explicit TFrameResultsView(TfmSignalsview& Frame) : F(Frame) {}
  bool SaveChanges(bool ShowMessage, bool CanCancel) override {
    return F.SaveChanges(ShowMessage, CanCancel);
  }
  void SetSessionID(const std::string& ID) override { F.SetSessionID(ID); }
  bool Analysing() const override { return F.Analysing(); }
  std::string SessionID() const override { return F.SessionID(); }
  void DiscardChanges() override { F.DiscardChanges(); }
  void FolderRenamed(const std::string&, const std::string& NewID) override {
    F.FolderRenamed(NewID);
  }
  std::optional<TVPK> Factors() const override {
    if (!F.HasResults())
      return std::nullopt;
    return TVPK{F.V, F.P, F.K};
  }
  std::string GetMeridiansStr() const override { return F.GetMeridiansStr(); }
  void AtlasSetParams(const std::string& Sex, const std::string& Age) override {
    F.AtlasSetParams(Sex, Age);
  }
  void SetAutoExclude(bool On) override { F.SetAutoExclude(On); }

private:
  TfmSignalsview& F;
};

// ------------------------------------------------------------------------------ creation

TfmMain::TfmMain(const TProgramOptions& Options, QWidget* Parent, TWorkExecutor* Executor)
    : QMainWindow(Parent), FOptions(Options) {
  setObjectName(QStringLiteral("fmMain"));
  Report = [this](TMessageKind Kind, TMessageButtons Buttons, const QString& Text) {
    ShowMessageBox(this, QStringLiteral("Кесан-Ритм"), Kind, Buttons, Text);
  };
  Messages = std::make_unique<TWindowMessageSink>(
      [this](TMessageKind Kind, TMessageButtons Buttons, const QString& Text) {
        Report(Kind, Buttons, Text);
      });
  Confirm = [this](const QString& Question) {
    QMessageBox Box(QMessageBox::Question, QStringLiteral("Кесан-Ритм"), Question,
                    QMessageBox::Yes | QMessageBox::No, this);
    Box.setDefaultButton(QMessageBox::No);
    return Box.exec() == QMessageBox::Yes;
  };

  // Skins: the built-in glass skin unless another was asked for.
  sSkinManager1 = new TSkinManager(this);
  sSkinManager1->SetSkinDirectory(ToQString(AppPath() + "Skins"));
  QString SkinError;
  if (!FOptions.Skin.empty() && !sSkinManager1->SetActiveSkin(ToQString(FOptions.Skin), &SkinError))
    qWarning("%s", qPrintable(SkinError));
  if (FOptions.Skin.empty() || !SkinError.isEmpty())
    sSkinManager1->SetActiveSkin(TSkinManager::kDefaultSkin);

  CreateActions();
  CreateRightPanel();
  CreateLeftPanel();
  auto* Split = new QSplitter(this);
  Split->setObjectName(QStringLiteral("Splitter1"));
  Split->addWidget(PatientsTab);
  Split->addWidget(PageControl1);
  Split->setStretchFactor(1, 1);
  Split->setSizes({330, 1000});
  KeepSplitterSizes(Split, QStringLiteral("Main"));
  setCentralWidget(Split);

  setWindowTitle(QStringLiteral("Кесан-Ритм"));
  setWindowIcon(AppIcon());

  // The results frame on its page.
  fmSignalsView = new TfmSignalsview(tsECG);
  fmSignalsView->setObjectName(QStringLiteral("fmSignalsView"));
  tsECG->layout()->setContentsMargins(0, 0, 0, 0);
  tsECG->layout()->addWidget(fmSignalsView);
  fmSignalsView->ParticipantProvider = [this] {
    TFrameParticipant P;
    const TCardValues C = Card->Values();
    P.Name = FromQString(Card->Name());
    P.Surname = FromQString(Card->Surname());
    P.Sex = C.Sex;
    P.Age = C.Age;
    P.Body = C.Body;
    return P;
  };
  fmSignalsView->ProfileProvider = [this] {
    return Selection ? Selection->Current().Profile : TVPK{};
  };
  fmSignalsView->Tell = [this](const QString& Text) { Report(TMessageKind::Warning, Text); };
  FResultsView = std::make_unique<TFrameResultsView>(*fmSignalsView);
  // Loading and analysing an examination runs on the worker, so the window stays usable on
  // a long recording.
  fmSignalsView->SetExecutor(Executor);

  // Numbers are shown with "," until the first analysis.
  SavedSeparator = QLocale::system().decimalPoint().isEmpty()
                       ? '.'
                       : static_cast<char>(QLocale::system().decimalPoint().at(0).toLatin1());
  SetDecimalSeparator(',');

  DefDBPath = FOptions.Db.empty() ? DatabaseRoot() : AddTrailingBackslash(FOptions.Db);
  Database.OnIDChanged = [this](const TDBObject& O, const std::string& OldID,
                                const std::string& NewID) { DatabaseIDChanged(O, OldID, NewID); };
  Database.OnRecordChanged = [this](const TDBObject& O) {
    return ConfirmOverwriteChanged(O.RecordTitle(), O.ID() + "Info.txt");
  };
  Selection = std::make_unique<TExaminationSelection>(Database, *Messages);
  Selection->SetResultsView(FResultsView.get());
  // The frame's analysis (of a load or of a marker edit) arrives from its worker: the chain
  // goes on with the profile and the pages.
  connect(fmSignalsView, &TfmSignalsview::AnalysisDone, this,
          [this] { Selection->AnalysisArrived(); });
  Selection->CardValues = [this] { return Card->Values(); };
  Selection->AddObserver(this);

  // The recommendation workbook; a workbook that cannot be read leaves the pages empty.
  std::string WorkbookError;
  try {
    Tables.StartUp(WorkbookError);
  } catch (...) {
  }
  tsAurKesan->setProperty("Shown", !Tables.Suppliers.empty());
  pcResults->setTabVisible(pcResults->indexOf(tsAurKesan), !Tables.Suppliers.empty());
  // The recommendation pages follow the selected examination.
  Pages =
      new TRecommendationPages(Tables, *Messages, sTabSheet2, sTabSheet3, tsAurKesan, tsDiet, this);
  Selection->AddObserver(Pages);
  Pages->ReadOnlyMenu().Attach(reObrazJizni);
  // The conclusion document follows the selection after the pages it takes pieces from.
  Conclusion = new TConclusionPage(Tables, Pages, reObrazJizni, tsConclusion);
  tsConclusion->layout()->addWidget(Conclusion);
  Conclusion->Participant = [this] { return TParticipantText{Card->Surname(), Card->Age()}; };
  Conclusion->DocumentName = [this] {
    return fmSignalsView->ProposedFileName(TfmSignalsview::kConclusionPrefix, QString());
  };
  Conclusion->ResultsAvailable = [this] {
    return Selection->ResultsView() && Selection->ResultsView()->Factors().has_value();
  };
  Conclusion->Report = [this](TMessageKind Kind, TMessageButtons Buttons, const QString& Text) {
    Report(Kind, Buttons, Text);
  };
  Selection->AddObserver(Conclusion);

  PageControl1->setCurrentIndex(0);
  pcResults->setCurrentIndex(0);
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet2), false);
  PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), false);
  pcResults->setTabVisible(pcResults->indexOf(tsConstitutionChart), false);

  fmFind = new TfmFind(this);
  fmFind->OnTextChanged = [this](const QString& T) { FindTextChanged(T); };
  fmRVFEditor = new TfmRVFEditor(this);
  fmTextInput = new TfmTextInput(this);
  fmTraining = new TfmTraining(*Database.Patient, *Messages, this);
  fmSesDuration = new TfmSesDuration(this);
  AskDuration = [this](std::string& Time) { return fmSesDuration->Execute(Time); };
  Record = [this](const std::string& ID, const std::string& Time) {
    return fmTraining->Execute(ID, Time);
  };
  fmECGChannel = new TfmECGChannel(this);
  AskECGChannel = [this](const QString& FileName, const TECGFileInfo& Info,
                         TECGImportOptions& Options) {
    return fmECGChannel->Execute(FileName, Info, Options);
  };
  AskRRImport = [this](const QString& FileName, const TRRFileText& Text,
                       std::vector<double>& Seconds) {
    TRRImportDialog Dialog(Text, FileName, this);
    if (Dialog.exec() != QDialog::Accepted || Dialog.Seconds().empty())
      return false;
    Seconds = Dialog.Seconds();
    return true;
  };
  AskImportFile = [this](QString& File) {
    File = OpenFileDialog(
        this, QStringLiteral("Импорт записи из файла"),
        QStringLiteral("Записи ЭКГ и RR-интервалы (*.edf *.EDF *.bdf *.BDF *.rec *.hea *.gdf "
                       "*.scp *.xml *.txt *.csv);;"
                       "Записи ЭКГ: EDF, BDF, WFDB, GDF, SCP-ECG, HL7aECG (*.edf *.EDF *.bdf "
                       "*.BDF *.rec *.hea *.gdf *.scp *.xml);;"
                       "RR-интервалы (*.txt *.csv);;Все файлы (*)"));
    return !File.isEmpty();
  };
  AskImportText = [this](QString& Text) {
    if (!fmTextInput->Execute())
      return false;
    Text = fmTextInput->sMemo1->toPlainText();
    return true;
  };

  // Tab goes from the participant list to the card's first field (set last: placing a widget
  // in its panel moves it in the focus chain).
  if (auto* First = Card->findChild<QLineEdit*>(QStringLiteral("ENickName")))
    setTabOrder(PatientTV, First);

  // The action state follows whenever the program is idle.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { ActionList1Update(); });
}

TfmMain::~TfmMain() {
  Database.OnIDChanged = nullptr;
  if (fmSignalsView)
    fmSignalsView->disconnect(this);
  if (Selection) {
    Selection->RemoveObserver(this);
    if (Pages)
      Selection->RemoveObserver(Pages);
    if (Conclusion)
      Selection->RemoveObserver(Conclusion);
  }
  // The lists' handlers refer to this window; the lists die with their forms.
  PatientTV->OnFocusChanging = nullptr;
  PatientTV->OnFocusChanged = nullptr;
  CourseTV->OnFocusChanging = nullptr;
}

void TfmMain::CreateActions() {
  auto Make = [this](const char* Name, const QString& Caption, int Image, bool Hint) {
    auto* A = new QAction(Caption, this);
    A->setObjectName(QLatin1String(Name));
    if (Image >= 0)
      A->setIcon(ActionImage(Image));
    A->setToolTip(Hint ? Caption : QString());
    return A;
  };
  ActPatientAdd = Make("ActPatientAdd", QStringLiteral("Добавить нового участника"), 0, true);
  ActPatientDel = Make("ActPatientDel", QStringLiteral("Удалить участника"), 1, true);
  ActPatientFind = Make("ActPatientFind", QStringLiteral("Найти участника"), 6, false);
  ActSeanceAdd = Make("ActSeanceAdd", QStringLiteral("Новое обследование"), 2, true);
  ActSeanceDel = Make("ActSeanceDel", QStringLiteral("Удалить обследование"), 3, true);
  ActSeanceImport = Make("ActSeanceImport", QStringLiteral("Импорт записи из файла…"), -1, true);
  ActSeanceImport->setIcon(ProgramIcon("seance-import"));
  ActSetup = Make("ActSetup", QStringLiteral("Настройки программы"), 4, true);
  ActHelp = Make("ActHelp", QStringLiteral("Справка"), 5, true);
  ActHelpAbout = Make("ActHelpAbout", QStringLiteral("О программе"), -1, true);
  ActExit = Make("ActExit", QStringLiteral("Выход"), -1, false);
  ActExportXlsx = Make("ActExportXlsx", QStringLiteral("Экспорт в XLSX…"), -1, false);
  ActPatientFind->setShortcut(QKeySequence::Find);
  ActHelp->setShortcut(QKeySequence::HelpContents);
  ActExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  ActExit->setMenuRole(QAction::QuitRole);
  connect(ActExit, &QAction::triggered, this, &QWidget::close);
  connect(ActPatientAdd, &QAction::triggered, this, &TfmMain::ActPatientAddExecute);
  connect(ActPatientDel, &QAction::triggered, this, &TfmMain::ActPatientDelExecute);
  connect(ActPatientFind, &QAction::triggered, this, &TfmMain::ActPatientFindExecute);
  connect(ActSeanceAdd, &QAction::triggered, this, &TfmMain::ActSeanceAddExecute);
  connect(ActSeanceDel, &QAction::triggered, this, &TfmMain::ActSeanceDelExecute);
  connect(ActSeanceImport, &QAction::triggered, this, &TfmMain::ActSeanceImportExecute);
  connect(ActSetup, &QAction::triggered, this, &TfmMain::ActSetupExecute);
  connect(ActHelp, &QAction::triggered, this, &TfmMain::ActHelpExecute);
  connect(ActHelpAbout, &QAction::triggered, this, &TfmMain::ActHelpAboutExecute);
  connect(ActExportXlsx, &QAction::triggered, this, &TfmMain::ActExportXlsxExecute);

  TB = new QToolBar(QStringLiteral("Команды"), this);
  TB->setObjectName(QStringLiteral("TB"));
  TB->setMovable(false);
  TB->setIconSize(QSize(30, 30));
  TB->setToolButtonStyle(Qt::ToolButtonIconOnly);
  addToolBar(TB);
  auto Button = [this](QAction* A) {
    TB->addAction(A);
    if (auto* W = TB->widgetForAction(A)) {
      W->setObjectName(QStringLiteral("tb") + A->objectName().mid(3));
      W->setFixedSize(38, 38);
    }
  };
  Button(ActPatientAdd);
  Button(ActPatientDel);
  tbPatientAddFromText = new QToolButton(TB);
  tbPatientAddFromText->setObjectName(QStringLiteral("tbPatientAddFromText"));
  tbPatientAddFromText->setIcon(ImportImage());
  tbPatientAddFromText->setIconSize(QSize(30, 30));
  tbPatientAddFromText->setFixedSize(38, 38);
  tbPatientAddFromText->setToolTip(
      QStringLiteral("Просмотр данных, полученных по электронной почте"));
  tbPatientAddFromText->setAutoRaise(true);
  connect(tbPatientAddFromText, &QToolButton::clicked, this, &TfmMain::tbPatientAddFromTextClick);
  TB->addWidget(tbPatientAddFromText);
  Button(ActPatientFind);
  TB->addSeparator();
  Button(ActSeanceAdd);
  Button(ActSeanceImport);
  Button(ActSeanceDel);
  Button(ActSetup);
  Button(ActHelp);

  QMenuBar* MainMenu = menuBar();
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  // Alt with the underlined letter opens a menu.
  QMenu* Patients = MainMenu->addMenu(QStringLiteral("&Участники"));
  Patients->addActions({ActPatientAdd, ActPatientDel, ActPatientFind});
  Patients->addSeparator();
  Patients->addAction(ActExit);
  QMenu* Seances = MainMenu->addMenu(QStringLiteral("&Обследования"));
  Seances->addActions({ActSeanceAdd, ActSeanceImport, ActSeanceDel});
  Seances->addSeparator();
  Seances->addAction(ActExportXlsx);
  QMenu* Setup = MainMenu->addMenu(QStringLiteral("&Настройки"));
  Setup->addAction(ActSetup);
  QMenu* Help = MainMenu->addMenu(QStringLiteral("&?"));
  Help->addAction(ActHelp);
  Help->addSeparator();
  Help->addAction(ActHelpAbout);

  pmPatientTV = new QMenu(this);
  pmPatientTV->setObjectName(QStringLiteral("pmPatientTV"));
  pmPatientTV->addActions({ActPatientAdd, ActPatientDel});
  pmPatientTV->addSeparator();
  pmPatientTV->addAction(ActSeanceImport);
}

void TfmMain::CreateLeftPanel() {
  PatientsTab = new QWidget(this);
  PatientsTab->setObjectName(QStringLiteral("PatientsTab"));
  PatientsTab->setMinimumWidth(240);
  auto* L = new QVBoxLayout(PatientsTab);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  auto* Header = new QWidget(PatientsTab);
  Header->setObjectName(QStringLiteral("PPatientHeader"));
  Header->setAttribute(Qt::WA_StyledBackground);
  auto* H = new QHBoxLayout(Header);
  H->setContentsMargins(0, 2, 4, 2);
  PPatientCaption = new QLabel(Header);
  PPatientCaption->setObjectName(QStringLiteral("PPatientCaption"));
  sbPatientView = new QToolButton(Header);
  sbPatientView->setObjectName(QStringLiteral("sbPatientView"));
  sbPatientView->setIcon(ViewSwitchImage(0));
  sbPatientView->setIconSize(QSize(24, 24));
  sbPatientView->setAutoRaise(true);
  sbPatientView->setVisible(false);
  H->addWidget(PPatientCaption, 1);
  H->addWidget(sbPatientView);
  L->addWidget(Header);

  fcTV = new TFormContainer(PatientsTab);
  fcTV->setObjectName(QStringLiteral("fcTV"));
  L->addWidget(fcTV, 1);
  fmPatientTV = fcTV->CreateForm<TfmPatientTV>();
  fmCourseTV = fcTV->CreateForm<TfmCourseTV>();
  PatientTV = fmPatientTV->TV;
  CourseTV = fmCourseTV->TV;
  PatientTV->PatientIcon = PatientImage();
  PatientTV->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PatientTV, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { pmPatientTV->popup(PatientTV->viewport()->mapToGlobal(P)); });
  PatientTV->OnFocusChanging = [this](TTVNode* O, TTVNode* N) { PatientTVFocusChanging(O, N); };
  PatientTV->OnFocusChanged = [this](TTVNode* N) { PatientTVFocusChanged(N); };
  PatientTV->OnDblClick = [this](TTVNode*) { sbPatientViewClick(); };
  CourseTV->Images = [](int I) { return ActionImage(I); };
  CourseTV->OnFocusChanging = [this](TTVNode* O, TTVNode* N) { CourseTVFocusChanging(O, N); };
  CourseTV->setDragEnabled(true);
  connect(sbPatientView, &QToolButton::clicked, this, &TfmMain::sbPatientViewClick);
}

void TfmMain::CreateRightPanel() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  Card = new TPatientCard;
  connect(Card, &TPatientCard::Edited, this, &TfmMain::CardEdited);
  connect(Card, &TPatientCard::AnamnesisRequested, this, &TfmMain::bAnamnezClick);
  TabSheet1 = Card;
  PageControl1->addTab(TabSheet1, QStringLiteral("Информация"));
  Dynamics = new TDynamicsPage;
  Dynamics->OnSelectExamination = [this](const std::string& ID) { SelectFromDynamics(ID); };
  PageControl1->addTab(Dynamics, QStringLiteral("Динамика"));

  TabSheet2 = new QWidget;
  TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
  auto* L2 = new QVBoxLayout(TabSheet2);
  auto* Text = new QLabel(QStringLiteral("Данное обследование не завершено.\r\nНажмите кнопку "
                                         "ниже, чтобы начать или \r\nпродолжить обследование."),
                          TabSheet2);
  Text->setObjectName(QStringLiteral("sLabel1"));
  Text->setAlignment(Qt::AlignCenter);
  QFont F = Text->font();
  F.setPointSizeF(F.pointSizeF() * 1.3);
  Text->setFont(F);
  sBitBtn5 =
      new QPushButton(ActionImage(2), QStringLiteral("Начать обследование      "), TabSheet2);
  sBitBtn5->setObjectName(QStringLiteral("sBitBtn5"));
  sBitBtn5->setIconSize(QSize(30, 30));
  connect(sBitBtn5, &QPushButton::clicked, this, &TfmMain::RecordFocusedExamination);
  L2->addStretch(1);
  L2->addWidget(Text);
  L2->addSpacing(16);
  L2->addWidget(sBitBtn5, 0, Qt::AlignHCenter);
  L2->addStretch(2);
  PageControl1->addTab(TabSheet2, QStringLiteral("Результаты обследования"));

  TabSheet3 = new QWidget;
  TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
  auto* L3 = new QVBoxLayout(TabSheet3);
  L3->setContentsMargins(2, 2, 2, 2);
  // Above the results of an examination whose recording was cut short: they come from a
  // stub, and the recording can be made again.
  pAborted = new QFrame(TabSheet3);
  pAborted->setObjectName(QStringLiteral("pAborted"));
  pAborted->setFrameShape(QFrame::StyledPanel);
  auto* LA = new QHBoxLayout(pAborted);
  auto* AbortedText = new QLabel(
      QStringLiteral(
          "Запись этого обследования прервана или слишком коротка: результаты неполные."),
      pAborted);
  AbortedText->setObjectName(QStringLiteral("lAborted"));
  QFont AF = AbortedText->font();
  AF.setBold(true);
  AbortedText->setFont(AF);
  sbRecordAgain = new QPushButton(ActionImage(2), QStringLiteral("Начать обследование"), pAborted);
  sbRecordAgain->setObjectName(QStringLiteral("sbRecordAgain"));
  connect(sbRecordAgain, &QPushButton::clicked, this, &TfmMain::RecordFocusedExamination);
  LA->addWidget(AbortedText, 1);
  LA->addWidget(sbRecordAgain);
  pAborted->hide();
  L3->addWidget(pAborted);
  pcResults = new QTabWidget(TabSheet3);
  pcResults->setObjectName(QStringLiteral("pcResults"));
  L3->addWidget(pcResults);
  PageControl1->addTab(TabSheet3, QStringLiteral("Результаты обследования"));

  auto Page = [this](const char* Name, const QString& Caption) {
    auto* W = new QWidget;
    W->setObjectName(QLatin1String(Name));
    pcResults->addTab(W, Caption);
    return W;
  };
  tsECG = Page("tsECG", QStringLiteral("Результаты ВРС"));
  new QVBoxLayout(tsECG);
  sTabSheet5 = Page("sTabSheet5", QStringLiteral("Образ жизни"));
  auto* L5 = new QVBoxLayout(sTabSheet5);
  auto* LifeLabel = new QLabel(QStringLiteral("Ваши рекомендации по образу жизни"), sTabSheet5);
  QFont LF = LifeLabel->font();
  LF.setBold(true);
  LifeLabel->setFont(LF);
  reObrazJizni = new QTextEdit(sTabSheet5);
  reObrazJizni->setObjectName(QStringLiteral("reObrazJizni"));
  reObrazJizni->setReadOnly(true);
  L5->addWidget(LifeLabel);
  L5->addWidget(reObrazJizni, 1);
  sTabSheet2 = Page("sTabSheet2", QStringLiteral("Фито"));
  sTabSheet3 = Page("sTabSheet3", QStringLiteral("Арома"));
  tsAurKesan = Page("tsAurKesan", QStringLiteral("БАД"));
  tsDiet = Page("tsDiet", QStringLiteral("Диета"));
  tsConclusion = Page("tsConclusion", QStringLiteral("Заключение"));
  new QVBoxLayout(tsConclusion);
  tsConclusion->layout()->setContentsMargins(0, 0, 0, 0);
  tsConstitutionChart = Page("tsConstitutionChart", QStringLiteral("Конституция"));
  auto* LC = new QVBoxLayout(tsConstitutionChart);
  Chart1 = new TChartWidget(tsConstitutionChart);
  Chart1->setObjectName(QStringLiteral("Chart1"));
  SetupConstitutionChart(Chart1->Chart());
  LC->addWidget(Chart1);
}

// ---------------------------------------------------------------------- start and close

void TfmMain::showEvent(QShowEvent* E) {
  QMainWindow::showEvent(E);
  if (!FShown)
    QTimer::singleShot(0, this, [this] {
      if (!FShown)
        FormShow();
    });
}

void TfmMain::FormShow() {
  if (FShown)
    return;
  FShown = true;
  Card->SetGeneralInfoVisible(true);
  sbPatientView->setToolTip(kShowSeancesHint);
  PPatientCaption->setText(QStringLiteral("  Участники"));
  fcTV->ShowForm(fmPatientTV, TFormTransition::ftAlpha, kTransitionMs);
  PatientTV->setFocus();
  // One writer per database: a second window would save its stale copies of the records
  // over the first one's.
  const QString DbShown = ToQString(RemoveTrailingBackslash(DefDBPath));
  int LockError = 0;
  switch (DatabaseLock.Acquire(DefDBPath, &LockError)) {
  case TDatabaseLock::TResult::Busy: {
    const QString Text = ToQString(TDatabaseLock::BusyText(FromQString(DbShown)));
    if (!FOptions.Screenshot.empty()) {
      std::fprintf(stderr, "kesan-ritm: %s\n", qPrintable(Text));
      QCoreApplication::exit(1);
    } else {
      Report(TMessageKind::Error, Text);
    }
    FClosing = true; // nothing was opened, so nothing is saved
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  case TDatabaseLock::TResult::Unavailable:
    Report(TMessageKind::Warning,
           QStringLiteral("Базу данных не удалось открыть для записи: %1 (%2). Изменения не "
                          "будут сохранены.")
               .arg(DbShown, ToQString(SystemErrorText(LockError))));
    break;
  case TDatabaseLock::TResult::Locked:
    if (DatabaseLock.ReadOnly())
      Report(TMessageKind::Warning,
             QStringLiteral("База данных открыта только для чтения: %1 (%2). Изменения не "
                            "будут сохранены.")
                 .arg(DbShown, ToQString(SystemErrorText(DatabaseLock.ReadOnlyError()))));
    break;
  }
  // A supplier list that is there but was refused (the built-in one shown instead).
  std::error_code Ec;
  if (!Tables.SupplierProblem.empty() && std::filesystem::exists(SupplierFilePath(), Ec))
    Report(TMessageKind::Warning,
           QStringLiteral("Список поставщиков не использован, предложены встроенные "
                          "поставщики:\n%1")
               .arg(ToQString(Tables.SupplierProblem)));
  Database.Open(DefDBPath);
  FillPatientTV();
  TB->update();
  ApplyStartOptions();
  // Once the start is over: the pages not shown yet are laid out and measured in a moment of
  // their own, not all at once when the first examination's results arrive.
  QTimer::singleShot(kTransitionMs + 50, this, [this] { LayOutHiddenPages(); });
}

void TfmMain::LayOutHiddenPages() {
  // The results page is put in front and back again within this one event, so it is never
  // painted in between: a hidden page's tab controls lay out nothing, and it would otherwise
  // be laid out (and its charts drawn) all at once when the first results arrive.
  QWidget* Front = PageControl1->currentWidget();
  if (!isVisible() || Front == TabSheet3)
    return;
  const QSignalBlocker Quiet(PageControl1);
  PageControl1->setCurrentWidget(TabSheet3);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  PageControl1->setCurrentWidget(Front);
}

void TfmMain::closeEvent(QCloseEvent* E) {
  if (FClosing) {
    E->accept();
    return;
  }
  // A recording under way ends first, its files closed with everything written so far; the
  // recording step then marks the examination as it would after "Прервать".
  if (fmTraining->RecordingOpen())
    fmTraining->EndRecording();
  // Pending edits are saved; a failed save is reported (in a box with Cancel, the program
  // closing anyway) and does not stop the exit.
  FErrorButtons = TMessageButtons::Cancel;
  const auto Restore = qScopeGuard([this] { FErrorButtons = TMessageButtons::Ok; });
  try {
    SavePatientChanges(FocusedPatient());
    // The examination's own pages save, and unsaved marker edits are asked about once, with
    // the choice to stay.
    if (!Selection->SaveAll(true)) {
      E->ignore();
      return;
    }
    // Nothing typed into a conclusion goes without the user's word.
    if (Conclusion && !Conclusion->SaveAllDocuments() &&
        !Confirm(QStringLiteral("Заключение не сохранено. Закрыть программу без сохранения "
                                "заключения?"))) {
      E->ignore();
      return;
    }
  } catch (const std::exception& Ex) {
    ShowError(ToQString(ExceptionText(Ex)));
  }
  FClosing = true;
  Database.OnIDChanged = nullptr;
  fmFind->close();
  E->accept();
}

// ------------------------------------------------------------------------------- lists

void TfmMain::ClearPatientTV() {
  PatientTV->SetFocusedNode(nullptr);
  CourseTV->PatientNode = nullptr;
  PatientTV->Clear();
}

void TfmMain::FillPatientTV() {
  ClearPatientTV();
  TPatientDBObject& Patient = *Database.Patient;
  Patient.SetParentID("");
  PatientTV->BeginUpdate();
  std::vector<std::string> Unreadable;
  for (Patient.First(); !Patient.IsEOF(); Patient.Next()) {
    TPatientData Work;
    ReadCurrentPatient(Work, Patient);
    PatientTV->AddPatient(Work);
    NoteUnreadable(Patient, Unreadable);
  }
  PatientTV->EndUpdate();
  TellUnreadable(Unreadable);
  if (PatientTV->RootNodeCount() > 0) {
    PatientTV->SortByName();
    PatientTV->SetFocusedNode(PatientTV->GetFirst());
  }
}

void TfmMain::FillCourse() {
  CourseTV->Clear();
  CourseTV->PatientNode = PatientTV->GetPatientNode(PatientTV->FocusedNode());
  if (!CourseTV->PatientNode)
    return;
  TSeanceDBObject& Seance = *Database.Seance;
  Seance.SetParentID(CourseTV->PatientNode->Data->ID);
  CourseTV->BeginUpdate();
  std::vector<std::string> Unreadable;
  for (Seance.First(); !Seance.IsEOF(); Seance.Next()) {
    TSeanceData Work;
    ReadSeanceRecord(Work, Seance);
    CourseTV->AddSeance(Work);
    NoteUnreadable(Seance, Unreadable);
  }
  CourseTV->EndUpdate();
  TellUnreadable(Unreadable);
}

bool TfmMain::PatientListShowing() const {
  return fcTV->CurrentForm() != fmCourseTV;
}

void TfmMain::SetPatientObservationView(bool Patient, bool IsRefresh) {
  if (Patient == PatientListShowing() && fcTV->CurrentForm())
    return;
  if (Patient) {
    fcTV->ShowForm(fmPatientTV, TFormTransition::ftMoveRight, kTransitionMs);
    sbPatientView->setToolTip(kShowSeancesHint);
    PPatientCaption->setText(QStringLiteral("  Участники"));
    sbPatientView->setIcon(ViewSwitchImage(0));
    CourseTV->Clear();
    PatientTV->setFocus();
  } else {
    FillCourse();
    fmCourseTV->lblPatientName->setText(Card->Name());
    fcTV->ShowForm(fmCourseTV, TFormTransition::ftMoveLeft, kTransitionMs);
    sbPatientView->setIcon(ViewSwitchImage(1));
    sbPatientView->setToolTip(kShowPatientsHint);
    PPatientCaption->setText(QStringLiteral("  Обследования"));
    // An item view entered with no current node makes its first node current, which here
    // would load that examination; the list is first told that none is current on purpose
    // (the list was just refilled with none, so nothing reacts).
    if (!IsRefresh)
      CourseTV->SetFocusedNode(nullptr);
    CourseTV->setFocus();
    if (IsRefresh)
      CourseTV->SetFocusedNode(CourseTV->GetFirst());
  }
}

void TfmMain::sbPatientViewClick() {
  if (PatientTV->RootNodeCount() == 0 || !PatientTV->FocusedNode())
    return;
  SaveChanges();
  SetPatientObservationView(!PatientListShowing(), true);
}

TTVNode* TfmMain::FocusedPatient() const {
  return PatientTV->GetPatientNode(PatientTV->FocusedNode());
}

TSeanceData* TfmMain::FocusedSeance() const {
  return PatientListShowing() ? nullptr : CourseTV->GetSeanceData(CourseTV->FocusedNode());
}

void TfmMain::PatientTVFocusChanging(TTVNode* OldNode, TTVNode* NewNode) {
  TTVNode* POld = PatientTV->GetPatientNode(OldNode);
  TTVNode* PNew = PatientTV->GetPatientNode(NewNode);
  if (POld && POld != PNew)
    SavePatientChanges(POld);
  if (NewNode && NewNode != OldNode && PNew != POld)
    FillPatientInfo(PNew->Data->ID);
}

void TfmMain::PatientTVFocusChanged(TTVNode* Node) {
  if (!Node)
    FillPatientInfo("");
}

void TfmMain::CourseTVFocusChanging(TTVNode* OldNode, TTVNode* NewNode) {
  Selection->FocusChanging(CourseTV->GetSeanceData(OldNode), CourseTV->GetSeanceData(NewNode));
}

void TfmMain::ActionList1Update() {
  const bool HasPatient = PatientTV->RootNodeCount() > 0 && PatientTV->FocusedNode();
  if (sbPatientView->isVisibleTo(sbPatientView->parentWidget()) != HasPatient)
    sbPatientView->setVisible(HasPatient);
  // The participant's trend follows the focused participant and the examination shown.
  const TTVNode* Focused = FocusedPatient();
  const int ID = PageControl1->indexOf(Dynamics);
  if (PageControl1->isTabVisible(ID) != (Focused != nullptr))
    PageControl1->setTabVisible(ID, Focused != nullptr);
  Dynamics->SetParticipant(Focused ? Focused->Data->ID : std::string());
  Dynamics->SetShownExamination(Selection->Current().ExamID);
  const TSeanceData* Seance = FocusedSeance();
  const bool Incomplete = Seance && !IsSeanceComplete(*Seance);
  const bool Complete = Seance && IsSeanceComplete(*Seance);
  const int I2 = PageControl1->indexOf(TabSheet2), I3 = PageControl1->indexOf(TabSheet3);
  if (PageControl1->isTabVisible(I2) != Incomplete)
    PageControl1->setTabVisible(I2, Incomplete);
  if (PageControl1->isTabVisible(I3) != Complete)
    PageControl1->setTabVisible(I3, Complete);
  const bool Aborted = Seance && IsSeanceAborted(*Seance);
  if (pAborted->isVisibleTo(TabSheet3) != Aborted)
    pAborted->setVisible(Aborted);
  ActPatientDel->setEnabled(HasPatient);
  ActSeanceDel->setEnabled(Seance != nullptr);
}

// Steps 5, 6 and 9 of the selection: the constitution chart, the page, the lifestyle text.
void TfmMain::ExaminationSelected(const TSelectedExamination& Exam, bool SexChange) {
  FillConstitutionChart(Chart1->Chart(), Exam.Profile);
  if (!SexChange) {
    ActionList1Update();
    PageControl1->setCurrentWidget(Exam.Complete ? TabSheet3 : TabSheet2);
  }
  Chart1->update();
  // The text of the same constitution is already there (the page is read-only): reading and
  // laying it out again would cost the window's thread more than anything else here.
  if (FLifestyleShown != Exam.Dominant) {
    reObrazJizni->clear();
    FLifestyleShown.reset();
    try {
      const std::string Rtf = LifestyleDocument(Exam.Dominant);
      if (ReadRtf(QByteArray(Rtf.data(), qsizetype(Rtf.size())), *reObrazJizni->document()))
        FLifestyleShown = Exam.Dominant;
    } catch (const std::exception&) {
      // A lifestyle text that cannot be read leaves the page empty.
    }
  }
  reObrazJizni->moveCursor(QTextCursor::Start);
}

void TfmMain::SelectionCleared() {
  reObrazJizni->clear();
  FLifestyleShown.reset();
}

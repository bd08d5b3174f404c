// The main window's commands: participants and examinations added, removed, recorded,
// imported and found; help, setup and the start-up options.
#include "shell/gui/Main.h"

#include "acquisition/gui/Training.h"
#include "base/SharedRoutines.h"
#include "base/SystemErrors.h"
#include "platform/QtText.h"
#include "recommend/gui/ConclusionPage.h"
#include "results/gui/SignalsView.h"
#include "shell/NewExamination.h"
#include "shell/ParticipantFind.h"
#include "shell/RemoteImport.h"
#include "shell/gui/AboutForm.h"
#include "shell/gui/DynamicsPage.h"
#include "shell/gui/HelpWindow.h"
#include "shell/gui/SetupSkin.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

// ----------------------------------------------------------------------------- commands

void TfmMain::ActPatientAddExecute() {
  // Edits pending in the card are written first, because the steps below move the participant
  // cursor and then the card to the new record.
  SaveChanges();
  TPatientDBObject& Patient = *Database.Patient;
  Patient.SetParentID("");
  bool Added = false;
  try {
    // Add can fail in two ways, by throwing or by returning false, and each gets its own message.
    // The list is touched only after both are ruled out.
    Added = Patient.Add("");
  } catch (const std::exception& Ex) {
    ShowError(
        QStringLiteral("Не удалось добавить участника:\n%1").arg(ToQString(ExceptionText(Ex))));
    return;
  }
  if (!Added) {
    // errno is copied before anything else runs, since building the message may call library code
    // that overwrites it.
    const int Why = errno; // of the folder that could not be made
    ShowError(QStringLiteral("Не удалось добавить участника: папка базы данных недоступна для "
                             "записи (%1).\n%2")
                  .arg(ToQString(SystemErrorText(Why)), ToQString(Database.DataPath)));
    return;
  }
  TPatientData Work;
  ReadCurrentPatient(Work, Patient);
  // The view is switched to the participant list before the node is added. Sorting comes before
  // focusing, so the focus is set once the new row has its final place.
  SetPatientObservationView(true, false);
  TTVNode* Node = PatientTV->AddPatient(Work);
  PatientTV->SortByName();
  PatientTV->SetFocusedNode(Node);
  PatientTV->RepaintNode(Node);
  // The card's page comes to the front first, so that the name field is visible when it takes the
  // focus.
  PageControl1->setCurrentWidget(TabSheet1);
  Card->FocusName();
}

void TfmMain::ActPatientDelExecute() {
  TTVNode* P = FocusedPatient();
  if (!P)
    return;
  // The ID is copied because FillPatientTV rebuilds the list. After that call P must not be used,
  // while the ID still serves to find the participant again.
  const std::string ID = P->Data->ID;
  if (!Confirm(QStringLiteral("Удалить участника «%1» и все его обследования?")
                   .arg(ToQString(P->Data->Caption))))
    return;
  TPatientDBObject& Patient = *Database.Patient;
  Patient.SetParentID("");
  if (!Patient.Find(ID) || !Patient.Delete()) {
    ShowError(QStringLiteral("Не удалось удалить участника «%1»: папка\n%2\nне удалена "
                             "(полностью или частично).")
                  .arg(ToQString(P->Data->Caption), ToQString(ID)));
    // A failed deletion may have removed part of the folder, so the list is read again from what
    // is left. The participant is focused again if it is still listed.
    FillPatientTV();
    if (TTVNode* Again = PatientTV->FindByID(ID))
      PatientTV->SetFocusedNode(Again);
    return;
  }
  // Nothing of the deleted participant is written any more.
  P->Data->Modify = false;
  Conclusion->Forget(ID);
  Selection->Forget(ID);
  // The row is taken while the node is still in the model; after the refill it could no longer be
  // looked up.
  int Row = PatientTV->Model()->RowOf(P);
  SetPatientObservationView(true, false);
  FillPatientTV();
  // Forget before the refill and ClearForgotten after it form a bracket, here and in
  // ActSeanceDelExecute. The focus changes caused by the refill thus happen while the deleted ID
  // is still marked as forgotten.
  Selection->ClearForgotten();
  // The focus goes to the row that moved into the gap, or to the new last row. With five
  // participants and row 4 deleted, four remain and min(4, 3) gives 3; when the only one is
  // deleted, the result is -1 and nothing is focused.
  Row = std::min(Row, PatientTV->RootNodeCount() - 1);
  if (Row >= 0)
    PatientTV->SetFocusedNode(PatientTV->RootNode(Row));
}

void TfmMain::ActSeanceAddExecute() {
  TTVNode* P = FocusedPatient();
  if (!P) {
    Report(TMessageKind::Warning, QStringLiteral("Укажите, пожалуйста, участника тестирования"));
    return;
  }
  // The examination list is brought up before recording, so the new examination appears in the
  // list the user is looking at. The null argument makes StartExamination create one.
  SetPatientObservationView(false, false);
  StartExamination(nullptr);
}

void TfmMain::RecordFocusedExamination() {
  if (const TSeanceData* S = FocusedSeance()) {
    const TSeanceData Copy = *S; // the list is refilled during the recording step
    StartExamination(&Copy);
  }
}

// The duration is asked before anything is changed, so cancelling leaves no trace. After that the
// order is: save what is pending, get an examination ID, record, mark the examination, refill the
// list. The result depends on the number of records written, not on whether the mark could be
// saved.
bool TfmMain::StartExamination(const TSeanceData* Existing) {
  TTVNode* P = FocusedPatient();
  if (!P)
    return false;
  std::string Time;
  if (!AskDuration(Time))
    return false; // nothing is created
  // Whatever is pending for the examination shown is saved before the list is refilled.
  SaveChanges();
  Selection->SaveAll(false);
  const std::string PatientID = P->Data->ID;
  std::string ID;
  if (Existing) {
    ID = Existing->ID;
  } else {
    // An empty ID means that the examination could not be created. Nothing has been recorded at
    // this point, so there is nothing to undo.
    ID = CreateExamination(*Database.Seance, PatientID, NowDateText());
    if (ID.empty()) {
      ShowError(
          QStringLiteral("Не удалось создать обследование в папке\n%1").arg(ToQString(PatientID)));
      return false;
    }
  }
  // The recording reads its settings and the participant's name from the participant cursor.
  Database.Patient->SetParentID("");
  Database.Patient->Find(PatientID);
  Record(ID, Time);
  // Only an examination created by this call is discarded. One passed in as Existing held data
  // before and must survive a sensor failure.
  if (!Existing && fmTraining->SensorFailed()) {
    // Nothing began: the examination made for it goes again (the warning was shown).
    DiscardExamination(*Database.Seance, ID);
    return false;
  }
  const TRecordingResult Result = fmTraining->RecordingResult();
  // The count comes from the stream that was recorded. With WithoutECG set, 300 RRRecords and 0
  // ECGRecords give 300, so a recording without ECG still counts as successful.
  const int Written = Result.WithoutECG ? Result.RRRecords : Result.ECGRecords;
  try {
    // A failure here is reported but does not end the function: the recording exists by now, so
    // the list is still refilled and the examination shown.
    FinishExamination(*Database.Seance, ID, Result);
  } catch (const std::exception& Ex) {
    // After a failed write the recording has said what happened; the record may still
    // say what it said before.
    ShowError((ExaminationMarkOf(Result) == TExaminationMark::Incomplete
                   ? QStringLiteral("Не удалось сохранить состояние обследования:\n%1")
                   : QStringLiteral("Запись сохранена, но обследование не отмечено "
                                    "завершённым:\n%1"))
                  .arg(ToQString(ExceptionText(Ex))));
  }
  if (FClosing)
    return Written > 0; // the main window closed during the recording: nothing to show
  // The list is refilled and the examination focused; a recording into the examination
  // already shown is loaded again.
  if (Selection->ResultsView() && Selection->ResultsView()->SessionID() == ID) {
    // The old markers are dropped while the view still holds this session. Emptying the session ID
    // afterwards keeps the view from taking the examination focused below for the one it already
    // shows.
    Selection->ResultsView()->DiscardChanges(); // markers of the old recording
    Selection->ResultsView()->SetSessionID("");
  }
  FillCourse();
  if (TTVNode* N = CourseTV->FindByID(ID))
    CourseTV->SetFocusedNode(N);
  ActionList1Update();
  return Written > 0;
}

void TfmMain::tbPatientAddFromTextClick() {
  QString Text;
  if (!AskImportText(Text))
    return;
  ImportRemoteText(Text);
}

// The text is parsed and checked as a whole, then confirmed, and only then is anything stored.
// Later failures return false but do not undo earlier steps: a participant REMOTE created here
// stays in the list even if its examination cannot be made.
bool TfmMain::ImportRemoteText(const QString& Text) {
  TRemoteText Remote;
  const TRemoteTextCheck Check = ReadRemoteText(FromQString(Text), Remote);
  if (Check != TRemoteTextCheck::Ok) {
    ShowError(ToQString(RemoteTextMessage(Check)));
    return false;
  }
  // The practitioner sees what the examination gets before anything is stored, and an
  // earlier import is replaced only on their word.
  bool Overwrites = false;
  if (TTVNode* Existing = PatientTV->FindByCaption("REMOTE")) {
    // Only a look: the examination cursor goes back to the participant it listed.
    const std::string Parent = Database.Seance->ParentID();
    // A participant REMOTE without examinations gives an empty ID, so Overwrites stays false and
    // the question does not speak of replacing data.
    Overwrites = !FirstExamination(*Database.Seance, Existing->Data->ID).empty();
    Database.Seance->SetParentID(Parent);
  }
  if (!Confirm(ToQString(RemoteTextSummary(Remote)) +
               (Overwrites ? QStringLiteral("\n\nДанные предыдущего импорта будут заменены. "
                                            "Продолжить?")
                           : QStringLiteral("\n\nПоказать эти данные как обследование "
                                            "участника REMOTE?"))))
    return false;

  // The participant list shows while the import runs.
  if (!PatientListShowing()) {
    SaveChanges();
    SetPatientObservationView(true, false);
  }
  // The node is looked up again instead of being kept from the check above, so that no pointer is
  // carried across the saving and the change of view.
  TTVNode* RemoteNode = PatientTV->FindByCaption("REMOTE");
  if (!RemoteNode) {
    SaveChanges();
    TPatientDBObject& Patient = *Database.Patient;
    Patient.SetParentID("");
    bool Added = false;
    // An exception leaves Added false, so both kinds of failure end in the one message below.
    try {
      Added = Patient.Add("REMOTE");
    } catch (const std::exception&) {
    }
    if (!Added) {
      ShowError(QStringLiteral("Не удалось создать участника REMOTE в папке\n%1")
                    .arg(ToQString(Database.DataPath)));
      return false;
    }
    TPatientData Work;
    ReadCurrentPatient(Work, Patient);
    RemoteNode = PatientTV->AddPatient(Work);
    PatientTV->SortByName();
  }
  // REMOTE must be focused before the card's sex and age are set, because the card edits whichever
  // participant it is showing.
  PatientTV->SetFocusedNode(RemoteNode);
  PatientTV->RepaintNode(RemoteNode);

  const char Sex = Remote.Sex();
  Card->SetSex(Sex);
  Card->SetAge(ToQString(Remote.Value("Age")));

  FillCourse();
  // This yields the examination to write into, an earlier import's or a new one. An empty ID means
  // failure, and the list is refilled even then.
  const std::string TargetID =
      RemoteTargetExamination(*Database.Seance, RemoteNode->Data->ID, NowDateText());
  if (TargetID.empty()) {
    ShowError(QStringLiteral("Не удалось создать обследование участника REMOTE."));
    FillCourse();
    return false;
  }
  try {
    SaveRemoteText(TargetID, Remote);
  } catch (const std::exception& Ex) {
    ShowError(QStringLiteral("Данные не сохранены:\n%1").arg(ToQString(ExceptionText(Ex))));
    FillCourse();
    return false;
  }
  if (Selection->ResultsView() && Selection->ResultsView()->SessionID() == TargetID)
    Selection->ResultsView()->SetSessionID("");
  FillCourse();
  SetPatientObservationView(false, false);
  // The focus is cleared first so that focusing the target counts as a change, even if the refill
  // has already put the focus on it.
  CourseTV->SetFocusedNode(nullptr);
  if (TTVNode* N = CourseTV->FindByID(TargetID))
    CourseTV->SetFocusedNode(N);
  CourseTV->viewport()->update();
  ActionList1Update();
  return true;
}

void TfmMain::ActSeanceDelExecute() {
  TTVNode* Node = CourseTV->FocusedNode();
  TSeanceData* S = FocusedSeance();
  if (!S)
    return;
  // The ID is copied because S belongs to a list node that FillCourse replaces, while Forget and
  // the cursor need the ID itself.
  const std::string ID = S->ID;
  if (!Confirm(QStringLiteral("Удалить обследование от %1?").arg(ToQString(S->Date))))
    return;
  TSeanceDBObject& Seance = *Database.Seance;
  // The parent is derived from the examination's own ID, so the cursor searches the right
  // participant whatever it listed before.
  Seance.SetParentID(TDB::GetParentIDFromID(ID));
  if (!Seance.Find(ID) || !Seance.Delete()) {
    ShowError(QStringLiteral("Не удалось удалить обследование от %1: папка\n%2\nне удалена "
                             "(полностью или частично).")
                  .arg(ToQString(S->Date), ToQString(ID)));
    return;
  }
  // Its pending edits are dropped instead of being written into a deleted folder.
  Conclusion->Forget(ID);
  Selection->Forget(ID);
  int Row = CourseTV->Model()->RowOf(Node);
  FillCourse();
  Selection->ClearForgotten();
  // As for participants, the next row or the last one is focused: deleting row 2 of three leaves
  // two, and min(2, 1) gives 1. An emptied list gives -1 and no focus.
  Row = std::min(Row, CourseTV->RootNodeCount() - 1);
  if (Row >= 0)
    CourseTV->SetFocusedNode(CourseTV->RootNode(Row));
}

void TfmMain::ActPatientFindExecute() {
  // If the window is already open, show() changes nothing; raise and activateWindow then bring it
  // to the front.
  fmFind->show();
  fmFind->raise();
  fmFind->activateWindow();
}

// The participant list is brought up even for an empty text, but the focus moves only on a match.
// A text that finds nobody leaves the current participant selected.
void TfmMain::FindTextChanged(const QString& Text) {
  if (!PatientListShowing())
    sbPatientViewClick();
  if (Text.isEmpty())
    return;
  const std::string Typed = FromQString(Text);
  // The identifier rule needs only the captions; the records are read only when it finds
  // nobody.
  std::vector<TFindCandidate> Candidates(PatientTV->RootNodeCount());
  // Candidates are filled in row order, so the index that FindParticipant returns is also the row
  // in the list.
  for (int i = 0; i < PatientTV->RootNodeCount(); ++i)
    Candidates[i].Caption = PatientTV->RootNode(i)->Data->Caption;
  TFindResult Found = FindParticipant(Candidates, Typed);
  if (Found.Index < 0) {
    // The second pass reads a record for each participant, which is slow on a large database, so
    // it runs only after the captions gave a negative index.
    for (int i = 0; i < PatientTV->RootNodeCount(); ++i)
      ReadFindDetails(PatientTV->RootNode(i)->Data->ID, Candidates[i]);
    Found = FindParticipant(Candidates, Typed);
  }
  if (Found.Index >= 0) {
    TTVNode* N = PatientTV->RootNode(Found.Index);
    PatientTV->SetFocusedNode(N);
    PatientTV->RepaintNode(N);
  }
}

// The leading :: picks the free function of the same name. Without it the lookup would stop at
// this member, which takes no arguments, and the call would not compile. ActHelpExecute does the
// same.
void TfmMain::ActSetupExecute() {
  ::ActSetupExecute(*sSkinManager1, this);
}

void TfmMain::ActHelpExecute() {
  ::ActHelpExecute(this);
}

void TfmMain::ActHelpAboutExecute() {
  TfmAbout About(this);
  About.exec();
}

// ------------------------------------------------------------------------ start options

QStringList TfmMain::ResultsPageCaptions() const {
  // Hidden tabs are left out together with the pages inside them. ShowResultsPage relies on this
  // list to refuse a page that cannot be shown now.
  QStringList C;
  if (PageControl1->isTabVisible(PageControl1->indexOf(Dynamics)))
    C << PageControl1->tabText(PageControl1->indexOf(Dynamics)) << Dynamics->PageCaptions();
  if (!PageControl1->isTabVisible(PageControl1->indexOf(TabSheet3)))
    return C;
  for (int i = 0; i < pcResults->count(); ++i)
    if (pcResults->isTabVisible(i))
      C << pcResults->tabText(i);
  return C + fmSignalsView->PageCaptions();
}

bool TfmMain::ShowResultsPage(const QString& Caption) {
  if (!ResultsPageCaptions().contains(Caption))
    return false;
  // The tab's own caption shows the page as it was left. For another caption SetCurrentPage is
  // tried, and a false result sends the search on to the results area.
  if (Caption == PageControl1->tabText(PageControl1->indexOf(Dynamics)) ||
      Dynamics->SetCurrentPage(Caption)) {
    PageControl1->setCurrentWidget(Dynamics);
    return true;
  }
  PageControl1->setCurrentWidget(TabSheet3);
  // These pages lie one level deeper, inside tsECG, so that tab has to be chosen as well as the
  // page within it.
  if (fmSignalsView->PageCaptions().contains(Caption)) {
    pcResults->setCurrentWidget(tsECG);
    fmSignalsView->SetCurrentPage(Caption);
    return true;
  }
  for (int i = 0; i < pcResults->count(); ++i)
    if (pcResults->isTabVisible(i) && pcResults->tabText(i) == Caption)
      pcResults->setCurrentIndex(i);
  return true;
}

void TfmMain::SelectFromDynamics(const std::string& ExamID) {
  if (PatientListShowing())
    SetPatientObservationView(false, false);
  for (int i = 0; i < CourseTV->RootNodeCount(); ++i)
    if (CourseTV->RootNode(i)->Data->ID == ExamID) {
      CourseTV->SetFocusedNode(CourseTV->RootNode(i));
      break;
    }
  ActionList1Update();
  // This comes last because selecting the examination may have brought another page forward.
  PageControl1->setCurrentWidget(Dynamics);
}

void TfmMain::ApplyStartOptions() {
  if (!FOptions.Open.empty()) {
    namespace fs = std::filesystem;
    std::error_code EC;
    // Both this path and the list's IDs are made absolute and canonical, so a relative path or a
    // symbolic link still matches. The error code overloads report failure without throwing.
    const fs::path Target = fs::weakly_canonical(fs::absolute(FOptions.Open, EC), EC);
    // The participant folder is the one right under DATA/.
    fs::path PatientFolder = Target, ExamFolder;
    // The parent's name tells the two cases apart. For /db/DATA/p1 the parent is DATA, so p1 is
    // the participant; for /db/DATA/p1/e1 the parent is p1, so e1 becomes the examination and p1
    // the participant.
    if (Target.parent_path().filename() != "DATA") {
      PatientFolder = Target.parent_path();
      ExamFolder = Target;
    }
    TTVNode* Found = nullptr;
    for (int i = 0; i < PatientTV->RootNodeCount() && !Found; ++i) {
      const fs::path P =
          fs::weakly_canonical(RemoveTrailingBackslash(PatientTV->RootNode(i)->Data->ID), EC);
      if (P == PatientFolder)
        Found = PatientTV->RootNode(i);
    }
    if (Found) {
      PatientTV->SetFocusedNode(Found);
      if (!ExamFolder.empty()) {
        // The examinations are searched only after the participant is focused and the list
        // switched. If none matches, the participant stays selected.
        SetPatientObservationView(false, false);
        for (int i = 0; i < CourseTV->RootNodeCount(); ++i) {
          const fs::path E =
              fs::weakly_canonical(RemoveTrailingBackslash(CourseTV->RootNode(i)->Data->ID), EC);
          if (E == ExamFolder) {
            CourseTV->SetFocusedNode(CourseTV->RootNode(i));
            break;
          }
        }
        ActionList1Update();
      }
    }
  }
  // The page is handled after the record is opened, because which pages are available depends on
  // what is selected.
  if (!FOptions.Page.empty()) {
    ActionList1Update();
    const QString Page = ToQString(FOptions.Page);
    if (!ShowResultsPage(Page)) {
      const QStringList Known = ResultsPageCaptions();
      const QString Text = QStringLiteral("the page \"%1\" is not available here; pages: %2")
                               .arg(Page, Known.isEmpty() ? QStringLiteral("(none)")
                                                          : Known.join(QStringLiteral(", ")));
      if (StartOptionError)
        StartOptionError(Text);
      else
        qWarning("%s", qPrintable(Text));
    }
  }
}

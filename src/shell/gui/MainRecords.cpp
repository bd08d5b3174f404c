// The main window's participant card and records: the card filled from its record, what an
// edit in it means, and the saving of what changed.
#include "shell/gui/Main.h"

#include "base/SystemErrors.h"
#include "platform/QtText.h"
#include "recommend/gui/ConclusionPage.h"

#include <filesystem>
#include <vector>

// ------------------------------------------------------------------------ participant card

void TfmMain::FillPatientInfo(const std::string& ID) {
  if (IsSexChanged)
    return;
  TPatientDBObject& Patient = *Database.Patient;
  FCardID.clear();
  if (!ID.empty() && Patient.Find(ID)) {
    FCardID = Patient.ID();
    FCardStamp = Patient.LoadStamp();
    std::vector<std::string> Unreadable;
    NoteUnreadable(Patient, Unreadable);
    TellUnreadable(Unreadable);
    Card->Fill(Patient);
  } else {
    Card->Clear();
  }
}

TResultsView* TfmMain::ResultsViewOf(const TTVNode& Patient) const {
  TResultsView* View = Selection->ResultsView();
  if (View && !View->SessionID().empty() &&
      TDB::GetParentIDFromID(AddTrailingBackslash(View->SessionID())) == Patient.Data->ID)
    return View;
  return nullptr;
}

void TfmMain::AtlasFollowsCard(const TTVNode& Patient) {
  // Whichever page is in front (the card itself, while it is being edited): the results
  // frame keeps an examination of the same participant loaded, and a re-selection of that
  // examination does not analyse it again, so the figure is set here.
  if (TResultsView* View = ResultsViewOf(Patient))
    View->AtlasSetParams(Card->Sex(), FromQString(Card->Age()));
}

void TfmMain::CardEdited(TPatientCard::TField Field) {
  TTVNode* P = FocusedPatient();
  if (!P)
    return;
  P->Data->Modify = true;
  switch (Field) {
  case TPatientCard::TField::Name:
    P->Data->Caption = FromQString(Card->Name());
    fmCourseTV->lblPatientName->setText(Card->Name());
    PatientTV->RepaintNode(P);
    PatientTV->SortByName();
    break;
  case TPatientCard::TField::Sex:
    IsSexChanged = true;
    try {
      // The examination shown is selected again: its profile and recommendations follow
      // the new sex while the visible page stays.
      if (TSeanceData* Exam = FocusedSeance())
        Selection->Reselect(*Exam);
      AtlasFollowsCard(*P);
    } catch (...) {
      IsSexChanged = false;
      throw;
    }
    IsSexChanged = false;
    break;
  case TPatientCard::TField::Age:
    AtlasFollowsCard(*P);
    break;
  case TPatientCard::TField::AutoExclude:
    // The examination shown follows at once, its unsaved marker edits kept; its analysis
    // run tells the pages (the frame's AnalysisDone).
    if (TResultsView* View = ResultsViewOf(*P))
      View->SetAutoExclude(Card->AutoExclude());
    break;
  case TPatientCard::TField::Other:
    break;
  }
}

void TfmMain::ShowError(const QString& Text) {
  Report(TMessageKind::Error, FErrorButtons, Text);
}

void TfmMain::NoteUnreadable(const TDBObject& Cursor, std::vector<std::string>& Texts) {
  if (Cursor.LoadFailed() && FToldUnreadable.insert(Cursor.ID()).second)
    Texts.push_back(Cursor.LoadFailureText());
}

void TfmMain::TellUnreadable(const std::vector<std::string>& Texts) {
  if (Texts.empty())
    return;
  QStringList Lines;
  for (const std::string& T : Texts)
    Lines << ToQString(T);
  Report(TMessageKind::Warning,
         QStringLiteral("Записи, которые не удалось прочитать, показаны пустыми; изменения в "
                        "них не будут записаны поверх файлов, пока файлы не прочитаются:\n%1")
             .arg(Lines.join(QLatin1Char('\n'))));
}

bool TfmMain::ConfirmOverwriteChanged(const std::string& Title, const std::string& Path) {
  return Confirm(QStringLiteral("Запись «%1» изменена другой программой после того, как была "
                                "прочитана:\n%2\n\nЗаписать изменения поверх неё? «Нет» "
                                "оставит запись такой, какой её записала другая программа.")
                     .arg(ToQString(Title), ToQString(Path)));
}

bool TfmMain::SavePatientChanges(TTVNode* Node) {
  if (!Node || !Node->Data->Modify)
    return true;
  TPatientDBObject& Patient = *Database.Patient;
  const QString Who = ToQString(Node->Data->Caption);
  try {
    Patient.SetParentID("");
    if (!Patient.Find(Node->Data->ID)) {
      ShowError(
          QStringLiteral("Изменения участника «%1» не сохранены: его папка не найдена.").arg(Who));
      return false;
    }
    // Another program wrote the record after the card was filled from it.
    if (Patient.ID() == FCardID && !Patient.LoadFailed() && Patient.LoadStamp() != FCardStamp &&
        !ConfirmOverwriteChanged(Patient.RecordTitle(), Patient.ID() + "Info.txt")) {
      Node->Data->Modify = false;
      Node->Data->Caption = Patient.GetValue(PatientKey::Name);
      PatientTV->RepaintNode(Node);
      if (FocusedPatient() == Node)
        FillPatientInfo(Node->Data->ID);
      return true;
    }
    // A name that would not read back as typed is not stored; the rest of the card is.
    if (const std::string Problem = ParticipantNameProblem(Node->Data->Caption); !Problem.empty()) {
      ShowError(QStringLiteral("%1\nИмя «%2» не сохранено.").arg(ToQString(Problem), Who));
      Node->Data->Caption = Patient.GetValue(PatientKey::Name);
      PatientTV->RepaintNode(Node);
      if (FocusedPatient() == Node)
        Card->SetName(ToQString(Node->Data->Caption));
    }
    // The card holds this participant's values while the focus leaves it.
    Card->WriteTo(Patient);
    // Last: a new name renames the folder, and every open reference follows it.
    if (Patient.GetValue(PatientKey::Name) != Node->Data->Caption)
      Patient.SetValue(PatientKey::Name, Node->Data->Caption);
    if (!Patient.Update()) {
      // Nothing was pending: the values equal what is stored.
    }
    FCardID = Patient.ID(); // the version this window wrote
    FCardStamp = Patient.LoadStamp();
    Node->Data->Modify = false;
    return true;
  } catch (const std::exception& Ex) {
    ShowError(QStringLiteral("Изменения участника «%1» не сохранены:\n%2")
                  .arg(Who, ToQString(ExceptionText(Ex))));
    return false;
  }
}

bool TfmMain::SaveRVEChanges(TTVNode* Node) {
  // The conclusion document is saved by its page when the examination is left.
  if (const TSeanceData* D = CourseTV->GetSeanceData(Node); D && Selection)
    if (Selection->Current().ExamID == D->ID) {
      const bool Ok = Selection->SaveAll(false);
      return Ok && !(Conclusion && Conclusion->HasUnsaved(D->ID));
    }
  return true;
}

bool TfmMain::SaveChanges() {
  bool Ok = SavePatientChanges(FocusedPatient());
  if (!PatientListShowing())
    Ok = SaveRVEChanges(CourseTV->FocusedNode()) && Ok;
  return Ok;
}

void TfmMain::DatabaseIDChanged(const TDBObject& Object, const std::string& OldID,
                                const std::string& NewID) {
  if (&Object != Database.Patient.get())
    return;
  // A participant folder was renamed: its node, its examinations and whatever is open of
  // them follow the new folder.
  if (TTVNode* N = PatientTV->FindByID(OldID))
    N->Data->ID = NewID;
  for (int i = 0; i < CourseTV->RootNodeCount(); ++i) {
    std::string& ID = CourseTV->RootNode(i)->Data->ID;
    if (ID.compare(0, OldID.size(), OldID) == 0)
      ID = NewID + ID.substr(OldID.size());
  }
  if (Conclusion)
    Conclusion->FoldersRenamed(OldID, NewID);
  Selection->PrefixRenamed(OldID, NewID);
  if (Database.Seance->ParentID() == OldID)
    Database.Seance->SetParentID(NewID);
}

void TfmMain::bAnamnezClick() {
  TTVNode* P = FocusedPatient();
  if (!P)
    return;
  // Pending card edits first: a rename moves the folder the card is kept in.
  if (!SavePatientChanges(P))
    return;
  const std::filesystem::path Path = QStringToPath(ToQString(P->Data->ID + "Anamnez.rvf"));
  fmRVFEditor->Execute(Path);
}

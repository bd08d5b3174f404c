#include "shell/SelectionChain.h"

#include "base/Messages.h"
#include "store/DBEngine.h"

#include <algorithm>

TExaminationSelection::TExaminationSelection(TDB& Database, TMessageSink& Messages)
    : FDB(Database), FMessages(Messages) {}

void TExaminationSelection::AddObserver(TSelectionObserver* Observer) {
  if (Observer && std::find(FObservers.begin(), FObservers.end(), Observer) == FObservers.end())
    FObservers.push_back(Observer);
}

void TExaminationSelection::RemoveObserver(TSelectionObserver* Observer) {
  FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), Observer), FObservers.end());
}

void TExaminationSelection::FocusChanging(const TSeanceData* Old, const TSeanceData* New) {
  // The examination left is saved before anything of the new one is loaded.
  if (Old && !IsForgotten(Old->ID))
    for (auto* O : FObservers)
      O->LeavingExamination(Old->ID);
  if (FResults && !IsForgotten(FResults->SessionID()))
    FResults->SaveChanges(true, false);
  if (!New || New == Old)
    return;
  Load(*New, false);
}

void TExaminationSelection::Reselect(const TSeanceData& Exam) {
  // The list's focus goes to none and back: what belongs to the examination is saved, but
  // the results view keeps its edits (it shows the same examination) and asks nothing.
  FSexChange = true;
  try {
    for (auto* O : FObservers)
      O->LeavingExamination(Exam.ID);
    Load(Exam, true);
  } catch (...) {
    FSexChange = false;
    throw;
  }
  FSexChange = false;
}

void TExaminationSelection::ResultsChanged() {
  if (FCurrent.ExamID.empty())
    return;
  FSexChange = true;
  try {
    Publish(true);
  } catch (...) {
    FSexChange = false;
    throw;
  }
  FSexChange = false;
}

TCardValues TExaminationSelection::CurrentCard(const std::string& ExamID) {
  if (CardValues)
    return CardValues();
  TCardValues Card;
  TDBObject& Patient = *FDB.Patient;
  if (Patient.Find(TDB::GetParentIDFromID(ExamID))) {
    Card.Sex = ReadPatientSex(Patient);
    Card.Age = Patient.GetValue(PatientKey::Age);
    Card.Body = ReadAnthropometry(Patient);
  }
  return Card;
}

void TExaminationSelection::Load(const TSeanceData& Exam, bool SexChange) {
  // A change of sex while the same examination is still loading: the pending chain was a
  // selection, which also shows the results page; it stays one.
  const bool WasSelection = FAwaiting && !FAwaitingSexChange && FCurrent.ExamID == Exam.ID;
  FAwaiting = false;
  FCurrent = {};
  FCurrent.ExamID = Exam.ID;
  FCurrent.Complete = IsSeanceComplete(Exam);
  FDB.Seance->SetParentID(TDB::GetParentIDFromID(Exam.ID));
  if (FResults) {
    FDB.Seance->Find(Exam.ID);
    // A view that analyses at once reports its results inside SetSessionID; the chain goes
    // on below, as it always did.
    FInLoad = true;
    try {
      FResults->SetSessionID(Exam.ID);
    } catch (...) {
      FInLoad = false;
      throw;
    }
    FInLoad = false;
    if (FResults->Analysing()) {
      // The profile and the pages wait for the analysis (AnalysisArrived).
      FAwaiting = true;
      FAwaitingSexChange = SexChange && !WasSelection;
      return;
    }
  }
  Publish(SexChange);
}

void TExaminationSelection::AnalysisArrived() {
  if (FInLoad || !FResults || FCurrent.ExamID.empty() || FResults->SessionID() != FCurrent.ExamID)
    return;
  if (!FAwaiting) {
    ResultsChanged();
    return;
  }
  if (FResults->Analysing())
    return;
  FAwaiting = false;
  FSexChange = FAwaitingSexChange;
  try {
    Publish(FAwaitingSexChange);
  } catch (...) {
    FSexChange = false;
    throw;
  }
  FSexChange = false;
}

void TExaminationSelection::Publish(bool SexChange) {
  const TCardValues Card = CurrentCard(FCurrent.ExamID);
  const std::optional<TVPK> Frame = FResults ? FResults->Factors() : std::nullopt;
  FCurrent.Sex = Card.Sex;
  FCurrent.Profile = GetVPK(FDB, FCurrent.ExamID, Card.Body, Card.Sex, Frame, FMessages);
  FCurrent.FactorOrder = FactorOrder(FCurrent.Profile);
  FCurrent.Dominant = DominantFactor(FCurrent.Profile);
  FCurrent.MeridianText = FResults ? FResults->GetMeridiansStr() : std::string();
  for (auto* O : FObservers)
    O->ExaminationSelected(FCurrent, SexChange);
}

bool TExaminationSelection::SaveAll(bool CanCancel) {
  if (!FCurrent.ExamID.empty() && !IsForgotten(FCurrent.ExamID))
    for (auto* O : FObservers)
      O->LeavingExamination(FCurrent.ExamID);
  return FResults ? FResults->SaveChanges(true, CanCancel) : true;
}

bool TExaminationSelection::IsForgotten(const std::string& ID) const {
  return !FForgotten.empty() && FForgotten.back() == '/' &&
         ID.compare(0, FForgotten.size(), FForgotten) == 0;
}

void TExaminationSelection::Forget(const std::string& Prefix) {
  if (Prefix.empty())
    return;
  FForgotten = Prefix;
  if (FResults && IsForgotten(FResults->SessionID())) {
    FResults->DiscardChanges();
    FResults->SetSessionID("");
  }
  if (IsForgotten(FCurrent.ExamID)) {
    FCurrent = {};
    FAwaiting = false;
    for (auto* O : FObservers)
      O->SelectionCleared();
  }
}

void TExaminationSelection::PrefixRenamed(const std::string& OldPrefix,
                                          const std::string& NewPrefix) {
  // Record IDs end with "/": a prefix without one would cut a folder name.
  auto Moved = [&](const std::string& ID) {
    return !OldPrefix.empty() && OldPrefix.back() == '/' && ID.size() >= OldPrefix.size() &&
           ID.compare(0, OldPrefix.size(), OldPrefix) == 0;
  };
  if (FResults && Moved(FResults->SessionID())) {
    const std::string Old = FResults->SessionID();
    FResults->FolderRenamed(Old, NewPrefix + Old.substr(OldPrefix.size()));
  }
  if (Moved(FCurrent.ExamID)) {
    const std::string Old = FCurrent.ExamID;
    FCurrent.ExamID = NewPrefix + Old.substr(OldPrefix.size());
    for (auto* O : FObservers)
      O->ExaminationRenamed(Old, FCurrent.ExamID);
  }
}

void TExaminationSelection::Clear() {
  FCurrent = {};
  FAwaiting = false;
  if (FResults)
    FResults->SetSessionID("");
  for (auto* O : FObservers)
    O->SelectionCleared();
}

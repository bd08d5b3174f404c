// The conclusion page's documents: the examination's z.rvf opened into the editor and
// written back, unsaved documents kept and tried again, and the selection followed.
#include "recommend/gui/ConclusionPage.h"

#include "platform/QtText.h"
#include "platform/richtext/EditorTools.h"
#include "platform/richtext/RichTextFormat.h"
#include "platform/richtext/RvfFile.h"
#include "results/gui/Conclusion.h"

#include <QTextCursor>
#include <QTextDocument>

#include <system_error>

namespace {

const char* const kDocumentName = "z.rvf";

// An empty document in the conclusion styles: typing starts in "Normal text".
void MakeEmptyConclusion(QTextDocument& Doc) {
  Doc.clear();
  SetStyleSheet(Doc, ConclusionStyleSheet());
  PrepareConclusionDocument(Doc);
  QTextCursor C(&Doc);
  C.setBlockFormat(ConclusionParaFormat(Doc, ConclusionPara::Left));
  C.setBlockCharFormat(ConclusionTextFormat(Doc, ConclusionStyle::NormalText));
}

bool IsUnder(const std::string& ID, const std::string& Prefix) {
  return !Prefix.empty() && Prefix.back() == '/' && ID.compare(0, Prefix.size(), Prefix) == 0;
}

} // namespace

// ------------------------------------------------------------------------ the document

QTextDocument* TConclusionPage::NewDocument() {
  auto* Doc = new QTextDocument(this);
  MakeEmptyConclusion(*Doc);
  Doc->setModified(false);
  return Doc;
}

void TConclusionPage::SetDocument(QTextDocument* Doc) {
  // The editor frees the document it made itself; ours are freed here unless they wait for
  // another save.
  QTextDocument* Old = rve->document();
  bool Mine = Old && Old != Doc && Old->parent() == this;
  for (const auto& [ID, K] : FKept)
    Mine = Mine && K.Doc != Old;
  rve->setDocument(Doc);
  if (Mine)
    Old->deleteLater();
  rve->moveCursor(QTextCursor::Start);
  if (FFormat)
    FFormat->CurrentStyleChanged();
}

QTextDocument* TConclusionPage::Document() const {
  return rve->document();
}

std::filesystem::path TConclusionPage::DocumentPath(const std::string& ExamID) {
  return QStringToPath(ToQString(ExamID + kDocumentName));
}

// ------------------------------------------------------------------------ open and save

void TConclusionPage::OpenDocument(const std::string& ExamID) {
  FExamID = ExamID;
  FUnreadable = false;
  FTooLarge = false;
  if (const auto It = FKept.find(ExamID); It != FKept.end()) {
    // Typed here before and not yet saved: shown again as it was, still modified.
    QTextDocument* Doc = It->second.Doc;
    FUnreadable = It->second.Unreadable;
    FKept.erase(It);
    SetDocument(Doc);
    UpdateCommands();
    return;
  }
  QTextDocument* Doc = NewDocument();
  if (!ExamID.empty()) {
    const std::filesystem::path Path = DocumentPath(ExamID);
    std::error_code EC;
    if (std::filesystem::exists(Path, EC)) {
      QString Error;
      const TRvfLoad Loaded = LoadRvfFile(Path, *Doc, &Error);
      if (Loaded == TRvfLoad::TooLarge) {
        // Not opened: the page stays empty and read-only, so nothing is ever saved over it.
        FTooLarge = true;
        Tell(TMessageKind::Warning, Error, false);
      } else if (Loaded != TRvfLoad::Ok) {
        MakeEmptyConclusion(*Doc);
        FUnreadable = true;
        Tell(TMessageKind::Warning,
             QStringLiteral("Заключение обследования не удалось прочитать:\n%1\n\nОткрыт пустой "
                            "документ. Если его изменить и сохранить, прежний файл останется "
                            "рядом с расширением .bak.")
                 .arg(Error),
             false);
      }
    }
  }
  Doc->clearUndoRedoStacks();
  Doc->setModified(false);
  SetDocument(Doc);
  UpdateCommands();
}

bool TConclusionPage::WriteDocument(QTextDocument& Doc, const std::string& ExamID, bool& Unreadable,
                                    bool ReportNow) {
  QString Error;
  if (SaveOverUnreadable(Doc, DocumentPath(ExamID), Unreadable, &Error)) {
    Doc.setModified(false);
    FReported.erase(ExamID);
    return true;
  }
  ReportFailure(ExamID, Doc.revision(), Error, ReportNow);
  return false;
}

void TConclusionPage::ReportFailure(const std::string& ExamID, int Revision, const QString& Error,
                                    bool Now) {
  // One message for one failure: the same unchanged document failing again says nothing new.
  if (const auto It = FReported.find(ExamID); It != FReported.end() && It->second == Revision)
    return;
  FReported[ExamID] = Revision;
  Tell(TMessageKind::Error,
       QStringLiteral("Заключение не сохранено:\n%1\n\nДокумент остаётся открытым с "
                      "изменениями; сохранение будет повторено при переходе к другому "
                      "обследованию и при закрытии программы.")
           .arg(Error),
       Now);
}

bool TConclusionPage::SaveRVEChanges() {
  QTextDocument* Doc = Document();
  if (!HasDocument() || !Doc->isModified())
    return true;
  return WriteDocument(*Doc, FExamID, FUnreadable, true);
}

bool TConclusionPage::RetryKept(bool ReportNow) {
  bool Ok = true;
  for (auto It = FKept.begin(); It != FKept.end();) {
    std::error_code EC;
    const std::filesystem::path Path = DocumentPath(It->first);
    if (!std::filesystem::is_directory(Path.parent_path(), EC)) {
      // The folder is gone for now: kept until the user decides at close.
      ReportFailure(It->first, It->second.Doc->revision(),
                    QStringLiteral("папка обследования %1 не найдена.")
                        .arg(PathToQString(Path.parent_path())),
                    ReportNow);
      ++It;
      Ok = false;
      continue;
    }
    if (WriteDocument(*It->second.Doc, It->first, It->second.Unreadable, ReportNow)) {
      It->second.Doc->deleteLater();
      It = FKept.erase(It);
    } else {
      Ok = false;
      ++It;
    }
  }
  return Ok;
}

bool TConclusionPage::SaveAllDocuments() {
  bool Ok = true;
  QTextDocument* Doc = Document();
  if (!FExamID.empty() && Doc->isModified())
    Ok = WriteDocument(*Doc, FExamID, FUnreadable, true);
  return RetryKept(true) && Ok;
}

bool TConclusionPage::HasUnsaved(const std::string& ExamID) const {
  if (ExamID.empty())
    return !FKept.empty() || (!FExamID.empty() && Document()->isModified());
  return FKept.count(ExamID) > 0 || (FExamID == ExamID && Document()->isModified());
}

void TConclusionPage::KeepUnsaved() {
  // The editor gets a document of its own; this one waits for its examination.
  FKept[FExamID] = TKept{Document(), FUnreadable};
}

void TConclusionPage::DropDocument() {
  FExamID.clear();
  FUnreadable = false;
  FTooLarge = false;
  SetDocument(NewDocument());
  UpdateCommands();
}

void TConclusionPage::Forget(const std::string& Prefix) {
  for (auto It = FKept.begin(); It != FKept.end();) {
    if (IsUnder(It->first, Prefix)) {
      It->second.Doc->deleteLater();
      It = FKept.erase(It);
    } else {
      ++It;
    }
  }
  if (IsUnder(FExamID, Prefix))
    DropDocument();
}

void TConclusionPage::FoldersRenamed(const std::string& OldPrefix, const std::string& NewPrefix) {
  std::map<std::string, TKept> Moved;
  for (auto& [ID, K] : FKept)
    Moved[IsUnder(ID, OldPrefix) ? NewPrefix + ID.substr(OldPrefix.size()) : ID] = K;
  FKept.swap(Moved);
  if (IsUnder(FExamID, OldPrefix))
    FExamID = NewPrefix + FExamID.substr(OldPrefix.size());
}

// ------------------------------------------------------------------------ selection chain

void TConclusionPage::LeavingExamination(const std::string& ExamID) {
  if (ExamID != FExamID || FExamID.empty())
    return;
  // Earlier failures get another try at every save point.
  RetryKept(true);
  SaveRVEChanges();
}

void TConclusionPage::ExaminationSelected(const TSelectedExamination& Exam, bool) {
  FExam = Exam;
  if (Exam.ExamID == FExamID) {
    // The same examination again (a marker edit, a change of sex): the document stays as it
    // is, with its caret, its undo history and whatever is not saved yet.
    UpdateCommands();
    return;
  }
  if (!FExamID.empty() && Document()->isModified())
    KeepUnsaved();
  OpenDocument(Exam.ExamID);
}

void TConclusionPage::ExaminationRenamed(const std::string& OldID, const std::string& NewID) {
  if (FExamID == OldID)
    FExamID = NewID;
  FExam.ExamID = FExamID;
}

void TConclusionPage::SelectionCleared() {
  // The examination was deleted (or nothing is selected): a document whose folder is still
  // there is saved, the editor emptied.
  std::error_code EC;
  if (!FExamID.empty() && Document()->isModified()) {
    if (std::filesystem::is_directory(DocumentPath(FExamID).parent_path(), EC)) {
      if (!SaveRVEChanges())
        KeepUnsaved();
    }
  }
  FExam = {};
  DropDocument();
}

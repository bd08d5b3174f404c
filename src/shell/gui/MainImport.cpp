// The main window's "Импорт записи из файла…": the file's kind decides the import; an ECG
// file is read in a worker while a progress window with "Отмена" shows how far it got.
#include "shell/gui/Main.h"

#include "acquisition/RecordingLoop.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "shell/NewExamination.h"
#include "shell/RRImport.h"
#include "shell/gui/ECGImportDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

#include <atomic>
#include <chrono>
#include <thread>

void TfmMain::ActSeanceImportExecute() {
  // The participant is checked before the file dialog opens, so the user does not choose a file
  // that has nowhere to go.
  if (!FocusedPatient()) {
    Report(TMessageKind::Warning, QStringLiteral("Укажите, пожалуйста, участника тестирования"));
    return;
  }
  QString File;
  if (AskImportFile(File))
    ImportRecordFile(File);
}

// An ECG file leaves the switch by break and reaches the last return. With no default label,
// compilers can warn when a new file kind is not handled here.
bool TfmMain::ImportRecordFile(const QString& File) {
  switch (ImportFileKindOf(FromQString(File))) {
  case TImportFileKind::RRText:
    return ImportRRFile(File);
  case TImportFileKind::ECG:
    break;
  }
  return ImportECGRecordFile(File);
}

// An interval file: read, its reading confirmed (unit, count, duration), then an examination of
// RR.bfd alone for the focused participant.
bool TfmMain::ImportRRFile(const QString& File) {
  TTVNode* P = FocusedPatient();
  if (!P)
    return false;
  const QString Name = QFileInfo(File).fileName();
  TRRFileText Text;
  std::string Error;
  if (!ReadRRFile(FromQString(File), Text, Error)) {
    ShowError(
        QStringLiteral("Файл «%1» не удалось импортировать:\n%2").arg(Name, ToQString(Error)));
    return false;
  }
  std::vector<double> Seconds;
  // Declining ends the import without a message, and nothing has been saved or created by then.
  if (!AskRRImport(File, Text, Seconds))
    return false;
  // Whatever is pending for the examination shown is saved before the list is refilled.
  SaveChanges();
  Selection->SaveAll(false);
  const std::string ExamID =
      ImportRRExamination(Database, P->Data->ID, Seconds, FromQString(Name), NowDateText(), Error);
  if (ExamID.empty()) {
    ShowError(
        QStringLiteral("Файл «%1» не удалось импортировать:\n%2").arg(Name, ToQString(Error)));
    return false;
  }
  // The import is already stored, so the result is true; only the refresh of a closing window is
  // left out.
  if (FClosing)
    return true;
  SetPatientObservationView(false, false);
  FillCourse();
  if (TTVNode* N = CourseTV->FindByID(ExamID))
    CourseTV->SetFocusedNode(N);
  ActionList1Update();
  return true;
}

// The work has three stages: this thread reads the file's description and asks for the channel, a
// worker writes the signals, and this thread then completes the record and shows it.
bool TfmMain::ImportECGRecordFile(const QString& File) {
  TTVNode* P = FocusedPatient();
  if (!P)
    return false;
  const std::filesystem::path Path = FromQString(File);
  const QString Name = QFileInfo(File).fileName();
  TECGFileInfo Info;
  std::string Error;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool Read = ReadECGFileInfo(Path, Info, Error);
    // The wait cursor is taken off before any error box opens.
    QApplication::restoreOverrideCursor();
    if (!Read) {
      ShowError(
          QStringLiteral("Файл «%1» не удалось импортировать:\n%2").arg(Name, ToQString(Error)));
      return false;
    }
  }
  TECGImportOptions Options;
  if (!AskECGChannel(Name, Info, Options))
    return false;

  // Whatever is pending for the examination shown is saved before the list is refilled.
  SaveChanges();
  Selection->SaveAll(false);
  const std::string PatientID = P->Data->ID;
  Database.Patient->SetParentID("");
  // The name and the recording settings are read from this cursor, so it must stand on the right
  // participant. They are copied into locals before the worker starts.
  if (!Database.Patient->Find(PatientID))
    return false;
  const std::string Participant = Database.Patient->GetValue(PatientKey::Name);
  const TDetectorSettings Detector = DetectorSettingsOf(LoadRecordingSettings(*Database.Patient));
  TECGImportResult Result;
  // From here on an examination exists, so a cancelled or failed read has to discard it again.
  Result.ExamID = BeginECGImport(Database, PatientID, Info, Error);
  if (Result.ExamID.empty()) {
    ShowError(ToQString(Error));
    return false;
  }

  // The files are written in a worker; the records stay with this thread.
  std::atomic<std::int64_t> Done{0}, Total{1};
  std::atomic<bool> Cancel{false}, Finished{false};
  // Outcome, Result and Error are not atomic. The worker writes them, and this thread reads them
  // only after join; while the worker runs, the two share only the atomics.
  TECGReadResult Outcome = TECGReadResult::Failed;
  // The lambda captures locals by reference, so the function must not return before join.
  // Exceptions are caught inside, because one that left the thread function would end the program.
  std::thread Worker([&] {
    try {
      Outcome = WriteImportedSignals(
          Path, Info, Options, Result.ExamID, Participant, Detector,
          [&](std::int64_t D, std::int64_t T) {
            Done = D;
            Total = std::max<std::int64_t>(T, 1);
            // A click on cancel takes effect at the next progress call, when this returns false.
            return !Cancel;
          },
          Result, Error);
    } catch (const std::exception& Ex) {
      Error = Ex.what();
      Outcome = TECGReadResult::Failed;
    }
    // This is set last, after success and after a caught exception alike, because the loop below
    // waits for nothing else.
    Finished = true;
  });
  QProgressDialog Progress(QStringLiteral("Импорт записи «%1»…").arg(Name),
                           QStringLiteral("Отмена"), 0, 1000, this);
  Progress.setObjectName(QStringLiteral("fmImportProgress"));
  Progress.setWindowTitle(QStringLiteral("Импорт записи из файла"));
  // The main window takes no input meanwhile, so the user cannot change the selection during the
  // import.
  Progress.setWindowModality(Qt::WindowModal);
  Progress.setMinimumDuration(400);
  // Otherwise the dialog would reset and hide itself on reaching 1000, possibly while the worker
  // is still finishing.
  Progress.setAutoClose(false);
  Progress.setAutoReset(false);
  connect(&Progress, &QProgressDialog::canceled, &Progress, [&] { Cancel = true; });
  while (!Finished) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Progress is scaled to 0..1000: 250000 of 1000000 gives 250. Total starts at 1 and is kept at
    // 1 or more, so the division is valid even before the first progress call.
    Progress.setValue(static_cast<int>(1000 * Done / Total));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Worker.join();
  Progress.hide();

  if (Outcome != TECGReadResult::Done) {
    // Both cancelling and failure remove the partly written examination, but only a failure is
    // reported.
    DiscardExamination(*Database.Seance, Result.ExamID);
    if (Outcome == TECGReadResult::Failed)
      ShowError(
          QStringLiteral("Файл «%1» не удалось импортировать:\n%2").arg(Name, ToQString(Error)));
    return false;
  }
  if (!FinishECGImport(Database, Path, Info, Result, Error)) {
    ShowError(ToQString(Error));
    return false;
  }
  if (FClosing)
    return true;
  SetPatientObservationView(false, false);
  FillCourse();
  if (TTVNode* N = CourseTV->FindByID(Result.ExamID))
    CourseTV->SetFocusedNode(N);
  ActionList1Update();
  Report(TMessageKind::Information, ToQString(ECGImportSummary(Info, Result)));
  return true;
}

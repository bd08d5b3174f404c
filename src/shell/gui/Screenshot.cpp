#include "shell/gui/Screenshot.h"

#include "acquisition/gui/SesDuration.h"
#include "acquisition/gui/Training.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "shell/gui/AboutForm.h"
#include "shell/gui/DynamicsPage.h"
#include "shell/gui/ECGImportDialog.h"
#include "shell/gui/HelpWindow.h"
#include "shell/gui/Main.h"
#include "shell/gui/SetupSkin.h"
#include "shell/gui/TextInput.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {
const char* const kWindows[] = {
    "fmFind",      "fmRVFEditor", "fmSkinSetup",         "fmAbout",     "fmHelp", "fmSesDuration",
    "fmTextInput", "fmTraining",  "fmTrainingRecording", "fmECGChannel"};
constexpr int kSettleMs = 900; // the first list's fade-in is over by then
} // namespace

bool IsScreenshotWindow(const std::string& Name) {
  for (const char* W : kWindows)
    if (Name == W)
      return true;
  return false;
}

QWidget* OpenScreenshotWindow(TfmMain& Main, const QString& Name) {
  QWidget* W = nullptr;
  if (Name == QLatin1String("fmFind")) {
    Main.ActPatientFindExecute();
    if (Main.PatientTV->FocusedNode())
      Main.fmFind->sEdit1->setText(ToQString(Main.PatientTV->FocusedNode()->Data->Caption));
    W = Main.fmFind;
  } else if (Name == QLatin1String("fmRVFEditor")) {
    if (TTVNode* P = Main.FocusedPatient())
      Main.fmRVFEditor->LoadCard(QStringToPath(ToQString(P->Data->ID + "Anamnez.rvf")));
    W = Main.fmRVFEditor;
  } else if (Name == QLatin1String("fmSkinSetup")) {
    auto* S = new TfmSkinSetup(*Main.sSkinManager1, &Main);
    S->Prepare(Main.sSkinManager1->ActiveSkin());
    W = S;
  } else if (Name == QLatin1String("fmAbout")) {
    W = new TfmAbout(&Main);
  } else if (Name == QLatin1String("fmHelp")) {
    W = new THelpWindow(ToQString(AppPath() + "Help"), &Main);
  } else if (Name == QLatin1String("fmSesDuration")) {
    Main.fmSesDuration->SESessionDuration->setText(QStringLiteral("05:00"));
    W = Main.fmSesDuration;
  } else if (Name == QLatin1String("fmECGChannel")) {
    // The channels of a two-lead 24-hour Holter file in EDF+ with its beat annotations.
    TECGFileInfo Info;
    Info.Format = "EDF+";
    Info.StartDate = "05-03-2026 09:12";
    Info.Channels = {{"ECG1", "uV", 256, 256LL * 86400, 1},
                     {"ECG2", "uV", 256, 256LL * 86400, 1},
                     {"Resp", "Ohm", 32, 32LL * 86400, 0},
                     {"Event", "", 1, 86400, 1}};
    Info.BeatTimes.assign(104213, 0);
    Main.fmECGChannel->Prepare(QStringLiteral("holter-0305.edf"), Info, {});
    W = Main.fmECGChannel;
  } else if (Name == QLatin1String("fmTextInput")) {
    Main.fmTextInput->sMemo1->setPlainText(
        QStringLiteral("SEX=W\nAge=41\nDate=01-02-2026 10:00\nStatus=1\n"));
    W = Main.fmTextInput;
  } else if (Name == QLatin1String("fmTraining") || Name == QLatin1String("fmTrainingRecording")) {
    // Watching the sensor for the examination shown (or the participant's first): nothing is
    // written while the window only watches. Recording writes into a scratch folder of its
    // own, removed at the end of the run, so the picture never touches the database.
    const bool Recording = Name == QLatin1String("fmTrainingRecording");
    std::string ID = Main.Selection->Current().ExamID;
    if (ID.empty() && Main.CourseTV->GetFirst())
      ID = Main.CourseTV->GetFirst()->Data->ID;
    if (TTVNode* P = Main.FocusedPatient()) {
      Main.Database.Patient->SetParentID("");
      Main.Database.Patient->Find(P->Data->ID);
    }
    static QTemporaryDir Scratch;
    if (Recording)
      ID = Scratch.isValid() ? FromQString(Scratch.path()) + "/" : std::string();
    if (ID.empty() || !Main.fmTraining->Open(ID, "05:00"))
      return nullptr;
    Main.fmTraining->resize(1200, 700);
    if (Recording)
      Main.fmTraining->sbStart->click();
    W = Main.fmTraining;
  }
  if (W) {
    W->show();
    W->raise();
  }
  return W;
}

// The examination opened is still being analysed on the worker: its results go in the picture.
static void GrabWhenAnalysed(TfmMain& Main, QWidget* Target, const QString& File) {
  // The participant's trend is computed on a thread of its own: the picture shows it done.
  while (Main.Dynamics->Busy())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  if (Main.Analysing()) {
    QTimer::singleShot(50, &Main, [&Main, Target, File] { GrabWhenAnalysed(Main, Target, File); });
    return;
  }
  QCoreApplication::processEvents();
  const QImage Picture = Target->grab().toImage();
  const bool Saved = Picture.save(File, "PNG");
  if (!Saved)
    std::fprintf(stderr, "kesan-ritm: cannot write %s\n", qPrintable(File));
  QApplication::exit(Saved ? 0 : 1);
}

void ScheduleScreenshot(TfmMain& Main, const TProgramOptions& Options) {
  const QString File = ToQString(Options.Screenshot);
  const QString Window = ToQString(Options.ScreenshotWindow);
  QTimer::singleShot(kSettleMs, &Main, [&Main, File, Window] {
    Main.fcTV->FinishTransition();
    QWidget* Target = &Main;
    if (!Window.isEmpty())
      Target = OpenScreenshotWindow(Main, Window);
    if (!Target) {
      std::fprintf(stderr, "kesan-ritm: %s cannot be opened here\n", qPrintable(Window));
      QApplication::exit(1);
      return;
    }
    // The recording window shows a few sweeps of the signal first.
    const int Wait = Window.startsWith(QLatin1String("fmTraining")) ? 6000 : kSettleMs / 2;
    QTimer::singleShot(Wait, &Main,
                       [&Main, Target, File] { GrabWhenAnalysed(Main, Target, File); });
  });
}

#include "shell/gui/Screenshot.h"

#include "platform/QtText.h"
#include "shell/SharedRoutines.h"
#include "shell/gui/AboutForm.h"
#include "shell/gui/HelpWindow.h"
#include "shell/gui/Main.h"
#include "shell/gui/SetupSkin.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {
const char* const kWindows[] = {"fmFind", "fmRVFEditor", "fmSkinSetup", "fmAbout", "fmHelp"};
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
  }
  if (W) {
    W->show();
    W->raise();
  }
  return W;
}

void ScheduleScreenshot(TfmMain& Main, const TProgramOptions& Options) {
  const QString File = ToQString(Options.Screenshot);
  const QString Window = ToQString(Options.ScreenshotWindow);
  QTimer::singleShot(kSettleMs, &Main, [&Main, File, Window] {
    Main.fcTV->FinishTransition();
    QWidget* Target = &Main;
    if (!Window.isEmpty())
      Target = OpenScreenshotWindow(Main, Window);
    QTimer::singleShot(kSettleMs / 2, &Main, [Target, File] {
      const QImage Picture = Target->grab().toImage();
      const bool Saved = Picture.save(File, "PNG");
      if (!Saved)
        std::fprintf(stderr, "kesan-ritm: cannot write %s\n", qPrintable(File));
      QApplication::exit(Saved ? 0 : 1);
    });
  });
}

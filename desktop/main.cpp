// kesan-ritm: the desktop program.
#include "shell/gui/Main.h"
#include "acquisition/gui/BluetoothStraps.h"
#include "acquisition/gui/Training.h"
#include "analysis/WorkerPool.h"
#include "base/gui/RememberedState.h"
#include "base/gui/ThreadExecutor.h"
#include "platform/QtText.h"
#include "shell/ProgramOptions.h"
#include "shell/gui/QtTranslation.h"
#include "shell/gui/Screenshot.h"

#include <QApplication>
#include <QScreen>

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  TProgramOptions Options;
  std::string Error;
  if (!ParseProgramOptions(Args, Options, Error)) {
    std::fprintf(stderr, "kesan-ritm: %s\n", Error.c_str());
    return 2;
  }
  if (Options.Help) {
    std::fputs(ProgramUsage().c_str(), stdout);
    return 0;
  }
  if (!Options.ScreenshotWindow.empty() && !IsScreenshotWindow(Options.ScreenshotWindow)) {
    std::fprintf(stderr, "kesan-ritm: unknown window for --screenshot-window: %s\n",
                 Options.ScreenshotWindow.c_str());
    return 2;
  }
  if (!Options.ScreenshotWindow.empty() && Options.Screenshot.empty()) {
    std::fprintf(stderr, "kesan-ritm: --screenshot-window needs --screenshot FILE.png\n");
    return 2;
  }
  QApplication App(argc, argv);
  InstallQtTranslation(App);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Кесан-Ритм"));
  QApplication::setApplicationDisplayName(QString());
  QApplication::setStyle(QStringLiteral("Fusion"));

  // Splitters and dialog folders are remembered between the user's own runs; a screenshot
  // run neither reads nor changes them.
  SetRememberState(Options.Screenshot.empty());
  // Declared first, so that it outlives the window: its worker finishes what it runs, and
  // results still queued for a window that is gone are dropped.
  TWorkerPool::ShareWithWindow();
  TThreadExecutor Worker;
  TfmMain Main(Options, nullptr, &Worker);
  // Straps are looked for with the machine's Bluetooth; a screenshot stays off the air.
  if (Options.Screenshot.empty())
    Main.fmTraining->SetStrapDiscovery(std::make_unique<TQtStrapDiscovery>());
  Main.StartOptionError = [](const QString& Text) {
    std::fprintf(stderr, "kesan-ritm: %s\n", qPrintable(Text));
    QApplication::exit(2);
  };
  if (!Options.Skin.empty() && Main.sSkinManager1->ActiveSkin() != ToQString(Options.Skin)) {
    std::fprintf(stderr, "kesan-ritm: unknown skin: %s\n", Options.Skin.c_str());
    return 2;
  }
  // Without a window manager (a screenshot under Xvfb) maximising does nothing: take the
  // screen's size first.
  if (const QScreen* Screen = QGuiApplication::primaryScreen())
    Main.setGeometry(Screen->availableGeometry());
  Main.showMaximized();
  if (!Options.Screenshot.empty())
    ScheduleScreenshot(Main, Options);
  return App.exec();
}

// The desktop program's start as a process of its own, for bench_day's whole-process figure:
// the same start as kesan-ritm (options, Qt's Russian texts, the skin, the main window on its
// worker thread, --open selecting an examination), and on stdout the CLOCK_MONOTONIC times,
// ns, of the window's first paint and of the window painted with the results; then it ends.
//   open_process --db DB --open EXAM_FOLDER
#include "analysis/WorkerPool.h"
#include "base/SharedRoutines.h"
#include "base/gui/ThreadExecutor.h"
#include "results/gui/SignalsView.h"
#include "shell/ProgramOptions.h"
#include "shell/gui/Main.h"
#include "shell/gui/QtTranslation.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

long long MonotonicNs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return (long long)T.tv_sec * 1000000000LL + T.tv_nsec;
}

// Notes the first paint of the window it watches.
class TFirstPaint : public QObject {
public:
  long long At = 0;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !At)
      At = MonotonicNs();
    return QObject::eventFilter(Watched, Event);
  }
};

} // namespace

int main(int argc, char** argv) {
  std::vector<std::string> Args(argv + 1, argv + argc);
  TProgramOptions Options;
  std::string Error;
  if (!ParseProgramOptions(Args, Options, Error)) {
    std::fprintf(stderr, "open_process: %s\n", Error.c_str());
    return 2;
  }
  SetAppPathForTesting(KESAN_APP_DIR); // the program folder of this build
  QApplication App(argc, argv);
  InstallQtTranslation(App);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Кесан-Ритм"));
  QApplication::setApplicationDisplayName(QString());
  QApplication::setStyle(QStringLiteral("Fusion"));
  TWorkerPool::ShareWithWindow(); // as the desktop program
  TThreadExecutor Worker;
  TfmMain Main(Options, nullptr, &Worker);
  Main.Report = [](TMessageKind, const QString& Text) {
    std::fprintf(stderr, "open_process: %s\n", qPrintable(Text));
  };
  TFirstPaint First;
  Main.installEventFilter(&First);
  Main.resize(1280, 800);
  Main.show();
  auto* Frame = Main.findChild<TfmSignalsview*>(QStringLiteral("fmSignalsView"));
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (!First.At || Main.Analysing() || Frame->Analysing() || Frame->SessionID().empty() ||
        Frame->SessionID() == " ")
      return;
    Main.grab();
    const long long Results = MonotonicNs();
    std::printf("first_paint %lld\nresults %lld\nbeats %d\n", First.At, Results,
                Frame->Editor().Count());
    std::fflush(stdout);
    App.exit(0);
  });
  Poll.start(1);
  return App.exec();
}

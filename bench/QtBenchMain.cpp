#include "QtBenchMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaEnum>
#include <QPointer>

#include <cstdio>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <memory>

namespace {

// With KESAN_SLOW_EVENTS=<ms>, every event whose delivery takes longer is printed to stderr
// with its receiver and type, nested ones indented under the one that sent them: where a
// stall of the event loop goes.
class TSlowEventApplication : public QApplication {
public:
  TSlowEventApplication(int& argc, char** argv, double ThresholdMs)
      : QApplication(argc, argv), FThresholdNs(qint64(ThresholdMs * 1e6)) {}

  bool notify(QObject* Receiver, QEvent* Event) override {
    const QEvent::Type Type = Event->type();
    const QPointer<QObject> Alive(Receiver); // a deferred delete takes its receiver with it
    QElapsedTimer Clock;
    Clock.start();
    ++FDepth;
    const bool Result = QApplication::notify(Receiver, Event);
    --FDepth;
    const qint64 Ns = Clock.nsecsElapsed();
    if (Ns >= FThresholdNs) {
      const char* TypeName =
          QEvent::staticMetaObject.enumerator(QEvent::staticMetaObject.indexOfEnumerator("Type"))
              .valueToKey(Type);
      QString Path = QStringLiteral("(deleted)");
      if (Alive)
        Path.clear();
      for (const QObject* O = Alive ? Receiver : nullptr; O; O = O->parent())
        Path = (O->objectName().isEmpty() ? QString::fromLatin1(O->metaObject()->className())
                                          : O->objectName()) +
               (Path.isEmpty() ? QString() : QStringLiteral("/") + Path);
      std::fprintf(stderr, "%*s%.1f ms %s %s\n", FDepth * 2, "", double(Ns) / 1e6,
                   TypeName ? TypeName : "?", qPrintable(Path));
    }
    return Result;
  }

private:
  qint64 FThresholdNs;
  int FDepth = 0;
};

} // namespace

int RunQtBenchmarks(int argc, char** argv, TQtApp Kind, const std::function<bool()>& Setup,
                    const std::function<void()>& Cleanup) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::unique_ptr<QGuiApplication> App;
  const char* Slow = std::getenv("KESAN_SLOW_EVENTS");
  if (Kind == TQtApp::Widgets && Slow)
    App = std::make_unique<TSlowEventApplication>(argc, argv, std::atof(Slow));
  else if (Kind == TQtApp::Widgets)
    App = std::make_unique<QApplication>(argc, argv);
  else
    App = std::make_unique<QGuiApplication>(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (Setup && !Setup())
    return 1;
  benchmark::Initialize(&argc, argv);
  int Code = 0;
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    Code = 1;
  } else {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  if (Cleanup)
    Cleanup();
  return Code;
}

#include "QtBenchMain.h"

#include <QApplication>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>
#include <memory>

int RunQtBenchmarks(int argc, char** argv, TQtApp Kind, const std::function<bool()>& Setup,
                    const std::function<void()>& Cleanup) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::unique_ptr<QGuiApplication> App;
  if (Kind == TQtApp::Widgets)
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

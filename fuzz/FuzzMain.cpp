// libFuzzer entry of one fuzz target, chosen when it is built (KESAN_FUZZ_TARGET).
#include "FuzzTargets.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
const TFuzzTarget* Target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int Argc = 1;
  static char Name[] = "kesan-fuzz";
  static char* Argv[] = {Name, nullptr};
  static QApplication App(Argc, Argv);
  // Damaged inputs make Qt complain on nearly every input; the output is the fuzzer's own.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  Target = FindFuzzTarget(KESAN_FUZZ_TARGET);
  if (!Target) {
    std::fprintf(stderr, "no fuzz target %s\n", KESAN_FUZZ_TARGET);
    std::exit(2);
  }
  WarmUpFuzzTargets();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Qt trims its caches (fonts above all: every input names others) from timers; without
  // an event loop they would only grow during a long run.
  QCoreApplication::processEvents();
  const std::string Failure = Target->Run({reinterpret_cast<const char*>(Data), Size});
  if (!Failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", Target->Name, Failure.c_str());
    std::abort();
  }
  return 0;
}

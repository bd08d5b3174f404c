#include "CliGui.h"

#include <clocale>
#include <cstdlib>

std::unique_ptr<QGuiApplication> EnsureGuiApplication() {
  if (QCoreApplication::instance())
    return nullptr;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int Argc = 1;
  static char Name[] = "kesan-ritm-cli";
  static char* Argv[] = {Name, nullptr};
  auto App = std::make_unique<QGuiApplication>(Argc, Argv);
  // The toolkit switches the C library to the user's locale; numbers stay with ".".
  std::setlocale(LC_NUMERIC, "C");
  return App;
}

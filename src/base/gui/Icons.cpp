#include "base/gui/Icons.h"

#include <QString>

static void InitIcons() {
  // The icons live in a static library: its resources are registered on first use.
  static const bool Done = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)Done;
}

static QIcon Named(const char* Name) {
  InitIcons();
  return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(Name)));
}

QIcon AppIcon() {
  return Named("app");
}

QIcon ActionImage(int Index) {
  static const char* const Names[] = {
      "patient-add", "patient-delete", "seance-add",        "seance-delete",   "setup",
      "help",        "patient-find",   "seance-incomplete", "seance-complete", "seance-text"};
  if (Index < 0)
    return {};
  if (Index >= int(std::size(Names)))
    return Named("seance-complete"); // further data types look like a recording
  return Named(Names[Index]);
}

QIcon PatientImage() {
  return Named("patient");
}

QIcon ImportImage() {
  return Named("import-text");
}

QIcon ViewSwitchImage(int Index) {
  return Named(Index == 0 ? "view-seances" : "view-patients");
}

QIcon ProgramIcon(const char* Name) {
  return Named(Name);
}

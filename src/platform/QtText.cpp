#include "platform/QtText.h"

QString PathToQString(const std::filesystem::path& P) {
  return ToQString(P.string());
}

std::filesystem::path QStringToPath(const QString& S) {
  return std::filesystem::path(FromQString(S));
}

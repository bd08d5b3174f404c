#pragma once
// The one place where the core's UTF-8 strings and paths meet Qt's strings.
#include <QString>

#include <filesystem>
#include <string>

inline QString ToQString(const std::string& S) {
  return QString::fromUtf8(S.data(), qsizetype(S.size()));
}
inline std::string FromQString(const QString& S) {
  return S.toUtf8().toStdString();
}
QString PathToQString(const std::filesystem::path& P);
std::filesystem::path QStringToPath(const QString& S);

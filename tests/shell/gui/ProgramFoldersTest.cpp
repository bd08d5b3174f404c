// The user's data folder of an installed program is the one Qt's other programs use.
#include "base/SharedRoutines.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

TEST(ProgramFoldersTest, UserDataFolderIsQtsGenericDataLocation) {
  const std::optional<std::string> OldHome =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  const std::optional<std::string> OldXdg =
      std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME"))
                                   : std::nullopt;
  QStandardPaths::setTestModeEnabled(false);
  for (const char* Xdg : {static_cast<const char*>(nullptr), "/srv/users/a/data"}) {
    ::setenv("HOME", "/home/someone", 1);
    if (Xdg)
      ::setenv("XDG_DATA_HOME", Xdg, 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    const QString Qt = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    EXPECT_EQ(UserDataFolder(), QDir::cleanPath(Qt).toStdString() + "/") << (Xdg ? Xdg : "");
  }
  for (auto [Name, Old] : {std::pair{"HOME", OldHome}, std::pair{"XDG_DATA_HOME", OldXdg}}) {
    if (Old)
      ::setenv(Name, Old->c_str(), 1);
    else
      ::unsetenv(Name);
  }
}

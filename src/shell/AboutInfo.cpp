/*
 * Reads captions and values from the about window's text file, trims them, and falls back on the
 * built-in details when nothing usable is found, so the site is filled in either way.
 */
#include "shell/AboutInfo.h"

#include "base/FileUtils.h"
#include "base/SharedRoutines.h"

#include <sstream>

namespace {

const char* const kSiteKey = "Сайт";

std::string Trimmed(const std::string& S) {
  const auto First = S.find_first_not_of(" \t\r");
  // Carriage returns count as blanks because getline leaves them at the end of Windows lines; a
  // string of blanks gives an empty one.
  if (First == std::string::npos)
    return {};
  return S.substr(First, S.find_last_not_of(" \t\r") - First + 1);
}

} // namespace

TAboutInfo DefaultAboutInfo() {
  TAboutInfo Info;
  Info.Site = "https://kesan-ritm.example.org";
  Info.Contacts = {{"Почта", "kesan-ritm@example.org"}};
  return Info;
}

TAboutInfo ReadAboutInfo(const std::filesystem::path& Path) {
  std::string Text;
  if (ReadWholeFile(Path, Text) != TReadResult::Ok)
    return DefaultAboutInfo();
  TAboutInfo Info;
  bool Any = false;
  std::istringstream In(Text);
  std::string Line;
  while (std::getline(In, Line)) {
    if (Line.empty() || Line[0] == '#')
      continue;
    const auto Tab = Line.find('\t');
    if (Tab == std::string::npos)
      continue;
    const std::string Key = Trimmed(Line.substr(0, Tab)), Value = Trimmed(Line.substr(Tab + 1));
    if (Key.empty() || Value.empty())
      continue;
    Any = true;
    // A repeated site line overwrites the earlier one, while repeated contact captions are all
    // kept in file order.
    if (Key == kSiteKey)
      Info.Site = Value;
    else
      Info.Contacts.emplace_back(Key, Value);
  }
  // A file with only a site line keeps its empty contact list.
  if (!Any)
    return DefaultAboutInfo();
  if (Info.Site.empty())
    Info.Site = DefaultAboutInfo().Site;
  return Info;
}

std::filesystem::path AboutInfoPath() {
  return std::filesystem::path(AppPath()) / "About.txt";
}

#pragma once
// The maker's contact details of the about window: installation data, read from About.txt in
// the program folder, so a distributor puts in their own without a new build.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct TAboutInfo {
  std::string Site; // opened when the about text is clicked
  // Further lines as the window shows them: a caption and its value ("Почта", "…").
  std::vector<std::pair<std::string, std::string>> Contacts;
};

// The details the program ships with.
TAboutInfo DefaultAboutInfo();
// One entry a line: a caption, TAB, the value; "Сайт" is the site's address. Lines starting
// with "#", blank lines and lines without a TAB are skipped. A missing or unreadable file, or
// one without entries, gives the defaults; a file without "Сайт" keeps the default site.
TAboutInfo ReadAboutInfo(const std::filesystem::path& Path);
// AppPath() + "About.txt".
std::filesystem::path AboutInfoPath();

#pragma once
// The desktop program's command-line options.
#include <string>
#include <vector>

struct TProgramOptions {
  std::string Db;               // --db DIR: the database folder (the one holding DATA/)
  std::string Open;             // --open PATH: a participant or examination folder
  std::string Page;             // --page NAME: a results page shown at start, by caption
  std::string Skin;             // --skin NAME: the skin for this run
  std::string Screenshot;       // --screenshot FILE.png: save the window's picture and quit
  std::string ScreenshotWindow; // --screenshot-window NAME: the picture of another window
  bool Help = false;            // --help
};

// Reads Args (without the program name). False with Error (one line) on an unknown option,
// a missing value, or a path that does not exist. When --open names a folder outside --db
// (or no --db is given), Db becomes the database that contains it.
bool ParseProgramOptions(const std::vector<std::string>& Args, TProgramOptions& Options,
                         std::string& Error);
// The database folder containing a participant or examination folder (the parent of its
// "DATA" folder), or "" when Path lies in no database.
std::string DatabaseOfRecord(const std::string& Path);
// The usage text of --help, ending with the database folder used without --db.
std::string ProgramUsage();

#include "shell/ProgramOptions.h"

#include "base/SharedRoutines.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string DatabaseOfRecord(const std::string& Path) {
  std::error_code EC;
  fs::path P = fs::weakly_canonical(fs::absolute(Path, EC), EC);
  if (EC)
    return {};
  // DB/DATA/Student0001_Name[/Testblock01]
  for (fs::path Up = P; Up.has_relative_path(); Up = Up.parent_path()) {
    if (Up.filename() == "DATA" && Up != P)
      return Up.parent_path().string();
    if (Up.parent_path() == Up)
      break;
  }
  return {};
}

static bool Within(const fs::path& Inner, const fs::path& Outer) {
  std::error_code EC;
  const fs::path A = fs::weakly_canonical(Inner, EC), B = fs::weakly_canonical(Outer, EC);
  auto I = A.begin();
  for (auto O = B.begin(); O != B.end(); ++O, ++I) {
    if (O->empty())
      continue;
    if (I == A.end() || *I != *O)
      return false;
  }
  return true;
}

bool ParseProgramOptions(const std::vector<std::string>& Args, TProgramOptions& Options,
                         std::string& Error) {
  Options = {};
  for (size_t i = 0; i < Args.size(); ++i) {
    const std::string& A = Args[i];
    if (A == "--help" || A == "-h") {
      Options.Help = true;
      continue;
    }
    std::string* Target = nullptr;
    if (A == "--db")
      Target = &Options.Db;
    else if (A == "--open")
      Target = &Options.Open;
    else if (A == "--page")
      Target = &Options.Page;
    else if (A == "--skin")
      Target = &Options.Skin;
    else if (A == "--screenshot")
      Target = &Options.Screenshot;
    else if (A == "--screenshot-window")
      Target = &Options.ScreenshotWindow;
    else {
      Error = "unknown option: " + A + " (see --help)";
      return false;
    }
    if (i + 1 >= Args.size() || Args[i + 1].empty()) {
      Error = "option " + A + " needs a value";
      return false;
    }
    *Target = Args[++i];
  }
  std::error_code EC;
  if (!Options.Db.empty() && !fs::is_directory(Options.Db, EC)) {
    Error = "database folder does not exist: " + Options.Db;
    return false;
  }
  if (!Options.Open.empty()) {
    if (!fs::is_directory(Options.Open, EC)) {
      Error = "folder to open does not exist: " + Options.Open;
      return false;
    }
    const std::string Home = DatabaseOfRecord(Options.Open);
    if (Home.empty()) {
      Error = "not a participant or examination folder of a database: " + Options.Open;
      return false;
    }
    if (Options.Db.empty() || !Within(Options.Open, fs::path(Options.Db) / "DATA"))
      Options.Db = Home;
  }
  if (!Options.Screenshot.empty()) {
    const fs::path Folder = fs::absolute(Options.Screenshot, EC).parent_path();
    if (!fs::is_directory(Folder, EC)) {
      Error = "folder of the screenshot does not exist: " + Folder.string();
      return false;
    }
  }
  return true;
}

std::string ProgramUsage() {
  return "usage: kesan-ritm [--db DIR] [--open PATH] [--page NAME] [--skin NAME]\n"
         "                  [--screenshot FILE.png [--screenshot-window NAME]]\n"
         "  --db DIR                 the database folder (the one holding DATA/)\n"
         "  --open PATH              a participant or examination folder, selected at start\n"
         "  --page NAME              a results page shown at start, by its caption\n"
         "  --skin NAME              the skin for this run\n"
         "  --screenshot FILE.png    save the window's picture once painted, then quit\n"
         "  --screenshot-window NAME the picture is of another window: fmFind, fmRVFEditor,\n"
         "                           fmSkinSetup, fmAbout, fmHelp, fmSesDuration, fmTextInput,\n"
         "                           fmTraining (watching the sensor), fmTrainingRecording\n"
         "                           (recording into a scratch folder)\n"
         "without --db the database folder is " +
         DatabaseRoot() + "\n";
}

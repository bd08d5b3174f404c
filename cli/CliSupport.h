#pragma once
// Shared pieces of the command-line commands.
#include "acquisition/BeatDetector.h"
#include "analysis/RRData.h"
#include "base/Messages.h"
#include "base/SharedRoutines.h"

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

// Messages of the core become lines on stderr.
class TCliMessages : public TMessageSink {
public:
  void ShowMessage(TMessageKind Kind, TMessageButtons, const std::string& Text) override {
    std::string OneLine = Text;
    for (char& C : OneLine)
      if (C == '\r' || C == '\n')
        C = ' ';
    std::cerr << "kesan-ritm-cli: "
              << (Kind == TMessageKind::Error     ? "error: "
                  : Kind == TMessageKind::Warning ? "warning: "
                                                  : "")
              << OneLine << '\n';
    ++Count;
  }
  int Count = 0;
};

// Splits "--name value" options from positional arguments. Flags are options without a
// value. Returns false (with Error set) on an unknown option or a missing value.
struct TOptions {
  std::vector<std::string> Positional;
  std::vector<std::pair<std::string, std::string>> Values;
  std::vector<std::string> Flags;
  std::string Error;

  bool Parse(const std::vector<std::string>& Args, const std::vector<std::string>& WithValue,
             const std::vector<std::string>& FlagNames = {});
  std::optional<std::string> Value(const std::string& Name) const;
  bool Flag(const std::string& Name) const;
};

// "--detector qrs|threshold" into Kind; ThresholdGiven (an option of the threshold detector was
// given) implies "threshold". False, with Error set, on another name or on "qrs" with a
// threshold option.
bool DetectorOption(const TOptions& O, bool ThresholdGiven, std::optional<TDetectorKind>& Kind,
                    std::string& Error);

struct TExaminationResult;
// Analyses the examination folder Dir for command Cmd; false when the folder or its RR.bfd
// cannot be read, its beat times are damaged, its participant or examination record is not
// found, or the analysis reported anything. Every reason is a line on stderr.
// UseEdits: the default analysis (ApplyMarkerEdits): the corrected markers (RRedit.txt)
// replace the recording's when they belong to it, and the participant's automatic exclusion
// applies; an edits file that does not belong is reported and the recording is used; one
// whose beat times are damaged is reported and fails the command.
// Without it the original analysis of RR.bfd.
bool AnalyseExamDir(const char* Cmd, const std::string& Dir, TExaminationResult& R,
                    bool UseEdits = false);
// Removes "--original" from Args; true when it was there.
bool TakeOriginalFlag(std::vector<std::string>& Args);
class TDB;
class TDatabaseLock;
// Moves the participant cursor to the participant named Name, adding one when there is none
// (Added then true). A participant whose record cannot be read may be the one meant: the
// user is told, and a new one is made.
bool FindOrAddParticipant(TDB& Db, const std::string& Name, TMessageSink& Messages,
                          bool* Added = nullptr);
// Removes the participant PatientID made for an import that then failed, unless it holds an
// examination after all.
void DropAddedParticipant(TDB& Db, const std::string& PatientID);
class TCliMessages;
// The start of an import into a new examination: takes the database's writer lock, opens it
// and moves the participant cursor to Name, adding the participant when there is none (Added).
// False after one line on stderr.
bool OpenImportParticipant(const char* Cmd, const std::string& DBDir, const std::string& Name,
                           TDatabaseLock& Lock, TDB& Db, TCliMessages& Messages, bool& Added);
// Why --db DBDir and --participant Name cannot take a new examination (an empty or
// unstorable name, a database path that is no folder); "" when they can.
std::string NewExaminationProblem(const std::string& DBDir, const std::string& Name);

// Takes the writer's lock of the database folder DBDir for command Cmd. Every command that
// writes into a database calls it before it reads what it will change or creates anything;
// false, after one line on stderr, when another program (the window, another command) has
// the database open for writing ("База данных уже открыта в другой программе: DBDir") or
// the database cannot be written at all (the reason in words).
bool LockDatabase(const char* Cmd, const std::string& DBDir, TDatabaseLock& Lock);
// The same for the database holding the participant or examination folder Dir; true without
// a lock when Dir lies in no database (DB/DATA/...), as no window can have it open.
bool LockDatabaseOf(const char* Cmd, const std::string& Dir, TDatabaseLock& Lock);

// Why the readers refused the signal file File (missing, empty, held by a recording,
// unreadable and why), as a message.
std::string SignalFileProblem(const std::filesystem::path& File);

// kNoECGText for an examination folder Dir of RR intervals only (RR.bfd, no ECG.bfd), else
// Otherwise: why a command that needs the ECG failed.
std::string NoECGOr(const std::string& Dir, const std::string& Otherwise);

// Only the beat markers of Dir's RR.bfd, for commands that need no records; false, after an
// error line, when the folder or the file cannot be read or its beat times are damaged.
bool LoadExamMarkers(const char* Cmd, const std::string& Dir, TRRList& Markers);

#pragma once
// One writer per database: the desktop program holds an exclusive lock on the database
// folder's ".kesan-ritm.lock" (beside DATA/) from start to exit, and every command that
// writes records takes it for its run. Two programs saving their own copies of one record
// over each other would lose edits without a word.
#include "base/FileUtils.h"

#include <string>

class TDatabaseLock {
public:
  TDatabaseLock() = default;
  TDatabaseLock(const TDatabaseLock&) = delete;
  TDatabaseLock& operator=(const TDatabaseLock&) = delete;

  enum class TResult {
    Locked,     // this program is the database's writer now
    Busy,       // another program holds the lock
    Unavailable // the lock file cannot be made or opened (Error says why)
  };

  // Takes the lock of the database folder DBDir (made when missing, as the first record
  // would make it). With the lock taken, what interrupted saves left behind in the database
  // is removed: no writer of it is running. Error is the errno of an Unavailable lock.
  TResult Acquire(const std::string& DBDir, int* Error = nullptr);
  bool Held() const { return FFile.Valid(); }
  // Held, but the lock file could only be opened for reading (errno ReadOnlyError): the
  // database cannot be written (a read-only medium, no permission).
  bool ReadOnly() const { return FReadOnlyError != 0; }
  int ReadOnlyError() const { return FReadOnlyError; }
  void Release() {
    FFile.Reset();
    FReadOnlyError = 0;
  }

  // "База данных уже открыта в другой программе: DBDir"
  static std::string BusyText(const std::string& DBDir);

private:
  TFileHandle FFile;
  int FReadOnlyError = 0;
};

// The name of the lock file in a database folder.
inline constexpr const char* DatabaseLockFileName = ".kesan-ritm.lock";

// Removes the temporary files of interrupted atomic saves (AtomicWriteTarget) of the
// database's own files (records, corrections, documents) from the participant and
// examination folders of the database DBDir and from its DATA folder.
// Only for the holder of the database's lock: a running writer's files would go too.
// Returns how many were removed.
int RemoveInterruptedSaves(const std::string& DBDir);

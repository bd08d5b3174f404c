#include "store/DatabaseLock.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

TDatabaseLock::TResult TDatabaseLock::Acquire(const std::string& DBDir, int* Error) {
  Release();
  const fs::path Dir(DBDir);
  std::error_code Ec;
  fs::create_directories(Dir, Ec);
  if (Ec && Ec != std::errc::file_exists) { // the reason the folder is not there
    if (Error)
      *Error = Ec.value();
    return TResult::Unavailable;
  }
  const fs::path File = Dir / DatabaseLockFileName;
  TFileHandle Fd(::open(File.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  // A database on a read-only medium still has one writer at most: a lock file that is
  // there can be locked through a descriptor opened for reading.
  int ReadOnlyError = 0;
  if (!Fd.Valid() && (errno == EROFS || errno == EACCES)) {
    ReadOnlyError = errno;
    Fd.Reset(::open(File.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!Fd.Valid() && errno == ENOENT)
      errno = ReadOnlyError; // the reason it could not be made
  }
  if (!Fd.Valid()) {
    if (Error)
      *Error = errno;
    return TResult::Unavailable;
  }
  while (::flock(Fd.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR)
      continue;
    if (errno == EWOULDBLOCK)
      return TResult::Busy;
    if (Error)
      *Error = errno;
    return TResult::Unavailable;
  }
  FFile = std::move(Fd);
  FReadOnlyError = ReadOnlyError;
  if (!ReadOnly())
    RemoveInterruptedSaves(DBDir);
  return TResult::Locked;
}

std::string TDatabaseLock::BusyText(const std::string& DBDir) {
  return "База данных уже открыта в другой программе: " + DBDir;
}

namespace {

// Files that the program saves atomically into the database's folders: only their
// leftovers are removed, never a hidden file of someone else that happens to look alike.
bool IsDatabaseFile(const std::string& Name) {
  const auto EndsWith = [&](std::string_view Tail) {
    return Name.size() > Tail.size() &&
           Name.compare(Name.size() - Tail.size(), Tail.size(), Tail) == 0;
  };
  return Name == "Info.txt" || Name == "Options.txt" || Name == "RRedit.txt" ||
         Name == ".exchange-origin" || EndsWith(".rtf") || EndsWith(".rvf");
}

// Removes the leftovers in Dir itself; fills Folders with its sub-folders (links are not
// followed: what they lead to belongs to whoever made them).
int RemoveIn(const fs::path& Dir, std::vector<fs::path>* Folders) {
  int Removed = 0;
  std::error_code Ec;
  for (fs::directory_iterator It(Dir, Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code TypeEc;
    const fs::file_type Type = It->symlink_status(TypeEc).type();
    if (Type == fs::file_type::directory) {
      if (Folders)
        Folders->push_back(It->path());
    } else if (Type == fs::file_type::regular &&
               IsDatabaseFile(AtomicWriteTarget(It->path().filename().string()))) {
      std::error_code RemoveEc;
      Removed += fs::remove(It->path(), RemoveEc) ? 1 : 0;
    }
  }
  return Removed;
}

} // namespace

int RemoveInterruptedSaves(const std::string& DBDir) {
  const fs::path Data = fs::path(DBDir) / "DATA";
  std::vector<fs::path> Participants;
  int Removed = RemoveIn(Data, &Participants);
  for (const auto& P : Participants) {
    std::vector<fs::path> Examinations;
    Removed += RemoveIn(P, &Examinations);
    for (const auto& E : Examinations)
      Removed += RemoveIn(E, nullptr);
  }
  return Removed;
}

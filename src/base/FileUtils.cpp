/*
 * Reads whole files, replaces files atomically, stamps them by size and modification time, and
 * renames without overwriting, all through POSIX calls. Failures are mostly reported by return
 * value with the cause in errno, while WriteFileAtomic throws it as std::system_error; cleanup
 * therefore has to preserve errno. New content goes to a hidden temporary file beside the target,
 * which is synced, closed and then renamed over it. AtomicWriteTarget maps the name of such a
 * temporary file back to its target.
 */
#include "base/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

void TFileHandle::Reset(int Fd) {
  if (FFd >= 0) {
    // close may overwrite errno, which a caller cleaning up after a failure still has to report.
    const int Saved = errno;
    ::close(FFd);
    errno = Saved;
  }
  FFd = Fd;
}

bool TFileHandle::Close() {
  if (FFd < 0)
    return true;
  // Ownership is given up first, so a failed close is not repeated: Linux frees the number anyway,
  // and another thread may already have it.
  const int Fd = Release();
  return ::close(Fd) == 0;
}

// A result below Size means failure, with the cause in errno.
std::size_t WriteAll(int Fd, const void* Data, std::size_t Size) {
  const auto* P = static_cast<const char*>(Data);
  std::size_t Done = 0;
  while (Done < Size) {
    const ssize_t N = ::write(Fd, P + Done, Size - Done);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    if (N == 0) {
      // A write of 0 bytes sets no errno; without this the loop could spin or the caller report a
      // stale cause.
      errno = EIO;
      break;
    }
    Done += static_cast<std::size_t>(N);
  }
  return Done;
}

// Appends to what Bytes already holds, and MaxBytes limits the total, not just the part read here.
bool ReadAll(int Fd, std::string& Bytes, std::size_t MaxBytes) {
  std::size_t Done = Bytes.size();
  for (;;) {
    // Growing a full buffer keeps the request above 0 bytes; a read of 0 would look like the end
    // of the file.
    if (Done == Bytes.size())
      Bytes.resize(Bytes.size() + 65536);
    const ssize_t N = ::read(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      Bytes.resize(Done);
      return false;
    }
    if (N == 0)
      break;
    Done += static_cast<std::size_t>(N);
    if (Done > MaxBytes) {
      Bytes.resize(Done);
      errno = EFBIG;
      return false;
    }
  }
  Bytes.resize(Done);
  return true;
}

namespace {

TFileStamp StampOf(const struct stat& St) {
  return {true, static_cast<long long>(St.st_size), static_cast<long long>(St.st_mtim.tv_sec),
          St.st_mtim.tv_nsec};
}

} // namespace

TFileStamp FileStampOf(const fs::path& Path) {
  struct stat St {};
  if (::stat(Path.c_str(), &St) != 0)
    return {};
  return StampOf(St);
}

TReadResult ReadWholeFile(const fs::path& Path, std::string& Bytes, TFileStamp* Stamp) {
  Bytes.clear();
  if (Stamp)
    *Stamp = {};
  // O_NONBLOCK: a FIFO put in a record's place must not stall the program until some
  // writer turns up; it is refused below like any other file that is not a regular one.
  TFileHandle Fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  // ENOTDIR means that a parent in the path is not a directory, so the file cannot exist either.
  if (!Fd.Valid())
    return errno == ENOENT || errno == ENOTDIR ? TReadResult::NotFound : TReadResult::Failed;
  struct stat St {};
  if (::fstat(Fd.Get(), &St) != 0)
    return TReadResult::Failed;
  // Taken from the open descriptor, so it describes the file being read even if the path is
  // replaced meanwhile.
  if (Stamp)
    *Stamp = StampOf(St);
  if (!S_ISREG(St.st_mode)) {
    errno = S_ISDIR(St.st_mode) ? EISDIR : EINVAL;
    return TReadResult::Failed;
  }
  Bytes.reserve(static_cast<std::size_t>(St.st_size) + 1);
  if (!ReadAll(Fd.Get(), Bytes)) {
    const int Saved = errno;
    Bytes.clear();
    errno = Saved;
    return TReadResult::Failed;
  }
  return TReadResult::Ok;
}

namespace {

// mkstemp creates files for the owner alone, so the usual mode is worked out here: a mask of 022
// gives 0644. umask reports the old mask only by setting a new one, hence the second call. The
// result is kept, so later mask changes have no effect.
mode_t NewFileMode() {
  static const mode_t Mode = [] {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return static_cast<mode_t>(0666 & ~Mask);
  }();
  return Mode;
}

[[noreturn]] void ThrowErrno(const std::string& What) {
  throw std::system_error(errno, std::generic_category(), What);
}

const std::string_view kTempSuffix = ".XXXXXX";

} // namespace

// ".notes.txt.aB3xY9" gives "notes.txt". Only the shape is tested, so ".config.backup" also
// matches and gives "config".
std::string AtomicWriteTarget(std::string_view FileName) {
  const std::size_t Tail = kTempSuffix.size();
  if (FileName.size() < Tail + 2 || FileName[0] != '.' || FileName[FileName.size() - Tail] != '.')
    return {};
  for (const char C : FileName.substr(FileName.size() - Tail + 1))
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')))
      return {};
  return std::string(FileName.substr(1, FileName.size() - Tail - 1));
}

void WriteFileAtomic(const fs::path& Path, std::string_view Bytes, TFileStamp* Written) {
  // The temporary file must share the target's directory, because rename cannot cross file
  // systems.
  const fs::path Dir = Path.has_parent_path() ? Path.parent_path() : fs::path(".");
  std::string Name = ".";
  Name += Path.filename().string();
  Name += kTempSuffix;
  std::string Temp = (Dir / Name).string();
  TFileHandle Fd(::mkstemp(Temp.data()));
  if (!Fd.Valid())
    ThrowErrno("не удалось создать файл в папке " + Dir.string());
  // Throws every time, so the code after each check runs only on success.
  auto Fail = [&](const std::string& What) {
    const int Saved = errno;
    Fd.Reset();
    ::unlink(Temp.c_str());
    errno = Saved;
    ThrowErrno(What);
  };
  ::fchmod(Fd.Get(), NewFileMode());
  if (WriteAll(Fd.Get(), Bytes.data(), Bytes.size()) != Bytes.size())
    Fail("не удалось записать " + Path.string());
  // Without the sync, a crash soon after the rename could leave the new name on a file whose data
  // never reached the disk.
  if (::fsync(Fd.Get()) != 0)
    Fail("не удалось записать " + Path.string());
  // The stamp the new file keeps: renaming changes neither its size nor its time.
  struct stat St {};
  // Filled before the rename, so it may be set even when a later step throws.
  if (Written)
    *Written = ::fstat(Fd.Get(), &St) == 0 ? StampOf(St) : TFileStamp{};
  // Some file systems report a failed write only on close, so the old file is not replaced until
  // this succeeds.
  if (!Fd.Close())
    Fail("не удалось записать " + Path.string());
  if (::rename(Temp.c_str(), Path.c_str()) != 0)
    Fail("не удалось заменить " + Path.string());
}

bool RenameNoReplace(const fs::path& From, const fs::path& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // Other errors are final, among them EEXIST for a name already taken.
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // The file system cannot refuse replacement itself: check first.
  struct stat St {};
  // lstat does not follow links, so even a dangling link counts as a taken name.
  if (::lstat(To.c_str(), &St) == 0)
    return false;
  return ::rename(From.c_str(), To.c_str()) == 0;
}

bool IsRealDirectory(const fs::path& Path) {
  struct stat St {};
  // A symbolic link to a directory gives false.
  return ::lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

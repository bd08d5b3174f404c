#include "platform/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

TReadResult ReadWholeFile(const fs::path& Path, std::string& Bytes) {
  Bytes.clear();
  const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (Fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? TReadResult::NotFound : TReadResult::Failed;
  struct stat St {};
  if (::fstat(Fd, &St) != 0 || !S_ISREG(St.st_mode)) {
    ::close(Fd);
    return TReadResult::Failed;
  }
  Bytes.resize(static_cast<std::size_t>(St.st_size));
  std::size_t Done = 0;
  for (;;) {
    if (Done == Bytes.size())
      Bytes.resize(Bytes.size() + 4096); // the file may have grown since fstat
    const ssize_t N = ::read(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      ::close(Fd);
      Bytes.clear();
      return TReadResult::Failed;
    }
    if (N == 0)
      break;
    Done += static_cast<std::size_t>(N);
  }
  Bytes.resize(Done);
  ::close(Fd);
  return TReadResult::Ok;
}

namespace {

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

} // namespace

void WriteFileAtomic(const fs::path& Path, std::string_view Bytes) {
  const fs::path Dir = Path.has_parent_path() ? Path.parent_path() : fs::path(".");
  std::string Name = ".";
  Name += Path.filename().string();
  Name += ".XXXXXX";
  std::string Temp = (Dir / Name).string();
  const int Fd = ::mkstemp(Temp.data());
  if (Fd < 0)
    ThrowErrno("cannot create a file in " + Dir.string());
  auto Fail = [&](const std::string& What) {
    const int Saved = errno;
    ::close(Fd);
    ::unlink(Temp.c_str());
    errno = Saved;
    ThrowErrno(What);
  };
  ::fchmod(Fd, NewFileMode());
  std::size_t Done = 0;
  while (Done < Bytes.size()) {
    const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (N < 0) {
      if (errno == EINTR)
        continue;
      Fail("cannot write " + Path.string());
    }
    Done += static_cast<std::size_t>(N);
  }
  if (::fsync(Fd) != 0)
    Fail("cannot write " + Path.string());
  if (::close(Fd) != 0) {
    const int Saved = errno;
    ::unlink(Temp.c_str());
    errno = Saved;
    ThrowErrno("cannot write " + Path.string());
  }
  if (::rename(Temp.c_str(), Path.c_str()) != 0) {
    const int Saved = errno;
    ::unlink(Temp.c_str());
    errno = Saved;
    ThrowErrno("cannot replace " + Path.string());
  }
}

bool RenameNoReplace(const fs::path& From, const fs::path& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // The file system cannot refuse replacement itself: check first.
  struct stat St {};
  if (::lstat(To.c_str(), &St) == 0)
    return false;
  return ::rename(From.c_str(), To.c_str()) == 0;
}

bool IsRealDirectory(const fs::path& Path) {
  struct stat St {};
  return ::lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

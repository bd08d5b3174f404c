#include "platform/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

void TFileHandle::Reset(int Fd) {
  if (FFd >= 0) {
    const int Saved = errno;
    ::close(FFd);
    errno = Saved;
  }
  FFd = Fd;
}

bool TFileHandle::Close() {
  if (FFd < 0)
    return true;
  const int Fd = Release();
  return ::close(Fd) == 0;
}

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
      errno = EIO;
      break;
    }
    Done += static_cast<std::size_t>(N);
  }
  return Done;
}

bool ReadAll(int Fd, std::string& Bytes, std::size_t MaxBytes) {
  std::size_t Done = Bytes.size();
  for (;;) {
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

TReadResult ReadWholeFile(const fs::path& Path, std::string& Bytes) {
  Bytes.clear();
  // O_NONBLOCK: a FIFO put in a record's place must not stall the program until some
  // writer turns up; it is refused below like any other file that is not a regular one.
  TFileHandle Fd(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!Fd.Valid())
    return errno == ENOENT || errno == ENOTDIR ? TReadResult::NotFound : TReadResult::Failed;
  struct stat St {};
  if (::fstat(Fd.Get(), &St) != 0 || !S_ISREG(St.st_mode))
    return TReadResult::Failed;
  Bytes.reserve(static_cast<std::size_t>(St.st_size) + 1);
  if (!ReadAll(Fd.Get(), Bytes)) {
    Bytes.clear();
    return TReadResult::Failed;
  }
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
  TFileHandle Fd(::mkstemp(Temp.data()));
  if (!Fd.Valid())
    ThrowErrno("cannot create a file in " + Dir.string());
  auto Fail = [&](const std::string& What) {
    const int Saved = errno;
    Fd.Reset();
    ::unlink(Temp.c_str());
    errno = Saved;
    ThrowErrno(What);
  };
  ::fchmod(Fd.Get(), NewFileMode());
  if (WriteAll(Fd.Get(), Bytes.data(), Bytes.size()) != Bytes.size())
    Fail("cannot write " + Path.string());
  if (::fsync(Fd.Get()) != 0)
    Fail("cannot write " + Path.string());
  if (!Fd.Close())
    Fail("cannot write " + Path.string());
  if (::rename(Temp.c_str(), Path.c_str()) != 0)
    Fail("cannot replace " + Path.string());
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

std::string SystemErrorText(int ErrorCode) {
  switch (ErrorCode) {
  case ENOSPC:
  case EDQUOT:
    return "нет места на диске";
  case EACCES:
  case EPERM:
    return "нет доступа";
  case EROFS:
    return "диск доступен только для чтения";
  case EIO:
    return "ошибка ввода-вывода";
  case EFBIG:
    return "файл слишком велик";
  case ENOENT:
    return "файл или папка не найдены";
  case EBUSY:
  case ETXTBSY:
  case EWOULDBLOCK: // a lock held by another reader or writer
    return "файл занят другой программой";
  default:
    return "системная ошибка " + std::to_string(ErrorCode) + " (" + std::strerror(ErrorCode) + ")";
  }
}

#pragma once
// Faults that tests need to be real, whoever runs them (the superuser reads any file).
#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process may grow beyond Bytes: a write past it fails with
// EFBIG, as a full disk fails it with ENOSPC (the signal that would end the process is
// ignored, as the program's writes must see the error).
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t Bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Limit = FOld;
    Limit.rlim_cur = Bytes;
    ::setrlimit(RLIMIT_FSIZE, &Limit);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = SIG_DFL;
};

// A file whose every read fails with an I/O error, as a damaged disk or a dropped network
// share gives: the process's own memory image read at address 0.
inline constexpr const char* IOErrorFile = "/proc/self/mem";

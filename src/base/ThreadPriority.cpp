#include "base/ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool LowerCurrentThreadPriority(int Steps) {
  // On Linux a nice value belongs to a thread, named by its thread id.
  const auto Thread = static_cast<id_t>(::syscall(SYS_gettid));
  errno = 0;
  const int Now = ::getpriority(PRIO_PROCESS, Thread);
  if (Now == -1 && errno != 0)
    return false;
  return ::setpriority(PRIO_PROCESS, Thread, Now + Steps) == 0;
}

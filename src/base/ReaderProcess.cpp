/*
 * Starts a child program with posix_spawn and reads its standard output through a pipe, each read
 * bounded by a deadline. Start leaves the pipe's read end and the child's process id in the
 * object; Read and ReadAll use the first, and Finish gives up both. The usual order is Start,
 * reading until End, then Finish(false) to learn the exit status; after a timeout or failure,
 * Finish(true) or the destructor ends the child.
 */
#include "base/ReaderProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A copy of Fd numbered above the descriptors the reader is given (0, 1, 2 and the input),
// so that moving them into place never overwrites one another.
TFileHandle HighCopy(int Fd) {
  // The copy is close-on-exec, so the child keeps only the duplicates that the spawn actions make
  // from it.
  return TFileHandle(::fcntl(Fd, F_DUPFD_CLOEXEC, 10));
}

class TSpawnSetup {
public:
  TSpawnSetup() {
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawnattr_init(&Attr);
  }
  ~TSpawnSetup() {
    ::posix_spawn_file_actions_destroy(&Actions);
    ::posix_spawnattr_destroy(&Attr);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
};

} // namespace

TReaderProcess::~TReaderProcess() {
  Finish(true);
}

bool TReaderProcess::Start(const std::filesystem::path& Program,
                           const std::vector<std::string>& Arguments, std::string& Error,
                           int InputFd, int InputFdInReader) {
  // Takes the code as a parameter because posix_spawn returns its error, while the other calls
  // here set errno.
  auto StartFailed = [&](int Code) {
    Error = std::strerror(Code);
    return false;
  };
  int Pipe[2];
  if (::pipe2(Pipe, O_CLOEXEC) != 0)
    return StartFailed(errno);
  TFileHandle ReadEnd(Pipe[0]), WriteEnd(Pipe[1]);
  // The copy is made before the assignment closes the original low-numbered end.
  WriteEnd = HighCopy(WriteEnd.Get());
  TFileHandle Input;
  if (InputFd >= 0)
    Input = HighCopy(InputFd);
  if (!WriteEnd.Valid() || (InputFd >= 0 && !Input.Valid()))
    return StartFailed(errno);

  TSpawnSetup Setup;
  ::posix_spawn_file_actions_addopen(&Setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&Setup.Actions, WriteEnd.Get(), STDOUT_FILENO);
  if (Input.Valid())
    ::posix_spawn_file_actions_adddup2(&Setup.Actions, Input.Get(), InputFdInReader);
  // Nothing else of this process reaches the reader.
  ::posix_spawn_file_actions_addclosefrom_np(&Setup.Actions,
                                             Input.Valid() ? InputFdInReader + 1 : 3);
  // Blocked and ignored signals survive exec, so the child gets an empty mask and default handling
  // of these signals whatever this process has set.
  sigset_t Mask, Defaults;
  sigemptyset(&Mask);
  sigemptyset(&Defaults);
  for (int Sig : {SIGPIPE, SIGXCPU, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
    sigaddset(&Defaults, Sig);
  ::posix_spawnattr_setsigmask(&Setup.Attr, &Mask);
  ::posix_spawnattr_setsigdefault(&Setup.Attr, &Defaults);
  ::posix_spawnattr_setflags(&Setup.Attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::string ProgramText = Program.string();
  // posix_spawn wants writable char pointers, so Argv points into these copies, which must stay
  // unchanged until the call returns.
  std::vector<std::string> Texts = Arguments;
  std::vector<char*> Argv{ProgramText.data()};
  for (auto& T : Texts)
    Argv.push_back(T.data());
  Argv.push_back(nullptr);
  pid_t Child = -1;
  const int Rc =
      ::posix_spawn(&Child, ProgramText.c_str(), &Setup.Actions, &Setup.Attr, Argv.data(), environ);
  if (Rc != 0)
    return StartFailed(Rc);
  // On return WriteEnd and Input close this process's copies. While a write end stayed open here,
  // Read could never see End.
  FChild = Child;
  FOut = std::move(ReadEnd);
  return true;
}

TReaderProcess::TRead TReaderProcess::Read(void* Buffer, std::size_t Size,
                                           TClock::time_point Deadline, std::size_t& Got) {
  Got = 0;
  if (!FOut.Valid())
    return TRead::Failed;
  for (;;) {
    // The time left is worked out again on each pass, so interruptions don't extend the deadline.
    // Less than a whole millisecond counts as expired.
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - TClock::now()).count();
    if (Left <= 0)
      return TRead::TimedOut;
    pollfd P{FOut.Get(), POLLIN, 0};
    const int N = ::poll(&P, 1, static_cast<int>(std::min<long long>(Left, 1 << 30)));
    if (N < 0 && errno == EINTR)
      continue;
    if (N == 0)
      return TRead::TimedOut;
    if (N < 0)
      return TRead::Failed;
    // poll also wakes when the writer has closed its end; read then returns 0, which means End.
    // Size must be above 0, or the same answer would come from an open pipe.
    const ssize_t R = ::read(FOut.Get(), Buffer, Size);
    if (R < 0 && errno == EINTR)
      continue;
    if (R < 0)
      return TRead::Failed;
    if (R == 0)
      return TRead::End;
    Got = static_cast<std::size_t>(R);
    return TRead::Data;
  }
}

TReaderProcess::TRead TReaderProcess::ReadAll(std::string& Answer, std::size_t MaxBytes,
                                              TClock::time_point Deadline) {
  Answer.clear();
  char Buf[65536];
  for (;;) {
    std::size_t Got = 0;
    const TRead R = Read(Buf, sizeof Buf, Deadline, Got);
    if (R != TRead::Data)
      return R;
    // Checked before appending, so Answer never exceeds MaxBytes; an answer of exactly that size
    // is accepted.
    if (Answer.size() + Got > MaxBytes)
      return TRead::TimedOut;
    Answer.append(Buf, Got);
  }
}

bool TReaderProcess::Finish(bool Kill) {
  // Closing the pipe first keeps the wait below from hanging on a child blocked by a full pipe:
  // its write fails with SIGPIPE instead. Finishing with Kill false before End can therefore end
  // the child early and give false. That wait has no deadline.
  FOut.Reset();
  if (FChild < 0)
    return false;
  if (Kill)
    ::kill(FChild, SIGKILL);
  int Status = 0;
  while (::waitpid(FChild, &Status, 0) < 0 && errno == EINTR) {
  }
  // Forgetting the id makes a second call, such as the destructor's, harmless to another process
  // that has since received the same number.
  FChild = -1;
  return !Kill && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

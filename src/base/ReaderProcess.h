#pragma once
// A reader program of our own for files whose library trusts what it reads (FreeXL, BioSig):
// started afresh (no copy of this process, whose other threads may hold locks the reader
// would need), with nothing of this process but what it is given, answering on a pipe. A
// damaged file can then only make the reader crash or hang, and a hung reader is killed when
// its time is up.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include "base/FileUtils.h"

class TReaderProcess {
public:
  using TClock = std::chrono::steady_clock;

  TReaderProcess() = default;
  // A reader still running is killed.
  ~TReaderProcess();
  TReaderProcess(const TReaderProcess&) = delete;
  TReaderProcess& operator=(const TReaderProcess&) = delete;

  // Starts Program with Arguments, its standard output a pipe to this process, its standard
  // input /dev/null; InputFd (unless -1) is handed over as descriptor InputFdInReader. False,
  // with Error set (errno's text), when it cannot be started.
  bool Start(const std::filesystem::path& Program, const std::vector<std::string>& Arguments,
             std::string& Error, int InputFd = -1, int InputFdInReader = 3);

  enum class TRead { Data, End, TimedOut, Failed };
  // Reads what the reader has written, up to Size bytes, waiting until Deadline at most;
  // Got receives the number of bytes (Data only).
  TRead Read(void* Buffer, std::size_t Size, TClock::time_point Deadline, std::size_t& Got);
  // Reads the reader's whole answer, up to MaxBytes, until Deadline. TimedOut also when the
  // answer grows beyond MaxBytes (a reader gone wrong).
  TRead ReadAll(std::string& Answer, std::size_t MaxBytes, TClock::time_point Deadline);

  // Kills the reader when Kill (or when it is still running and must not be waited for)
  // and collects it; true when it exited by itself with status 0.
  bool Finish(bool Kill);

private:
  TFileHandle FOut;
  pid_t FChild = -1;
};

#pragma once
// A fixed set of threads for work that splits into independent parts (the spectrum's bins).
// The threads are started once and sleep between runs, so a run costs a wake-up, not a thread
// start; the calling thread works on the run too.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
  // Threads in all, the calling one included (at least 1). Where the system gives fewer
  // threads than asked, the pool works with those it got.
  // GiveWay: the pool's own threads run below the process's others in priority (a program
  // with a window, whose thread must be served first when every processor is busy).
  explicit TWorkerPool(int Threads, bool GiveWay = false);
  ~TWorkerPool();
  TWorkerPool(const TWorkerPool&) = delete;
  TWorkerPool& operator=(const TWorkerPool&) = delete;

  // Threads a run can use, the calling one included.
  int Threads() const { return static_cast<int>(FWorkers.size()) + 1; }

  // Calls Part(i) exactly once for every i in [0, Count), on at most MaxThreads threads (the
  // calling one among them; 0 = all), and returns when every call has returned. Parts are
  // handed out one at a time as threads become free. Part must not throw.
  // One run at a time: a second caller waits for the first run to finish. A run started from
  // inside a part runs on that thread alone.
  void Run(int Count, const std::function<void(int)>& Part, int MaxThreads = 0);

  // The program's pool: one thread per processor (std::thread::hardware_concurrency), made on
  // first use and kept until the process ends.
  static TWorkerPool& Shared();
  // For a program with a window, called before the pool is first used (later, nothing
  // changes): the pool leaves one processor to the window's thread and its threads give way
  // to it, so that the window is painted and answers while a long recording is analysed.
  static void ShareWithWindow();

private:
  void Work();
  // Calls Part for parts of the current run until none are left.
  void Drain(const std::function<void(int)>& Part);

  std::vector<std::thread> FWorkers;
  std::mutex FRun; // held by the caller for a whole run

  std::mutex FMutex; // guards everything below
  std::condition_variable FWake, FDone;
  bool FStop = false;
  std::uint64_t FGeneration = 0; // counts runs; a worker joins each one at most once
  const std::function<void(int)>* FPart = nullptr;
  int FCount = 0;
  int FNext = 0;     // next part to hand out
  int FWanted = 0;   // workers (besides the caller) that may join the current run
  int FJoined = 0;   // workers that joined it
  int FFinished = 0; // joined workers that are done with it
};

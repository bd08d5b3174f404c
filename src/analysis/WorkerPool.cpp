#include "analysis/WorkerPool.h"

#include "base/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace {

// Set while a thread calls a part, so that a run started from inside a part does not wait
// for the pool it is itself holding.
thread_local bool InPart = false;

// How the shared pool is to be made (ShareWithWindow).
std::atomic<bool> gSharedWithWindow{false};

} // namespace

TWorkerPool::TWorkerPool(int Threads, bool GiveWay) {
  const int Workers = std::max(Threads, 1) - 1;
  FWorkers.reserve(static_cast<std::size_t>(Workers));
  for (int i = 0; i < Workers; ++i) {
    try {
      FWorkers.emplace_back([this, GiveWay] {
        if (GiveWay)
          LowerCurrentThreadPriority();
        Work();
      });
    } catch (const std::system_error&) {
      break; // no more threads to be had: work with those there are
    }
  }
}

TWorkerPool::~TWorkerPool() {
  {
    std::lock_guard Lock(FMutex);
    FStop = true;
  }
  FWake.notify_all();
  for (std::thread& Worker : FWorkers)
    Worker.join();
}

TWorkerPool& TWorkerPool::Shared() {
  // Never destroyed: a thread still analysing while the program ends must not find its pool
  // gone (the process ends the sleeping workers with it).
  static TWorkerPool* const Pool = [] {
    const int Processors = static_cast<int>(std::thread::hardware_concurrency());
    return gSharedWithWindow ? new TWorkerPool(std::max(Processors - 1, 1), true)
                             : new TWorkerPool(Processors);
  }();
  return *Pool;
}

void TWorkerPool::ShareWithWindow() {
  gSharedWithWindow = true;
}

void TWorkerPool::Drain(const std::function<void(int)>& Part) {
  InPart = true;
  for (;;) {
    int I;
    {
      std::lock_guard Lock(FMutex);
      if (FNext >= FCount)
        break;
      I = FNext++;
    }
    Part(I);
  }
  InPart = false;
}

void TWorkerPool::Work() {
  std::uint64_t Seen = 0;
  std::unique_lock Lock(FMutex);
  for (;;) {
    FWake.wait(Lock, [&] { return FStop || FGeneration != Seen; });
    if (FStop)
      return;
    Seen = FGeneration;
    if (FJoined == FWanted)
      continue; // enough threads on this run already
    ++FJoined;
    const std::function<void(int)>& Part = *FPart;
    Lock.unlock();
    Drain(Part);
    Lock.lock();
    if (++FFinished == FJoined)
      FDone.notify_one();
  }
}

void TWorkerPool::Run(int Count, const std::function<void(int)>& Part, int MaxThreads) {
  if (Count <= 0)
    return;
  const int Limit = MaxThreads > 0 ? std::min(MaxThreads, Threads()) : Threads();
  const int Wanted = std::min(Limit, Count) - 1;
  if (Wanted <= 0 || InPart) {
    for (int i = 0; i < Count; ++i)
      Part(i);
    return;
  }
  std::lock_guard RunLock(FRun);
  {
    std::lock_guard Lock(FMutex);
    FPart = &Part;
    FCount = Count;
    FNext = 0;
    FWanted = Wanted;
    FJoined = 0;
    FFinished = 0;
    ++FGeneration;
  }
  FWake.notify_all();
  Drain(Part);
  // The run's state may go once every worker that joined has left it; closing the run then
  // keeps a worker that wakes late from joining it.
  std::unique_lock Lock(FMutex);
  FDone.wait(Lock, [&] { return FFinished == FJoined; });
  FWanted = FJoined;
  FPart = nullptr;
}

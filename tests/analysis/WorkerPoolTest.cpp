#include "analysis/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(WorkerPool, RunsEveryPartExactlyOnce) {
  TWorkerPool Pool(4);
  EXPECT_EQ(Pool.Threads(), 4);
  for (int MaxThreads : {0, 1, 2, 9})
    for (int Count : {0, 1, 3, 4, 5, 1000}) {
      std::vector<std::atomic<int>> Calls(static_cast<std::size_t>(Count));
      Pool.Run(
          Count, [&](int I) { ++Calls[static_cast<std::size_t>(I)]; }, MaxThreads);
      for (int I = 0; I < Count; ++I)
        EXPECT_EQ(Calls[static_cast<std::size_t>(I)], 1)
            << "part " << I << " of " << Count << ", at most " << MaxThreads << " threads";
    }
  TWorkerPool One(1); // the calling thread alone
  int Sum = 0;
  One.Run(10, [&](int I) { Sum += I; });
  EXPECT_EQ(Sum, 45);
}

TEST(WorkerPool, CallersAtOnceAndRunsInsideParts) {
  // Two threads share one pool, run after run; each run is complete when Run returns, and
  // a run started inside a part (on the same pool) finishes on that thread instead of waiting.
  TWorkerPool Pool(3);
  std::atomic<int> Wrong = 0;
  auto Caller = [&](int Seed) {
    for (int Round = 0; Round < 200; ++Round) {
      const int Count = 1 + (Seed * 7 + Round) % 13;
      std::vector<std::atomic<int>> Calls(static_cast<std::size_t>(Count));
      Pool.Run(Count, [&](int I) {
        if (I == 0) {
          std::atomic<int> Inner = 0;
          Pool.Run(5, [&](int) { ++Inner; });
          Wrong += Inner != 5;
        }
        ++Calls[static_cast<std::size_t>(I)];
      });
      for (const std::atomic<int>& C : Calls)
        Wrong += C != 1;
    }
  };
  std::thread Other(Caller, 1);
  Caller(2);
  Other.join();
  EXPECT_EQ(Wrong, 0);
}

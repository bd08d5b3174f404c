#include "base/gui/ThreadExecutor.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Waits until every work posted has finished on its worker (their results then queued).
void WaitForWorkers(const std::atomic<int>& Finished, int Count) {
  while (Finished < Count)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

// Results reach the window's thread in the order they were queued, one at a time: what the
// first one asks of the event loop (a posted event, as a repaint is) comes before the second
// result, and a step queued by a result waits behind those already queued.
TEST(ThreadExecutor, DeliversInOrderOneAtATimeWithTheLoopBetween) {
  TThreadExecutor Executor;
  std::vector<std::string> Seen;
  std::atomic<int> Finished{0};
  for (int i = 0; i < 3; ++i) {
    Executor.Post([&, i]() -> TWorkDone {
      // The results are queued in this order: each work waits for the one before it.
      while (Finished < i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ++Finished;
      return [&, i] {
        Seen.push_back("result " + std::to_string(i));
        QMetaObject::invokeMethod(
            &Executor, [&, i] { Seen.push_back("posted by " + std::to_string(i)); },
            Qt::QueuedConnection);
        if (i == 0)
          Executor.Later([&] { Seen.push_back("step after 0"); });
      };
    });
  }
  WaitForWorkers(Finished, 3);
  // Most likely all three are queued by now (the order expected holds either way).
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Seen.size() == 7; }, 10000));
  const std::vector<std::string> Expected = {"result 0",    "posted by 0", "result 1",
                                             "posted by 1", "result 2",    "posted by 2",
                                             "step after 0"};
  EXPECT_EQ(Seen, Expected);
}

// A result still queued when the executor goes is dropped, never run on a dead owner.
TEST(ThreadExecutor, QueuedResultsAreDroppedWithTheExecutor) {
  auto Ran = std::make_shared<int>(0);
  std::atomic<int> Finished{0};
  {
    TThreadExecutor Executor;
    for (int i = 0; i < 2; ++i)
      Executor.Post([&, Ran]() -> TWorkDone {
        ++Finished;
        return [Ran] { ++*Ran; };
      });
    WaitForWorkers(Finished, 2);
  }
  QCoreApplication::processEvents();
  QTest::qWait(20);
  EXPECT_EQ(*Ran, 0);
}

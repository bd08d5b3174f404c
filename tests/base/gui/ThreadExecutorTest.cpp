#include "base/gui/ThreadExecutor.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Results and steps reach the window's thread in the order they were queued, one at a time:
// what one of them asks of the event loop (a posted event, as a repaint is) is handled before
// the next one runs, and a step queued by a result waits behind those already queued.
TEST(ThreadExecutor, DeliversInOrderOneAtATimeWithTheLoopBetween) {
  TThreadExecutor Executor;
  std::vector<std::string> Seen;
  const auto Note = [&](const std::string& What) {
    Seen.push_back(What);
    QMetaObject::invokeMethod(
        &Executor, [&, What] { Seen.push_back("posted by " + What); }, Qt::QueuedConnection);
  };
  std::atomic<bool> Worked{false};
  Executor.Post([&]() -> TWorkDone {
    Worked = true;
    return [&] {
      Note("result");
      Executor.Later([&] { Seen.push_back("step of the result"); });
    };
  });
  while (!Worked)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (const char* Step : {"a", "b", "c"})
    Executor.Later([&, Step] { Note(Step); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return Seen.size() == 9; }, 10000));
  // The result may be queued before or after the three steps (its worker decides); everything
  // else is fixed.
  std::vector<std::string> Steps(Seen.begin(), Seen.end());
  const auto Result = std::find(Steps.begin(), Steps.end(), "result");
  ASSERT_NE(Result, Steps.end());
  ASSERT_NE(Result + 1, Steps.end());
  EXPECT_EQ(*(Result + 1), "posted by result");
  Steps.erase(Result, Result + 2);
  EXPECT_EQ(Steps.back(), "step of the result");
  Steps.pop_back();
  const std::vector<std::string> Expected = {"a",           "posted by a", "b",
                                             "posted by b", "c",           "posted by c"};
  EXPECT_EQ(Steps, Expected);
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
    while (Finished < 2)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  QCoreApplication::processEvents();
  QTest::qWait(20);
  EXPECT_EQ(*Ran, 0);
}

/*
 * Runs posted work and applies its results on the calling thread, at once or step by step from two
 * first-in, first-out queues.
 */
#include "base/WorkExecutor.h"

void TInlineExecutor::Post(TWork Work) {
  if (TWorkDone Done = Work())
    Done();
}

bool TManualExecutor::RunNext() {
  if (FPosted.empty())
    return false;
  // Taken off the queue before it runs, so work that posts more or throws is not run twice.
  TWork Work = std::move(FPosted.front());
  FPosted.pop_front();
  FFinished.push_back(Work());
  return true;
}

bool TManualExecutor::DeliverNext() {
  if (FFinished.empty())
    return false;
  TWorkDone Done = std::move(FFinished.front());
  FFinished.pop_front();
  if (Done)
    Done();
  return true;
}

void TManualExecutor::Drain() {
  // Posted work goes first; a result is delivered only when none is waiting.
  while (RunNext() || DeliverNext()) {
  }
}

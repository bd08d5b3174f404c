#pragma once
// The program's executor: work runs on a worker thread of its own pool, and its result is
// posted to the event loop of the thread that owns the executor. Results still queued when
// the executor is destroyed are dropped; work still running is waited for, and it touches
// nothing but what it owns.
// Results and steps reach the event loop one at a time, in the order they came, each once the
// loop has nothing else to do (a zero timer, which Qt runs after the posted events and input
// of the moment): two that are ready together, or one and the layout and painting the last
// asked for, never keep the window from input for both at once.
#include "base/WorkExecutor.h"

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <mutex>

class TThreadExecutor : public QObject, public TWorkExecutor {
  Q_OBJECT
public:
  explicit TThreadExecutor(QObject* Parent = nullptr);
  ~TThreadExecutor() override;
  void Post(TWork Work) override;
  void Later(TWorkDone Step) override;

private:
  // Queues Done for the owner's thread (from any thread).
  void Deliver(TWorkDone Done);
  // Runs the first of the queue on the owner's thread.
  void DeliverNext();

  std::mutex FMutex; // guards the two below
  std::deque<TWorkDone> FQueue;
  bool FScheduled = false; // FNext runs or is about to be started
  QTimer FNext;
  QThreadPool FPool;
};

#include "base/gui/ThreadExecutor.h"

#include "base/ThreadPriority.h"

#include <QMetaObject>

TThreadExecutor::TThreadExecutor(QObject* Parent) : QObject(Parent) {
  // Two workers: a new load need not wait for the conclusion filled ahead for the last one
  // (or for an analysis it overtakes). More would not pay: the spectrum spreads itself over
  // the cores, one run at a time.
  FPool.setMaxThreadCount(2);
  FNext.setSingleShot(true);
  FNext.setInterval(0);
  connect(&FNext, &QTimer::timeout, this, &TThreadExecutor::DeliverNext);
}

TThreadExecutor::~TThreadExecutor() {
  FPool.clear();
  FPool.waitForDone();
}

void TThreadExecutor::Post(TWork Work) {
  // The destructor waits for the pool, so this object outlives every run; a result queued to
  // it is dropped with its events when it is destroyed.
  FPool.start([this, Work = std::move(Work)]() mutable {
    // The window's thread is served first when every processor is busy.
    thread_local const bool Lowered = LowerCurrentThreadPriority();
    (void)Lowered;
    if (TWorkDone Done = Work())
      Deliver(std::move(Done));
  });
}

void TThreadExecutor::Later(TWorkDone Step) {
  Deliver(std::move(Step));
}

void TThreadExecutor::Deliver(TWorkDone Done) {
  {
    std::lock_guard Lock(FMutex);
    FQueue.push_back(std::move(Done));
    if (FScheduled)
      return;
    FScheduled = true;
  }
  // The timer belongs to the owner's thread and is started there.
  QMetaObject::invokeMethod(
      this, [this] { FNext.start(); }, Qt::QueuedConnection);
}

void TThreadExecutor::DeliverNext() {
  TWorkDone Next;
  bool More = false;
  {
    std::lock_guard Lock(FMutex);
    Next = std::move(FQueue.front());
    FQueue.pop_front();
    More = !FQueue.empty();
    FScheduled = More;
  }
  // Started first, so that a loop Next may open (a message box) delivers the rest too.
  if (More)
    FNext.start();
  Next();
}

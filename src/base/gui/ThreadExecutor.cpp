#include "base/gui/ThreadExecutor.h"

#include <QMetaObject>

TThreadExecutor::TThreadExecutor(QObject* Parent) : QObject(Parent) {
  // One worker: runs are applied in the order they were posted, and a new one overtakes the
  // old anyway; the spectrum spreads itself over the cores.
  FPool.setMaxThreadCount(1);
}

TThreadExecutor::~TThreadExecutor() {
  FPool.clear();
  FPool.waitForDone();
}

void TThreadExecutor::Post(TWork Work) {
  // The destructor waits for the pool, so this object outlives every run; a result queued to
  // it is dropped with its events when it is destroyed.
  FPool.start([this, Work = std::move(Work)]() mutable {
    if (TWorkDone Done = Work())
      QMetaObject::invokeMethod(
          this, [Done = std::move(Done)] { Done(); }, Qt::QueuedConnection);
  });
}

void TThreadExecutor::Later(TWorkDone Step) {
  QMetaObject::invokeMethod(
      this, [Step = std::move(Step)] { Step(); }, Qt::QueuedConnection);
}

void TThreadExecutor::WaitForIdle() {
  FPool.waitForDone();
}

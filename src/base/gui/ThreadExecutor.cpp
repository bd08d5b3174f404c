#include "base/gui/ThreadExecutor.h"

#include <QMetaObject>

TThreadExecutor::TThreadExecutor(QObject* Parent) : QObject(Parent) {
  // Two workers: a new load need not wait for the conclusion filled ahead for the last one
  // (or for an analysis it overtakes). More would not pay: the spectrum spreads itself over
  // the cores, one run at a time.
  FPool.setMaxThreadCount(2);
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

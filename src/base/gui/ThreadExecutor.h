#pragma once
// The program's executor: work runs on a worker thread of its own pool, and its result is
// posted to the event loop of the thread that owns the executor. Results still queued when
// the executor is destroyed are dropped; work still running is waited for, and it touches
// nothing but what it owns.
#include "base/WorkExecutor.h"

#include <QObject>
#include <QThreadPool>

class TThreadExecutor : public QObject, public TWorkExecutor {
  Q_OBJECT
public:
  explicit TThreadExecutor(QObject* Parent = nullptr);
  ~TThreadExecutor() override;
  void Post(TWork Work) override;
  void Later(TWorkDone Step) override;

private:
  QThreadPool FPool;
};

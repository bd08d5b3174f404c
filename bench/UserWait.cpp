#include "UserWait.h"

#include <QEventLoop>

#include <algorithm>

TStallMeter::TStallMeter() {
  FTick.setTimerType(Qt::PreciseTimer);
  FTick.setInterval(1);
  QObject::connect(&FTick, &QTimer::timeout, [this] {
    const qint64 Now = FClock.nsecsElapsed();
    FMax = std::max(FMax, Now - FLast);
    FLast = Now;
  });
}

void TStallMeter::Start() {
  FClock.start();
  FLast = 0;
  FMax = 0;
  FTick.start();
}

double TStallMeter::MaxGapMs() const {
  return double(std::max(FMax, FClock.nsecsElapsed() - FLast)) / 1e6;
}

bool RunEventLoopUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QEventLoop Loop;
  QTimer Poll;
  Poll.setInterval(1);
  QElapsedTimer Clock;
  Clock.start();
  bool Ok = false;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    if (Done()) {
      Ok = true;
      Loop.quit();
    } else if (Clock.elapsed() > TimeoutMs) {
      Loop.quit();
    }
  });
  if (Done())
    return true;
  Poll.start();
  Loop.exec();
  return Ok;
}

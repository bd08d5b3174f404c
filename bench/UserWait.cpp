#include "UserWait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

void TStallMeter::TGap::Note(qint64 Now, const char* Kind, qint64 PrintNs) {
  if (PrintNs >= 0 && Now - Last >= PrintNs)
    std::fprintf(stderr, "-- %s gap %.1f ms at %.1f ms\n", Kind, double(Now - Last) / 1e6,
                 double(Now) / 1e6);
  Max = std::max(Max, Now - Last);
  Last = Now;
}

double TStallMeter::TGap::MaxMs(qint64 Now) const {
  return double(std::max(Max, Now - Last)) / 1e6;
}

TStallMeter::TStallMeter() {
  // With KESAN_SLOW_EVENTS=<ms> (see QtBenchMain) every longer gap is printed too, after the
  // slow events that made it.
  if (const char* Slow = std::getenv("KESAN_SLOW_EVENTS"))
    FPrintNs = qint64(std::atof(Slow) * 1e6);
  FClock.start();
  FTick.setTimerType(Qt::PreciseTimer);
  FTick.setInterval(1);
  QObject::connect(&FTick, &QTimer::timeout,
                   [this] { FTimer.Note(FClock.nsecsElapsed(), "timer", FPrintNs); });
  if (::pipe2(FPipe, O_NONBLOCK | O_CLOEXEC) != 0)
    return;
  FReader = std::make_unique<QSocketNotifier>(FPipe[0], QSocketNotifier::Read);
  FReader->setEnabled(false);
  QObject::connect(FReader.get(), &QSocketNotifier::activated, [this] {
    char Bytes[256];
    while (::read(FPipe[0], Bytes, sizeof Bytes) > 0) {
    }
    FInput.Note(FClock.nsecsElapsed(), "input", FPrintNs);
  });
  FWriter = std::thread([this] {
    while (!FStop) {
      const char Byte = 0;
      (void)!::write(FPipe[1], &Byte, 1); // a full pipe is a pipe already ready to be read
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

TStallMeter::~TStallMeter() {
  FStop = true;
  if (FWriter.joinable())
    FWriter.join();
  FReader.reset();
  for (int Fd : FPipe)
    if (Fd >= 0)
      ::close(Fd);
}

void TStallMeter::Start() {
  FClock.start();
  FInput = TGap{};
  FTimer = TGap{};
  FTick.start();
  if (FReader)
    FReader->setEnabled(true);
}

double TStallMeter::MaxGapMs() const {
  return FInput.MaxMs(FClock.nsecsElapsed());
}

double TStallMeter::MaxTimerGapMs() const {
  return FTimer.MaxMs(FClock.nsecsElapsed());
}

TPaintWatch::TPaintWatch(QWidget* Window) : FWindow(Window) {
  Window->installEventFilter(this);
}

bool TPaintWatch::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != FWindow || Event->type() != QEvent::UpdateRequest || FInside)
    return false;
  // The paint itself, delivered from here so that its end is known.
  FInside = true;
  QCoreApplication::sendEvent(FWindow, Event);
  FInside = false;
  if (AfterPaint)
    AfterPaint();
  return true;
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

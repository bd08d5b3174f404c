#pragma once
// What the user waits for in the main window, measured from the event loop's side, and a wait
// that runs the event loop until a condition holds, as the program itself would run it.
//
// TStallMeter: a thread writes a byte into a pipe every millisecond and the event loop reads
// it through a socket notifier, as it reads the display server's input: the longest gap
// between two reads is the longest time a key or a click would have waited (MaxGapMs). The
// longest gap between two firings of a 1-ms timer is kept too (MaxTimerGapMs): Qt holds
// timers back while events are still posted, so it is longer whenever work is handed to the
// event loop in a chain of events, though input is served between them.
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QSocketNotifier;
class QWidget;

class TStallMeter {
public:
  TStallMeter();
  ~TStallMeter();
  void Start();
  // The longest gaps since Start (the last one up to now included), ms.
  double MaxGapMs() const;
  double MaxTimerGapMs() const;

private:
  struct TGap {
    qint64 Last = 0, Max = 0;
    void Note(qint64 Now, const char* Kind, qint64 PrintNs);
    double MaxMs(qint64 Now) const;
  };
  QElapsedTimer FClock;
  TGap FInput, FTimer;
  QTimer FTick;
  int FPipe[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> FReader;
  std::atomic<bool> FStop{false};
  std::thread FWriter;
  qint64 FPrintNs = -1;
};

// The paints of a top-level window as the event loop makes them (its UpdateRequest events):
// AfterPaint is called once each has been delivered whole.
class TPaintWatch : public QObject {
public:
  explicit TPaintWatch(QWidget* Window);
  std::function<void()> AfterPaint;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QWidget* FWindow;
  bool FInside = false;
};

// Runs the event loop until Done holds (checked between events, every millisecond or so);
// false after TimeoutMs.
bool RunEventLoopUntil(const std::function<bool()>& Done, int TimeoutMs = 120000);

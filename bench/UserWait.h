#pragma once
// What the user waits for in the main window, measured from the event loop's side: a timer
// that fires every millisecond notes the longest gap between two of its firings (the longest
// time the window could not react to input), and a wait that runs the event loop until a
// condition holds, as the program itself would run it.
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class TStallMeter {
public:
  TStallMeter();
  void Start();
  // The longest gap between two firings since Start (the last gap up to now included), ms.
  double MaxGapMs() const;

private:
  QTimer FTick;
  QElapsedTimer FClock;
  qint64 FLast = 0, FMax = 0;
};

// Runs the event loop until Done holds (checked between events, every millisecond or so);
// false after TimeoutMs.
bool RunEventLoopUntil(const std::function<bool()>& Done, int TimeoutMs = 120000);

#pragma once
// Where long work runs. Loading and analysing an examination takes seconds on a long
// recording, so it runs away from the window's thread; what the work gives back is applied on
// the thread that asked for it, in the order the window decided. The window-free units take
// an executor: the program's runs work on a worker thread and posts the results back to its
// event loop (base/gui/ThreadExecutor.h), the command line runs it at once, and tests step a
// TManualExecutor by hand.
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

// Work returns what is to be done with its result on the caller's thread (empty: nothing).
using TWorkDone = std::function<void()>;
using TWork = std::function<TWorkDone()>;

class TWorkExecutor {
public:
  virtual ~TWorkExecutor() = default;
  // Runs Work (on another thread, or at once) and then its result on the caller's thread.
  // Work must own everything it touches: the caller may be gone when it finishes.
  virtual void Post(TWork Work) = 0;
  // Runs Step on the caller's thread once what is waiting there has run (at once for an
  // executor that runs everything at once): a long result applied in steps lets the window
  // react between them.
  virtual void Later(TWorkDone Step) = 0;
};

// Everything at once on the calling thread, as if there were no worker.
class TInlineExecutor : public TWorkExecutor {
public:
  void Post(TWork Work) override;
  void Later(TWorkDone Step) override { Step(); }
};

// The worker and the event loop stepped by hand: RunNext does the oldest posted work, as the
// worker would; DeliverNext applies the oldest finished result (or step), as the event loop
// would.
class TManualExecutor : public TWorkExecutor {
public:
  void Post(TWork Work) override { FPosted.push_back(std::move(Work)); }
  void Later(TWorkDone Step) override { FFinished.push_back(std::move(Step)); }
  bool RunNext();
  bool DeliverNext();
  // Runs and delivers until nothing is left (work posted by a delivery included).
  void Drain();
  std::size_t Posted() const { return FPosted.size(); }
  std::size_t Finished() const { return FFinished.size(); }

private:
  std::deque<TWork> FPosted;
  std::deque<TWorkDone> FFinished;
};

// One line of runs of the same thing (the examination shown and its edits): a new Start
// overtakes every run still out, and only the latest run's result is applied. Destroying the
// line or calling Cancel drops what is out, so a result never reaches an owner that has moved
// on or is gone. A result may be applied in steps (Then); the run is out until its last step.
// Used on one thread (the caller's); only Work runs elsewhere.
template <class R> class TLatestRun {
public:
  TLatestRun() : FState(std::make_shared<TState>()) {}
  TLatestRun(const TLatestRun&) = delete;
  TLatestRun& operator=(const TLatestRun&) = delete;

  void Start(TWorkExecutor& Executor, std::function<R()> Work, std::function<void(R&&)> Done) {
    const unsigned long long Ticket = ++FState->Ticket;
    FState->Out = true;
    std::weak_ptr<TState> Line = FState;
    Executor.Post([Work = std::move(Work), Done = std::move(Done), Line, Ticket]() -> TWorkDone {
      // A failure is carried to the caller's thread, as if the work had run there.
      std::shared_ptr<R> Result;
      std::exception_ptr Failure;
      try {
        Result = std::make_shared<R>(Work());
      } catch (...) {
        Failure = std::current_exception();
      }
      return [Done, Line, Ticket, Result, Failure] {
        const auto State = Line.lock();
        if (!State || State->Ticket != Ticket)
          return; // overtaken, cancelled or its owner gone
        State->Out = false;
        if (Failure)
          std::rethrow_exception(Failure);
        Done(std::move(*Result));
      };
    });
  }
  // Called while the latest run's result (or a step of it) is applied: Step goes on with it
  // later, unless a newer run overtakes it first.
  void Then(TWorkExecutor& Executor, std::function<void()> Step) {
    const unsigned long long Ticket = FState->Ticket;
    FState->Out = true;
    std::weak_ptr<TState> Line = FState;
    Executor.Later([Step = std::move(Step), Line, Ticket] {
      const auto State = Line.lock();
      if (!State || State->Ticket != Ticket)
        return;
      State->Out = false;
      Step();
    });
  }
  // Drops whatever is out.
  void Cancel() {
    ++FState->Ticket;
    FState->Out = false;
  }
  // A run is out whose result will still be applied.
  bool Running() const { return FState->Out; }

private:
  struct TState {
    unsigned long long Ticket = 0;
    bool Out = false;
  };
  std::shared_ptr<TState> FState;
};

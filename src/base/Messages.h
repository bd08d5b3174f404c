#pragma once
// How the core tells the user something without showing a window itself: the desktop
// program shows a message box, the command line prints a line on stderr, tests record it.
#include <string>
#include <vector>

enum class TMessageKind { Information, Warning, Error };

// Buttons of the message, as the program's windows show them.
enum class TMessageButtons { Ok, Cancel };

class TMessageSink {
public:
  virtual ~TMessageSink() = default;
  virtual void ShowMessage(TMessageKind Kind, TMessageButtons Buttons, const std::string& Text) = 0;
};

// A sink that drops every message (for callers that report failures another way).
class TSilentMessageSink : public TMessageSink {
public:
  void ShowMessage(TMessageKind, TMessageButtons, const std::string&) override {}
};

// Keeps the messages of work done on a worker thread, to be shown on the window's thread once
// the work's result is applied.
class TMessageLog : public TMessageSink {
public:
  void ShowMessage(TMessageKind Kind, TMessageButtons Buttons, const std::string& Text) override {
    FItems.push_back({Kind, Buttons, Text});
  }
  void ReplayTo(TMessageSink& Sink) const {
    for (const TItem& I : FItems)
      Sink.ShowMessage(I.Kind, I.Buttons, I.Text);
  }

private:
  struct TItem {
    TMessageKind Kind;
    TMessageButtons Buttons;
    std::string Text;
  };
  std::vector<TItem> FItems;
};

#pragma once
// How the core tells the user something without showing a window itself: the desktop
// program shows a message box, the command line prints a line on stderr, tests record it.
#include <string>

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

#pragma once
// The program's message boxes: the kind's icon and the buttons the message asks for.
#include "base/Messages.h"

#include <QString>

#include <concepts>
#include <functional>
#include <utility>

class QWidget;

void ShowMessageBox(QWidget* Parent, const QString& Title, TMessageKind Kind,
                    TMessageButtons Buttons, const QString& Text);

// How a window tells the user something: called with the kind and the text (an OK box) or
// with the buttons as well. Tests put a recorder in its place, with or without the buttons.
class TReport {
public:
  using TShow = std::function<void(TMessageKind, TMessageButtons, const QString&)>;

  template <class F>
  requires std::invocable<F&, TMessageKind, TMessageButtons, const QString&> TReport&
  operator=(F Show) {
    FShow = std::move(Show);
    return *this;
  }
  template <class F>
  requires std::invocable<F&, TMessageKind, const QString&> TReport& operator=(F Show) {
    FShow = [Show = std::move(Show)](TMessageKind Kind, TMessageButtons,
                                     const QString& Text) mutable { Show(Kind, Text); };
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(FShow); }

  void operator()(TMessageKind Kind, const QString& Text) const {
    (*this)(Kind, TMessageButtons::Ok, Text);
  }
  void operator()(TMessageKind Kind, TMessageButtons Buttons, const QString& Text) const {
    if (FShow)
      FShow(Kind, Buttons, Text);
  }

private:
  TShow FShow;
};

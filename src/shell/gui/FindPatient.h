#pragma once
// "Поиск участника": a small tool window that stays on top; every change of its text looks
// for the participant by identifier, surname, phone or examination date (the main window
// does the looking, ParticipantFind.h the matching). Enter or Escape close it.
#include <QLineEdit>
#include <QWidget>

#include <functional>

class TfmFind : public QWidget {
  Q_OBJECT
public:
  explicit TfmFind(QWidget* Parent = nullptr);
  QLineEdit* sEdit1 = nullptr;
  std::function<void(const QString&)> OnTextChanged;

protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;
  void showEvent(QShowEvent* E) override;
};

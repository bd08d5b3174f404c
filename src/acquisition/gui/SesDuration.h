#pragma once
// "Параметры мониторинга": asks for the length of a recording as mm:ss.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>

class TfmSesDuration : public QDialog {
  Q_OBJECT
public:
  explicit TfmSesDuration(QWidget* Parent = nullptr);
  // Shows the dialog (the field empty); on "Продолжить" Time := the field with blanks as
  // "0" and the result is true; on "Отменить" false and Time is untouched. An empty field
  // or 00:00 is refused with "Укажите длительность записи" and the dialog stays open: it
  // would record a single sample.
  bool Execute(std::string& Time);
  // Tells the user why "Продолжить" was refused; tests replace it.
  std::function<void(const QString& Text)> Warn;
  // The field's text as the rules leave it (blanks as "0", never more than 59:59).
  std::string FieldText() const;

  QLineEdit* SESessionDuration = nullptr;
  QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
  void DurationChanged();
  void Continue();
  bool FChanging = false;
};

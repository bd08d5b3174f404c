#pragma once
// "Настройки программы": the list of skins; a click applies a skin at once, "Отменить"
// goes back to the skin that was active before. Nothing is written to disk.
#include <QDialog>
#include <QListWidget>
#include <QPushButton>

class TSkinManager;

class TfmSkinSetup : public QDialog {
  Q_OBJECT
public:
  TfmSkinSetup(TSkinManager& Skins, QWidget* Parent = nullptr);
  // Selects the item named Name without applying it and shows the window modally.
  // True for OK.
  bool Execute(const QString& Name);
  // Prepares the window as Execute does, without showing it modally.
  void Prepare(const QString& Name);

  QListWidget* sListBox1 = nullptr;
  QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
  void ItemClicked();
  TSkinManager& FSkins;
  QMetaObject::Connection FClick;
};

// The whole settings command: remembers the active skin, shows the window, and on anything
// but OK makes the remembered skin active again.
void ActSetupExecute(TSkinManager& Skins, QWidget* Parent);

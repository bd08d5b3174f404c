#pragma once
// "О программе": the program's picture, version and description.
#include <QDialog>
#include <QLabel>

class TfmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfmAbout(QWidget* Parent = nullptr);
  QLabel* Picture = nullptr;
  QLabel* TextBlock = nullptr;
};

// The version of this build ("0.1", from the build system).
QString ProgramVersion();

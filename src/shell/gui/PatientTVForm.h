#pragma once
// The borderless form that hosts the participant list.
#include "shell/gui/TV.h"

#include <QWidget>

class TfmPatientTV : public QWidget {
  Q_OBJECT
public:
  explicit TfmPatientTV(QWidget* Parent = nullptr);
  TPatientTV* TV = nullptr;
};

#pragma once
// The borderless form that hosts the examination list, under a header naming the
// participant whose examinations are listed.
#include "shell/gui/TV.h"

#include <QLabel>
#include <QWidget>

class TfmCourseTV : public QWidget {
  Q_OBJECT
public:
  explicit TfmCourseTV(QWidget* Parent = nullptr);
  TCourseTV* TV = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* lblPatientName = nullptr;
};

#include "shell/gui/CourseTVForm.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TfmCourseTV::TfmCourseTV(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("fmCourseTV"));
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setAttribute(Qt::WA_StyledBackground);
  auto* H = new QHBoxLayout(Panel1);
  H->setContentsMargins(0, 4, 4, 4);
  auto* Label = new QLabel(QStringLiteral("  Идентификатор:"), Panel1);
  lblPatientName = new QLabel(Panel1);
  lblPatientName->setObjectName(QStringLiteral("lblPatientName"));
  H->addWidget(Label);
  H->addWidget(lblPatientName, 1);
  L->addWidget(Panel1);
  TV = new TCourseTV(this);
  TV->setObjectName(QStringLiteral("CourseTV"));
  L->addWidget(TV, 1);
}

/*
 * Fills a borderless widget edge to edge with a participant list that it owns as its child.
 */
#include "shell/gui/PatientTVForm.h"

#include <QVBoxLayout>

TfmPatientTV::TfmPatientTV(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("fmPatientTV"));
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  TV = new TPatientTV(this);
  TV->setObjectName(QStringLiteral("PatientTV"));
  L->addWidget(TV);
}

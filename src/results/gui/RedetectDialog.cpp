/*
 * Asks for detector settings in a modal dialog and shows, for each choice, how many beats they
 * would find. The controls start from the participant's detector kind plus fixed defaults. One
 * lambda reads the controls into a settings value, and a second passes that value to the beat
 * search and shows the count. Every control's change signal runs the second lambda, and the first
 * one also gives the returned result, so the count shown belongs to the settings returned.
 */
#include "results/gui/RedetectDialog.h"

#include "results/BeatRedetection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

std::optional<TDetectorSettings> AskDetectorSettings(QWidget* Parent, const std::string& ExamID) {
  QDialog D(Parent);
  D.setObjectName(QStringLiteral("fmRedetect"));
  D.setWindowTitle(QStringLiteral("Найти R-зубцы заново"));
  auto* Form = new QFormLayout(&D);
  // The participant's detector to begin with.
  const TDetectorSettings Initial = ParticipantDetectorSettings(ExamID);
  auto* cbDetector = new QComboBox;
  cbDetector->setObjectName(QStringLiteral("cbDetector"));
  cbDetector->addItem(QStringLiteral("QRS (адаптивный)"), int(TDetectorKind::Qrs));
  cbDetector->addItem(QStringLiteral("Порог"), int(TDetectorKind::Threshold));
  // The item data holds the kind as an int, so the choice depends on neither the order nor the
  // wording of the items.
  cbDetector->setCurrentIndex(cbDetector->findData(int(Initial.Kind)));
  auto* cbAuto = new QCheckBox(QStringLiteral("Авто"));
  cbAuto->setObjectName(QStringLiteral("cbAuto"));
  cbAuto->setChecked(true);
  auto* edThreshold = new QDoubleSpinBox;
  edThreshold->setObjectName(QStringLiteral("edtThreshold"));
  edThreshold->setRange(1, 100000);
  edThreshold->setDecimals(0);
  edThreshold->setValue(100);
  auto* edSkip = new QDoubleSpinBox;
  edSkip->setObjectName(QStringLiteral("edtSkipTime"));
  edSkip->setRange(0, 5000);
  edSkip->setDecimals(0);
  edSkip->setValue(400);
  auto* lbCount = new QLabel;
  lbCount->setObjectName(QStringLiteral("lbCount"));
  Form->addRow(QStringLiteral("Детектор"), cbDetector);
  Form->addRow(cbAuto);
  Form->addRow(QStringLiteral("Пороговое значение, мкВ"), edThreshold);
  Form->addRow(QStringLiteral("Время пропуска, мс"), edSkip);
  Form->addRow(QStringLiteral("Найдено R-зубцов:"), lbCount);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  Form->addRow(Buttons);
  QObject::connect(Buttons, &QDialogButtonBox::accepted, &D, &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::rejected, &D, &QDialog::reject);
  // Reads the controls at the moment of the call. It still works after exec() returns, because the
  // dialog is a local that owns the controls until this function ends.
  auto Settings = [&] {
    TDetectorSettings S;
    S.Kind = TDetectorKind(cbDetector->currentData().toInt());
    S.Auto = cbAuto->isChecked();
    S.Threshold = float(edThreshold->value());
    S.SkipTime = float(edSkip->value());
    return S;
  };
  auto Preview = [&] {
    // Automatic: both values come from the signal; the QRS detector has none of them.
    const bool Threshold = cbDetector->currentData().toInt() == int(TDetectorKind::Threshold);
    cbAuto->setEnabled(Threshold);
    edThreshold->setEnabled(Threshold && !cbAuto->isChecked());
    edSkip->setEnabled(Threshold && !cbAuto->isChecked());
    TRRList Markers;
    std::string Error;
    // The markers found are only counted and then dropped. A dash means the search failed, which
    // differs from a count of 0.
    lbCount->setText(FindBeatsAgain(ExamID, Settings(), Markers, Error)
                         ? QString::number(Markers.size())
                         : QStringLiteral("—"));
  };
  // Connected after the starting values are set, so filling the controls starts no search. The
  // call below makes the first one.
  QObject::connect(cbAuto, &QCheckBox::toggled, &D, Preview);
  QObject::connect(cbDetector, &QComboBox::currentIndexChanged, &D, Preview);
  QObject::connect(edThreshold, &QDoubleSpinBox::valueChanged, &D, Preview);
  QObject::connect(edSkip, &QDoubleSpinBox::valueChanged, &D, Preview);
  Preview();
  if (D.exec() != QDialog::Accepted)
    return std::nullopt;
  return Settings();
}

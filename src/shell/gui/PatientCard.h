#pragma once
// The participant card on the main window's "Информация" page: the identifier, the general
// data, the sex, the anamnesis card's button, the measurements and whether the analysis
// excludes ectopic and artefact intervals by itself. The card only shows and
// collects the values; the main window decides what an edit means and writes the record.
#include "shell/SelectionChain.h"
#include "store/Data.h"

#include <QWidget>

#include <array>
#include <string>
#include <utility>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TPatientCard : public QWidget {
  Q_OBJECT
public:
  // What the practitioner changed: the identifier, the sex, the age, the automatic exclusion
  // or anything else.
  enum class TField { Name, Sex, Age, AutoExclude, Other };

  explicit TPatientCard(QWidget* Parent = nullptr);

  // The values of the participant record Patient, or empty fields; neither tells of a change.
  void Fill(const TPatientDBObject& Patient);
  void Clear();
  // The card's values written into Patient, all but the identifier (a new name renames the
  // folder, so the caller writes it last).
  void WriteTo(TPatientDBObject& Patient) const;

  QString Name() const;
  QString Surname() const;
  QString Age() const;
  // "M", "W" or "" when neither is chosen.
  std::string Sex() const;
  TCardValues Values() const;
  // The analysis excludes ectopic and artefact intervals by itself (the record's key missing
  // or not "0").
  bool AutoExclude() const;
  // Set as a record gives them, without telling of a change.
  void SetName(const QString& Name);
  void SetSex(char Sex);
  // Set as if typed: the change is told.
  void SetAge(const QString& Age);
  // The identifier takes the focus with its text selected (a new participant).
  void FocusName();
  // The general data below the identifier.
  void SetGeneralInfoVisible(bool Visible);

signals:
  void Edited(TPatientCard::TField Field);
  void AnamnesisRequested();

protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;

private:
  void FieldChanged(TField Field);
  void KeyDown(QWidget* Edit, int Key);
  // The edits and the record's keys, in the card's order.
  std::array<std::pair<QLineEdit*, const char*>, 13> Edits() const;

  bool FFilling = false; // the card is being set from a record: no edit to tell

  QWidget *Panel8 = nullptr, *PPatientgeneralInfo = nullptr;
  QLineEdit *ENickName = nullptr, *ESurname = nullptr, *EAge = nullptr, *EAddress = nullptr,
            *EPhone = nullptr, *EEducation = nullptr, *EOccupation = nullptr, *EJob = nullptr,
            *EAntro1 = nullptr, *EAntro2 = nullptr, *EAntro3_M = nullptr, *EAntro4 = nullptr,
            *EAntro5 = nullptr;
  QComboBox* EAntro3_W = nullptr;
  QRadioButton *sRadioButton1 = nullptr, *sRadioButton2 = nullptr;
  QPushButton* bAnamnez = nullptr;
  QCheckBox* cbAutoExclude = nullptr;
};

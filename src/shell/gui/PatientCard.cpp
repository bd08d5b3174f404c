/*
 * Shows one participant's record in edit fields and hands the values back when the main window
 * asks for them. Fill and Clear set the controls with FFilling raised, so the change signals this
 * causes stop in FieldChanged; a user's edit gets through as Edited with a TField that says which
 * kind of value moved. Nothing is stored from here: WriteTo copies the controls into a record
 * object, and its caller adds the name and calls Update. The arrow keys and label clicks are
 * caught by an event filter that moves the focus between the first eight edits.
 */
#include "shell/gui/PatientCard.h"

#include "platform/QtText.h"
#include "results/ParticipantCard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <iterator>
#include <utility>

namespace {

// Longest text an edit accepts. QLineEdit applies the limit to setText as well as to typing, so it
// also bounds what Fill can show.
constexpr int kMaxCardText = 128;

// Common maker of the card's line edits, so that each of them gets the length limit and an object
// name by which style sheets and findChild can reach it.
QLineEdit* CardEdit(QWidget* Parent, const char* Name) {
  auto* E = new QLineEdit(Parent);
  E->setObjectName(QLatin1String(Name));
  E->setMaxLength(kMaxCardText);
  return E;
}

} // namespace

// Builds the controls first and connects them last. The defaults set on the way (exclusion
// checked, no clothing size) therefore emit nothing that could be taken for an edit.
TPatientCard::TPatientCard(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("TabSheet1"));
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(0, 0, 0, 0);
  L->setSpacing(0);

  Panel8 = new QWidget(this);
  Panel8->setObjectName(QStringLiteral("Panel8"));
  // A plain QWidget paints a style sheet background only with this attribute.
  Panel8->setAttribute(Qt::WA_StyledBackground);
  auto* Top = new QHBoxLayout(Panel8);
  Top->setContentsMargins(4, 8, 12, 8);
  auto* NickLabel = new QLabel(QStringLiteral("  Идентификатор"), Panel8);
  NickLabel->setObjectName(QStringLiteral("LNickName"));
  NickLabel->setMinimumWidth(150);
  ENickName = CardEdit(Panel8, "ENickName");
  QFont Big = ENickName->font();
  Big.setPointSizeF(Big.pointSizeF() * 1.25);
  Big.setBold(true);
  ENickName->setFont(Big);
  Top->addWidget(NickLabel);
  Top->addWidget(ENickName, 1);
  L->addWidget(Panel8);

  PPatientgeneralInfo = new QWidget(this);
  PPatientgeneralInfo->setObjectName(QStringLiteral("PPatientgeneralInfo"));
  auto* G = new QGridLayout(PPatientgeneralInfo);
  G->setContentsMargins(4, 10, 12, 10);
  G->setHorizontalSpacing(8);
  G->setVerticalSpacing(6);
  int Row = 0;
  QLabel* SurnameLabel = nullptr;
  // Puts a caption in column 0 and its control across columns 1 to 3, then moves Row on. The label
  // is returned so that a row can be hidden whole: hiding the control alone would leave its
  // caption standing.
  auto AddRow = [&](const QString& Caption, QWidget* W, QLabel** LabelOut = nullptr) {
    auto* Lb = new QLabel(Caption, PPatientgeneralInfo);
    Lb->setMinimumWidth(150);
    G->addWidget(Lb, Row, 0);
    G->addWidget(W, Row, 1, 1, 3);
    ++Row;
    if (LabelOut)
      *LabelOut = Lb;
    return Lb;
  };
  ESurname = CardEdit(PPatientgeneralInfo, "ESurname");
  AddRow(QStringLiteral("  Фамилия"), ESurname, &SurnameLabel);
  EAge = CardEdit(PPatientgeneralInfo, "EAge");
  EAge->setMaximumWidth(120);
  AddRow(QStringLiteral("  Возраст"), EAge);
  EAddress = CardEdit(PPatientgeneralInfo, "EAddress");
  AddRow(QStringLiteral("  Адрес"), EAddress);
  EPhone = CardEdit(PPatientgeneralInfo, "EPhone");
  AddRow(QStringLiteral("  Телефон"), EPhone);
  EEducation = CardEdit(PPatientgeneralInfo, "EEducation");
  AddRow(QStringLiteral("  Образование"), EEducation);
  EOccupation = CardEdit(PPatientgeneralInfo, "EOccupation");
  AddRow(QStringLiteral("  Профессия"), EOccupation);
  EJob = CardEdit(PPatientgeneralInfo, "EJob");
  AddRow(QStringLiteral("  Место работы"), EJob);

  auto* SexBox = new QWidget(PPatientgeneralInfo);
  auto* SexL = new QHBoxLayout(SexBox);
  SexL->setContentsMargins(0, 0, 0, 0);
  sRadioButton1 = new QRadioButton(QStringLiteral("мужской"), SexBox);
  sRadioButton1->setObjectName(QStringLiteral("sRadioButton1"));
  sRadioButton2 = new QRadioButton(QStringLiteral("женский"), SexBox);
  sRadioButton2->setObjectName(QStringLiteral("sRadioButton2"));
  // Both may be unchecked (sex not known); the handler keeps them exclusive.
  sRadioButton1->setAutoExclusive(false);
  // Without auto-exclusion a click on the checked button would uncheck it, which is why the
  // clicked handler below sets both states itself.
  sRadioButton2->setAutoExclusive(false);
  SexL->addWidget(sRadioButton1);
  SexL->addWidget(sRadioButton2);
  SexL->addStretch(1);
  AddRow(QStringLiteral("  Пол"), SexBox);

  bAnamnez = new QPushButton(QStringLiteral("Анамнестическая карточка"), PPatientgeneralInfo);
  bAnamnez->setObjectName(QStringLiteral("bAnamnez"));
  G->addWidget(bAnamnez, Row++, 1, Qt::AlignLeft);

  auto* Antro = new QLabel(QStringLiteral("<b>Антропометрические данные</b>"), PPatientgeneralInfo);
  G->addWidget(Antro, Row++, 0, 1, 4);
  // Whole numbers, as the profile reads them.
  auto* Number =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,3}$")), this);
  // Makes a measurement edit. The validator also serves as a mark: Fill passes the value of any
  // edit that has one through WholeMeasurement, so giving a validator to another edit changes how
  // its stored text is shown.
  auto Spin = [&](const char* Name) {
    QLineEdit* E = CardEdit(PPatientgeneralInfo, Name);
    E->setValidator(Number);
    E->setMaximumWidth(120);
    return E;
  };
  EAntro1 = Spin("EAntro1");
  AddRow(QStringLiteral("Рост, см"), EAntro1);
  EAntro5 = Spin("EAntro5");
  AddRow(QStringLiteral("Вес, кг"), EAntro5);
  cbAutoExclude =
      new QCheckBox(QStringLiteral("Исключать из анализа эктопические и артефактные интервалы"),
                    PPatientgeneralInfo);
  cbAutoExclude->setObjectName(QStringLiteral("cbAutoExclude"));
  cbAutoExclude->setChecked(true);
  G->addWidget(cbAutoExclude, Row++, 0, 1, 4);
  // Measurements the card keeps but does not show.
  EAntro2 = Spin("EAntro2");
  // The row is built and then hidden, label and edit both. The edit still takes part in Fill,
  // WriteTo and Values, so a measurement that is not on view is carried through a save instead of
  // being lost.
  AddRow(QStringLiteral("Размах рук, см"), EAntro2)->hide();
  EAntro2->hide();
  EAntro4 = Spin("EAntro4");
  AddRow(QStringLiteral("Расстояние между зрачками, мм"), EAntro4)->hide();
  EAntro4->hide();
  EAntro3_M = Spin("EAntro3_M");
  AddRow(QStringLiteral("Размах плеч, см"), EAntro3_M)->hide();
  EAntro3_M->hide();
  EAntro3_W = new QComboBox(PPatientgeneralInfo);
  EAntro3_W->setObjectName(QStringLiteral("EAntro3_W"));
  EAntro3_W->setEditable(true); // keeps whatever size the record holds
  AddRow(QStringLiteral("Размер одежды"), EAntro3_W)->hide();
  EAntro3_W->hide();
  G->setColumnStretch(1, 1);
  G->setColumnStretch(3, 2);
  // Row now stands one past the last used row; this empty row takes the spare height and keeps the
  // others together at the top.
  G->setRowStretch(Row, 1);
  L->addWidget(PPatientgeneralInfo, 1);

  for (const char* Size : {"44", "46", "48", "50", "52", "54"})
    EAntro3_W->addItem(QLatin1String(Size));
  // Adding the first item to an empty combo box selects it; without this reset a new card would
  // claim size 44.
  EAntro3_W->setCurrentIndex(-1);

  // Every card control marks the participant modified; the weight too (otherwise a weight
  // typed alone would never be saved).
  for (QLineEdit* E : {ENickName, ESurname, EAge, EAddress, EPhone, EEducation, EOccupation, EJob,
                       EAntro1, EAntro2, EAntro3_M, EAntro4, EAntro5})
    connect(E, &QLineEdit::textChanged, this, [this, E] {
      // textChanged also fires for setText, unlike textEdited, so SetAge is told like typing,
      // while Fill and SetName rely on FFilling to stay quiet.
      FieldChanged(E == ENickName ? TField::Name : E == EAge ? TField::Age : TField::Other);
    });
  connect(EAntro3_W, &QComboBox::currentTextChanged, this, [this] { FieldChanged(TField::Other); });
  for (QRadioButton* R : {sRadioButton1, sRadioButton2})
    connect(R, &QRadioButton::clicked, this, [this, R] {
      // Whichever button is clicked ends up checked and the other unchecked, so once a sex is
      // chosen a click can change it but not take it back to unknown. Clicking the button already
      // checked still reports TField::Sex.
      QRadioButton* Other = R == sRadioButton1 ? sRadioButton2 : sRadioButton1;
      R->setChecked(true);
      Other->setChecked(false);
      FieldChanged(TField::Sex);
    });
  connect(cbAutoExclude, &QCheckBox::toggled, this, [this] { FieldChanged(TField::AutoExclude); });
  connect(bAnamnez, &QPushButton::clicked, this, &TPatientCard::AnamnesisRequested);
  for (QWidget* W : {static_cast<QWidget*>(ENickName), static_cast<QWidget*>(ESurname),
                     static_cast<QWidget*>(EAge), static_cast<QWidget*>(EAddress),
                     static_cast<QWidget*>(EPhone), static_cast<QWidget*>(EEducation),
                     static_cast<QWidget*>(EOccupation), static_cast<QWidget*>(EJob)})
    W->installEventFilter(this);
  // The two first labels put the focus into their edits when clicked.
  NickLabel->setBuddy(ENickName);
  // The buddy is what eventFilter looks up on a mouse press, so a label needs both this call and
  // the filter installed below.
  SurnameLabel->setBuddy(ESurname);
  NickLabel->installEventFilter(this);
  SurnameLabel->installEventFilter(this);
}

// Moves the focus through the eight text edits as a ring: Down from EJob and Up from ESurname both
// reach ENickName. The measurement edits have no event filter and do not take part.
void TPatientCard::KeyDown(QWidget* Edit, int Key) {
  if (Key != Qt::Key_Up && Key != Qt::Key_Down)
    return;
  const bool Up = Key == Qt::Key_Up;
  if (Edit == ENickName) {
    // With the general data hidden there is nowhere to go, and the focus stays on the identifier.
    if (PPatientgeneralInfo->isVisible())
      (Up ? EJob : ESurname)->setFocus(Up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return;
  }
  if (Up && Edit == ESurname)
    ENickName->setFocus(Qt::BacktabFocusReason);
  else if (!Up && Edit == EJob)
    ENickName->setFocus(Qt::TabFocusReason);
  else {
    QWidget* const Chain[] = {ENickName, ESurname,   EAge,        EAddress,
                              EPhone,    EEducation, EOccupation, EJob};
    for (size_t i = 0; i < std::size(Chain); ++i)
      if (Chain[i] == Edit) {
        // Adding the size before subtracting keeps the unsigned index from dropping below zero. Up
        // from EAge, index 2, gives (2 + 8 - 1) % 8 = 1, ESurname; Down from EPhone, index 4,
        // gives 5, EEducation.
        const size_t Next =
            Up ? (i + std::size(Chain) - 1) % std::size(Chain) : (i + 1) % std::size(Chain);
        // The tab reasons make QLineEdit select its whole text on arrival, as moving with the Tab
        // key does.
        Chain[Next]->setFocus(Up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        break;
      }
  }
}

// Returning true consumes the event, so an arrow key never reaches the edit itself, even when
// KeyDown leaves the focus where it was. Other events go on to the base class.
bool TPatientCard::eventFilter(QObject* Watched, QEvent* E) {
  if (E->type() == QEvent::KeyPress) {
    const int Key = static_cast<QKeyEvent*>(E)->key();
    if ((Key == Qt::Key_Up || Key == Qt::Key_Down) && qobject_cast<QLineEdit*>(Watched)) {
      KeyDown(static_cast<QWidget*>(Watched), Key);
      return true;
    }
  } else if (E->type() == QEvent::MouseButtonPress) {
    if (auto* Label = qobject_cast<QLabel*>(Watched); Label && Label->buddy()) {
      Label->buddy()->setFocus(Qt::MouseFocusReason);
      return true;
    }
  }
  return QWidget::eventFilter(Watched, E);
}

// ----------------------------------------------------------------------------- values

std::array<std::pair<QLineEdit*, const char*>, 13> TPatientCard::Edits() const {
  // Shared by Fill and Clear. The clothing size is missing because it is a combo box, so both
  // handle it separately; WriteTo keeps its own list because the name must not be written there.
  return {{{ENickName, PatientKey::Name},
           {ESurname, PatientKey::Surname},
           {EAge, PatientKey::Age},
           {EAddress, PatientKey::Address},
           {EPhone, PatientKey::Phone},
           {EEducation, PatientKey::Education},
           {EOccupation, PatientKey::Occupation},
           {EJob, PatientKey::Job},
           {EAntro1, PatientKey::Antro1},
           {EAntro2, PatientKey::Antro2},
           {EAntro3_M, PatientKey::Antro3_M},
           {EAntro4, PatientKey::Antro4},
           {EAntro5, PatientKey::Antro5}}};
}

void TPatientCard::Fill(const TPatientDBObject& Patient) {
  FFilling = true;
  // The measurements are the only edits with a validator: a stored decimal is shown as the
  // whole number the profile uses.
  for (const auto& [Edit, Key] : Edits())
    Edit->setText(ToQString(Edit->validator() ? WholeMeasurement(Patient.GetValue(Key))
                                              : Patient.GetValue(Key)));
  const std::string Gender = Patient.GetValue(PatientKey::Gender);
  // Any gender other than "M" or "W", an empty one included, leaves both buttons unchecked.
  sRadioButton1->setChecked(Gender == "M");
  sRadioButton2->setChecked(Gender == "W");
  EAntro3_W->setCurrentText(ToQString(WholeMeasurement(Patient.GetValue(PatientKey::Antro3_W))));
  // Only a stored "0" turns the exclusion off; a missing value reads as on, which matches what
  // WriteTo stores for a checked box.
  cbAutoExclude->setChecked(Patient.GetValue(PatientKey::AutoExclude) != "0");
  FFilling = false;
}

void TPatientCard::Clear() {
  FFilling = true;
  for (const auto& [Edit, Key] : Edits())
    Edit->clear();
  // Index -1 alone drops the chosen item; the edit text is emptied as well because the box is
  // editable and may hold a size that is not in its list.
  EAntro3_W->setCurrentIndex(-1);
  EAntro3_W->setEditText(QString());
  cbAutoExclude->setChecked(true);
  FFilling = false;
}

// Changes only the record object; the caller still has to call Update. The edit texts go in as
// they stand, empty ones too, so clearing a field clears its stored value.
void TPatientCard::WriteTo(TPatientDBObject& Patient) const {
  // The order of the record's lines for a participant written the first time.
  const std::pair<const char*, QString> Values[] = {
      {PatientKey::Surname, ESurname->text()},
      {PatientKey::Age, EAge->text()},
      {PatientKey::Address, EAddress->text()},
      {PatientKey::Phone, EPhone->text()},
      {PatientKey::Education, EEducation->text()},
      {PatientKey::Occupation, EOccupation->text()},
      {PatientKey::Job, EJob->text()},
      {PatientKey::Antro1, EAntro1->text()},
      {PatientKey::Antro2, EAntro2->text()},
      {PatientKey::Antro3_M, EAntro3_M->text()},
      {PatientKey::Antro3_W, EAntro3_W->currentText()},
      {PatientKey::Antro4, EAntro4->text()},
      {PatientKey::Antro5, EAntro5->text()}};
  for (const auto& [Key, Value] : Values)
    Patient.SetValue(Key, FromQString(Value));
  // Written as "M", "W" or an empty text, the same forms that Fill compares against.
  Patient.SetValue(PatientKey::Gender, Sex());
  // The default is no line at all, so records that never had the setting stay as they are.
  Patient.SetValue(PatientKey::AutoExclude, AutoExclude() ? "" : "0");
}

bool TPatientCard::AutoExclude() const {
  return cbAutoExclude->isChecked();
}

QString TPatientCard::Name() const {
  return ENickName->text();
}

QString TPatientCard::Surname() const {
  return ESurname->text();
}

QString TPatientCard::Age() const {
  return EAge->text();
}

std::string TPatientCard::Sex() const {
  if (sRadioButton1->isChecked())
    return "M";
  if (sRadioButton2->isChecked())
    return "W";
  return {};
}

// A snapshot of the controls, edits not yet saved included. The numbered edits pair with the body
// fields as the row captions do: EAntro1 is the height and EAntro5 the weight.
TCardValues TPatientCard::Values() const {
  TCardValues C;
  C.Sex = Sex();
  C.Age = FromQString(EAge->text());
  C.Body.Height = FromQString(EAntro1->text());
  C.Body.ArmSpan = FromQString(EAntro2->text());
  C.Body.ShoulderWidth = FromQString(EAntro3_M->text());
  C.Body.ClothingSize = FromQString(EAntro3_W->currentText());
  C.Body.PupilDistance = FromQString(EAntro4->text());
  C.Body.Weight = FromQString(EAntro5->text());
  return C;
}

void TPatientCard::SetName(const QString& Name) {
  FFilling = true;
  ENickName->setText(Name);
  FFilling = false;
}

// Takes 'M' or 'W'; any other character unchecks both buttons, which stands for a sex not known.
void TPatientCard::SetSex(char Sex) {
  FFilling = true;
  sRadioButton1->setChecked(Sex == 'M');
  sRadioButton2->setChecked(Sex == 'W');
  FFilling = false;
}

// FFilling stays down here, so a text that differs from the present one emits Edited with
// TField::Age; setting the same text again emits nothing.
void TPatientCard::SetAge(const QString& Age) {
  EAge->setText(Age);
}

void TPatientCard::FocusName() {
  ENickName->setFocus();
  ENickName->selectAll();
}

// The whole panel goes, the anamnesis button, measurements and exclusion box with it, and KeyDown
// then keeps the focus in the identifier.
void TPatientCard::SetGeneralInfoVisible(bool Visible) {
  PPatientgeneralInfo->setVisible(Visible);
}

// The single place where Edited is emitted; a new control should report through it, or filling the
// card would mark the participant modified.
void TPatientCard::FieldChanged(TField Field) {
  if (!FFilling)
    emit Edited(Field);
}

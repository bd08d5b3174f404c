/*
 * Lets the user try skins live: a click applies the skin through the shared skin manager at once,
 * so accepting the dialog has nothing left to apply. Undoing is not the dialog's work;
 * ActSetupExecute notes the active skin before the dialog opens and restores it after a rejection.
 */
#include "shell/gui/SetupSkin.h"

#include "platform/skins/SkinManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

TfmSkinSetup::TfmSkinSetup(TSkinManager& Skins, QWidget* Parent) : QDialog(Parent), FSkins(Skins) {
  setObjectName(QStringLiteral("fmSkinSetup"));
  setWindowTitle(QStringLiteral("Настройки программы"));
  resize(380, 320);
  auto* L = new QVBoxLayout(this);
  auto* Pages = new QTabWidget(this);
  auto* Page = new QWidget(Pages);
  auto* PL = new QVBoxLayout(Page);
  PL->addWidget(new QLabel(QStringLiteral("Оформление:"), Page));
  sListBox1 = new QListWidget(Page);
  sListBox1->setObjectName(QStringLiteral("sListBox1"));
  sListBox1->addItems(Skins.SkinNames());
  PL->addWidget(sListBox1, 1);
  Pages->addTab(Page, QStringLiteral("Интерфейс"));
  L->addWidget(Pages, 1);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("Применить"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отменить"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  Buttons->addWidget(btnOk);
  Buttons->addWidget(btnCancel);
  L->addLayout(Buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmSkinSetup::Prepare(const QString& Name) {
  // Prepare can run repeatedly on one window; without dropping the former connection a click would
  // apply the skin once per call.
  QObject::disconnect(FClick);
  const auto Found = sListBox1->findItems(Name, Qt::MatchExactly);
  // An unknown name leaves the current item as it was.
  if (!Found.isEmpty())
    sListBox1->setCurrentItem(Found.first());
  FClick = connect(sListBox1, &QListWidget::itemClicked, this, [this] { ItemClicked(); });
}

bool TfmSkinSetup::Execute(const QString& Name) {
  Prepare(Name);
  return exec() == QDialog::Accepted;
}

void TfmSkinSetup::ItemClicked() {
  QListWidgetItem* Item = sListBox1->currentItem();
  if (!Item)
    return;
  QString Error;
  // On failure the dialog stays open, so another skin can be tried.
  if (!FSkins.SetActiveSkin(Item->text(), &Error))
    QMessageBox::warning(this, windowTitle(), Error);
}

void ActSetupExecute(TSkinManager& Skins, QWidget* Parent) {
  const QString Remembered = Skins.ActiveSkin();
  TfmSkinSetup Window(Skins, Parent);
  // Esc and the title bar's close button count as rejection too. The comparison spares a second
  // application when the skin never changed.
  if (!Window.Execute(Remembered) && Skins.ActiveSkin() != Remembered)
    Skins.SetActiveSkin(Remembered);
}

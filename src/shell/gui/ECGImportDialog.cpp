/*
 * Lets the user pick one channel of a recording file and say whether the file's beat annotations
 * are wanted. Execute fills the widgets through Prepare, runs the dialog modally and hands back
 * what Choice reads from them only when the dialog was accepted. Prepare stores one problem text
 * per table row, and ChannelChanged looks up the current row's text to show the reason and to
 * switch the import button, so rows and texts must keep the same order.
 */
#include "shell/gui/ECGImportDialog.h"

#include "platform/QtText.h"

#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "30:05" or "24:00:00".
QString DurationText(double Seconds) {
  // Drops the fraction of a second and changes to the form with hours from 3600 on: 1805 gives
  // 30:05, 3600 gives 1:00:00 and 5025 gives 1:23:45. The leading field is not padded with zeros.
  const auto S = static_cast<long long>(Seconds);
  return S >= 3600 ? QStringLiteral("%1:%2:%3")
                         .arg(S / 3600)
                         .arg(S / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(S % 60, 2, 10, QLatin1Char('0'))
                   : QStringLiteral("%1:%2").arg(S / 60).arg(S % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TfmECGChannel::TfmECGChannel(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("fmECGChannel"));
  setWindowTitle(QStringLiteral("Импорт записи из файла"));
  auto* L = new QVBoxLayout(this);
  lFile = new QLabel(this);
  lFile->setObjectName(QStringLiteral("lFile"));
  lFile->setWordWrap(true);
  L->addWidget(lFile);
  lvChannels = new QTableWidget(0, 4, this);
  lvChannels->setObjectName(QStringLiteral("lvChannels"));
  lvChannels->setHorizontalHeaderLabels({QStringLiteral("Канал"), QStringLiteral("Единицы"),
                                         QStringLiteral("Частота, Гц"),
                                         QStringLiteral("Длительность")});
  lvChannels->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvChannels->setSelectionMode(QAbstractItemView::SingleSelection);
  lvChannels->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvChannels->verticalHeader()->hide();
  // Sets the mode of all columns, so it has to come before the next call, which then gives the
  // spare width to the first column.
  lvChannels->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  lvChannels->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  lvChannels->setMinimumSize(540, 180);
  L->addWidget(lvChannels, 1);
  lProblem = new QLabel(this);
  lProblem->setObjectName(QStringLiteral("lProblem"));
  lProblem->setWordWrap(true);
  lProblem->setStyleSheet(QStringLiteral("color: #b00020;"));
  L->addWidget(lProblem);
  cbAnnotations = new QCheckBox(this);
  cbAnnotations->setObjectName(QStringLiteral("cbAnnotations"));
  L->addWidget(cbAnnotations);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  Buttons->setObjectName(QStringLiteral("Buttons"));
  Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Импортировать"));
  Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
  L->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(lvChannels, &QTableWidget::itemSelectionChanged, this, [this] { ChannelChanged(); });
  // A double click accepts without going through the button, so it tests the button's state
  // itself; otherwise a channel with a problem could be chosen this way.
  connect(lvChannels, &QTableWidget::cellDoubleClicked, this, [this] {
    if (Buttons->button(QDialogButtonBox::Ok)->isEnabled())
      accept();
  });
}

void TfmECGChannel::Prepare(const QString& FileName, const TECGFileInfo& Info,
                            const TECGImportOptions& Options) {
  lFile->setText(QStringLiteral("Файл: %1 (%2%3)")
                     .arg(FileName, ToQString(Info.Format),
                          Info.StartDate.empty()
                              ? QString()
                              : QStringLiteral(", начало ") + ToQString(Info.StartDate)));
  lvChannels->setRowCount(static_cast<int>(Info.Channels.size()));
  FProblems.clear();
  for (int Row = 0; Row < lvChannels->rowCount(); ++Row) {
    const TECGChannelInfo& C = Info.Channels[static_cast<std::size_t>(Row)];
    FProblems.push_back(ECGChannelProblem(C));
    // A sample rate of zero or below leaves the duration blank instead of dividing by it; 90000
    // samples at 250 Hz are 360 seconds, shown as 6:00.
    const QStringList Cells = {
        ToQString(C.Label.empty() ? "(без названия)" : C.Label), ToQString(C.Unit),
        QString::number(C.SampleRate, 'g', 6),
        C.SampleRate > 0 ? DurationText(static_cast<double>(C.Samples) / C.SampleRate) : QString()};
    for (int Col = 0; Col < Cells.size(); ++Col) {
      auto* Item = new QTableWidgetItem(Cells[Col]);
      // An unusable row is only greyed and stays selectable, so that choosing it can show the
      // reason under the table.
      if (!FProblems.back().empty()) {
        Item->setForeground(QColor(0x8a, 0x8a, 0x8a)); // greyed: it cannot be imported
        Item->setToolTip(ToQString(FProblems.back()));
      }
      lvChannels->setItem(Row, Col, Item);
    }
  }
  // A channel set in Options wins, a negative one asks for the preferred channel, and if that is
  // negative as well the first row is selected.
  const int Channel = Options.Channel >= 0 ? Options.Channel : PreferredECGChannel(Info);
  lvChannels->clearSelection();
  lvChannels->selectRow(std::max(Channel, 0));
  const bool HasBeats = !Info.BeatTimes.empty();
  cbAnnotations->setVisible(HasBeats);
  cbAnnotations->setText(
      QStringLiteral("Маркеры сокращений из аннотаций файла (%1)").arg(Info.BeatTimes.size()));
  cbAnnotations->setChecked(HasBeats && Options.UseAnnotations);
  // Called directly as well, because a selection signal is not certain: a table without rows sends
  // none, and the button still has to be disabled.
  ChannelChanged();
}

void TfmECGChannel::ChannelChanged() {
  const int Row = lvChannels->currentRow();
  const bool Usable = Row >= 0 && static_cast<std::size_t>(Row) < FProblems.size() &&
                      FProblems[static_cast<std::size_t>(Row)].empty();
  lProblem->setText(Row >= 0 && !Usable ? ToQString(FProblems[static_cast<std::size_t>(Row)])
                                        : QString());
  lProblem->setVisible(!lProblem->text().isEmpty());
  Buttons->button(QDialogButtonBox::Ok)->setEnabled(Usable);
}

TECGImportOptions TfmECGChannel::Choice() const {
  TECGImportOptions O;
  O.Channel = lvChannels->currentRow();
  // Execute calls this after the dialog has closed, when isVisible would be false for every child;
  // isHidden still tells whether Prepare hid the box itself.
  O.UseAnnotations = !cbAnnotations->isHidden() && cbAnnotations->isChecked();
  return O;
}

bool TfmECGChannel::Execute(const QString& FileName, const TECGFileInfo& Info,
                            TECGImportOptions& Options) {
  Prepare(FileName, Info, Options);
  if (exec() != QDialog::Accepted)
    return false;
  Options = Choice();
  return true;
}

/*
 * Lets the user check a text file of RR intervals before it becomes an examination. RunRRImport
 * reads the file, runs the dialog on the parsed text and, once accepted, stores the intervals for
 * the participant. Inside the dialog the unit is the one thing to choose: each change converts the
 * values again into FSeconds, from which the preview, the import button and the final import are
 * all fed.
 */
#include "shell/gui/RRImportDialog.h"

#include "base/NumberFormat.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "store/DBEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <numeric>

namespace {

// "0,7 с", "5 мин 20 с", "24 ч 3 мин 5 с".
QString DurationText(double Seconds) {
  // Below a minute one decimal is kept, with a decimal comma; from a minute on the fraction is
  // dropped. 320.9 s becomes 320, so 320 / 60 % 60 = 5 and 320 % 60 = 20: "5 мин 20 с".
  if (Seconds < 60)
    return ToQString(FormatFixed(Seconds, 1)).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" с");
  const long long S = static_cast<long long>(Seconds);
  QString Text = QStringLiteral("%1 мин %2 с").arg(S / 60 % 60).arg(S % 60);
  // Hours are not folded into days: 86585 s gives 86585 / 3600 = 24, then 3 minutes and 5 seconds.
  if (S >= 3600)
    Text = QStringLiteral("%1 ч ").arg(S / 3600) + Text;
  return Text;
}

} // namespace

TRRImportDialog::TRRImportDialog(const TRRFileText& Text, const QString& FileName, QWidget* Parent)
    : QDialog(Parent), FText(Text) {
  setObjectName(QStringLiteral("fmRRImport"));
  setWindowTitle(QStringLiteral("Импорт RR-интервалов"));
  auto* V = new QVBoxLayout(this);
  auto* Form = new QFormLayout;
  V->addLayout(Form);
  Form->addRow(QStringLiteral("Файл:"), new QLabel(QFileInfo(FileName).fileName()));
  if (!Text.Header.empty()) {
    auto* Header = new QLabel(QStringLiteral("«%1» (пропущен)").arg(ToQString(Text.Header)));
    Header->setObjectName(QStringLiteral("lbHeader"));
    Form->addRow(QStringLiteral("Заголовок:"), Header);
  }
  Form->addRow(QStringLiteral("Столбцы:"),
               new QLabel(Text.Columns == 2 ? QStringLiteral("время и интервал")
                                            : QStringLiteral("интервал")));
  cbUnit = new QComboBox;
  cbUnit->setObjectName(QStringLiteral("cbUnit"));
  cbUnit->addItem(QStringLiteral("миллисекунды"), int(TRRUnit::Milliseconds));
  cbUnit->addItem(QStringLiteral("секунды"), int(TRRUnit::Seconds));
  cbUnit->setPlaceholderText(QStringLiteral("не распознаны: выберите"));
  // A unit that is not in the list gives -1 from findData, so nothing is selected, the placeholder
  // asks for a choice and Unit() returns Unknown.
  cbUnit->setCurrentIndex(cbUnit->findData(int(Text.Unit)));
  Form->addRow(QStringLiteral("Единицы:"), cbUnit);
  lbCount = new QLabel;
  lbCount->setObjectName(QStringLiteral("lbCount"));
  Form->addRow(QStringLiteral("Интервалов:"), lbCount);
  lbDuration = new QLabel;
  lbDuration->setObjectName(QStringLiteral("lbDuration"));
  Form->addRow(QStringLiteral("Длительность:"), lbDuration);
  lbFirst = new QLabel;
  lbFirst->setObjectName(QStringLiteral("lbFirst"));
  Form->addRow(QStringLiteral("Первые интервалы:"), lbFirst);
  lbProblem = new QLabel;
  lbProblem->setObjectName(QStringLiteral("lbProblem"));
  lbProblem->setWordWrap(true);
  lbProblem->setStyleSheet(QStringLiteral("color: #a00000"));
  V->addWidget(lbProblem);
  auto* Buttons = new QDialogButtonBox;
  btImport = Buttons->addButton(QStringLiteral("Импортировать"), QDialogButtonBox::AcceptRole);
  btImport->setObjectName(QStringLiteral("btImport"));
  Buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)
      ->setObjectName(QStringLiteral("btCancel"));
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  V->addWidget(Buttons);
  connect(cbUnit, &QComboBox::currentIndexChanged, this, [this] { UnitChanged(); });
  // The first preview is filled by hand, since the connection was made after the unit was set. It
  // has to come last: UnitChanged writes to the labels and the button created above.
  UnitChanged();
}

TRRUnit TRRImportDialog::Unit() const {
  // With no selection currentData is invalid and toInt would give 0, a number that need not mean
  // Unknown, so the index is tested first.
  return cbUnit->currentIndex() < 0 ? TRRUnit::Unknown : TRRUnit(cbUnit->currentData().toInt());
}

// Converts the file's values by the chosen unit and refreshes everything that depends on it. A
// failed conversion empties FSeconds, which turns the duration and the first intervals into dashes
// and disables the import.
void TRRImportDialog::UnitChanged() {
  std::string Problem;
  if (!RRIntervalsSeconds(FText, Unit(), FSeconds, Problem))
    FSeconds.clear();
  lbCount->setText(QString::number(FText.Values.size()));
  const double Total = std::accumulate(FSeconds.begin(), FSeconds.end(), 0.0);
  lbDuration->setText(FSeconds.empty() ? QStringLiteral("—") : DurationText(Total));
  QStringList First;
  // At most five intervals, shown in whole milliseconds whatever the file's unit, so a wrong
  // choice stands out: 0.812 s appears as 812.
  for (std::size_t i = 0; i < FSeconds.size() && i < 5; ++i)
    First << ToQString(FormatFixed(FSeconds[i] * 1000, 0));
  lbFirst->setText(First.isEmpty() ? QStringLiteral("—")
                                   : First.join(QStringLiteral(", ")) + QStringLiteral(" мс"));
  lbProblem->setText(ToQString(Problem));
  lbProblem->setVisible(!Problem.empty());
  // Depends on the converted intervals, not on whether a problem text is shown.
  btImport->setEnabled(!FSeconds.empty());
}

// Returns the new examination's ID, or nullopt both when the user cancels and when something
// fails. A failure has already been told in a message box by then, while a cancel is silent.
std::optional<std::string> RunRRImport(QWidget* Parent, const std::string& PatientID,
                                       const QString& File) {
  auto Tell = [Parent](const std::string& Text) {
    QMessageBox::warning(
        Parent, QApplication::applicationDisplayName(),
        QStringLiteral("Не удалось импортировать RR-интервалы: %1").arg(ToQString(Text)));
  };
  TRRFileText Text;
  std::string Error;
  if (!ReadRRFile(QStringToPath(File), Text, Error)) {
    Tell(Error);
    return std::nullopt;
  }
  TRRImportDialog Dialog(Text, File, Parent);
  if (Dialog.exec() != QDialog::Accepted || Dialog.Seconds().empty())
    return std::nullopt;
  // Opened only after the dialog is accepted, and local to this import, so it does not move the
  // cursors of another TDB object.
  TDB Db;
  // The examination gets the file's bare name without its folder, and the time at which the import
  // was confirmed, not when the file was opened.
  const std::string ExamID =
      ImportRRExamination(Db, AddTrailingBackslash(PatientID), Dialog.Seconds(),
                          QFileInfo(File).fileName().toStdString(), NowDateText(), Error);
  if (ExamID.empty()) {
    Tell(Error);
    return std::nullopt;
  }
  return ExamID;
}

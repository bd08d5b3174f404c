// The main window's export of the whole database as a workbook.
#include "shell/gui/Main.h"

#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "platform/spreadsheet/TableWriter.h"
#include "shell/BatchTable.h"

#include <QApplication>

#include <algorithm>

void TfmMain::ActExportXlsxExecute() {
  const QString Default = QStringLiteral("Показатели.xlsx");
  QString Name = AskXlsxFileName ? AskXlsxFileName(Default)
                                 : SaveFileDialog(this, QStringLiteral("Экспорт в XLSX"), Default,
                                                  QStringLiteral("Книга Excel (*.xlsx)"));
  if (Name.isEmpty())
    return;
  if (!Name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
    Name += QStringLiteral(".xlsx");
  // What is exported is what is stored: the card's unsaved edits go in first.
  if (!SaveChanges())
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TSilentMessageSink Silent; // an examination that cannot be analysed says so in its row
  const auto Rows = CollectBatchRows(DefDBPath, false, Silent);
  std::string Error;
  const bool Written =
      WriteXlsx(UserBatchTable(Rows, false), QStringToPath(Name), BatchSheetName, Error);
  QApplication::restoreOverrideCursor();
  if (!Written) {
    Report(TMessageKind::Error, ToQString(Error));
    return;
  }
  const auto Failed =
      std::count_if(Rows.begin(), Rows.end(), [](const TBatchRow& R) { return !R.Error.empty(); });
  QString Said = QStringLiteral("Экспортировано обследований: %1.").arg(Rows.size());
  if (Failed > 0)
    Said += QStringLiteral(" Не удалось обработать: %1 (см. столбец «Примечание»).").arg(Failed);
  Report(TMessageKind::Information, Said);
}

/*
 * Lets the user edit one card file in a modal window with a small formatting toolbar. Execute
 * calls LoadCard, which fills the document from the file, or from a stored blank when there is
 * none, and then runs the dialog; the save button goes through SaveCard. SaveCard takes no path of
 * its own: it relies on FPath and FLoadFailed as the last LoadCard left them, so a load has to
 * come first.
 */
#include "shell/gui/RVFEditor.h"

#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/richtext/EditorTools.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RvfFile.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include <system_error>

namespace {
// LoadCard reads this stored resource when the card's file does not exist; its content goes
// through ReadRtf, not LoadRvfFile.
constexpr int kBlankCardResource = 7;

QToolButton* ToolButton(QWidget* Parent, const char* Name, const QString& Text,
                        const QString& Hint) {
  auto* B = new QToolButton(Parent);
  B->setObjectName(QLatin1String(Name));
  B->setText(Text);
  B->setToolTip(Hint);
  B->setMinimumSize(32, 28);
  return B;
}
} // namespace

TfmRVFEditor::TfmRVFEditor(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("fmRVFEditor"));
  setWindowTitle(QStringLiteral("Редактирование карточки"));
  resize(820, 640);
  auto* L = new QVBoxLayout(this);
  auto* Bar = new QHBoxLayout;
  btnSave = ToolButton(this, "btnSave", QStringLiteral("Сохранить"),
                       QStringLiteral("Сохранить карточку "));
  btnPrint = ToolButton(this, "btnPrint", QStringLiteral("Печать"), QStringLiteral("Распечатать"));
  btnUndo =
      ToolButton(this, "btnUndo", QStringLiteral("↶"), QStringLiteral("Отмена последней операции"));
  btnRedo = ToolButton(this, "btnRedo", QStringLiteral("↷"),
                       QStringLiteral("Восстановления ошибочно отмененной операции"));
  btnBold = ToolButton(this, "btnBold", QStringLiteral("Ж"), QStringLiteral("Полужирный"));
  btnItalic = ToolButton(this, "btnItalic", QStringLiteral("К"), QStringLiteral("Курсив"));
  btnUnderline =
      ToolButton(this, "btnUnderline", QStringLiteral("Ч"), QStringLiteral("Подчёркнутый"));
  sSpeedButton1 = ToolButton(this, "sSpeedButton1", QStringLiteral("Закрыть"),
                             QStringLiteral("Закрыть окно без сохранения изменений"));
  QFont F = btnBold->font();
  F.setBold(true);
  btnBold->setFont(F);
  F = btnItalic->font();
  F.setItalic(true);
  btnItalic->setFont(F);
  F = btnUnderline->font();
  F.setUnderline(true);
  btnUnderline->setFont(F);
  for (QToolButton* B : {btnSave, btnPrint, btnUndo, btnRedo, btnBold, btnItalic, btnUnderline})
    Bar->addWidget(B);
  // The stretch pushes the close button to the far end, away from the others, which is why the
  // loop above leaves it out.
  Bar->addStretch(1);
  Bar->addWidget(sSpeedButton1);
  L->addLayout(Bar);

  RichViewEdit1 = new QTextEdit(this);
  ShowAsPaper(RichViewEdit1);
  RichViewEdit1->setObjectName(QStringLiteral("RichViewEdit1"));
  RichViewEdit1->setAcceptRichText(true);
  L->addWidget(RichViewEdit1, 1);

  // The window closes only after the card was written. When saving fails it stays open with the
  // text in place, so the user can try again.
  connect(btnSave, &QToolButton::clicked, this, [this] {
    QString Error;
    if (SaveCard(&Error))
      accept();
    else
      QMessageBox::critical(this, windowTitle(),
                            QStringLiteral("Карточка не сохранена:\n%1").arg(Error));
  });
  connect(sSpeedButton1, &QToolButton::clicked, this, &QDialog::reject);
  connect(btnPrint, &QToolButton::clicked, this, &TfmRVFEditor::Print);
  connect(btnUndo, &QToolButton::clicked, RichViewEdit1, &QTextEdit::undo);
  connect(btnRedo, &QToolButton::clicked, RichViewEdit1, &QTextEdit::redo);
  connect(RichViewEdit1, &QTextEdit::undoAvailable, btnUndo, &QToolButton::setEnabled);
  connect(RichViewEdit1, &QTextEdit::redoAvailable, btnRedo, &QToolButton::setEnabled);
  FFormat = new TCharFormatButtons(RichViewEdit1, btnBold, btnItalic, btnUnderline);
}

TRvfLoad TfmRVFEditor::LoadCard(const std::filesystem::path& Path, QString* Error) {
  FPath = Path;
  FLoadFailed = false;
  RichViewEdit1->clear();
  QTextDocument* Doc = RichViewEdit1->document();
  QString Why;
  std::error_code EC;
  TRvfLoad Result = TRvfLoad::Ok;
  if (std::filesystem::exists(Path, EC)) {
    Result = LoadRvfFile(Path, *Doc, &Why);
    // Set only for a file that exists but could not be loaded. SaveCard hands the flag to
    // SaveOverUnreadable; a failure of the blank below leaves it false, as there is no earlier
    // file to keep.
    FLoadFailed = Result != TRvfLoad::Ok;
  } else {
    std::vector<std::uint8_t> Bytes;
    try {
      LoadStoredResource(kBlankCardResource, Bytes);
      if (!ReadRtf(QByteArray(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size())),
                   *Doc, &Why))
        Result = TRvfLoad::NotRtf;
    } catch (const std::exception& E) {
      Result = TRvfLoad::Unreadable;
      Why = QString::fromUtf8(E.what());
    }
  }
  RichViewEdit1->moveCursor(QTextCursor::Start);
  // Filling the document must not count as the user's edit, so the modified flag and the undo
  // history are reset. The buttons are disabled by hand because undoAvailable and redoAvailable
  // report changes only, and a new tool button starts enabled.
  Doc->setModified(false);
  Doc->clearUndoRedoStacks();
  btnUndo->setEnabled(false);
  btnRedo->setEnabled(false);
  FFormat->CurrentStyleChanged();
  if (Result != TRvfLoad::Ok && Error)
    *Error = Why;
  return Result;
}

bool TfmRVFEditor::SaveCard(QString* Error) {
  if (!SaveOverUnreadable(*RichViewEdit1->document(), FPath, FLoadFailed, Error))
    return false;
  RichViewEdit1->document()->setModified(false);
  return true;
}

bool TfmRVFEditor::Execute(const std::filesystem::path& Path) {
  QString Error;
  const TRvfLoad Loaded = LoadCard(Path, &Error);
  // The dialog is not shown on this path, so the message hangs on the parent window.
  if (Loaded == TRvfLoad::TooLarge) {
    // Not opened, so nothing can be saved over it.
    QMessageBox::warning(parentWidget(), windowTitle(), Error);
    return false;
  }
  if (Loaded != TRvfLoad::Ok)
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("Карточку не удалось прочитать:\n%1\n\nПри сохранении "
                                        "прежний файл будет сохранён с расширением .bak.")
                             .arg(Error));
  // Accepted comes from the save button's handler after SaveCard succeeded; the close button and
  // Esc reject, so true means the file was written.
  return exec() == QDialog::Accepted;
}

void TfmRVFEditor::Print() {
  PrintWithDialog(*RichViewEdit1->document(), QStringLiteral("Фитотерапия"), this);
}

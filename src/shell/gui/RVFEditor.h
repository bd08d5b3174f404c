#pragma once
// "Редактирование карточки": the editor of a participant's anamnesis card.
#include "platform/richtext/RvfFile.h"

#include <QDialog>
#include <QTextEdit>
#include <QToolButton>

#include <filesystem>

class TCharFormatButtons;

class TfmRVFEditor : public QDialog {
  Q_OBJECT
public:
  explicit TfmRVFEditor(QWidget* Parent = nullptr);

  // Opens the card in Path (the blank card when the file does not exist), lets the user
  // edit it and, on "save", writes it to Path. True when the card was saved. A card too
  // large for the editor is not opened: the user is told, and the file stays as it is.
  bool Execute(const std::filesystem::path& Path);
  // Loads the card without showing the window (Execute's first half).
  TRvfLoad LoadCard(const std::filesystem::path& Path, QString* Error = nullptr);
  // Writes the editor's document to the path of the last LoadCard. An unreadable card that
  // is overwritten is kept beside it as ".bak" first.
  bool SaveCard(QString* Error = nullptr);

  QTextEdit* RichViewEdit1 = nullptr;
  QToolButton *btnSave = nullptr, *btnPrint = nullptr, *btnUndo = nullptr, *btnRedo = nullptr,
              *btnBold = nullptr, *btnItalic = nullptr, *btnUnderline = nullptr,
              *sSpeedButton1 = nullptr;

private:
  void Print();

  std::filesystem::path FPath;
  bool FLoadFailed = false;
  TCharFormatButtons* FFormat = nullptr;
};

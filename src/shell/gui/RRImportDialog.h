#pragma once
// Import of an RR-interval file from the window: the file is read, what was recognised in it
// (the unit, which the practitioner may correct, the number of intervals and their
// duration) is shown for confirmation, and the examination is made (RRImport.h).
#include "shell/RRImport.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

class TRRImportDialog : public QDialog {
public:
  TRRImportDialog(const TRRFileText& Text, const QString& FileName, QWidget* Parent = nullptr);

  TRRUnit Unit() const;
  // The intervals in seconds with the unit chosen; empty while they cannot be imported.
  const std::vector<double>& Seconds() const { return FSeconds; }

private:
  void UnitChanged();

  const TRRFileText& FText;
  std::vector<double> FSeconds;
  QComboBox* cbUnit = nullptr;
  QLabel *lbCount = nullptr, *lbDuration = nullptr, *lbFirst = nullptr, *lbProblem = nullptr;
  QPushButton* btImport = nullptr;
};

// "Импорт записи из файла…" for an interval file: reads File, asks for confirmation and
// imports it as a new examination of the participant PatientID (folder with a trailing "/").
// Returns the examination's folder; nothing when the user cancelled or, after a message
// saying why, when the file cannot be imported.
std::optional<std::string> RunRRImport(QWidget* Parent, const std::string& PatientID,
                                       const QString& File);

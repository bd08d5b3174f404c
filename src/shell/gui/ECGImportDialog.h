#pragma once
// "Импорт записи из файла": the channel to import (labels, units, sample rates, lengths; the
// ECG channel chosen first) and whether the file's beat annotations become the markers.
#include "shell/ECGImport.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTableWidget>

class TfmECGChannel : public QDialog {
  Q_OBJECT
public:
  explicit TfmECGChannel(QWidget* Parent = nullptr);
  // Fills the window for File and Info with the choice of Options (-1: the preferred channel).
  void Prepare(const QString& FileName, const TECGFileInfo& Info, const TECGImportOptions& Options);
  // Shows it; true for "Импортировать", with Options set.
  bool Execute(const QString& FileName, const TECGFileInfo& Info, TECGImportOptions& Options);
  // The choice as the window shows it.
  TECGImportOptions Choice() const;

  QLabel* lFile = nullptr;
  QTableWidget* lvChannels = nullptr;
  QCheckBox* cbAnnotations = nullptr;
  QLabel* lProblem = nullptr;
  QDialogButtonBox* Buttons = nullptr;

private:
  void ChannelChanged();
  std::vector<std::string> FProblems; // per channel; empty when it can be imported
};

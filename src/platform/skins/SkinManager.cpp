#include "platform/skins/SkinManager.h"

#include "base/FileUtils.h"
#include "base/SystemErrors.h"
#include "platform/QtText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>

namespace {

const QString kGraphite = QStringLiteral("Графит");

// Light, with soft vertical gradients on buttons, tabs and headers.
const char* const kGlassSheet = R"(
QMainWindow, QDialog { background: #eef2f7; }
QWidget { color: #1d2733; }
QMenuBar { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #fdfeff, stop:1 #e3e9f1);
  border-bottom: 1px solid #c3ccd8; }
QMenuBar::item:selected, QMenu::item:selected { background: #cfdcee; color: #10243d; }
QMenu { background: #fbfcfe; border: 1px solid #b9c4d2; }
QToolBar { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #fbfdff, stop:1 #dfe7f1);
  border-bottom: 1px solid #c3ccd8; spacing: 3px; padding: 2px; }
QToolButton { border: 1px solid transparent; border-radius: 5px; padding: 2px; }
QToolButton:hover { border-color: #9fb4cf;
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff, stop:0.5 #e8f0fa, stop:1 #d4e2f3); }
QToolButton:pressed, QToolButton:checked { background: #c6d7ec; border-color: #7f9bbf; }
QPushButton { border: 1px solid #9fb0c6; border-radius: 5px; padding: 4px 14px;
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff, stop:0.48 #eef3f9,
  stop:0.52 #e0e9f4, stop:1 #eaf0f8); }
QPushButton:hover { border-color: #6f90bb; }
QPushButton:pressed { background: #cddbed; }
QPushButton:default { border-color: #4f79ad; }
QTabWidget::pane { border: 1px solid #b9c4d2; background: #f8fafc; top: -1px; }
QTabBar::tab { padding: 5px 12px; border: 1px solid #b9c4d2; border-bottom: none;
  border-top-left-radius: 5px; border-top-right-radius: 5px; margin-right: 1px;
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #fbfcfe, stop:1 #dfe6ef); }
QTabBar::tab:selected { background: #f8fafc; }
QTabBar::tab:hover:!selected { background: #edf3fa; }
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QTextEdit, QPlainTextEdit, QListWidget {
  background: #ffffff; border: 1px solid #aebccd; border-radius: 3px;
  selection-background-color: #bfd3ea; selection-color: #10243d; }
QLineEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus, QComboBox:focus, QTextEdit:focus {
  border-color: #4f79ad; }
QTreeView { background: #eef2f7; border: none; }
QLabel#PPatientCaption, QLabel#lblPatientName { font-weight: bold; color: #24446b; }
QWidget#PPatientHeader, QWidget#Panel1, QWidget#Panel8 {
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #fdfeff, stop:1 #dbe4ef);
  border-bottom: 1px solid #c3ccd8; }
QGroupBox { border: 1px solid #c3ccd8; border-radius: 5px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; color: #24446b; }
QSplitter::handle { background: #d4dce6; }
QStatusBar { background: #e3e9f1; }
QPushButton:focus, QToolButton:focus { border: 1px solid #1f5fae; }
QTreeView:focus, QTableView:focus, QListWidget:focus { border: 1px solid #4f79ad; }
QCheckBox:focus, QRadioButton:focus { background: #dbe6f4; border-radius: 3px; }
QWidget:disabled { color: #98a2ae; }
QPushButton:disabled { background: #eef1f5; border-color: #ccd4de; }
QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QComboBox:disabled {
  background: #f1f3f6; border-color: #ccd4de; }
QMenu::item:disabled { color: #a3acb7; }
)";

// Dark, for dim rooms.
const char* const kGraphiteSheet = R"(
QWidget { background: #2b2f36; color: #e3e6ea; }
QMenuBar, QToolBar { background: #23272d; border-bottom: 1px solid #15181c; }
QMenuBar::item:selected, QMenu::item:selected { background: #3e5573; }
QMenu { background: #2f343b; border: 1px solid #15181c; }
QToolButton { border: 1px solid transparent; border-radius: 5px; padding: 2px; }
QToolButton:hover { background: #3a414b; border-color: #56606d; }
QToolButton:pressed, QToolButton:checked { background: #3e5573; }
QPushButton { background: #3a414b; border: 1px solid #56606d; border-radius: 5px;
  padding: 4px 14px; }
QPushButton:hover { border-color: #7d9cc4; }
QPushButton:pressed { background: #3e5573; }
QTabWidget::pane { border: 1px solid #15181c; background: #30353c; }
QTabBar::tab { background: #262a30; border: 1px solid #15181c; padding: 5px 12px;
  border-top-left-radius: 5px; border-top-right-radius: 5px; }
QTabBar::tab:selected { background: #30353c; color: #ffffff; }
QLineEdit, QSpinBox, QDoubleSpinBox, QComboBox, QTextEdit, QPlainTextEdit, QListWidget {
  background: #1e2126; border: 1px solid #4a525e; border-radius: 3px;
  selection-background-color: #3e5573; color: #eef0f2; }
QTreeView { background: #2b2f36; border: none; }
QLabel#PPatientCaption, QLabel#lblPatientName { font-weight: bold; color: #9cc2f0; }
QWidget#PPatientHeader, QWidget#Panel1, QWidget#Panel8 { background: #23272d; }
QGroupBox { border: 1px solid #4a525e; border-radius: 5px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; color: #9cc2f0; }
QSplitter::handle { background: #15181c; }
QPushButton:focus, QToolButton:focus { border: 1px solid #8fb8ec; }
QTreeView:focus, QTableView:focus, QListWidget:focus { border: 1px solid #7d9cc4; }
QCheckBox:focus, QRadioButton:focus { background: #3a4655; border-radius: 3px; }
QWidget:disabled { color: #737b86; }
QPushButton:disabled { background: #30353c; border-color: #3f4650; }
QLineEdit:disabled, QSpinBox:disabled, QDoubleSpinBox:disabled, QComboBox:disabled {
  background: #272b31; border-color: #3a4049; color: #737b86; }
QMenu::item:disabled { color: #6c747f; }
)";

} // namespace

TSkinManager::TSkinManager(QObject* Parent) : QObject(Parent), FActive(kDefaultSkin) {}

QStringList TSkinManager::SkinNames() const {
  QStringList Names{kDefaultSkin, kGraphite};
  if (!FFolder.isEmpty()) {
    QStringList Files;
    const QFileInfoList List =
        QDir(FFolder).entryInfoList({QStringLiteral("*.qss")}, QDir::Files, QDir::Name);
    for (const QFileInfo& F : List)
      if (!Names.contains(F.completeBaseName()))
        Files << F.completeBaseName();
    Names += Files;
  }
  return Names;
}

bool TSkinManager::LooksLikeStyleSheet(const QByteArray& Bytes) {
  if (Bytes.size() > kMaxSkinBytes || Bytes.contains('\0'))
    return false;
  auto Decoder = QStringDecoder(QStringDecoder::Utf8);
  const QString Text = Decoder(Bytes);
  if (Decoder.hasError())
    return false;
  int Depth = 0, Rules = 0;
  bool InComment = false;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    const QChar C = Text[i];
    if (InComment) {
      if (C == '*' && i + 1 < Text.size() && Text[i + 1] == '/')
        InComment = false, ++i;
      continue;
    }
    if (C == '/' && i + 1 < Text.size() && Text[i + 1] == '*') {
      InComment = true;
      ++i;
    } else if (C == '{') {
      if (++Depth > 1)
        return false;
    } else if (C == '}') {
      if (--Depth < 0)
        return false;
      ++Rules;
    }
  }
  return Depth == 0 && !InComment && Rules > 0;
}

QString TSkinManager::StyleSheet(const QString& Name, QString* Error) const {
  if (Name == kDefaultSkin)
    return QString::fromUtf8(kGlassSheet);
  if (Name == kGraphite)
    return QString::fromUtf8(kGraphiteSheet);
  const QString Path = QDir(FFolder).filePath(Name + QStringLiteral(".qss"));
  const QFileInfo Info(Path);
  if (FFolder.isEmpty() || !Info.isFile()) {
    if (Error)
      *Error = QStringLiteral("Оформление «%1» не найдено.").arg(Name);
    return {};
  }
  if (Info.size() > kMaxSkinBytes) {
    if (Error)
      *Error = QStringLiteral("Файл оформления «%1» слишком велик: %2 КБ, а допускается не более "
                              "%3 КБ.")
                   .arg(Name)
                   .arg((Info.size() + 1023) / 1024)
                   .arg(kMaxSkinBytes / 1024);
    return {};
  }
  std::string Read;
  if (ReadWholeFile(QStringToPath(Path), Read) != TReadResult::Ok) {
    if (Error)
      *Error = QStringLiteral("Не удалось прочитать оформление «%1»: %2.")
                   .arg(Name, ToQString(SystemErrorText(errno)));
    return {};
  }
  const QByteArray Bytes = QByteArray::fromStdString(Read);
  if (!LooksLikeStyleSheet(Bytes)) {
    if (Error)
      *Error = QStringLiteral("Файл оформления «%1» не является таблицей стилей.").arg(Name);
    return {};
  }
  return QString::fromUtf8(Bytes);
}

bool TSkinManager::SetActiveSkin(const QString& Name, QString* Error) {
  const QString Sheet = StyleSheet(Name, Error);
  if (Sheet.isEmpty())
    return false;
  emit BeforeChange();
  FActive = Name;
  if (auto* App = qobject_cast<QApplication*>(QCoreApplication::instance()))
    App->setStyleSheet(Sheet);
  emit AfterChange();
  return true;
}

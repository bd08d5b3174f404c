#pragma once
// The program's skins: Qt style sheets applied to the whole application. Two are built in
// ("Стекло", light and glassy, the default; "Графит", dark); every *.qss file of the skin
// folder is a further skin named by its file name. A skin lasts for the running program only.
#include <QObject>
#include <QString>
#include <QStringList>

class TSkinManager : public QObject {
  Q_OBJECT
public:
  static inline const QString kDefaultSkin = QStringLiteral("Стекло");

  explicit TSkinManager(QObject* Parent = nullptr);

  void SetSkinDirectory(const QString& Folder) { FFolder = Folder; }
  const QString& SkinDirectory() const { return FFolder; }
  // Built-in skins first, in their order, then the folder's style sheets by name.
  QStringList SkinNames() const;
  QString ActiveSkin() const { return FActive; }
  // Applies the skin at once. False with Error set, and the active skin kept, when the skin
  // is unknown or its file is not a style sheet.
  bool SetActiveSkin(const QString& Name, QString* Error = nullptr);
  // The style sheet text of a skin (empty when unknown or unreadable).
  QString StyleSheet(const QString& Name, QString* Error = nullptr) const;

  // A loose check that a file holds a style sheet: text without NULs, balanced braces, at
  // least one rule, and not larger than a style sheet can reasonably be.
  static bool LooksLikeStyleSheet(const QByteArray& Bytes);
  // The largest skin file taken, bytes.
  static constexpr qint64 kMaxSkinBytes = 1024 * 1024;

signals:
  void BeforeChange();
  void AfterChange();

private:
  QString FFolder;
  QString FActive;
};

#pragma once
// "О программе": the program's picture, version and description, the maker's site and
// contact details (About.txt in the program folder).
#include <QDialog>
#include <QLabel>
#include <QUrl>

#include <functional>

class TfmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TfmAbout(QWidget* Parent = nullptr);
  QLabel* Picture = nullptr;
  QLabel* TextBlock = nullptr;
  // The address a click on the text opens, and how it is opened (tests replace it).
  QUrl SiteUrl() const;
  std::function<void(const QUrl&)> OpenSite;

protected:
  bool eventFilter(QObject* Watched, QEvent* E) override;
};

// The version of this build ("0.1", from the build system).
QString ProgramVersion();

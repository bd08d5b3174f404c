#include "shell/gui/HelpWindow.h"

#include "base/SharedRoutines.h"
#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "platform/richtext/EditorTools.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

THelpWindow::THelpWindow(const QString& Folder, QWidget* Parent)
    : QDialog(Parent), FFolder(Folder) {
  setObjectName(QStringLiteral("fmHelp"));
  setWindowTitle(QStringLiteral("Справка — Кесан-Ритм"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(1000, 700);
  auto* L = new QHBoxLayout(this);
  auto* Split = new QSplitter(this);
  auto* Side = new QTabWidget(Split);
  Contents = new QTreeWidget(Side);
  Contents->setObjectName(QStringLiteral("Contents"));
  Contents->setHeaderHidden(true);
  // Long chapter titles scroll sideways (and show whole in a tip) instead of being cut off.
  Contents->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  Contents->header()->setStretchLastSection(false);
  Side->addTab(Contents, QStringLiteral("Содержание"));
  auto* SearchPage = new QWidget(Side);
  auto* SL = new QVBoxLayout(SearchPage);
  SearchEdit = new QLineEdit(SearchPage);
  SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
  SearchEdit->setPlaceholderText(QStringLiteral("Искать…"));
  SearchResults = new QListWidget(SearchPage);
  SearchResults->setObjectName(QStringLiteral("SearchResults"));
  SL->addWidget(SearchEdit);
  SL->addWidget(SearchResults, 1);
  Side->addTab(SearchPage, QStringLiteral("Поиск"));
  Browser = new QTextBrowser(Split);
  Browser->setObjectName(QStringLiteral("Browser"));
  ShowAsPaper(Browser); // the manual's colours are those of a page
  Browser->setOpenExternalLinks(true);
  Browser->setSearchPaths({Folder});
  Split->addWidget(Side);
  Split->addWidget(Browser);
  Split->setStretchFactor(1, 1);
  Split->setSizes({340, 660});
  KeepSplitterSizes(Split, QStringLiteral("Help"));
  L->addWidget(Split);

  connect(SearchEdit, &QLineEdit::textChanged, this, &THelpWindow::Search);
  auto Go = [this](const QString& Target) {
    const QUrl Url(Target);
    if (Url.fileName() != Browser->source().fileName() || Browser->source().isEmpty())
      Browser->setSource(QUrl::fromLocalFile(QDir(FFolder).filePath(Url.path())));
    if (Url.hasFragment())
      Browser->scrollToAnchor(Url.fragment());
  };
  connect(Contents, &QTreeWidget::itemClicked, this,
          [Go](QTreeWidgetItem* I) { Go(I->data(0, Qt::UserRole).toString()); });
  connect(SearchResults, &QListWidget::itemClicked, this, [this, Go](QListWidgetItem* I) {
    Go(I->data(Qt::UserRole).toString());
    Browser->find(SearchEdit->text().split(' ', Qt::SkipEmptyParts).value(0));
  });
  LoadContents();
}

void THelpWindow::LoadContents() {
  const QString Index = QDir(FFolder).filePath(QStringLiteral("index.html"));
  FHasManual = QFileInfo(Index).isFile();
  if (!FHasManual) {
    Browser->setHtml(QStringLiteral("<h2>Справка не найдена</h2><p>В папке программы нет "
                                    "руководства (Help/index.html).</p>"));
    return;
  }
  Browser->setSource(QUrl::fromLocalFile(Index));
  // Contents: the headings of every page of the manual, in the order of the index page's
  // links (the index page first).
  QStringList Pages{QStringLiteral("index.html")};
  const QFileInfoList More =
      QDir(FFolder).entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
  for (const QFileInfo& F : More)
    if (!Pages.contains(F.fileName()))
      Pages << F.fileName();
  static const QRegularExpression Heading(
      QStringLiteral("<h([12])(?:\\s[^>]*?\\bid=\"([^\"]*)\")?[^>]*>(.*?)</h\\1>"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression Tags(QStringLiteral("<[^>]*>"));
  for (const QString& Page : Pages) {
    QFile F(QDir(FFolder).filePath(Page));
    if (!F.open(QIODevice::ReadOnly))
      continue;
    const QString Html = QString::fromUtf8(F.readAll());
    QTreeWidgetItem* Top = nullptr;
    auto It = Heading.globalMatch(Html);
    while (It.hasNext()) {
      const auto M = It.next();
      QString Title = M.captured(3);
      Title.remove(Tags);
      const QString Target = M.captured(2).isEmpty() ? Page : Page + '#' + M.captured(2);
      QTreeWidgetItem* Item;
      if (M.captured(1) == QLatin1String("1") || !Top)
        Item = Top = new QTreeWidgetItem(Contents);
      else
        Item = new QTreeWidgetItem(Top);
      Item->setText(0, Title.simplified());
      Item->setToolTip(0, Item->text(0));
      Item->setData(0, Qt::UserRole, Target);
    }
  }
  Contents->expandAll();
}

void THelpWindow::Search(const QString& Text) {
  SearchResults->clear();
  const QStringList Words = Text.split(' ', Qt::SkipEmptyParts);
  if (Words.isEmpty() || !FHasManual)
    return;
  const QFileInfoList Pages =
      QDir(FFolder).entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
  for (const QFileInfo& Page : Pages) {
    QFile F(Page.filePath());
    if (!F.open(QIODevice::ReadOnly))
      continue;
    QTextDocument Doc;
    Doc.setHtml(QString::fromUtf8(F.readAll()));
    for (QTextBlock B = Doc.begin(); B.isValid(); B = B.next()) {
      const QString Line = B.text().simplified();
      bool All = !Line.isEmpty();
      for (const QString& W : Words)
        All = All && Line.contains(W, Qt::CaseInsensitive);
      if (!All)
        continue;
      auto* Item = new QListWidgetItem(Line.left(120), SearchResults);
      Item->setData(Qt::UserRole, Page.fileName());
    }
  }
}

void ActHelpExecute(QWidget* Parent) {
  const QString Chm = ToQString(AppPath() + "KesanRitm.chm");
  if (QFileInfo(Chm).isFile()) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(Chm));
    return;
  }
  static QPointer<THelpWindow> Window;
  if (!Window) {
    Window = new THelpWindow(ToQString(AppPath() + "Help"), Parent);
    Window->setAttribute(Qt::WA_DeleteOnClose);
  }
  Window->show();
  Window->raise();
}

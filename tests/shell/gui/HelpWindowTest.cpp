// The user manual as the help window shows it: every link and picture resolves, every chapter
// is in the contents, the browser-only search script never shows up as text, and the help
// window's own search finds the chapters.
#include "shell/gui/HelpWindow.h"

#include "platform/skins/SkinManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString ManualDir = QStringLiteral(KESAN_TEST_DATA_DIR "/../../../docs/manual");

QString ManualHtml() {
  QFile F(QDir(ManualDir).filePath(QStringLiteral("index.html")));
  EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << F.fileName().toStdString();
  return QString::fromUtf8(F.readAll());
}

QStringList Captures(const QString& Text, const QString& Pattern) {
  QStringList Out;
  auto It = QRegularExpression(Pattern).globalMatch(Text);
  while (It.hasNext())
    Out << It.next().captured(1);
  return Out;
}

} // namespace

TEST(HelpWindowTest, EveryLinkAndPictureOfTheManualResolves) {
  const QString Html = ManualHtml();
  const QStringList Ids = Captures(Html, QStringLiteral(R"re(\bid="([^"]+)")re"));
  const QSet<QString> IdSet(Ids.begin(), Ids.end());
  EXPECT_EQ(IdSet.size(), Ids.size()) << "an anchor name is used twice";
  const QStringList Links = Captures(Html, QStringLiteral(R"re(href="#([^"]+)")re"));
  ASSERT_FALSE(Links.isEmpty());
  for (const QString& L : Links)
    EXPECT_TRUE(IdSet.contains(L)) << "link to a missing anchor #" << L.toStdString();

  const QStringList Pictures = Captures(Html, QStringLiteral(R"re(<img[^>]*\bsrc="([^"]+)")re"));
  ASSERT_FALSE(Pictures.isEmpty());
  QSet<QString> Used;
  for (const QString& P : Pictures) {
    const QString Path = QDir(ManualDir).filePath(P);
    EXPECT_FALSE(QImage(Path).isNull()) << "missing or unreadable picture " << P.toStdString();
    Used.insert(QFileInfo(Path).canonicalFilePath());
  }
  // Every picture in the folder is used: a stale one would only make the program bigger.
  const QFileInfoList Files =
      QDir(ManualDir + QStringLiteral("/pictures")).entryInfoList({QStringLiteral("*.png")});
  for (const QFileInfo& F : Files)
    EXPECT_TRUE(Used.contains(F.canonicalFilePath()))
        << "picture not used by the manual: " << F.fileName().toStdString();
}

TEST(HelpWindowTest, ContentsListEveryChapterAndNoScriptIsShown) {
  THelpWindow W(ManualDir);
  ASSERT_TRUE(W.HasManual());
  QStringList Shown;
  for (QTreeWidgetItemIterator It(W.Contents); *It; ++It)
    Shown << (*It)->text(0);
  const QStringList Chapters =
      Captures(ManualHtml(), QStringLiteral(R"re(<h2[^>]*>([^<]+)</h2>)re"));
  ASSERT_GE(Chapters.size(), 10);
  for (const QString& C : Chapters)
    EXPECT_TRUE(Shown.contains(C.simplified())) << C.toStdString();

  // The page as the help window renders it: text only, no script or style sheet.
  const QString Text = W.Browser->toPlainText();
  EXPECT_TRUE(Text.contains(QStringLiteral("Программа не ставит диагноз")));
  for (const char* Code : {"function", "querySelector", "addEventListener", "border-collapse"})
    EXPECT_FALSE(Text.contains(QLatin1String(Code))) << Code;

  // A chapter of the contents scrolls the page to it.
  QTreeWidgetItem* Beats = nullptr;
  for (QTreeWidgetItemIterator It(W.Contents); *It; ++It)
    if ((*It)->data(0, Qt::UserRole).toString().endsWith(QStringLiteral("#beats")))
      Beats = *It;
  ASSERT_NE(Beats, nullptr);
  W.resize(1000, 700);
  W.show();
  QApplication::processEvents();
  ASSERT_EQ(W.Browser->verticalScrollBar()->value(), 0);
  emit W.Contents->itemClicked(Beats, 0);
  QApplication::processEvents();
  EXPECT_GT(W.Browser->verticalScrollBar()->value(), 0);

  // Every title is shown whole: the column is as wide as the longest, scrolled sideways.
  int Widest = 0;
  for (QTreeWidgetItemIterator It(W.Contents); *It; ++It)
    Widest = std::max(Widest, W.Contents->visualItemRect(*It).left() +
                                  W.Contents->fontMetrics().horizontalAdvance((*It)->text(0)));
  EXPECT_GE(W.Contents->header()->sectionSize(0), Widest - W.Contents->indentation());
  EXPECT_GT(W.Contents->horizontalScrollBar()->maximum(), 0);
}

TEST(HelpWindowTest, ManualIsShownAsPaperInTheDarkSkin) {
  // Its blue links and headings are made for a white page; a dark skin must not darken it.
  TSkinManager Skins;
  ASSERT_TRUE(Skins.SetActiveSkin(QStringLiteral("Графит")));
  THelpWindow W(ManualDir);
  W.resize(1000, 700);
  W.show();
  QApplication::processEvents();
  const QImage Page = W.Browser->viewport()->grab().toImage();
  EXPECT_EQ(QColor(Page.pixel(2, Page.height() / 2)), QColor(Qt::white));
  Skins.SetActiveSkin(TSkinManager::kDefaultSkin);
}

TEST(HelpWindowTest, SearchFindsPassagesWithAllWords) {
  THelpWindow W(ManualDir);
  struct TCase {
    const char* Words;
    bool Found;
  };
  const TCase Cases[] = {
      {"R-зубца", true},
      {"пороговое значение", true},
      {"ПОРОГОВОЕ значение", true}, // letter case does not matter
      {"нормакардия", true},
      {"REMOTE", true},
      {"нормакардия qwertyuiop", false}, // every word must occur
      {"qwertyuiop", false},
  };
  for (const TCase& C : Cases) {
    W.Search(QString::fromUtf8(C.Words));
    EXPECT_EQ(W.SearchResults->count() > 0, C.Found) << C.Words;
  }
}

// The form container's transitions, the settings window, the anamnesis editor, the about
// window and what the program remembers between runs.
#include "../ShellFixtures.h"
#include "base/SharedRoutines.h"
#include "base/gui/RememberedState.h"
#include "platform/QtText.h"
#include "platform/skins/SkinManager.h"
#include "shell/AboutInfo.h"
#include "shell/gui/AboutForm.h"
#include "shell/gui/MyFormContainer.h"
#include "shell/gui/RVFEditor.h"
#include "shell/gui/SetupSkin.h"
#include "shell/gui/TV.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

namespace {

QImage Solid(QColor C, QSize S = QSize(100, 60)) {
  QImage I(S, QImage::Format_RGB32);
  I.fill(C);
  return I;
}

QColor At(const QImage& I, int X, int Y) {
  return I.pixelColor(X, Y);
}

} // namespace

TEST(FormContainerTest, FramesOfEveryEffectAtTheStartMiddleAndEnd) {
  const QImage Old = Solid(Qt::red), New = Solid(Qt::blue);
  const QColor Red(Qt::red), Blue(Qt::blue);
  for (auto E : {TFormTransition::ftAlpha, TFormTransition::ftMoveLeft,
                 TFormTransition::ftMoveRight, TFormTransition::ftCircle}) {
    const QImage F0 = ComposeTransitionFrame(Old, New, E, 0.0f);
    const QImage F1 = ComposeTransitionFrame(Old, New, E, 1.0f);
    for (QPoint P : {QPoint(0, 0), QPoint(50, 30), QPoint(99, 59)}) {
      EXPECT_EQ(At(F0, P.x(), P.y()), Red) << int(E);
      EXPECT_EQ(At(F1, P.x(), P.y()), Blue) << int(E);
    }
  }
  // Fade: the new picture at opacity round(0.5 * 255) = 128 out of 255.
  const QColor Mid = At(ComposeTransitionFrame(Old, New, TFormTransition::ftAlpha, 0.5f), 10, 10);
  EXPECT_NEAR(Mid.blue(), 128, 1);
  EXPECT_NEAR(Mid.red(), 127, 1);
  // Slides: half of each, the new form coming in from the right (left) side.
  const QImage L = ComposeTransitionFrame(Old, New, TFormTransition::ftMoveLeft, 0.5f);
  EXPECT_EQ(At(L, 49, 30), Red);
  EXPECT_EQ(At(L, 50, 30), Blue);
  const QImage R = ComposeTransitionFrame(Old, New, TFormTransition::ftMoveRight, 0.5f);
  EXPECT_EQ(At(R, 49, 30), Blue);
  EXPECT_EQ(At(R, 50, 30), Red);
  // Pictures that differ column by column show the shift itself.
  QImage Striped = Solid(Qt::white);
  for (int y = 0; y < 60; ++y)
    Striped.setPixelColor(70, y, Qt::black);
  const QImage Shifted = ComposeTransitionFrame(Striped, New, TFormTransition::ftMoveLeft, 0.25f);
  EXPECT_EQ(At(Shifted, 45, 10), QColor(Qt::black)); // column 70 moved left by round(25)
  // Circle: radius round(sqrt(100² + 60²) * 0.4) = 47 around (50, 30): the pixel at x = 5
  // (its centre 44.5 away) is new, the one at x = 0 (49.5 away) and the corners are old.
  const QImage C = ComposeTransitionFrame(Old, New, TFormTransition::ftCircle, 0.4f);
  EXPECT_EQ(At(C, 50, 30), Blue);
  EXPECT_EQ(At(C, 5, 30), Blue);
  EXPECT_EQ(At(C, 0, 30), Red);
  EXPECT_EQ(At(C, 0, 0), Red);
  EXPECT_EQ(At(C, 99, 59), Red);
  // At t = 0.5 (radius 58) only the far corners are still old.
  const QImage C5 = ComposeTransitionFrame(Old, New, TFormTransition::ftCircle, 0.5f);
  EXPECT_EQ(At(C5, 0, 30), Blue);
  EXPECT_EQ(At(C5, 99, 59), Blue);
}

TEST(FormContainerTest, FirstShowFadesFromBlackAndTheLastFormIsCurrent) {
  TFormContainer Box;
  Box.resize(80, 40);
  auto* A = new QWidget;
  auto* B = new QWidget;
  A->setAutoFillBackground(true);
  A->setPalette(QPalette(Qt::green));
  B->setFocusPolicy(Qt::StrongFocus);
  Box.AdoptForm(A);
  Box.AdoptForm(B);
  Box.show();
  EXPECT_EQ(Box.CurrentForm(), nullptr);
  EXPECT_EQ(Box.Background().isNull() ? QColor(Qt::black) : At(Box.Background(), 0, 0),
            QColor(Qt::black));
  Box.ShowForm(A, TFormTransition::ftAlpha, 500);
  EXPECT_TRUE(Box.InTransition());
  EXPECT_EQ(Box.CurrentForm(), A);
  const QImage First = Box.grab().toImage();
  EXPECT_EQ(At(First, 40, 20), QColor(Qt::black)); // t = 0 of a fade from black
  // A second transition ends the first one; the new form is current at once.
  Box.ShowForm(B, TFormTransition::ftMoveLeft, 500);
  EXPECT_EQ(Box.CurrentForm(), B);
  EXPECT_FALSE(A->isVisible());
  EXPECT_TRUE(B->isVisible());
  Box.FinishTransition();
  EXPECT_FALSE(Box.InTransition());
  EXPECT_TRUE(B->isVisible());
}

TEST(SkinTest, CancelRestoresAndBadFilesAreRefused) {
  TTempDir T;
  WriteBytes(T.Path() / "Sea.qss", "QWidget { background: #003355; }");
  WriteBytes(T.Path() / "Broken.qss", std::string("\x89PNG\r\n\x1a\n\0\0", 10));
  WriteBytes(T.Path() / "Open.qss", "QWidget { color: red; ");
  // A real style sheet, only too long: the message says so, not that it is no style sheet.
  std::string Huge = "QWidget { color: red; }\n";
  while (Huge.size() <= 1024 * 1024)
    Huge += "/* padding padding padding padding padding padding padding */\n";
  WriteBytes(T.Path() / "Huge.qss", Huge);
  TSkinManager Skins;
  Skins.SetSkinDirectory(PathToQString(T.Path()));
  ASSERT_TRUE(Skins.SetActiveSkin(TSkinManager::kDefaultSkin));
  const QString Glass = qApp->styleSheet();
  EXPECT_EQ(Skins.SkinNames(), (QStringList{QStringLiteral("Стекло"), QStringLiteral("Графит"),
                                            QStringLiteral("Broken"), QStringLiteral("Huge"),
                                            QStringLiteral("Open"), QStringLiteral("Sea")}));
  QString Error;
  EXPECT_FALSE(Skins.SetActiveSkin(QStringLiteral("Broken"), &Error));
  EXPECT_FALSE(Error.isEmpty());
  EXPECT_FALSE(Skins.SetActiveSkin(QStringLiteral("Huge"), &Error));
  EXPECT_NE(Error.indexOf(QStringLiteral("слишком велик")), -1) << Error.toStdString();
  EXPECT_NE(Error.indexOf(QStringLiteral("1024 КБ")), -1) << Error.toStdString();
  EXPECT_FALSE(Skins.SetActiveSkin(QStringLiteral("Open")));
  EXPECT_EQ(Skins.ActiveSkin(), QStringLiteral("Стекло"));
  EXPECT_EQ(qApp->styleSheet(), Glass);

  // Click a skin, then "Отменить": the skin active before is back.
  QTimer::singleShot(0, [&] {
    auto* W = qobject_cast<TfmSkinSetup*>(QApplication::activeModalWidget());
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->sListBox1->currentItem()->text(), QStringLiteral("Стекло"));
    auto* Item = W->sListBox1->findItems(QStringLiteral("Sea"), Qt::MatchExactly).first();
    QTest::mouseClick(W->sListBox1->viewport(), Qt::LeftButton, {},
                      W->sListBox1->visualItemRect(Item).center());
    EXPECT_EQ(Skins.ActiveSkin(), QStringLiteral("Sea"));
    W->btnCancel->click();
  });
  ActSetupExecute(Skins, nullptr);
  EXPECT_EQ(Skins.ActiveSkin(), QStringLiteral("Стекло"));
  EXPECT_EQ(qApp->styleSheet(), Glass);

  // Clicking and "Применить" keeps it; opening again selects it without applying again.
  int Changes = 0;
  QObject::connect(&Skins, &TSkinManager::AfterChange, [&] { ++Changes; });
  QTimer::singleShot(0, [&] {
    auto* W = qobject_cast<TfmSkinSetup*>(QApplication::activeModalWidget());
    auto* Item = W->sListBox1->findItems(QStringLiteral("Графит"), Qt::MatchExactly).first();
    QTest::mouseClick(W->sListBox1->viewport(), Qt::LeftButton, {},
                      W->sListBox1->visualItemRect(Item).center());
    W->btnOk->click();
  });
  ActSetupExecute(Skins, nullptr);
  EXPECT_EQ(Skins.ActiveSkin(), QStringLiteral("Графит"));
  EXPECT_EQ(Changes, 1);
  QTimer::singleShot(0, [&] {
    auto* W = qobject_cast<TfmSkinSetup*>(QApplication::activeModalWidget());
    EXPECT_EQ(W->sListBox1->currentItem()->text(), QStringLiteral("Графит"));
    W->btnCancel->click();
  });
  ActSetupExecute(Skins, nullptr);
  EXPECT_EQ(Changes, 1);
  Skins.SetActiveSkin(TSkinManager::kDefaultSkin);
}

TEST(AnamnesisEditorTest, UnreadableCardIsKeptAsBackupWhenOverwritten) {
  TTempDir T;
  const auto Card = T.Path() / "Anamnez.rvf";
  WriteBytes(Card, "RichView binary, not RTF");
  TfmRVFEditor E;
  QString Error;
  EXPECT_EQ(E.LoadCard(Card, &Error), TRvfLoad::NotRtf);
  EXPECT_FALSE(Error.isEmpty());
  E.RichViewEdit1->setPlainText(QStringLiteral("новый текст"));
  ASSERT_TRUE(E.SaveCard(&Error)) << Error.toStdString();
  EXPECT_EQ(ReadBytes(T.Path() / "Anamnez.rvf.bak"), "RichView binary, not RTF");
  TfmRVFEditor Again;
  ASSERT_EQ(Again.LoadCard(Card), TRvfLoad::Ok);
  EXPECT_EQ(Again.RichViewEdit1->toPlainText(), QStringLiteral("новый текст"));
}

TEST(AnamnesisEditorTest, CardTooLargeForTheEditorIsNotOpened) {
  // The user is told why; the editor never opens, so nothing can be saved over the card.
  TTempDir T;
  const auto Card = T.Path() / "Anamnez.rvf";
  const std::string Bytes = "{\\rtf1 " + std::string(11 * 1024 * 1024, 'x') + "}";
  WriteBytes(Card, Bytes);
  const auto Written = std::filesystem::last_write_time(Card);
  TfmRVFEditor E;
  QString Told;
  bool EditorShown = false;
  QTimer::singleShot(0, [&] {
    QWidget* Modal = QApplication::activeModalWidget();
    EditorShown = Modal == &E;
    if (auto* Box = qobject_cast<QMessageBox*>(Modal)) {
      Told = Box->text();
      Box->accept();
    } else if (Modal) {
      Modal->close();
    }
  });
  EXPECT_FALSE(E.Execute(Card));
  EXPECT_FALSE(EditorShown);
  EXPECT_TRUE(Told.startsWith(QStringLiteral("Документ слишком велик для редактора: ") +
                              QString::fromStdString(Card.string()) + QStringLiteral(" — 11,0 МБ")))
      << Told.toStdString();
  EXPECT_EQ(std::filesystem::last_write_time(Card), Written);
  EXPECT_EQ(ReadBytes(Card), Bytes);
  EXPECT_FALSE(std::filesystem::exists(T.Path() / "Anamnez.rvf.bak"));
}

TEST(AnamnesisEditorTest, CardIsShownAsPaperInTheDarkSkin) {
  // The card prints black on white; a dark skin must not turn its page dark, where the card's
  // white label cells and dark headings cannot be read.
  TSkinManager Skins;
  ASSERT_TRUE(Skins.SetActiveSkin(QStringLiteral("Графит")));
  TTempDir T;
  TfmRVFEditor E;
  E.LoadCard(T.Path() / "Anamnez.rvf");
  E.resize(600, 400);
  E.show();
  QApplication::processEvents();
  const QImage Page = E.RichViewEdit1->viewport()->grab().toImage();
  // The bottom right corner is beyond the card's tables and text.
  EXPECT_EQ(QColor(Page.pixel(Page.width() - 3, Page.height() - 3)), QColor(Qt::white));
  Skins.SetActiveSkin(TSkinManager::kDefaultSkin);
}

TEST(AnamnesisEditorTest, StyleButtonsFollowTheTextAndApplyToTheSelection) {
  TTempDir T;
  TfmRVFEditor E;
  E.LoadCard(T.Path() / "Anamnez.rvf");
  E.RichViewEdit1->clear(); // the blank card starts with a bold heading
  E.RichViewEdit1->setCurrentCharFormat(QTextCharFormat());
  E.RichViewEdit1->setPlainText(QStringLiteral("abc def"));
  QTextCursor C = E.RichViewEdit1->textCursor();
  C.setPosition(0);
  E.RichViewEdit1->setTextCursor(C);
  ASSERT_FALSE(E.btnBold->isChecked());
  C.setPosition(3, QTextCursor::KeepAnchor);
  E.RichViewEdit1->setTextCursor(C);
  E.btnBold->click();
  E.btnUnderline->click();
  C.setPosition(1);
  E.RichViewEdit1->setTextCursor(C);
  EXPECT_TRUE(E.btnBold->isChecked());
  EXPECT_FALSE(E.btnItalic->isChecked());
  EXPECT_TRUE(E.btnUnderline->isChecked());
  C.setPosition(6);
  E.RichViewEdit1->setTextCursor(C);
  EXPECT_FALSE(E.btnBold->isChecked());
  EXPECT_FALSE(E.btnUnderline->isChecked());
}

TEST(SkinTest, FocusedParticipantReadsFocusShowsAndDisabledButtonsLookDisabledInEverySkin) {
  TSkinManager Skins;
  for (const char* Skin : {"Стекло", "Графит"}) {
    SCOPED_TRACE(Skin);
    ASSERT_TRUE(Skins.SetActiveSkin(QString::fromUtf8(Skin)));
    // The focused participant is painted on the fixed light selection colour: its text must
    // be dark there, whatever the skin's own text colour.
    TPatientTV List;
    List.resize(300, 120);
    TTVNode* Anna = List.AddDataNode(nullptr, "Анна Петрова", false);
    List.AddDataNode(nullptr, "Иван", false);
    List.SetFocusedNode(Anna);
    List.show();
    QApplication::processEvents();
    const QImage Shot = List.viewport()->grab().toImage();
    const QRect Row = List.NodeRect(Anna);
    int Darkest = 255;
    for (int Y = Row.top() + 4; Y < Row.bottom() - 4; ++Y)
      for (int X = 40; X < 140; ++X)
        Darkest = std::min(Darkest, qGray(Shot.pixel(X, Y)));
    EXPECT_LT(Darkest, 80);

    // A disabled button and a disabled edit are drawn unlike enabled ones.
    QWidget Box;
    auto* L = new QVBoxLayout(&Box);
    auto* B = new QPushButton(QStringLiteral("Сохранить изменения"));
    auto* E = new QLineEdit(QStringLiteral("165"));
    L->addWidget(B);
    L->addWidget(E);
    Box.show();
    Box.activateWindow();
    E->setFocus();
    QApplication::processEvents();
    const QImage EnabledButton = B->grab().toImage(), EnabledEdit = E->grab().toImage();
    // The keyboard focus shows on a button.
    B->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(B->hasFocus());
    EXPECT_NE(B->grab().toImage(), EnabledButton);
    E->setFocus();
    QApplication::processEvents();
    B->setEnabled(false);
    E->setEnabled(false);
    QApplication::processEvents();
    EXPECT_NE(B->grab().toImage(), EnabledButton);
    EXPECT_NE(E->grab().toImage(), EnabledEdit);
  }
  Skins.SetActiveSkin(TSkinManager::kDefaultSkin);
}

TEST(AboutWindowTest, ShowsTheInstalledContactsAndOpensTheSiteOnAClick) {
  TTempDir T;
  const std::string Saved = AppPath();
  SetAppPathForTesting(T.Dir());
  for (const bool Installed : {false, true}) {
    SCOPED_TRACE(Installed);
    if (Installed)
      WriteBytes(T.Path() / "About.txt", "# our distributor\nСайт\thttps://ritm.example.net/\n"
                                         "Телефон\t+7 000 000-00-00\nбез табуляции\n");
    TfmAbout About;
    const QString Site = Installed ? QStringLiteral("https://ritm.example.net/")
                                   : ToQString(DefaultAboutInfo().Site);
    const QString Text = About.TextBlock->text();
    EXPECT_NE(Text.indexOf(Site), -1) << Text.toStdString();
    EXPECT_EQ(Text.indexOf(QStringLiteral("Телефон: +7 000 000-00-00")) != -1, Installed);
    EXPECT_EQ(Text.indexOf(QStringLiteral("без табуляции")), -1);
    EXPECT_EQ(About.TextBlock->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(About.TextBlock->toolTip(),
              QStringLiteral("Нажмите, чтобы попасть на сайт программы"));
    QUrl Opened;
    About.OpenSite = [&](const QUrl& Url) { Opened = Url; };
    QTest::mouseClick(About.TextBlock, Qt::LeftButton);
    EXPECT_EQ(Opened, QUrl(Site));
  }
  SetAppPathForTesting(Saved);
}

TEST(RememberedStateTest, SplittersAndTheLastFolderOnlyWhenTurnedOn) {
  TTempDir Config, Work;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, PathToQString(Config.Path()));
  const QString Documents = SaveDialogFolder();
  auto Splitter = [] {
    auto S = std::make_unique<QSplitter>();
    S->addWidget(new QWidget);
    S->addWidget(new QWidget);
    S->resize(400, 100);
    S->show();
    S->setSizes({300, 100});
    QApplication::processEvents();
    return S;
  };
  // Off (tests, screenshots): nothing is read or written.
  ASSERT_FALSE(RememberState());
  {
    auto S = Splitter();
    KeepSplitterSizes(S.get(), QStringLiteral("T"));
    S->setSizes({100, 300});
    emit S->splitterMoved(100, 1);
    RememberSaveFolder(PathToQString(Work.Path() / "x.pdf"));
  }
  EXPECT_EQ(SaveDialogFolder(), Documents);
  EXPECT_TRUE(std::filesystem::is_empty(Config.Path()));

  // On: a moved splitter comes back as it was left, a save dialog opens where the last file
  // went.
  SetRememberState(true);
  {
    auto S = Splitter();
    KeepSplitterSizes(S.get(), QStringLiteral("T"));
    S->setSizes({100, 300});
    emit S->splitterMoved(100, 1);
  }
  auto Again = Splitter();
  KeepSplitterSizes(Again.get(), QStringLiteral("T"));
  QApplication::processEvents();
  EXPECT_NEAR(Again->sizes().front(), 100, 2); // not the 300 it was made with
  RememberSaveFolder(PathToQString(Work.Path() / "x.pdf"));
  EXPECT_EQ(QDir(SaveDialogFolder()), QDir(PathToQString(Work.Path())));
  SetRememberState(false);
  EXPECT_EQ(SaveDialogFolder(), Documents);
}

// The four recommendation pages on real widgets (offscreen): what the lists draw, how the
// columns share the page, the descriptions, the boxes and the read-only boxes' menu.
#include "recommend/gui/RecommendationPages.h"

#include "base/FileUtils.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"

#include "TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace {

using P = TRecommendationPage;

// ------------------------------------------------------------------------------ fixtures

// The small test workbook of the recommendation tests: the one their build wrote next
// door, or one written here from the same sources.
std::vector<std::uint8_t> FixtureWorkbookBytes() {
  static std::string Bytes = [] {
    std::string B;
    const QString Built = QCoreApplication::applicationDirPath() + "/../fixture.xls";
    if (QFileInfo::exists(Built) && ReadWholeFile(QStringToPath(Built), B) == TReadResult::Ok)
      return B;
    static TTempDir Dir;
    const QString Root = QStringLiteral(KESAN_TEST_DATA_DIR) + "/../../..";
    const QString Out = PathToQString(Dir.Path() / "fixture.xls");
    const int Rc = QProcess::execute(
        QStringLiteral("/usr/bin/python3"),
        {Root + "/tools/workbook/build_workbook.py", Root + "/tests/recommend/fixture", Out});
    if (Rc != 0 || ReadWholeFile(QStringToPath(Out), B) != TReadResult::Ok)
      ADD_FAILURE() << "cannot write the test workbook";
    return B;
  }();
  return {Bytes.begin(), Bytes.end()};
}

// The fixture's three supplier catalogues (sheets 7/8, 10/11, 12/13).
std::vector<TSupplier> FixtureSuppliers() {
  return {{"Кедровый лог", 6, 7}, {"Велесова пасека", 9, 10}, {"Северный берег", 11, 12}};
}

class TRecordedMessages : public TMessageSink {
public:
  std::vector<std::string> Texts;
  std::function<void()> OnMessage; // runs while the message would be on the screen
  void ShowMessage(TMessageKind, TMessageButtons, const std::string& Text) override {
    Texts.push_back(Text);
    if (OnMessage)
      OnMessage();
  }
};

// The four pages in a results area like the main window's.
struct THarness {
  TRecommendationTables Tables;
  TRecordedMessages Messages;
  QTabWidget Tabs;
  QWidget *Fito, *Aroma, *Kesan, *Diet;
  std::unique_ptr<TRecommendationPages> Pages;

  enum class TBook { Fixture, Shipped, Damaged };

  explicit THarness(TBook Book = TBook::Fixture, QSize Size = QSize(960, 640)) {
    std::string Error;
    TSilentMessageSink Silent;
    if (Book == TBook::Shipped) {
      EXPECT_TRUE(Tables.OpenResource(Error)) << Error;
      Tables.Suppliers = DefaultSuppliers();
    } else if (Book == TBook::Fixture) {
      EXPECT_TRUE(Tables.Open(FixtureWorkbookBytes(), Error)) << Error;
      Tables.Suppliers = FixtureSuppliers();
    } else {
      const std::string Junk = "\xD0\xCF\x11\xE0 this is no workbook";
      EXPECT_FALSE(Tables.Open({Junk.begin(), Junk.end()}, Error));
      Tables.Suppliers = FixtureSuppliers();
    }
    Tables.ChooseSupplier(0, nullptr, Silent);
    Fito = Page("sTabSheet2", "Фито");
    Aroma = Page("sTabSheet3", "Арома");
    Kesan = Page("tsAurKesan", "БАД");
    Diet = Page("tsDiet", "Диета");
    Kesan->setProperty("Shown", !Tables.Suppliers.empty());
    Pages = std::make_unique<TRecommendationPages>(Tables, Messages, Fito, Aroma, Kesan, Diet);
    Tabs.resize(Size);
    Tabs.setCurrentWidget(Aroma);
    Tabs.show();
    QApplication::processEvents();
  }
  QWidget* Page(const char* Name, const char* Caption) {
    auto* W = new QWidget;
    W->setObjectName(QLatin1String(Name));
    Tabs.addTab(W, QString::fromUtf8(Caption));
    return W;
  }

  template <class T> T* Find(const char* Name) const {
    T* W = Tabs.findChild<T*>(QLatin1String(Name));
    EXPECT_NE(W, nullptr) << Name;
    return W;
  }
  TRecommendationList* List(const char* Name) const { return Find<TRecommendationList>(Name); }
  QTextEdit* Box(const char* Name) const { return Find<QTextEdit>(Name); }

  void Select(const TVPK& Profile, const std::string& Meridians, const std::string& Sex = "",
              bool Complete = true) {
    TSelectedExamination E;
    E.ExamID = "DB/DATA/Student0001_Test/Testblock01/";
    E.Complete = Complete;
    E.Profile = Profile;
    E.FactorOrder = FactorOrder(Profile);
    E.Dominant = DominantFactor(Profile);
    E.MeridianText = Meridians;
    E.Sex = Sex;
    Pages->ExaminationSelected(E, false);
    QApplication::processEvents();
  }
};

// The user picks entry Index of a drop-down list (as its popup does: the entry becomes
// current and the box reports the choice).
void Choose(QComboBox* Box, int Index) {
  ASSERT_TRUE(Index >= 0 && Index < Box->count()) << Index << " of " << Box->count();
  Box->setCurrentIndex(Index);
  emit Box->activated(Index);
  QApplication::processEvents();
}

void Key(QWidget* W, int KeyCode, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QKeyEvent Press(QEvent::KeyPress, KeyCode, Modifiers);
  QApplication::sendEvent(W, &Press);
  QKeyEvent Release(QEvent::KeyRelease, KeyCode, Modifiers);
  QApplication::sendEvent(W, &Release);
  QApplication::processEvents();
}

void Click(QWidget* W, QPoint At) {
  const QPointF Global = W->mapToGlobal(QPointF(At));
  QMouseEvent Press(QEvent::MouseButtonPress, QPointF(At), Global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(W, &Press);
  QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(At), Global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(W, &Release);
  QApplication::processEvents();
}

// A click on entry Row of a list, in the middle of its rectangle.
void ClickEntry(TRecommendationList* L, int Row) {
  const QRect R = L->visualRect(L->model()->index(Row, 0));
  ASSERT_TRUE(R.isValid()) << Row;
  Click(L->viewport(), R.center());
}

QStringList Lines(const QTextEdit* Box) {
  QStringList Out;
  for (QTextBlock B = Box->document()->begin(); B.isValid(); B = B.next())
    Out << B.text();
  return Out;
}

// The runs of a line with their weight: "*bold*" and "regular".
QString Runs(const QTextBlock& Block) {
  QString Out;
  for (auto It = Block.begin(); !It.atEnd(); ++It) {
    const QTextFragment F = It.fragment();
    Out += F.charFormat().fontWeight() >= QFont::DemiBold ? "*" + F.text() + "*" : F.text();
  }
  return Out;
}

QStringList Names(const TRecommendationList* L) {
  QStringList Out;
  for (int i = 0; i < L->Count(); ++i)
    Out << L->model()->index(i, 0).data().toString();
  return Out;
}

// The list's client area as the screen shows it.
QImage Render(TRecommendationList* L) {
  return L->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colour most pixels of a rectangle have: the background behind any text.
QColor MainColour(const QImage& Img, const QRect& R) {
  std::map<QRgb, int> Count;
  for (int y = R.top(); y <= R.bottom(); ++y)
    for (int x = R.left(); x <= R.right(); ++x)
      ++Count[Img.pixel(x, y) & 0xFFFFFF];
  auto Best = Count.begin();
  for (auto It = Count.begin(); It != Count.end(); ++It)
    if (It->second > Best->second)
      Best = It;
  return QColor::fromRgb(Best->first);
}

const TVPK kVataProfile{6.0f, 3.0f, 4.0f}; // order ВКП

// ------------------------------------------------------------------------------ drawing rules

TEST(EntryDrawingRules, NameShortenedOneCharacterAtATimeUntilItFits) {
  const auto TenPerCharacter = [](const QString& S) { return int(S.size()) * 10; };
  struct TCase {
    const char* Name;
    int ClientWidth;
    TListKind Kind;
    int RatingWidth;
    bool Diet;
    const char* Shown;
  } Cases[] = {
      // A list 100 px wide, rating 30 px: 60 px for the name; 80 px of name do not fit.
      {"ABCDEFGH", 100, TListKind::Ideal, 30, false, "ABC..."},
      {"ABCDEFGH", 100, TListKind::Optimal, 30, false, "ABC..."},
      // The not-recommended list shows no rating: 100 px for the name.
      {"ABCDEFGH", 100, TListKind::Bad, 30, false, "ABCDEFGH"},
      {"ABCDEFGHIJKL", 100, TListKind::Bad, 30, false, "ABCDEFG..."},
      // Diet names stand 10 px in.
      {"ABCDEFGHIJ", 100, TListKind::Bad, 0, true, "ABCDEF..."},
      {"ABCDEFGH", 100, TListKind::Ideal, 30, true, "AB..."},
      // Exactly as wide as the room: unchanged.
      {"ABCDEF", 100, TListKind::Ideal, 30, false, "ABCDEF"},
      // Nothing fits: the dots remain, and the rule ends.
      {"ABCDEFGH", 35, TListKind::Ideal, 30, false, "..."},
      {"", 0, TListKind::Ideal, 30, false, ""},
  };
  for (const auto& C : Cases) {
    const int Available = AvailableNameWidth(C.ClientWidth, C.Kind, C.RatingWidth, C.Diet);
    EXPECT_EQ(ShortenToFit(QString::fromUtf8(C.Name), Available, TenPerCharacter),
              QString::fromUtf8(C.Shown))
        << C.Name << " in " << C.ClientWidth;
  }
  // 80 px of name in 60 px: the result fits and ends with the dots.
  EXPECT_EQ(AvailableNameWidth(100, TListKind::Ideal, 30, false), 60);
}

TEST(EntryDrawingRules, ShorteningNeverSplitsASurrogatePair) {
  const QString Name = QStringLiteral("AB") + QString::fromUcs4(U"\U0001F33F") + "CD";
  const auto Width = [](const QString& S) { return int(S.size()) * 10; };
  for (int Available = 0; Available < 80; ++Available) {
    const QString S = ShortenToFit(Name, Available, Width);
    EXPECT_FALSE(S.isEmpty());
    for (qsizetype i = 0; i < S.size(); ++i)
      if (S.at(i).isHighSurrogate()) {
        EXPECT_TRUE(i + 1 < S.size() && S.at(i + 1).isLowSurrogate()) << Available;
      }
  }
}

TEST(EntryDrawingRules, BackgroundByRowAndSelection) {
  const QColor White(Qt::white);
  EXPECT_EQ(EntryBackground(TListKind::Ideal, 0, false, White), QColor(198, 255, 198));
  EXPECT_EQ(EntryBackground(TListKind::Optimal, 2, false, White), QColor(255, 255, 198));
  EXPECT_EQ(EntryBackground(TListKind::Bad, 4, false, White), QColor(255, 198, 198));
  EXPECT_EQ(EntryBackground(TListKind::Ideal, 1, false, White), White);
  EXPECT_EQ(EntryBackground(TListKind::Bad, 3, false, White), White);
  EXPECT_EQ(EntryBackground(TListKind::Bad, 3, true, White), QColor(198, 198, 255));
  EXPECT_EQ(EntryBackground(TListKind::Ideal, 0, true, White), QColor(198, 198, 255));
}

TEST(ColumnLayoutRule, ThreeColumnsWithGapsOfSixteen) {
  struct TCase {
    int ClientWidth, IdealLeft, Width, OptimalLeft, BadLeft;
  } Cases[] = {
      {664, 8, 200, 224, 440}, {665, 8, 200, 224, 440}, // 200.33
      {666, 8, 201, 225, 442},                          // 200.67
      {694, 8, 210, 234, 460},                          // 30 px wider: 10 px per list
      {64, 8, 0, 24, 40},      {10, 8, 0, 24, 40},      // never negative
  };
  for (const auto& C : Cases) {
    const TColumnLayout L = ColumnLayout(C.ClientWidth, C.IdealLeft);
    EXPECT_EQ(L.Width, C.Width) << C.ClientWidth;
    EXPECT_EQ(L.OptimalLeft, C.OptimalLeft) << C.ClientWidth;
    EXPECT_EQ(L.BadLeft, C.BadLeft) << C.ClientWidth;
  }
}

// ------------------------------------------------------------------------------ the pages

TEST(RecommendationPages, BuildsEveryControlWithItsName) {
  THarness H;
  for (const char* Name : {"cbFitoViewType", "cbFitoNF1", "cbFitoNF2", "cbAromaNF1", "cbAromaNF2",
                           "cBADCompany", "cbKesanNF1", "cbKesanNF2", "cbDietNF1", "cbDietNF2"}) {
    auto* Box = H.Find<QComboBox>(Name);
    ASSERT_NE(Box, nullptr);
    EXPECT_FALSE(Box->isEditable()) << Name;
  }
  for (const char* Name : {"lbFitoIdeal", "lbFitoOptimal", "lbFitoBad", "lbAromaIdeal",
                           "lbAromaOptimal", "lbAromaBad", "lbKesanIdeal", "lbKesanOptimal",
                           "lbKesanBad", "lbDietIdeal", "lbDietOptimal", "lbDietBad"})
    H.List(Name);
  for (const char* Name : {"reFitoDesc", "reAromaDesc", "reKesanDesc", "reDietDesc"}) {
    QTextEdit* Box = H.Box(Name);
    ASSERT_NE(Box, nullptr);
    EXPECT_TRUE(Box->isReadOnly());
    EXPECT_EQ(Box->font().family(), "Arial");
    EXPECT_EQ(Box->font().pixelSize(), 13);
  }
  EXPECT_EQ(H.Pages->Description(P::Kesan), H.Box("reKesanDesc"));
  EXPECT_EQ(H.Pages->List(P::Diet, TListKind::Bad), H.List("lbDietBad"));

  // The captions of each page, and the controls inside their own page.
  const auto Texts = [](QWidget* Sheet) {
    QStringList Out;
    for (QLabel* L : Sheet->findChildren<QLabel*>())
      Out << L->text();
    return Out;
  };
  for (QWidget* Sheet : {H.Fito, H.Aroma, H.Kesan, H.Diet}) {
    const QStringList T = Texts(Sheet);
    for (const char* Caption : {"Системно-нозологический фильтр", "Идеальное соответствие",
                                "Оптимальное соответствие", "Описание и рекомендации"})
      EXPECT_TRUE(T.contains(QString::fromUtf8(Caption))) << Caption;
  }
  EXPECT_TRUE(Texts(H.Fito).contains("Фитотерапия"));
  EXPECT_TRUE(Texts(H.Kesan).contains("Компания"));
  EXPECT_TRUE(Texts(H.Aroma).contains("Не рекомендуется"));
  EXPECT_TRUE(Texts(H.Diet).contains("Не рекомендуется\n(желательно исключить)"));
  EXPECT_NE(H.Fito->findChild<QComboBox*>("cbFitoViewType"), nullptr);
  EXPECT_NE(H.Kesan->findChild<QComboBox*>("cBADCompany"), nullptr);
  EXPECT_NE(H.Diet->findChild<TRecommendationList*>("lbDietOptimal"), nullptr);

  // The boxes at start: traditions, suppliers (the first chosen), filters off.
  auto* ViewType = H.Find<QComboBox>("cbFitoViewType");
  EXPECT_EQ(ViewType->count(), 2);
  EXPECT_EQ(ViewType->itemText(0), "западная");
  EXPECT_EQ(ViewType->itemText(1), "восточная");
  EXPECT_EQ(ViewType->currentIndex(), 0);
  auto* Company = H.Find<QComboBox>("cBADCompany");
  ASSERT_EQ(Company->count(), 3);
  EXPECT_EQ(Company->itemText(1), "Велесова пасека");
  EXPECT_EQ(Company->currentIndex(), 0);
  auto* AromaNF1 = H.Find<QComboBox>("cbAromaNF1");
  EXPECT_EQ(AromaNF1->itemText(0), "Выключен");
  EXPECT_EQ(AromaNF1->itemText(1), "Сердце");
  EXPECT_EQ(H.Find<QComboBox>("cbFitoNF1")->itemText(2), "Пищеварение");
}

TEST(RecommendationPages, SelectionFillsEveryPageWithFiltersOff) {
  THarness H;
  // Leave a filter chosen: the next selection switches it off again without matching it.
  H.Select(kVataProfile, ";105=25");
  Choose(H.Find<QComboBox>("cbAromaNF1"), 3);
  ASSERT_EQ(H.Find<QComboBox>("cbAromaNF2")->currentText(), "бессонница");
  H.Messages.Texts.clear();

  H.Select(kVataProfile, ";105=25");
  EXPECT_TRUE(H.Messages.Texts.empty());
  EXPECT_EQ(H.Find<QComboBox>("cbAromaNF1")->currentIndex(), 0);
  EXPECT_EQ(H.Find<QComboBox>("cbAromaNF2")->count(), 0);
  EXPECT_EQ(Names(H.List("lbAromaOptimal")), QStringList({"ЛАВАНДА"}));
  EXPECT_EQ(Names(H.List("lbAromaBad")).size(), 2);
  EXPECT_TRUE(Names(H.List("lbAromaIdeal")).isEmpty());
  // Herbs, western tradition: the eastern ЖЕНЬШЕНЬ is left out.
  EXPECT_EQ(Names(H.List("lbFitoIdeal")), QStringList({"ИМБИРЬ"}));
  EXPECT_EQ(Names(H.List("lbFitoOptimal")), QStringList({"ЗВЕРОБОЙ"}));
  EXPECT_EQ(Names(H.List("lbKesanIdeal")), QStringList({"ЦИНК"}));
  EXPECT_EQ(Names(H.List("lbDietIdeal")), QStringList({"Овощи", "Крупы", "Сладости"}));
  EXPECT_EQ(Names(H.List("lbDietBad")),
            QStringList({"Овощи", "Морковь", "Крупы", "Гречка", "Сладости", "Сахар"}));
  // The first entries are selected and described.
  EXPECT_EQ(H.List("lbFitoIdeal")->SelectedRow(), 0);
  EXPECT_EQ(H.List("lbFitoOptimal")->SelectedRow(), 0);
  EXPECT_EQ(H.List("lbAromaBad")->SelectedRow(), -1);
  EXPECT_EQ(Lines(H.Box("reFitoDesc")).first(), "ИМБИРЬ (Latin)");

  // The supplement page is matched only while it is shown.
  H.Kesan->setProperty("Shown", false);
  H.Select(kVataProfile, ";105=25");
  EXPECT_EQ(H.List("lbKesanIdeal")->Count(), 0);
  EXPECT_EQ(H.List("lbKesanOptimal")->Count(), 0);
  EXPECT_EQ(H.List("lbAromaOptimal")->Count(), 1);
}

TEST(RecommendationPages, RemedyEntriesDrawnOnAlternatingColours) {
  THarness H(THarness::TBook::Shipped);
  H.Select({6.5f, 4.2f, 3.1f}, ";101=25;105=25;112=25", "W");
  int Checked = 0;
  for (const char* Name : {"lbAromaIdeal", "lbAromaOptimal", "lbAromaBad", "lbFitoIdeal",
                           "lbFitoOptimal", "lbFitoBad"}) {
    TRecommendationList* L = H.List(Name);
    if (L->Count() < 3)
      continue;
    ++Checked;
    H.Tabs.setCurrentWidget(L->parentWidget());
    QApplication::processEvents();
    const QImage Img = Render(L);
    const QColor Own = ListColor(L->Kind());
    for (int Row = 0; Row < 3; ++Row) {
      const QRect R = L->visualRect(L->model()->index(Row, 0));
      EXPECT_EQ(R.height(), kEntryHeight) << Name;
      const QColor Expected = Row == 0 && L->Kind() != TListKind::Bad
                                  ? QColor(198, 198, 255) // selected by the matching
                              : Row % 2 == 0 ? Own
                                             : QColor(Qt::white);
      EXPECT_EQ(MainColour(Img, R), Expected) << Name << " row " << Row;
    }
  }
  EXPECT_GE(Checked, 3);
}

TEST(RecommendationPages, LongNameShortenedBeforeTheRatingInARealList) {
  THarness H;
  H.Select(kVataProfile, ";105=25");
  ASSERT_EQ(Names(H.List("lbKesanOptimal")), QStringList({"ОМЕГА-3", "ФИТОЭСТРОГЕНЫ"}));
  // The same list in a window whose client area is 100 pixels wide.
  TRecommendationList List(H.Tables.Kesan, TListKind::Optimal, false);
  TRecommendationList* L = &List;
  L->SetEntries(H.Tables.Kesan.Lists.Optimal, -1);
  L->resize(100 + L->width() - L->viewport()->width(), 200);
  L->show();
  QApplication::processEvents();
  ASSERT_EQ(L->viewport()->width(), 100);

  const TEntryText T = L->EntryText(1);
  const QFontMetrics FM(L->EntryFont(1), L->viewport());
  const int Available = 100 - FM.horizontalAdvance(T.Rating) - 10;
  ASSERT_GT(FM.horizontalAdvance("ФИТОЭСТРОГЕНЫ"), Available);
  EXPECT_TRUE(T.Name.endsWith("...")) << T.Name.toStdString();
  EXPECT_TRUE(QString("ФИТОЭСТРОГЕНЫ").startsWith(T.Name.chopped(3)));
  EXPECT_LE(FM.horizontalAdvance(T.Name), Available);
  // One character more would not fit: the name is shortened no further than needed.
  const QString Longer = QString("ФИТОЭСТРОГЕНЫ").left(T.Name.size() - 3 + 1) + "...";
  EXPECT_GT(FM.horizontalAdvance(Longer), Available);
  EXPECT_EQ(T.Rating, ToQString(FloatToFixed2(H.Tables.Kesan.Records[1].Rating)));

  // Drawn so: between the shortened name and the rating the row is bare background.
  const QImage Img = Render(L);
  const QRect R = L->visualRect(L->model()->index(1, 0));
  const int RatingLeft = 100 - FM.horizontalAdvance(T.Rating);
  const QRgb White = QColor(Qt::white).rgb() & 0xFFFFFF;
  for (int x = Available + 1; x < RatingLeft - 1; ++x)
    for (int y = R.top(); y <= R.bottom(); ++y)
      EXPECT_EQ(Img.pixel(x, y) & 0xFFFFFF, White) << x << "," << y;
  bool RatingDrawn = false;
  for (int x = RatingLeft; x < 100 && !RatingDrawn; ++x)
    for (int y = R.top(); y <= R.bottom(); ++y)
      RatingDrawn = RatingDrawn || (Img.pixel(x, y) & 0xFFFFFF) != White;
  EXPECT_TRUE(RatingDrawn);
}

TEST(RecommendationPages, ClickingAnOptimalEntryDescribesTheIdealOneFirst) {
  THarness H(THarness::TBook::Shipped);
  H.Select({6.5f, 4.2f, 3.1f}, ";101=25;105=25", "W");
  TRecommendationList* Ideal = H.List("lbAromaIdeal");
  TRecommendationList* Optimal = H.List("lbAromaOptimal");
  ASSERT_GE(Ideal->Count(), 2);
  ASSERT_GE(Optimal->Count(), 3);
  ClickEntry(Ideal, 1);
  ClickEntry(Optimal, 2);
  EXPECT_EQ(Ideal->SelectedRow(), 1);
  EXPECT_EQ(Optimal->SelectedRow(), 2);
  EXPECT_EQ(H.Tables.Aroma.Lists.OptimalSelected, 2);

  const QString IdealName = Names(Ideal)[1], OptimalName = Names(Optimal)[2];
  const QStringList L = Lines(H.Box("reAromaDesc"));
  ASSERT_FALSE(L.isEmpty());
  EXPECT_TRUE(L.first().startsWith(IdealName + " (")) << L.first().toStdString();
  qsizetype Second = -1;
  for (qsizetype i = 1; i < L.size() && Second < 0; ++i)
    if (L[i].startsWith(OptimalName + " ("))
      Second = i;
  EXPECT_GT(Second, 0);
  // Each description ends with two empty lines before the next one starts.
  EXPECT_EQ(L[Second - 1], "");
  EXPECT_EQ(L[Second - 2], "");
  EXPECT_EQ(L.count("Методы применения: "), 2);

  // A click below the entries keeps the selection.
  Click(Optimal->viewport(), QPoint(5, Optimal->viewport()->height() - 2));
  if (Optimal->Count() * kEntryHeight < Optimal->viewport()->height() - 2) {
    EXPECT_EQ(Optimal->SelectedRow(), 2);
  }
  // The not-recommended list describes nothing.
  const QStringList Before = Lines(H.Box("reAromaDesc"));
  if (H.List("lbAromaBad")->Count() > 0) {
    ClickEntry(H.List("lbAromaBad"), 0);
    EXPECT_EQ(Lines(H.Box("reAromaDesc")), Before);
  }
}

TEST(RecommendationPages, DescriptionsOfRemediesAndSupplements) {
  THarness H;
  H.Select(kVataProfile, ";105=25");
  // Oils and herbs: name with the English name, family and full name, in bold and regular.
  const QTextEdit* Aroma = H.Box("reAromaDesc");
  EXPECT_EQ(Lines(Aroma), QStringList({"ЛАВАНДА (Lavender)", "", "Семейство: Яснотковые (Familia)",
                                       "", "Полное название: Ботаника (Genus species)", "",
                                       "Методы применения: ", "Ингаляции: 2 капли.", "",
                                       "Предостережения: ", "нет", "", ""}));
  QStringList R;
  for (QTextBlock B = Aroma->document()->begin(); B.isValid(); B = B.next())
    R << Runs(B);
  EXPECT_EQ(R[0], "*ЛАВАНДА* (Lavender)");
  EXPECT_EQ(R[2], "*Семейство: *Яснотковые (Familia)");
  EXPECT_EQ(R[6], "*Методы применения: *");
  EXPECT_EQ(R[7], "Ингаляции: 2 капли.");
  EXPECT_EQ(R[9], "*Предостережения: *");

  // Supplements: no English name, no family and full-name lines.
  EXPECT_EQ(Lines(H.Box("reKesanDesc")),
            QStringList({"ЦИНК", "", "Методы применения: ", "По 1 таблетке.", "",
                         "Предостережения: ", "Нет.", "", "", "ОМЕГА-3", "", "Методы применения: ",
                         "По 1 капсуле.", "", "Предостережения: ", "нет", "", ""}));
}

TEST(RecommendationPages, DietHeadingsDrawnAndDescribedApart) {
  THarness H;
  H.Select(kVataProfile, ";105=25");
  TRecommendationList* Ideal = H.List("lbDietIdeal");
  TRecommendationList* Optimal = H.List("lbDietOptimal");
  ASSERT_EQ(Names(Optimal), QStringList({"Овощи", "Кабачок", "Крупы", "Рис", "Сладости"}));
  // The first food is selected (the lists start with headings, which describe nothing), so
  // the description is there at once.
  EXPECT_EQ(Optimal->SelectedRow(), 1);
  EXPECT_EQ(Ideal->SelectedRow(), -1); // headings only
  EXPECT_EQ(Lines(H.Box("reDietDesc")),
            QStringList({"Кабачок", "Противопоказания: ", "Нет.", "", ""}));

  // Heights and fonts: headings 20 px, bold italic 12 pt; foods 16 px.
  EXPECT_EQ(Optimal->visualRect(Optimal->model()->index(0, 0)).height(), kDietHeadingHeight);
  EXPECT_EQ(Optimal->visualRect(Optimal->model()->index(1, 0)).height(), kEntryHeight);
  EXPECT_EQ(Optimal->visualRect(Optimal->model()->index(1, 0)).top(), kDietHeadingHeight);
  const QFont HF = Optimal->EntryFont(0);
  EXPECT_TRUE(HF.bold() && HF.italic());
  EXPECT_EQ(HF.pointSize(), 12);
  EXPECT_TRUE(Optimal->EntryText(0).Heading);
  EXPECT_FALSE(Optimal->EntryFont(1).bold());
  // The heading is maroon; the food's name stands 10 px in, in black.
  const QImage Img = Render(Optimal);
  const QRect Heading = Optimal->visualRect(Optimal->model()->index(0, 0));
  bool Maroon = false;
  for (int y = Heading.top(); y <= Heading.bottom(); ++y)
    for (int x = 0; x < 60; ++x)
      Maroon = Maroon || (Img.pixel(x, y) & 0xFFFFFF) == 0x800000;
  EXPECT_TRUE(Maroon);
  const QRect Food = Optimal->visualRect(Optimal->model()->index(3, 0)); // not selected
  for (int y = Food.top(); y <= Food.bottom(); ++y)
    for (int x = 0; x < kDietIndent; ++x)
      EXPECT_EQ(Img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;

  // A food describes itself; a heading selected afterwards adds nothing.
  ClickEntry(Optimal, 1);
  const QStringList Food1 = {"Кабачок", "Противопоказания: ", "Нет.", "", ""};
  EXPECT_EQ(Lines(H.Box("reDietDesc")), Food1);
  QTextBlock B = H.Box("reDietDesc")->document()->begin();
  EXPECT_EQ(Runs(B), "*Кабачок*");
  EXPECT_EQ(Runs(B.next()), "*Противопоказания: *");
  EXPECT_EQ(Runs(B.next().next()), "Нет.");
  ClickEntry(Ideal, 1);
  EXPECT_EQ(Ideal->SelectedRow(), 1);
  EXPECT_EQ(Lines(H.Box("reDietDesc")), Food1);
}

TEST(RecommendationPages, WideningTheAromaPageWidensEveryListByAThird) {
  THarness H;
  H.Select(kVataProfile, ";105=25");
  const char* Names12[] = {"lbFitoIdeal",    "lbFitoOptimal", "lbFitoBad",     "lbAromaIdeal",
                           "lbAromaOptimal", "lbAromaBad",    "lbKesanIdeal",  "lbKesanOptimal",
                           "lbKesanBad",     "lbDietIdeal",   "lbDietOptimal", "lbDietBad"};
  const auto CheckRule = [&] {
    const int W = ColumnWidth(H.Aroma->contentsRect().width());
    const int Left = H.List("lbAromaIdeal")->x();
    for (const char* Page : {"Fito", "Aroma", "Kesan", "Diet"}) {
      const QString Prefix = QStringLiteral("lb") + Page;
      auto* I = H.List((Prefix + "Ideal").toLatin1().constData());
      auto* O = H.List((Prefix + "Optimal").toLatin1().constData());
      auto* B = H.List((Prefix + "Bad").toLatin1().constData());
      for (auto* L : {I, O, B})
        EXPECT_EQ(L->width(), W) << Page;
      EXPECT_EQ(I->x(), Left) << Page;
      EXPECT_EQ(O->x(), Left + W + 16) << Page;
      EXPECT_EQ(B->x(), Left + 2 * W + 32) << Page;
      EXPECT_EQ(O->y(), I->y());
      EXPECT_EQ(B->height(), I->height());
    }
    // The captions stand over the aromatherapy page's lists.
    for (const char* Label :
         {"lblFitoOptimal", "lblAromaOptimal", "lblKesanOptimal", "lblDietOptimal"})
      EXPECT_EQ(H.Find<QLabel>(Label)->x(), Left + W + 16) << Label;
    for (const char* Label : {"lblFitoBad", "lblKesanBad", "lblDietBad"})
      EXPECT_EQ(H.Find<QLabel>(Label)->x(), Left + 2 * W + 32) << Label;
  };
  CheckRule();
  std::map<std::string, int> Before;
  for (const char* N : Names12)
    Before[N] = H.List(N)->width();
  ASSERT_GT(Before["lbAromaIdeal"], 100);

  H.Tabs.resize(H.Tabs.width() + 30, H.Tabs.height());
  QApplication::processEvents();
  for (const char* N : Names12)
    EXPECT_EQ(H.List(N)->width(), Before[N] + 10) << N;
  CheckRule();

  // Also while another page is the one shown.
  H.Tabs.setCurrentWidget(H.Diet);
  QApplication::processEvents();
  H.Tabs.resize(H.Tabs.width() + 30, H.Tabs.height());
  QApplication::processEvents();
  for (const char* N : Names12)
    EXPECT_EQ(H.List(N)->width(), Before[N] + 20) << N;
  // Taking a picture of the area delivers the old sizes of the pages not shown: they must
  // not count.
  H.Tabs.grab();
  for (const char* N : Names12)
    EXPECT_EQ(H.List(N)->width(), Before[N] + 20) << N;
  // Nothing overlaps: the lists stay inside their page, the description under them.
  for (QWidget* Sheet : {H.Fito, H.Aroma, H.Kesan, H.Diet}) {
    H.Tabs.setCurrentWidget(Sheet);
    QApplication::processEvents();
    auto Lists = Sheet->findChildren<TRecommendationList*>();
    auto* Desc = Sheet->findChild<QTextEdit*>();
    for (auto* L : Lists) {
      EXPECT_LE(L->geometry().right(), Sheet->width());
      EXPECT_LT(L->geometry().bottom(), Desc->y());
    }
    EXPECT_LE(Desc->geometry().bottom(), Sheet->height());
  }
}

TEST(RecommendationPages, FilterChosenRematchesAndKeepsTheMeridianBonus) {
  THarness H;
  H.Select(kVataProfile, ";105=25;101=25");
  TRecommendationList* Optimal = H.List("lbAromaOptimal");
  ASSERT_EQ(Names(Optimal), QStringList({"ЛАВАНДА"}));
  // (100 + 266.67 + 125) / 3 and 25 points for meridian V (ЛАВАНДА: 105, 109).
  EXPECT_EQ(Optimal->EntryText(0).Rating, "188.89");
  EXPECT_FALSE(Optimal->EntryText(0).Bold);

  // The group "Нервы" by keyboard: the second box offers its illnesses, the first chosen.
  auto* NF1 = H.Find<QComboBox>("cbAromaNF1");
  NF1->setFocus();
  Key(NF1, Qt::Key_Down);
  Key(NF1, Qt::Key_Down);
  Key(NF1, Qt::Key_Down);
  ASSERT_EQ(NF1->currentText(), "Нервы");
  // Passing "Сердце" and "Дыхание" on the way chose them too: no recommended oil treats
  // гипертония or кашель, so each brought the advice; "Нервы" brings none.
  EXPECT_EQ(H.Messages.Texts, std::vector<std::string>(2, kFilterAdviceText));
  H.Messages.Texts.clear();
  auto* NF2 = H.Find<QComboBox>("cbAromaNF2");
  ASSERT_EQ(NF2->count(), 2);
  EXPECT_EQ(NF2->itemText(0), "бессонница");
  EXPECT_EQ(NF2->currentIndex(), 0);
  // ЛАВАНДА treats it: bold, the same rating (bonus included), no advice.
  EXPECT_EQ(Optimal->EntryText(0).Rating, "188.89");
  EXPECT_TRUE(Optimal->EntryText(0).Bold);
  EXPECT_TRUE(H.Tables.Aroma.Records[0].InFilter);

  // "Дыхание": ЧАБРЕЦ treats кашель but is not recommended: not bold, and it does not
  // keep the advice away.
  Choose(NF1, 2);
  EXPECT_EQ(NF2->currentText(), "кашель");
  TRecommendationList* Bad = H.List("lbAromaBad");
  ASSERT_TRUE(Names(Bad).contains("ЧАБРЕЦ"));
  for (int i = 0; i < Bad->Count(); ++i) {
    EXPECT_FALSE(Bad->EntryFont(i).bold());
    EXPECT_FALSE(Bad->EntryText(i).Bold);
    EXPECT_TRUE(Bad->EntryText(i).Rating.isEmpty());
  }
  for (const TAromaData& R : H.Tables.Aroma.Records)
    if (R.Name == "ЧАБРЕЦ") {
      EXPECT_TRUE(R.InFilter);
      EXPECT_EQ(R.ListNo, 3);
    }
  EXPECT_EQ(H.Messages.Texts, std::vector<std::string>{kFilterAdviceText});
  H.Messages.Texts.clear();
  Choose(NF1, 3);
  ASSERT_TRUE(H.Messages.Texts.empty());

  // An illness that no recommended oil treats: the advice, shown once the page shows the
  // new filter.
  QString ShownWithAdvice;
  H.Messages.OnMessage = [&] { ShownWithAdvice = NF2->currentText(); };
  Choose(NF1, 1);
  ASSERT_EQ(H.Messages.Texts.size(), 1u);
  EXPECT_EQ(H.Messages.Texts[0], kFilterAdviceText);
  EXPECT_EQ(ShownWithAdvice, "гипертония");
  EXPECT_FALSE(Optimal->EntryText(0).Bold);
  EXPECT_EQ(Optimal->EntryText(0).Rating, "188.89");

  // The second box alone: another illness of the group.
  H.Messages.Texts.clear();
  Choose(NF1, 3);
  Choose(NF2, 1); // тревожность, 6b
  EXPECT_TRUE(H.Messages.Texts.empty());
  EXPECT_TRUE(Optimal->EntryText(0).Bold);
  // Filter off: nothing bold, the ratings unchanged.
  Choose(NF1, 0);
  EXPECT_EQ(NF2->count(), 0);
  EXPECT_FALSE(Optimal->EntryText(0).Bold);
  EXPECT_EQ(Optimal->EntryText(0).Rating, "188.89");
  EXPECT_TRUE(H.Messages.Texts.empty());
}

TEST(RecommendationPages, TraditionAndSupplierChanges) {
  THarness H;
  H.Select(kVataProfile, ";101=25");
  Choose(H.Find<QComboBox>("cbFitoViewType"), 1);
  EXPECT_EQ(H.Tables.FitoViewType, 1);
  QStringList Eastern = Names(H.List("lbFitoIdeal"));
  Eastern.sort();
  EXPECT_EQ(Eastern, QStringList({"ЖЕНЬШЕНЬ", "ИМБИРЬ"}));
  // A filter survives a tradition change.
  Choose(H.Find<QComboBox>("cbFitoNF1"), 2); // Пищеварение: гастрит 3b
  EXPECT_EQ(H.Find<QComboBox>("cbFitoNF2")->currentText(), "гастрит");
  Choose(H.Find<QComboBox>("cbFitoViewType"), 0);
  EXPECT_EQ(Names(H.List("lbFitoIdeal")), QStringList({"ИМБИРЬ"}));
  EXPECT_TRUE(H.List("lbFitoIdeal")->EntryText(0).Bold);
  EXPECT_EQ(H.Find<QComboBox>("cbFitoNF2")->currentText(), "гастрит");

  // Another supplier: its catalogue, its filter groups, the second box emptied.
  Choose(H.Find<QComboBox>("cbKesanNF1"), 1);
  ASSERT_GT(H.Find<QComboBox>("cbKesanNF2")->count(), 0);
  auto* Company = H.Find<QComboBox>("cBADCompany");
  Company->setFocus();
  Key(Company, Qt::Key_Down);
  EXPECT_EQ(H.Tables.SupplierIndex, 1);
  EXPECT_EQ(Names(H.List("lbKesanOptimal")), QStringList({"СПИРУЛИНА"}));
  auto* KesanNF1 = H.Find<QComboBox>("cbKesanNF1");
  ASSERT_EQ(KesanNF1->count(), 2);
  EXPECT_EQ(KesanNF1->itemText(1), "Дыхание");
  EXPECT_EQ(KesanNF1->currentIndex(), 0);
  EXPECT_EQ(H.Find<QComboBox>("cbKesanNF2")->count(), 0);
  EXPECT_EQ(Lines(H.Box("reKesanDesc")).first(), "СПИРУЛИНА");
  // The other pages keep their state.
  EXPECT_EQ(H.Find<QComboBox>("cbFitoNF2")->currentText(), "гастрит");
}

TEST(RecommendationPages, ExaminationWithoutResultsLeavesThePagesEmpty) {
  THarness H;
  H.Select(kVataProfile, ";101=25");
  ASSERT_GT(H.List("lbAromaOptimal")->Count(), 0);
  H.Select(kVataProfile, ";101=25", "", false);
  for (auto* L : H.Tabs.findChildren<TRecommendationList*>())
    EXPECT_EQ(L->Count(), 0) << L->objectName().toStdString();
  for (auto* B : H.Tabs.findChildren<QTextEdit*>())
    EXPECT_TRUE(B->toPlainText().isEmpty()) << B->objectName().toStdString();
  // The boxes still work; with nothing to match there is nothing to advise.
  Choose(H.Find<QComboBox>("cbAromaNF1"), 1);
  EXPECT_EQ(H.Find<QComboBox>("cbAromaNF2")->currentText(), "гипертония");
  EXPECT_EQ(H.List("lbAromaOptimal")->Count(), 0);
  Choose(H.Find<QComboBox>("cBADCompany"), 2);
  EXPECT_EQ(H.List("lbKesanIdeal")->Count(), 0);
  EXPECT_TRUE(H.Messages.Texts.empty());
  // Clearing the selection does the same.
  H.Select(kVataProfile, ";101=25");
  H.Pages->SelectionCleared();
  EXPECT_EQ(H.List("lbDietBad")->Count(), 0);
  EXPECT_FALSE(H.Pages->Focused().has_value());
}

TEST(RecommendationPages, DamagedWorkbookGivesEmptyPages) {
  THarness H(THarness::TBook::Damaged);
  H.Select(kVataProfile, ";101=25");
  for (auto* L : H.Tabs.findChildren<TRecommendationList*>())
    EXPECT_EQ(L->Count(), 0);
  auto* NF1 = H.Find<QComboBox>("cbAromaNF1");
  EXPECT_LE(NF1->count(), 1);
  if (NF1->count() == 1)
    Choose(NF1, 0);
  Choose(H.Find<QComboBox>("cbFitoViewType"), 1);
  if (H.Find<QComboBox>("cBADCompany")->count() > 1)
    Choose(H.Find<QComboBox>("cBADCompany"), 1);
  Click(H.List("lbAromaIdeal")->viewport(), QPoint(5, 5));
  for (auto* B : H.Tabs.findChildren<QTextEdit*>())
    EXPECT_TRUE(B->toPlainText().isEmpty());
  // A list showing an entry whose record is gone draws and describes nothing for it.
  TRecommendationList* L = H.List("lbAromaIdeal");
  L->SetEntries({TListEntry{5, {}}}, 0);
  EXPECT_EQ(L->SelectedRecord(), nullptr);
  EXPECT_TRUE(L->EntryText(0).Name.isEmpty());
  Render(L);
}

TEST(RecommendationPages, PagesDestroyedFirstAreLeftAlone) {
  THarness H;
  H.Select(kVataProfile, ";101=25");
  // The window destroys its pages before the object that filled them.
  delete H.Diet;
  delete H.Kesan;
  H.Select(kVataProfile, ";101=25");
  H.Pages->SelectionCleared();
  H.Pages->FilterGroupChanged(P::Diet, 1);
  H.Pages->cBADCompanyChange(1);
  H.Tabs.resize(H.Tabs.width() + 10, H.Tabs.height());
  QApplication::processEvents();
  EXPECT_EQ(H.Pages->Sheet(P::Diet), nullptr);
  EXPECT_EQ(H.List("lbAromaOptimal")->Count(), 0);
}

TEST(ReadOnlyBoxMenu, SelectAllAndCopyActOnTheFocusedBox) {
  THarness H;
  H.Select(kVataProfile, ";105=25");
  QApplication::setActiveWindow(&H.Tabs);
  TReadOnlyBoxMenu& M = H.Pages->ReadOnlyMenu();
  QTextEdit* Box = H.Box("reAromaDesc");
  EXPECT_EQ(M.SelectAllAction()->text(), "Выделить все");
  EXPECT_EQ(M.CopyAction()->text(), "Копировать");
  EXPECT_EQ(M.SelectAllAction()->shortcut(), QKeySequence("Ctrl+A"));
  EXPECT_EQ(M.CopyAction()->shortcut(), QKeySequence("Ctrl+C"));

  // Without a focused box both do nothing.
  EXPECT_EQ(M.ActiveRE(), nullptr);
  M.N4Click();
  M.miCopyROClick();
  EXPECT_FALSE(Box->textCursor().hasSelection());

  Box->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(M.ActiveRE(), Box);
  M.pmEditsROPopup();
  EXPECT_FALSE(M.CopyAction()->isEnabled());
  M.N4Click();
  EXPECT_EQ(Box->textCursor().selectedText().size(), Box->document()->characterCount() - 1);
  M.pmEditsROPopup();
  EXPECT_TRUE(M.CopyAction()->isEnabled());
  QApplication::clipboard()->clear();
  M.miCopyROClick();
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("ЛАВАНДА (Lavender)"));

  // The menu on a right click: the box stays the active one while the menu is open.
  Box->moveCursor(QTextCursor::Start);
  M.CopyAction()->setEnabled(true);
  emit Box->customContextMenuRequested(QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_TRUE(M.Menu()->isVisible());
  EXPECT_EQ(M.ActiveRE(), Box);
  EXPECT_FALSE(M.CopyAction()->isEnabled());
  M.Menu()->hide();
  QApplication::processEvents();

  // The keys do the same on the focused box.
  QTextEdit* Fito = H.Box("reFitoDesc");
  H.Tabs.setCurrentWidget(H.Fito);
  Fito->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(M.ActiveRE(), Fito);
  Key(Fito, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(Fito->textCursor().hasSelection());
  Key(Fito, Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith("ИМБИРЬ"));

  // Focus elsewhere: no active box.
  H.Find<QComboBox>("cbFitoNF1")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(M.ActiveRE(), nullptr);
  // Another box (the lifestyle text) can share the menu.
  QTextEdit Extra;
  M.Attach(&Extra);
  EXPECT_TRUE(Extra.isReadOnly());
  EXPECT_EQ(Extra.contextMenuPolicy(), Qt::CustomContextMenu);
}

// Pictures of every page for a demo-like examination, for a person to look at:
// KESAN_PAGES_SCREENSHOTS=DIR writes DIR/<page>.png.
TEST(RecommendationPagesScreenshot, EveryPage) {
  const char* Dir = std::getenv("KESAN_PAGES_SCREENSHOTS");
  if (!Dir || !*Dir)
    GTEST_SKIP() << "set KESAN_PAGES_SCREENSHOTS to a folder to write the pictures";
  THarness H(THarness::TBook::Shipped, QSize(1200, 760));
  H.Select({6.4f, 4.3f, 3.2f}, ";101=25;105=25;112=25", "W");
  Choose(H.Find<QComboBox>("cbAromaNF1"), 1);
  Choose(H.Find<QComboBox>("cbDietNF1"), 1);
  QDir().mkpath(QString::fromLocal8Bit(Dir));
  for (auto [Sheet, Name] : {std::pair{H.Fito, "fito"}, std::pair{H.Aroma, "aroma"},
                             std::pair{H.Kesan, "bad"}, std::pair{H.Diet, "diet"}}) {
    H.Tabs.setCurrentWidget(Sheet);
    QApplication::processEvents();
    EXPECT_TRUE(H.Tabs.grab().save(QString::fromLocal8Bit(Dir) + "/" + Name + ".png"));
  }
}

} // namespace

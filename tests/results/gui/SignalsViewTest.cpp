// The results frame driven like a practitioner drives it: mouse events at the pixels where
// the markers are painted, the context menu, the zoom and scroll controls, saving and
// reopening.
#include "results/gui/SignalsView.h"
#include "platform/skins/SkinManager.h"

#include "../../SignalFixtures.h"
#include "../../TempDir.h"
#include "acquisition/SignalFiles.h"
#include "base/SharedRoutines.h"
#include "platform/QtText.h"
#include "platform/charts/ChartRender.h"
#include "platform/charts/ChartWidget.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/skins/SkinManager.h"
#include "results/gui/AtlasPage.h"
#include "results/gui/ResultCharts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// An examination of Seconds of ECG at 512 samples/s with an R peak at each of Beats (s).
void WriteExam(const fs::path& Folder, double Seconds, const std::vector<float>& Beats) {
  fs::create_directories(Folder);
  const int E = CreateSignalFileAt(Folder / "ECG.bfd", "Test");
  ASSERT_NE(E, -1);
  const int N = int(Seconds * 512);
  for (int i = 0; i < N; ++i) {
    const double T = i / 512.0;
    double Y = 40 * std::sin(2 * M_PI * 0.3 * T);
    for (float B : Beats)
      Y += 600 * std::exp(-std::pow((T - B) / 0.012, 2));
    ASSERT_TRUE(WriteSignalRecord(E, float(T), float(Y)));
  }
  CloseSignalHandle(E);
  ASSERT_TRUE(WriteRRMarkers(Folder, Beats));
}

std::vector<float> EveryBeat(float First, float Step, float Until) {
  std::vector<float> B;
  for (float T = First; T < Until; T += Step)
    B.push_back(T);
  return B;
}

class SignalsView : public ::testing::Test {
protected:
  void Open(double Seconds, const std::vector<float>& Beats) {
    WriteExam(Dir.Path() / "P" / "E", Seconds, Beats);
    Show();
  }
  // The examination already written to P/E.
  void Show() {
    Exam = Dir.Dir() + "P/E/";
    Frame.Tell = [this](const QString& Text) { Told << Text; };
    Frame.Ask = [this](const QString& Text, bool CanCancel) {
      Asked << Text + (CanCancel ? "+cancel" : "");
      return Answer;
    };
    Frame.resize(1100, 760);
    Frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame));
    Frame.SetSessionID(Exam);
    Chart1 = Frame.findChild<TChartWidget*>("Chart1");
    Menu = Frame.findChild<QMenu*>("PopupMenu1");
    ASSERT_TRUE(Chart1 && Menu);
    Paint();
  }
  // The recording's markers replaced by Markers (s), as if the detector had found them.
  void UseMarkers(const std::vector<float>& Markers) {
    const int R = CreateSignalFileAt(Dir.Path() / "P" / "E" / "RR.bfd", "Test");
    ASSERT_NE(R, -1);
    for (float B : Markers)
      ASSERT_TRUE(WriteSignalRecord(R, B, 0.8f));
    CloseSignalHandle(R);
    Frame.SetSessionID("");
    Frame.SetSessionID(Exam);
    Paint();
  }

  // The participant of the examination takes every interval the practitioner did not exclude
  // ("Analysis.AutoExclude=0"): the marker editing exactly as first designed.
  void WithoutAutoExclusion() {
    fs::create_directories(Dir.Path() / "P");
    std::ofstream(Dir.Path() / "P" / "Info.txt") << "Name=P\r\nAnalysis.AutoExclude=0\r\n";
  }
  void Paint() {
    Chart1->repaint();
    QApplication::processEvents();
  }
  const TRRList& M() { return Frame.Editor().Markers(); }
  TChartWidget* RRChart() { return Frame.findChild<TChartWidget*>("Chart3"); }
  int Y() const { return Chart1->Chart().PlotRect().center().y(); }
  QPoint At(int X) const { return QPoint(X, Y()); }
  QAction* Item(const char* Name) { return Frame.findChild<QAction*>(Name); }
  // Right click at X: the menu opens (and its mouse-up follows).
  void OpenMenu(int X) {
    QTest::mouseMove(Chart1, At(X));
    QTest::mousePress(Chart1, Qt::RightButton, {}, At(X));
    ASSERT_TRUE(Menu->isVisible());
    QTest::mouseRelease(Chart1, Qt::RightButton, {}, At(X));
  }
  void Choose(const char* Name) {
    QAction* A = Item(Name);
    ASSERT_TRUE(A->isVisible() && A->isEnabled()) << Name;
    A->trigger();
    Menu->hide();
    QApplication::processEvents();
    Paint();
  }
  void Drag(int From, int To) {
    QTest::mouseMove(Chart1, At(From));
    QTest::mousePress(Chart1, Qt::LeftButton, {}, At(From));
    QTest::mouseMove(Chart1, At((From + To) / 2));
    QTest::mouseMove(Chart1, At(To));
    QTest::mouseRelease(Chart1, Qt::LeftButton, {}, At(To));
    Paint();
  }
  float TimeAt(int X) const { return float(Chart1->Chart().BottomAxis.CalcPosPoint(X) * kDayMs); }

  TTempDir Dir;
  std::string Exam;
  TfmSignalsview Frame;
  TChartWidget* Chart1 = nullptr;
  QMenu* Menu = nullptr;
  QStringList Told, Asked;
  int Answer = QMessageBox::Yes;
};

} // namespace

TEST_F(SignalsView, PagesAndNames) {
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  EXPECT_EQ(Frame.PageCaptions(), (QStringList{"ЭКГ", "Спектр", "Баланс", "Гистограмма",
                                               "Статистика", "Атлас", "Меридианы"}));
  for (const char* Name :
       {"Chart1", "Chart3", "Chart4", "Chart5", "Chart7", "Chart2", "Chart6", "Chart8"})
    EXPECT_NE(Frame.findChild<TChartWidget*>(Name), nullptr) << Name;
  for (const char* Name : {"sbSave", "sbSpectrumShowGrid", "SBXZoomIn", "SBXZoomOut",
                           "sSpeedButton1", "sSpeedButton7", "sSpeedButton12", "sSpeedButton13"})
    EXPECT_NE(Frame.findChild<QToolButton*>(Name), nullptr) << Name;
  EXPECT_EQ(Item("N4")->text(), "Удалить маркер  R-зубца");
  EXPECT_EQ(Item("N3")->text(), "Вставить новый маркер R-зубца");
  Frame.SetCurrentPage("Гистограмма");
  EXPECT_EQ(Frame.findChild<QTabWidget*>("sPageControl1")->currentIndex(), 3);
  EXPECT_TRUE(Frame.HasResults());
  EXPECT_EQ(Frame.Result().Markers.size(), 10u);
  EXPECT_GT(Frame.V + Frame.P + Frame.K, 0);

  // The same identifier again does nothing; the empty one empties the frame.
  const int Runs = Frame.AnalysisRuns();
  Frame.SetSessionID(Exam);
  EXPECT_EQ(Frame.AnalysisRuns(), Runs);
  Frame.SetSessionID("");
  EXPECT_FALSE(Frame.HasResults());
  EXPECT_EQ(Frame.Editor().Count(), 0);
  EXPECT_TRUE(Frame.findChild<QLabel*>("pnTime")->text().isEmpty());
}

TEST_F(SignalsView, MarkersArePaintedOnTheRPeaks) {
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  for (const TRRData& R : M())
    EXPECT_NEAR(R.XPos, Chart1->Chart().BottomAxis.CalcPosValue(R.Rtime / kDayMs), 0.5);
  // Labels on yellow over every interval: the picture holds the label colour.
  const QImage Img = Chart1->grab().toImage();
  int Yellow = 0;
  for (int x = M()[0].XPos; x < M()[1].XPos; ++x)
    for (int y = Chart1->Chart().PlotRect().top(); y < Chart1->Chart().PlotRect().top() + 20; ++y)
      Yellow += Img.pixelColor(x, y) == QColor(255, 255, 191) ? 1 : 0;
  EXPECT_GT(Yellow, 20);
}

TEST_F(SignalsView, DragStopsAtTheNeighboursAndTheLastSample) {
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  const int Runs = Frame.AnalysisRuns();
  // Marker 3 dragged far past marker 4: it stops one pixel before it.
  const int Next = M()[4].XPos;
  Drag(M()[3].XPos, Next + 40);
  EXPECT_EQ(M()[3].XPos, Next - 1);
  EXPECT_FLOAT_EQ(M()[3].Rtime, TimeAt(Next - 1));
  EXPECT_EQ(Frame.AnalysisRuns(), Runs + 1); // analysed once, on release
  EXPECT_TRUE(Frame.findChild<QToolButton*>("sbSave")->isEnabled());

  // Left of the previous marker: one pixel after it.
  const int Prev = M()[2].XPos;
  Drag(M()[3].XPos, Prev - 30);
  EXPECT_EQ(M()[3].XPos, Prev + 1);

  // The first marker cannot go left of pixel 1.
  Drag(M()[0].XPos, -50);
  EXPECT_EQ(M()[0].XPos, 1);
  EXPECT_FLOAT_EQ(M()[0].Rtime, TimeAt(1));

  // The last marker cannot pass the last ECG sample.
  const int LastSample =
      int(std::floor(Chart1->Chart().BottomAxis.CalcPosValue((8 * 512 - 1) / 512.0 / 86400) + 0.5));
  Drag(M().back().XPos, LastSample + 50);
  EXPECT_EQ(M().back().XPos, LastSample - 1);

  // One undo step per drag.
  Frame.Undo();
  Paint();
  EXPECT_FLOAT_EQ(M().back().Rtime, 7700);
}

TEST_F(SignalsView, MenuThenReleaseStartsNoDrag) {
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  const TRRList Before = M();
  const int Runs = Frame.AnalysisRuns();
  const int X = M()[5].XPos;
  OpenMenu(X);
  EXPECT_TRUE(Item("N4")->isVisible());
  // A left click on the marker closes the menu; holding it and moving drags nothing.
  QTest::mousePress(Chart1, Qt::LeftButton, {}, At(X));
  QTest::mouseMove(Chart1, At(X + 20));
  QTest::mouseRelease(Chart1, Qt::LeftButton, {}, At(X + 20));
  Menu->hide();
  QApplication::processEvents();
  // The mouse moves on without a click: the marker under the menu stays put.
  QTest::mouseMove(Chart1, At(X + 25));
  QTest::mouseMove(Chart1, At(X + 30));
  QTest::mouseRelease(Chart1, Qt::LeftButton, {}, At(X + 30));
  Paint();
  EXPECT_TRUE(SameMarkers(M(), Before));
  EXPECT_EQ(Frame.AnalysisRuns(), Runs);
  EXPECT_FALSE(Frame.IsModified());
}

TEST_F(SignalsView, MenuItemsFollowWhatIsUnderTheMouse) {
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  // Between two markers: the interval items, the enabled one by its state.
  const int Mid = (M()[2].XPos + M()[3].XPos) / 2;
  OpenMenu(Mid);
  EXPECT_TRUE(Item("N1")->isVisible() && Item("N1")->isEnabled());
  EXPECT_TRUE(Item("N2")->isVisible() && !Item("N2")->isEnabled());
  EXPECT_FALSE(Item("N4")->isVisible());
  Choose("N1");
  EXPECT_TRUE(M()[2].IsBad);
  OpenMenu(Mid);
  EXPECT_FALSE(Item("N1")->isEnabled());
  Choose("N2");
  EXPECT_FALSE(M()[2].IsBad);

  // Delete marker 4 after excluding interval 3: the joined interval stays excluded.
  OpenMenu(Mid);
  Choose("N1");
  OpenMenu(M()[3].XPos);
  Choose("N4");
  ASSERT_EQ(M().size(), 9u);
  EXPECT_TRUE(M()[2].IsBad);
  EXPECT_FLOAT_EQ(M()[3].Rtime - M()[2].Rtime, 1600);
  // The RR chart follows every edit.
  EXPECT_EQ(Frame.findChild<TChartWidget*>("Chart3")->Chart().Series(0).Count(), 8);

  // Ctrl+Z twice brings both edits back, Ctrl+Y redoes one.
  QTest::keyClick(&Frame, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&Frame, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(M().size(), 10u);
  EXPECT_FALSE(M()[2].IsBad);
  QTest::keyClick(&Frame, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_TRUE(M()[2].IsBad);
}

TEST_F(SignalsView, InsertRightOfEveryMarkerAppends) {
  WithoutAutoExclusion();
  Open(8, EveryBeat(0.5f, 0.8f, 7.5f)); // last beat at 6.9 s, ECG up to 8 s
  const int N = int(M().size());
  const int X = M().back().XPos + 40;
  OpenMenu(X);
  EXPECT_FALSE(Item("N4")->isVisible());
  EXPECT_FALSE(Item("N1")->isVisible());
  Choose("N3");
  ASSERT_EQ(int(M().size()), N + 1);
  EXPECT_NEAR(M().back().Rtime, TimeAt(X), 1.0);
  EXPECT_FALSE(M()[std::size_t(N - 1)].IsBad); // the new interval is included
  EXPECT_EQ(Frame.findChild<TChartWidget*>("Chart3")->Chart().Series(0).Count(), N);
}

TEST_F(SignalsView, OneMarkerHasNoIntervals) {
  Open(4, {1.5f});
  ASSERT_EQ(M().size(), 1u);
  const QImage Img = Chart1->grab().toImage();
  int Labels = 0;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x)
      Labels += Img.pixelColor(x, y) == QColor(255, 255, 191) ? 1 : 0;
  EXPECT_EQ(Labels, 0);
  // The frame says why there are no indices.
  EXPECT_EQ(Frame.findChild<QLabel*>("lbAutoExcluded")->text(),
            "Исключено автоматически: 0 из 0 интервалов Интервалов нет: в записи меньше двух "
            "R-зубцов.");
  OpenMenu(M()[0].XPos);
  EXPECT_FALSE(Item("N1")->isVisible());
  EXPECT_FALSE(Item("N2")->isVisible());
  EXPECT_TRUE(Item("N3")->isVisible());
  EXPECT_TRUE(Item("N4")->isVisible());
  Choose("N4");
  EXPECT_EQ(M().size(), 0u);
}

TEST_F(SignalsView, ZoomScrollAndAmplitude) {
  Open(60, EveryBeat(0.5f, 0.8f, 60));
  auto* In = Frame.findChild<QToolButton*>("SBXZoomIn");
  auto* Out = Frame.findChild<QToolButton*>("SBXZoomOut");
  const TChartAxis& Bottom = Chart1->Chart().BottomAxis;
  // Every tick of a window reads differently, also where ticks are less than a second apart.
  auto ExpectDistinctLabels = [&Bottom](double Seconds) {
    QStringList Labels;
    for (double V : Bottom.TickValues(Bottom.Increment))
      Labels << Bottom.LabelText(V);
    EXPECT_GE(Labels.size(), 10) << Seconds;
    EXPECT_EQ(Labels.size(), QSet<QString>(Labels.begin(), Labels.end()).size())
        << Seconds << " " << Labels.join(' ').toStdString();
  };
  std::vector<double> Widths;
  for (int i = 0; i < 8; ++i) {
    In->click();
    Widths.push_back(Frame.TimeIntervalSeconds());
    ExpectDistinctLabels(Widths.back());
  }
  EXPECT_NEAR(Widths[0], 5, 1e-9);
  EXPECT_NEAR(Widths[5], 10.0 / 64, 1e-9);
  EXPECT_NEAR(Widths[6], 0.125, 1e-9); // the floor, kept by more clicks
  EXPECT_NEAR(Widths[7], 0.125, 1e-9);
  EXPECT_NEAR((Bottom.Maximum - Bottom.Minimum) * 86400, 0.125, 1e-9);
  for (int i = 0; i < 7; ++i)
    Out->click();
  EXPECT_NEAR(Frame.TimeIntervalSeconds(), 10.0, 1e-9); // back to the 10 s window
  EXPECT_EQ(Bottom.LabelText(SecondsToDays(12)), "00:12");
  for (int i = 0; i < 5; ++i)
    Out->click();
  EXPECT_NEAR(Frame.TimeIntervalSeconds(), 80.0, 1e-9); // no longer once it holds it all
  for (int i = 0; i < 3; ++i)
    In->click();

  // Scroll steps: a page is one window, a line a tenth of it, over the window starts that
  // keep the window within the recording.
  auto* Bar = Frame.findChild<QScrollBar*>("ScrollBar1");
  ASSERT_EQ(Bar->maximum(), 60 * 512);
  const double Last = (60 * 512 - 1) / 512.0;
  const double Span = Last - 10;
  const double S = Bar->maximum() * 10.0 / Span;
  Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Bar->value(), std::lround(S));
  Bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Bar->value(), std::lround(std::lround(S) + S / 10));
  Bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  Bar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(Bar->value(), 0);
  Bar->setValue(Bar->maximum() - 10);
  Bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Bar->value(), Bar->maximum());
  // The end shows the recording's last 10 s, not an empty window.
  EXPECT_NEAR(Bottom.Maximum * 86400, Last, 1e-6);
  EXPECT_NEAR(Bottom.Minimum * 86400, Span, 1e-6);
  // Zooming at the end keeps the window inside the recording, the bar at its end.
  Out->click();
  EXPECT_NEAR(Bottom.Maximum * 86400, Last, 1e-6);
  EXPECT_EQ(Bar->value(), Bar->maximum());
  In->click();
  // The window starts where the position says and the panel shows it.
  Bar->setValue(15360);
  EXPECT_NEAR(Bottom.Minimum * 86400, Span / 2, 1e-3);
  EXPECT_EQ(Frame.findChild<QLabel*>("pnTime")->text(), "00:24.999 / 00:59.998");

  // A click on the RR chart brings that beat to the window's start.
  auto* Chart3 = Frame.findChild<TChartWidget*>("Chart3");
  Frame.findChild<TChartWidget*>("Chart3")->repaint();
  const int X = int(std::lround(Chart3->Chart().BottomAxis.CalcPosValue(20.3)));
  QTest::mousePress(Chart3, Qt::LeftButton, {}, QPoint(X, Chart3->Chart().PlotRect().center().y()));
  EXPECT_EQ(Bar->value(), int(M()[19].Rtime / 1000 / Span * Bar->maximum()));
  EXPECT_NEAR(Bottom.Minimum * kDayMs, M()[19].Rtime, 2.0);

  // Amplitude range upside down: the axis is inverted over [-100, 100].
  Frame.findChild<QDoubleSpinBox*>("seMin")->setValue(100);
  Frame.findChild<QDoubleSpinBox*>("seMax")->setValue(-100);
  const TChartAxis& Left = Chart1->Chart().LeftAxis;
  EXPECT_TRUE(Left.Inverted);
  EXPECT_EQ(Left.Minimum, -100);
  EXPECT_EQ(Left.Maximum, 100);
  Frame.findChild<QDoubleSpinBox*>("seMax")->setValue(100);
  EXPECT_FALSE(Left.Inverted);
  EXPECT_NEAR(Left.Maximum, 100.1, 1e-4);
}

// A recording over an hour shows hours in the panel and on the axis, and samples lost in the
// middle keep their place in time.
TEST_F(SignalsView, LongRecordingWithAGapShowsHours) {
  const fs::path Folder = Dir.Path() / "P" / "E";
  fs::create_directories(Folder);
  std::vector<std::pair<float, float>> Records;
  for (int i = 0; i < 20 * 512; ++i) // 10 s, then nothing until 01:00:00, then 10 s
    Records.emplace_back(float(i < 5120 ? i / 512.0 : 3590 + i / 512.0),
                         float(100 * std::sin(i / 30.0)));
  ASSERT_TRUE(WriteSignalRecords(Folder / "ECG.bfd", Records));
  ASSERT_TRUE(WriteRRMarkers(Folder, EveryBeat(0.5f, 0.8f, 9.5f)));
  Show();
  auto* Bar = Frame.findChild<QScrollBar*>("ScrollBar1");
  auto* Time = Frame.findChild<QLabel*>("pnTime");
  const TChartAxis& Bottom = Chart1->Chart().BottomAxis;
  EXPECT_EQ(Time->text(), "00:00:00.000 / 01:00:09.998");
  EXPECT_EQ(Bottom.Title, "Время, ч:мин:сек");
  Bar->setValue(Bar->maximum());
  EXPECT_EQ(Time->text(), "00:59:59.998 / 01:00:09.998");
  EXPECT_EQ(Bottom.LabelText(Bottom.Minimum + SecondsToDays(5)), "01:00:04");
  // The window over the gap holds no sample: the chart reads the signal where it is.
  Bar->setValue(Bar->maximum() / 2);
  const auto* Source = Chart1->Chart().SeriesAs<TLineSeries>(0)->Source();
  ASSERT_NE(Source, nullptr);
  EXPECT_EQ(Source->LowerIndex(Bottom.Minimum, 0, Source->Count()),
            Source->LowerIndex(Bottom.Maximum, 0, Source->Count()));
}

// A scroll step repaints the ECG chart (its buttons with it) and the bar of the scroll bar and
// the time panel, nothing else of the frame.
TEST_F(SignalsView, ScrollingRepaintsTheChartAlone) {
  Open(60, EveryBeat(0.5f, 0.8f, 60));
  auto* Bar = Frame.findChild<QScrollBar*>("ScrollBar1");
  QWidget* ScrollRow = Bar->parentWidget();
  struct TPainted : QObject {
    std::vector<QWidget*> Widgets;
    bool eventFilter(QObject* O, QEvent* E) override {
      if (E->type() == QEvent::Paint)
        Widgets.push_back(qobject_cast<QWidget*>(O));
      return false;
    }
  } Painted;
  TSkinManager Skins;
  for (const QString& Skin : {QString(), QStringLiteral("Стекло"), QStringLiteral("Графит")}) {
    if (!Skin.isEmpty()) {
      ASSERT_TRUE(Skins.SetActiveSkin(Skin));
    }
    Frame.repaint();
    QTest::qWait(50); // the new skin laid out and painted
    qApp->installEventFilter(&Painted);
    for (int Step = 0; Step < 12; ++Step) { // the panel's text changes its width now and then
      Painted.Widgets.clear();
      Bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      QApplication::processEvents();
      QStringList Others;
      for (QWidget* W : Painted.Widgets)
        if (W && W != Chart1 && !Chart1->isAncestorOf(W) && W != ScrollRow &&
            !ScrollRow->isAncestorOf(W))
          Others << (W->objectName().isEmpty() ? QString::fromLatin1(W->metaObject()->className())
                                               : W->objectName());
      EXPECT_NE(std::find(Painted.Widgets.begin(), Painted.Widgets.end(), Chart1),
                Painted.Widgets.end())
          << Skin.toStdString() << Step;
      EXPECT_TRUE(Others.isEmpty())
          << Skin.toStdString() << Step << " " << Others.join(' ').toStdString();
    }
    qApp->removeEventFilter(&Painted);
  }
  qApp->setStyleSheet(QString());
}

TEST_F(SignalsView, EditsAreSavedAndFoundAgain) {
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  OpenMenu((M()[1].XPos + M()[2].XPos) / 2);
  Choose("N1");
  OpenMenu(M()[6].XPos);
  Choose("N4");
  const TRRList Edited = M();
  const std::string Index = Frame.Result().Index.Text("N");

  // Leaving asks; "No" keeps the file as it was.
  Answer = QMessageBox::No;
  EXPECT_TRUE(Frame.SaveChanges(true));
  EXPECT_EQ(Asked, QStringList{"Сохранить изменения R-зубцов?"});
  EXPECT_FALSE(fs::exists(MarkerEditsPath(Exam)));
  Answer = QMessageBox::Cancel;
  EXPECT_FALSE(Frame.SaveChanges(true, true));

  auto* Save = Frame.findChild<QToolButton*>("sbSave");
  ASSERT_TRUE(Save->isEnabled());
  Save->click();
  EXPECT_FALSE(Save->isEnabled());
  EXPECT_TRUE(fs::exists(MarkerEditsPath(Exam)));
  Asked.clear();
  EXPECT_TRUE(Frame.SaveChanges(true)); // nothing unsaved: no question
  EXPECT_TRUE(Asked.isEmpty());

  Frame.SetSessionID("");
  Frame.SetSessionID(Exam);
  EXPECT_TRUE(SameMarkers(M(), Edited));
  EXPECT_EQ(Frame.Result().Index.Text("N"), Index);
  EXPECT_FALSE(Save->isEnabled());
  EXPECT_TRUE(Frame.findChild<QToolButton*>("sbRevert")->isEnabled());
  EXPECT_TRUE(Told.isEmpty());

  // Recorded again into the same folder: the new recording's markers, the user told.
  WriteExam(Dir.Path() / "P" / "E", 8, EveryBeat(0.6f, 0.9f, 8));
  Frame.Reload();
  Paint();
  EXPECT_EQ(M().size(), 9u);
  ASSERT_EQ(Told.size(), 1);
  EXPECT_NE(Told[0].indexOf("другой записи"), -1);
  EXPECT_FALSE(Frame.IsModified());

  // Back to the recording's markers, saved: the file goes away.
  OpenMenu((M()[1].XPos + M()[2].XPos) / 2);
  Choose("N1");
  Save->click();
  EXPECT_TRUE(fs::exists(MarkerEditsPath(Exam)));
  Frame.findChild<QToolButton*>("sbRevert")->click();
  EXPECT_FALSE(M()[1].IsBad);
  Save->click();
  EXPECT_FALSE(fs::exists(MarkerEditsPath(Exam)));
}

TEST_F(SignalsView, UnusableOrUnwritableEditsFileIsReported) {
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  // A folder where the edits file should go: saving fails, the edits stay.
  fs::create_directories(MarkerEditsPath(Exam) / "x");
  OpenMenu((M()[1].XPos + M()[2].XPos) / 2);
  Choose("N1");
  Frame.findChild<QToolButton*>("sbSave")->click();
  ASSERT_EQ(Told.size(), 1);
  EXPECT_TRUE(Told[0].startsWith("Не удалось сохранить изменения R-зубцов"));
  EXPECT_TRUE(Frame.IsModified());
  EXPECT_TRUE(M()[1].IsBad);
  // At program close that keeps the program open.
  Answer = QMessageBox::Yes;
  EXPECT_FALSE(Frame.SaveChanges(true, true));

  // A damaged file: the recording's markers, and the user is told once.
  fs::remove_all(MarkerEditsPath(Exam));
  WriteBytes(MarkerEditsPath(Exam), "KesanRitm RR edits 1\nSource=RR.bfd\n");
  Frame.DiscardChanges();
  Told.clear();
  Frame.SetSessionID("");
  Frame.SetSessionID(Exam);
  EXPECT_EQ(M().size(), 10u);
  EXPECT_FALSE(M()[1].IsBad);
  ASSERT_EQ(Told.size(), 1);
  EXPECT_NE(Told[0].indexOf("повреждён"), -1);
  Frame.SetSessionID("");
  Frame.SetSessionID(Exam);
  EXPECT_EQ(Told.size(), 1);

  // Whole corrections of this recording with two markers swapped: told each time, and the
  // examination shows no markers and no results.
  TRRSource Source;
  ASSERT_TRUE(ReadRRSource(Exam + "RR.bfd", Source));
  TRRList Swapped = Frame.Editor().Recorded();
  std::swap(Swapped[3].Rtime, Swapped[4].Rtime);
  WriteBytes(MarkerEditsPath(Exam), MarkerEditsText(Source, Swapped));
  for (int Time = 1; Time <= 2; ++Time) {
    Frame.SetSessionID("");
    Frame.SetSessionID(Exam);
    ASSERT_EQ(Told.size(), 1 + Time);
    EXPECT_EQ(Told.back().toStdString(),
              "Файл " + MarkerEditsPath(Exam).string() +
                  " повреждён: время удара в записи 5 не больше, чем в записи 4. Обследование "
                  "не обработано.");
    EXPECT_TRUE(M().empty());
    EXPECT_FALSE(Frame.HasResults());
  }
}

TEST_F(SignalsView, ExportsWriteWhatTheButtonsWrite) {
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  OpenMenu((M()[1].XPos + M()[2].XPos) / 2);
  Choose("N1");
  const fs::path Out = Dir.Path() / "rr.txt";
  ASSERT_TRUE(Frame.ExportRRIntervals(QString::fromStdString(Out.string())));
  std::ifstream In(Out, std::ios::binary);
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Text, RRIntervalsText(M()));
  EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 8); // 9 intervals, one excluded
  EXPECT_TRUE(Frame.DefaultExportName(true).startsWith("ECG_"));
  EXPECT_TRUE(Frame.DefaultExportName(false).endsWith(".txt"));
  // The conclusion's save dialogs propose the participant's name (made safe for a file name).
  Frame.ParticipantProvider = [] {
    TFrameParticipant P;
    P.Name = "Анна/Б";
    return P;
  };
  QStringList Proposed;
  Frame.AskSaveFileName = [&](const QString&, const QString& Name, const QString&) {
    Proposed << Name;
    return QString(); // cancelled
  };
  for (const char* Button : {"ToolButton10", "tbSavePdf"})
    Frame.findChild<QAction*>(Button)->trigger();
  ASSERT_EQ(Proposed.size(), 2);
  for (const QString& Name : Proposed) {
    EXPECT_TRUE(Name.startsWith(QStringLiteral("Заключение_Анна"))) << Name.toStdString();
    EXPECT_FALSE(Name.contains(QLatin1Char('/'))) << Name.toStdString();
  }
  EXPECT_TRUE(Proposed[0].endsWith(".rtf"));
  EXPECT_TRUE(Proposed[1].endsWith(".pdf"));
}

TEST_F(SignalsView, OtherPagesFollowTheAnalysis) {
  Open(60, EveryBeat(0.5f, 0.8f, 60));
  // Spectrum: the value grid is hidden at first and lists the chart's points.
  Frame.SetCurrentPage("Спектр");
  QApplication::processEvents();
  auto* Grid = Frame.findChild<QTableWidget*>("SpectrumGrid");
  ASSERT_TRUE(Grid);
  EXPECT_FALSE(Grid->isVisible());
  Frame.findChild<QToolButton*>("sbSpectrumShowGrid")->click();
  EXPECT_TRUE(Grid->isVisible());
  EXPECT_EQ(Grid->rowCount(), Frame.findChild<TChartWidget*>("Chart4")->Chart().Series(0).Count());
  EXPECT_GT(Grid->rowCount(), 0);
  // Written as the chart's axes write them: no padding zeros, at most four decimals.
  const QRegularExpression Number(QStringLiteral("^\\d[\\d\\x{a0}]*(\\.\\d{0,3}[1-9])?$"));
  for (int R = 0; R < Grid->rowCount(); ++R)
    for (int C = 0; C < 2; ++C)
      EXPECT_TRUE(Number.match(Grid->item(R, C)->text()).hasMatch())
          << R << " " << C << " " << Grid->item(R, C)->text().toStdString();
  Frame.findChild<QToolButton*>("sbSpectrumShowGrid")->click();
  EXPECT_FALSE(Grid->isVisible());
  // The band table's panel keeps its width; the spectrum chart takes the rest.
  EXPECT_EQ(Frame.findChild<QSplitter*>("Splitter3")->width(), 222);

  // The band table: its rows, and "Копировать таблицу" puts them on the clipboard.
  auto* T1 = Frame.findChild<QTextEdit*>("rvSpectr");
  EXPECT_TRUE(T1->toPlainText().contains("LFnu, %"));
  EXPECT_TRUE(T1->toPlainText().contains(QString::fromStdString(Frame.Result().Index.Text("HF"))));
  QApplication::clipboard()->clear();
  Frame.findChild<QToolButton*>("sSpeedButton9")->click();
  // A row a line, the cells between tabs, and the rich form beside it.
  const QString Copied = QApplication::clipboard()->text();
  const QStringList Rows = Copied.split(QLatin1Char('\n'));
  ASSERT_GE(Rows.size(), 10) << Copied.toStdString();
  EXPECT_EQ(Rows[0].section(QLatin1Char('\t'), 0, 0), QStringLiteral("HF, мс^2"));
  EXPECT_EQ(Rows[0].count(QLatin1Char('\t')), 1);
  EXPECT_EQ(Rows[4], QStringLiteral("\t")); // the empty row keeps its two cells
  EXPECT_TRUE(Rows[9].startsWith(QStringLiteral("HFnu, %\t")));
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasHtml());
  EXPECT_FALSE(T1->textCursor().hasSelection());
  EXPECT_TRUE(Frame.findChild<QTextEdit*>("rvStat2")->toPlainText().contains("ИН, у.е."));

  // Copy buttons: the ECG chart as a bitmap, the others as bitmap and SVG.
  struct TCopy {
    const char* Button;
    bool Svg;
  };
  for (const TCopy& C : {TCopy{"sSpeedButton7", false}, TCopy{"sSpeedButton6", true},
                         TCopy{"sSpeedButton5", true}, TCopy{"sSpeedButton1", true}}) {
    SCOPED_TRACE(C.Button);
    QApplication::clipboard()->clear();
    Frame.findChild<QToolButton*>(C.Button)->click();
    const QMimeData* Data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(Data);
    EXPECT_TRUE(Data->hasImage());
    EXPECT_EQ(Data->hasFormat("image/svg+xml"), C.Svg);
  }

  // Balance: band pie left, factor bars right, re-laid out on resize.
  Frame.SetCurrentPage("Баланс");
  QApplication::processEvents();
  auto* Sheet = Frame.findChild<QWidget*>("sTabSheet4");
  const int W = Sheet->width(), H = Sheet->height();
  EXPECT_EQ(Frame.findChild<TChartWidget*>("Chart2")->geometry(), QRect(4, 4, W / 2 - 6, H - 8));
  EXPECT_EQ(Frame.findChild<TChartWidget*>("Chart8")->geometry(),
            QRect(W / 2 + 2, 4, W / 2 - 6, H - 8));

  // The atlas blinks only while its page is shown.
  auto* Atlas = Frame.findChild<TAtlasPage*>("tsAtlas");
  ASSERT_TRUE(Atlas);
  EXPECT_FALSE(Atlas->Timer()->isActive());
  Frame.SetCurrentPage("Атлас");
  QApplication::processEvents();
  EXPECT_TRUE(Atlas->Timer()->isActive());
  Frame.SetCurrentPage("Меридианы");
  QApplication::processEvents();
  EXPECT_FALSE(Atlas->Timer()->isActive());

  // A marker edit refills the pages: the analysis counts one interval fewer.
  int Done = 0;
  QObject::connect(&Frame, &TfmSignalsview::AnalysisDone, [&] { ++Done; });
  Frame.SetCurrentPage("ЭКГ");
  QApplication::processEvents();
  Paint();
  const std::string N = Frame.Result().Index.Text("N");
  OpenMenu((M()[3].XPos + M()[4].XPos) / 2);
  Choose("N1");
  EXPECT_EQ(Done, 1);
  EXPECT_EQ(std::stoi(Frame.Result().Index.Text("N")), std::stoi(N) - 1);
  EXPECT_EQ(Frame.RRDocChart().Series(0).Count(), Frame.Editor().IntervalCount());
  EXPECT_TRUE(Frame.findChild<QTextEdit*>("rvStat2")->toPlainText().contains(
      QString::fromStdString(Frame.Result().Index.Text("Mean"))));
}

// Damaged, foreign or odd signal files: the frame shows what there is and keeps working
// (painting, the menu, an edit). Beat times that are not numbers or not in order are told,
// with the file and the record, and give no markers and no results.
TEST_F(SignalsView, OddSignalFilesLeaveAWorkingFrame) {
  Frame.Tell = [this](const QString& Text) { Told << Text; };
  Frame.resize(900, 600);
  Frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame));
  Chart1 = Frame.findChild<TChartWidget*>("Chart1");
  Menu = Frame.findChild<QMenu*>("PopupMenu1");
  const std::string Header = SignalFileHeader("X");
  auto Records = [](std::initializer_list<std::pair<float, float>> R) {
    std::string B;
    for (auto [A, C] : R) {
      B.append(reinterpret_cast<const char*>(&A), 4);
      B.append(reinterpret_cast<const char*>(&C), 4);
    }
    return B;
  };
  struct TCase {
    const char* Name;
    std::string ECG, RR; // file contents; "-" for no file
    std::size_t Markers;
    int BadRecord = 0; // the record the message names; 0: no message
  };
  const std::string Ecg4s = [&] {
    std::string B = Header;
    for (int i = 0; i < 4 * 512; ++i)
      B += Records({{i / 512.0f, float(100 * std::sin(i / 20.0))}});
    return B;
  }();
  const std::vector<TCase> Cases = {
      {"no files", "-", "-", 0},
      {"empty files", "", "", 0},
      {"foreign bytes", "PK\x03\x04 not a signal file", "<html></html>", 0},
      {"truncated record", Ecg4s, Header + Records({{1, 1}, {2, 1}}) + "abc", 2},
      {"one marker", Ecg4s, Header + Records({{1.5f, 1}}), 1},
      {"out of order", Ecg4s, Header + Records({{2, 1}, {1, 1}, {3, 1}}), 0, 2},
      {"equal times", Ecg4s, Header + Records({{1, 1}, {1, 0}, {2, 1}}), 0, 2},
      {"beyond the ECG", Ecg4s, Header + Records({{1, 1}, {3.5f, 1}, {6, 1}}), 3},
      {"not a number", Ecg4s, Header + Records({{1, 1}, {NAN, 1}, {2, 1}}), 0, 2},
      {"infinite", Ecg4s, Header + Records({{1, 1}, {2, 1}, {INFINITY, 1}}), 0, 3},
  };
  int n = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder = Dir.Path() / "P" / ("E" + std::to_string(++n));
    fs::create_directories(Folder);
    if (C.ECG != "-")
      WriteBytes(Folder / "ECG.bfd", C.ECG);
    if (C.RR != "-")
      WriteBytes(Folder / "RR.bfd", C.RR);
    Told.clear();
    Frame.SetSessionID(Folder.string() + "/");
    Paint();
    EXPECT_EQ(M().size(), C.Markers);
    // RR.bfd could be read and used
    EXPECT_EQ(Frame.HasResults(), C.RR != "-" && !C.RR.empty() && C.BadRecord == 0);
    if (C.BadRecord != 0) {
      ASSERT_EQ(Told.size(), 1);
      EXPECT_TRUE(Told[0].startsWith(ToQString("Файл " + Folder.string() +
                                               "/RR.bfd повреждён: время удара в записи " +
                                               std::to_string(C.BadRecord) + " ")))
          << Told[0].toStdString();
      EXPECT_FALSE(Frame.Result().Index.Has("N"));
    } else {
      EXPECT_TRUE(Told.isEmpty());
    }
    // The menu opens anywhere and an inserted marker is analysed.
    const int X = Chart1->Chart().PlotRect().center().x();
    OpenMenu(X);
    Choose("N3");
    EXPECT_EQ(M().size(), C.Markers + 1);
    Frame.Undo();
    EXPECT_EQ(M().size(), C.Markers);
    Frame.DiscardChanges();
  }
}

// The command line edits the same stored corrections the frame shows and saves.
TEST_F(SignalsView, CommandLineAgreesWithTheFrame) {
  const fs::path Cli = fs::path(KESAN_APP_DIR) / "kesan-ritm-cli";
  if (!fs::exists(Cli))
    GTEST_SKIP() << "kesan-ritm-cli is not built";
  WriteExam(Dir.Path() / "P" / "E", 8, EveryBeat(0.5f, 0.8f, 8));
  const std::string Folder = Dir.Dir() + "P/E";
  auto Run = [&](const std::string& Args) {
    return std::system(("'" + Cli.string() + "' " + Args + " >/dev/null 2>&1").c_str());
  };
  ASSERT_EQ(Run("markers '" + Folder + "' --exclude 2 --delete 7 --insert 3.3 --move 1 0.45"), 0);
  // Out of range or past a neighbour: refused, nothing stored.
  EXPECT_NE(Run("markers '" + Folder + "' --exclude 10"), 0);
  EXPECT_NE(Run("markers '" + Folder + "' --move 2 2.2"), 0);

  // Both classify the intervals after every edit (the deleted marker leaves a missed beat,
  // the inserted one an extra beat) and exclude what is not normal.
  TMarkerEditor Expected;
  TRRList Recorded;
  ASSERT_TRUE(LoadRRMarkers(Folder + "/RR.bfd", Recorded));
  Expected.SetAutoExclude(true);
  Expected.Load(Recorded);
  Expected.SetExcluded(1, true);
  Expected.Delete(6);
  Expected.Insert(3.3f * 1000.0f); // seconds as the command line reads them
  Expected.Move(0, 0.45f * 1000.0f);

  Open(8, EveryBeat(0.5f, 0.8f, 8)); // the same recording: the stored corrections fit
  EXPECT_TRUE(SameMarkers(M(), Expected.Markers()));
  EXPECT_TRUE(Told.isEmpty());

  // Corrected in the frame and saved: the command line's export is the button's.
  OpenMenu((M()[7].XPos + M()[8].XPos) / 2);
  Choose("N1");
  Frame.findChild<QToolButton*>("sbSave")->click();
  const fs::path FromCli = Dir.Path() / "cli.txt", FromFrame = Dir.Path() / "frame.txt";
  ASSERT_EQ(Run("export-rr '" + Folder + "' '" + FromCli.string() + "'"), 0);
  ASSERT_TRUE(Frame.ExportRRIntervals(QString::fromStdString(FromFrame.string())));
  auto Read = [](const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(Read(FromCli), Read(FromFrame));
  EXPECT_FALSE(Read(FromCli).empty());

  // --revert goes back to the recording and the corrections file goes away.
  ASSERT_EQ(Run("markers '" + Folder + "' --revert"), 0);
  EXPECT_FALSE(fs::exists(MarkerEditsPath(Folder + "/")));
}

// Pictures of every page for a person to look at: KESAN_SCREENSHOT_EXAM names an
// examination folder and KESAN_SCREENSHOT_DIR the folder for the PNG files.
TEST(SignalsViewPictures, EveryPage) {
  const char* ExamDir = std::getenv("KESAN_SCREENSHOT_EXAM");
  const char* OutDir = std::getenv("KESAN_SCREENSHOT_DIR");
  if (!ExamDir || !OutDir)
    GTEST_SKIP() << "KESAN_SCREENSHOT_EXAM and KESAN_SCREENSHOT_DIR not set";
  SetAppPathForTesting(KESAN_APP_DIR); // the conclusion template and the atlas
  TfmSignalsview Frame;
  Frame.resize(1280, 800);
  Frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Frame));
  Frame.SetSessionID(std::string(ExamDir) + (std::string(ExamDir).back() == '/' ? "" : "/"));
  int i = 0;
  for (const QString& Page : Frame.PageCaptions()) {
    Frame.SetCurrentPage(Page);
    QApplication::processEvents();
    Frame.grab().save(QStringLiteral("%1/page%2.png").arg(OutDir).arg(++i));
  }
  // Zoomed in around beat 3 (the RR chart's click puts it at the window's start).
  Frame.SetCurrentPage("ЭКГ");
  for (int z = 0; z < 3; ++z)
    Frame.ZoomIn();
  auto* Bar = Frame.findChild<QScrollBar*>("ScrollBar1");
  const auto& M = Frame.Editor().Markers();
  if (M.size() > 3 && Frame.Result().RealSessionDuration > 0)
    Bar->setValue(
        int((M[2].Rtime - 100) / 1000.0 / Frame.Result().RealSessionDuration * Bar->maximum()));
  QApplication::processEvents();
  Frame.grab().save(QStringLiteral("%1/ecg-zoomed.png").arg(OutDir));
  for (int z = 0; z < 4; ++z)
    Frame.ZoomIn();
  QApplication::processEvents();
  Frame.grab().save(QStringLiteral("%1/ecg-0125.png").arg(OutDir));

  // During an edit: the context menu over marker 3 (the menu is a window of its own).
  for (int z = 0; z < 4; ++z)
    Frame.ZoomOut();
  auto* Chart1 = Frame.findChild<TChartWidget*>("Chart1");
  Chart1->repaint();
  if (M.size() > 3) {
    const QPoint At(M[2].XPos, Chart1->Chart().PlotRect().center().y());
    QTest::mouseMove(Chart1, At);
    QTest::mousePress(Chart1, Qt::RightButton, {}, At);
    auto* Menu = Frame.findChild<QMenu*>("PopupMenu1");
    QApplication::processEvents();
    Menu->grab().save(QStringLiteral("%1/ecg-menu.png").arg(OutDir));
    Menu->hide();
  }
}

// A doubled and a missed marker are shown as suspects, one key brings each into view, and
// one click repairs it; finding the beats again in the ECG gives every true beat back.
TEST_F(SignalsView, SuspectBeatsAreReviewedAndRepaired) {
  const std::vector<float> Beats = EveryBeat(0.5f, 0.8f, 40);
  std::vector<float> Markers = Beats;
  Markers.erase(Markers.begin() + 30);                    // missed
  Markers.insert(Markers.begin() + 11, Beats[10] + 0.3f); // a T wave taken for a beat
  WithoutAutoExclusion(); // the suspects are the intervals no classification excluded
  Open(40, Beats);
  UseMarkers(Markers);
  auto* Count = Frame.findChild<QLabel*>("lbSuspects");
  ASSERT_TRUE(Count);
  EXPECT_EQ(Count->text(), "Подозрительных: 2");
  ASSERT_EQ(Frame.Suspects().size(), 2u);
  EXPECT_EQ(Frame.Suspects()[0].Marker, 11);

  // F3: the first suspect comes into the ECG window.
  QTest::keyClick(&Frame, Qt::Key_F3);
  ASSERT_EQ(Frame.CurrentSuspect(), 0);
  const double At = M()[11].Rtime / kDayMs;
  const TChartAxis& Axis = Chart1->Chart().BottomAxis;
  EXPECT_GE(At, Axis.Minimum);
  EXPECT_LE(At, Axis.Maximum);
  Frame.findChild<QToolButton*>("sbSuspectDelete")->click();
  EXPECT_EQ(Frame.Editor().Count(), int(Markers.size()) - 1);
  EXPECT_EQ(Count->text(), "Подозрительных: 1");

  QTest::keyClick(&Frame, Qt::Key_F3);
  const TSuspectBeat Missed = Frame.Suspects()[std::size_t(Frame.CurrentSuspect())];
  EXPECT_EQ(Missed.Kind, TSuspectKind::Long);
  Frame.findChild<QToolButton*>("sbSuspectExclude")->click();
  EXPECT_TRUE(M()[std::size_t(Missed.Interval)].IsBad);
  EXPECT_EQ(Count->text(), "Подозрительных: 0");
  EXPECT_FALSE(Frame.findChild<QToolButton*>("sbNextSuspect")->isEnabled());

  // Found again in the ECG: every beat, stored as the corrections; the recording's markers
  // are still one click away.
  TDetectorSettings Auto;
  Auto.Kind = TDetectorKind::Threshold;
  ASSERT_TRUE(Frame.RedetectBeats(Auto));
  ASSERT_EQ(M().size(), Beats.size());
  for (std::size_t K = 0; K < Beats.size(); ++K)
    EXPECT_NEAR(M()[K].Rtime, Beats[K] * 1000, 4) << K;
  EXPECT_TRUE(fs::exists(Exam + "RRedit.txt"));
  EXPECT_FALSE(Frame.IsModified());
  Frame.RevertMarkers();
  EXPECT_EQ(Frame.Editor().Count(), int(Markers.size()));
}

namespace {

// What the window last painted of W (the screen's copy, not a fresh rendering).
QImage OnScreen(QWidget* W) {
  QWidget* Top = W->window();
  const QPoint At = W->mapTo(Top, QPoint(0, 0));
  return W->screen()->grabWindow(Top->winId(), At.x(), At.y(), W->width(), W->height()).toImage();
}

// The suspect orange and the darker colour of the current suspect.
bool IsSuspectOrange(QRgb C) {
  return qRed(C) > 230 && qGreen(C) > 110 && qGreen(C) < 170 && qBlue(C) < 60;
}
bool IsCurrentMark(QRgb C) {
  return qRed(C) > 160 && qRed(C) < 215 && qGreen(C) > 45 && qGreen(C) < 95 && qBlue(C) < 40;
}

// Rows of the plot's middle (clear of the interval labels) where a pixel within 2 columns
// of X is Colour, as a share of those rows.
double ColumnShare(const QImage& Image, const QRect& Plot, int X, bool (*Colour)(QRgb)) {
  int Rows = 0, Hits = 0;
  for (int Y = Plot.top() + 30; Y < Plot.bottom() - 15; ++Y, ++Rows)
    for (int Dx = -2; Dx <= 2; ++Dx)
      if (X + Dx >= 0 && X + Dx < Image.width() && Colour(Image.pixel(X + Dx, Y))) {
        ++Hits;
        break;
      }
  return Rows > 0 ? double(Hits) / Rows : 0;
}

} // namespace

// Every edit shows its suspects at once: the orange marks on the ECG sit on the suspect
// markers of the edited list, also where a deletion shifted the markers or an exclusion
// resolved the suspect, without any further repaint.
TEST_F(SignalsView, SuspectMarksFollowEachEditAtOnce) {
  WithoutAutoExclusion(); // the suspects are the intervals no classification excluded
  const std::vector<float> Beats = EveryBeat(0.5f, 0.8f, 40);
  std::vector<float> Markers = Beats;
  Markers.erase(Markers.begin() + 9); // a missed beat
  Open(40, Beats);
  UseMarkers(Markers);
  const QRect Plot = Chart1->Chart().PlotRect();
  auto Check = [&](const char* Step, int Suspect) {
    SCOPED_TRACE(Step);
    const QImage Shown = OnScreen(Chart1); // as the edit left it: no event is processed
    for (int K = 0; K < int(M().size()); ++K) {
      const int X = M()[std::size_t(K)].XPos;
      if (X < Plot.left() + 3 || X > Plot.right() - 3)
        continue;
      if (K == Suspect)
        EXPECT_GT(ColumnShare(Shown, Plot, X, IsSuspectOrange), 0.9) << "marker " << K;
      else
        EXPECT_LT(ColumnShare(Shown, Plot, X, IsSuspectOrange), 0.1) << "marker " << K;
    }
    ASSERT_EQ(Frame.Suspects().size(), Suspect >= 0 ? 1u : 0u);
    // The RR chart colours the interval that ends at the suspect.
    const TChartSeries& RR = RRChart()->Chart().Series(0);
    for (int I = 0; I < RR.Count(); ++I)
      EXPECT_EQ(RR.ColorAt(I) == kSuspectColor, I == Suspect - 1) << "interval " << I;
  };
  Check("loaded", 9);
  // Each edit through the menu, with no repaint but the frame's own.
  auto Edit = [&](int X, const char* Name) {
    OpenMenu(X);
    Item(Name)->trigger();
    Menu->hide();
  };
  Edit(M()[0].XPos, "N4"); // a deletion before the suspect: every later index shifts
  Check("first marker deleted", 8);
  Edit((M()[7].XPos + M()[8].XPos) / 2, "N1"); // the suspect's interval excluded
  Check("its interval excluded", -1);
  QTest::keyClick(&Frame, Qt::Key_Z, Qt::ControlModifier);
  Check("undone", 8);
}

// F3 goes through every suspect in time order, whichever of them the practitioner repairs
// on the way (a repair shortens the list), and the current one stands out on both charts
// and in the count.
TEST_F(SignalsView, NextSuspectVisitsEverySuspectInTimeOrder) {
  WithoutAutoExclusion(); // the suspects are the intervals no classification excluded
  const std::vector<float> Beats = EveryBeat(0.5f, 0.8f, 60);
  std::vector<float> Markers = Beats;
  for (int Missed : {60, 45, 30, 15})
    Markers.erase(Markers.begin() + Missed);
  Open(60, Beats);
  UseMarkers(Markers);
  ASSERT_EQ(Frame.Suspects().size(), 4u);
  std::vector<float> Expected; // the beat ending each long interval
  for (const TSuspectBeat& S : Frame.Suspects())
    Expected.push_back(M()[std::size_t(S.Marker)].Rtime);
  auto* Current = Frame.findChild<QLabel*>("lbCurrentSuspect");
  auto* Delete = Frame.findChild<QToolButton*>("sbSuspectDelete");
  ASSERT_TRUE(Current && Delete);
  EXPECT_FALSE(Current->isVisible());
  EXPECT_FALSE(Delete->isEnabled()); // nothing in view to repair yet

  std::vector<float> Visited;
  // F3, then check that the current suspect is the one marked, and only it.
  auto Next = [&](int Remaining) {
    QTest::keyClick(&Frame, Qt::Key_F3);
    QApplication::processEvents();
    const int K = Frame.CurrentSuspect();
    ASSERT_GE(K, 0);
    const int Marker = Frame.Suspects()[std::size_t(K)].Marker;
    Visited.push_back(M()[std::size_t(Marker)].Rtime);
    EXPECT_TRUE(Current->isVisible());
    EXPECT_EQ(Current->text(), QStringLiteral("Текущий: %1 из %2").arg(K + 1).arg(Remaining));
    EXPECT_TRUE(Delete->isEnabled());
    const QImage ECG = OnScreen(Chart1);
    EXPECT_GT(
        ColumnShare(ECG, Chart1->Chart().PlotRect(), M()[std::size_t(Marker)].XPos, IsCurrentMark),
        0.9);
    const TChart& RR = RRChart()->Chart();
    const QImage RRShown = OnScreen(RRChart());
    for (int J = 0; J < int(Frame.Suspects().size()); ++J) {
      const int X = int(RR.BottomAxis.CalcPosValue(Frame.Suspects()[std::size_t(J)].Marker));
      const double Share = ColumnShare(RRShown, RR.PlotRect(), X, IsCurrentMark);
      if (J == K)
        EXPECT_GT(Share, 0.9) << "RR chart, suspect " << J;
      else
        EXPECT_LT(Share, 0.1) << "RR chart, suspect " << J;
    }
  };
  Next(4);
  Frame.findChild<QToolButton*>("sbSuspectExclude")->click(); // one click: no longer a suspect
  EXPECT_EQ(Frame.CurrentSuspect(), -1);
  EXPECT_FALSE(Current->isVisible());
  EXPECT_FALSE(Delete->isEnabled());
  Next(3);
  // Excluded through the menu instead: the list shrinks the same way.
  const int Marker = Frame.Suspects()[std::size_t(Frame.CurrentSuspect())].Marker;
  OpenMenu((M()[std::size_t(Marker) - 1].XPos + M()[std::size_t(Marker)].XPos) / 2);
  Choose("N1");
  EXPECT_EQ(Frame.CurrentSuspect(), -1);
  Next(2);
  Frame.findChild<QToolButton*>("sbSuspectAccept")->click();
  Next(1);
  EXPECT_EQ(Visited, Expected);
  // After the last one, the first again (the only one left).
  QTest::keyClick(&Frame, Qt::Key_F3);
  EXPECT_EQ(Frame.CurrentSuspect(), 0);
}

// Under five minutes of analysed intervals the VLF values are no estimate, and the spectrum
// page and both index tables say so; from five minutes on they do not.
TEST_F(SignalsView, ShortRecordingSaysVLFIsNotAssessed) {
  const QString Note = QStringLiteral("VLF не оценивается: запись короче 5 минут");
  Open(180, EveryBeat(0.5f, 0.8f, 180));
  auto* T1 = Frame.findChild<QTextEdit*>("rvSpectr");
  auto* T2 = Frame.findChild<QTextEdit*>("rvStat2");
  auto* Chart4 = Frame.findChild<TChartWidget*>("Chart4");
  ASSERT_TRUE(T1 && T2 && Chart4);
  auto Shown = [&] {
    // The chart's note: a framed text in the note colour over the plot.
    const QImage Chart = ChartToImage(Chart4->Chart(), QSize(800, 500));
    int NoteColoured = 0;
    for (int Y = 0; Y < Chart.height(); ++Y)
      for (int X = 0; X < Chart.width(); ++X) {
        const QRgb C = Chart.pixel(X, Y);
        NoteColoured +=
            qRed(C) > 100 && qRed(C) < 160 && qGreen(C) > 30 && qGreen(C) < 70 && qBlue(C) < 30;
      }
    return std::array<bool, 3>{T1->toPlainText().contains(Note), T2->toPlainText().contains(Note),
                               NoteColoured > 100};
  };
  EXPECT_EQ(Shown(), (std::array<bool, 3>{true, true, true}));
  EXPECT_TRUE(T1->toPlainText().contains("VLF, мс^2")); // the values stay, with the note

  WriteExam(Dir.Path() / "P" / "E6", 360, EveryBeat(0.5f, 0.8f, 360));
  Frame.SetSessionID(Dir.Dir() + "P/E6/");
  EXPECT_EQ(Shown(), (std::array<bool, 3>{false, false, false}));
}

// The classification as the practitioner meets it: the statement over the chart, the marks
// of the excluded intervals on both charts, the reason on hover, and an ectopic beat's two
// intervals excluded together.
TEST_F(SignalsView, AutomaticExclusionsAreMarkedExplainedAndCoupled) {
  std::vector<float> Beats = {0.4f};
  for (int i = 0; i < 70; ++i) {
    float RR = 0.8f + 0.035f * float(std::sin(i * 1.46));
    if (i == 5)
      RR = 0.52f; // a ventricular beat ends interval 6 ...
    if (i == 6)
      RR = 1.08f; // ... and its pause is interval 7
    Beats.push_back(Beats.back() + RR);
  }
  Open(60, Beats);
  auto* Statement = Frame.findChild<QLabel*>("lbAutoExcluded");
  ASSERT_TRUE(Statement);
  EXPECT_EQ(Statement->text(), "Исключено автоматически: 2 из 70 интервалов");
  EXPECT_TRUE(M()[5].IsBad && M()[5].AutoBad && M()[6].IsBad && M()[6].AutoBad);

  // Marked: the label of the interval on the ECG chart, the point on the RR chart.
  const QImage Shot = Chart1->grab().toImage();
  auto LabelHas = [&](int Interval, const QColor& Colour) { // the label box right of the marker
    const int Top = Chart1->Chart().PlotRect().top() + 2;
    for (int X = M()[std::size_t(Interval)].XPos + 7; X < M()[std::size_t(Interval)].XPos + 40; ++X)
      for (int Y = Top; Y < Top + 10; ++Y)
        if (Shot.pixelColor(X, Y) == Colour)
          return true;
    return false;
  };
  EXPECT_TRUE(LabelHas(5, kECGAutoExcludedLabel));
  EXPECT_FALSE(LabelHas(4, kECGAutoExcludedLabel));
  EXPECT_TRUE(LabelHas(4, QColor(255, 255, 191)));
  auto* Chart3 = Frame.findChild<TChartWidget*>("Chart3");
  const TChartSeries& RR = Chart3->Chart().Series(0);
  EXPECT_EQ(RR.ColorAt(5), kRRAutoExcludedColor);
  EXPECT_EQ(RR.ColorAt(4), kRRIncludedColor);

  // Explained on hover, on both charts.
  QTest::mouseMove(Chart1, At((M()[5].XPos + M()[6].XPos) / 2));
  EXPECT_EQ(Chart1->toolTip(), "Интервал 6 (520 мс): экстрасистола: преждевременный интервал. "
                               "Исключён из обработки автоматически.");
  QTest::mouseMove(Chart1, At((M()[3].XPos + M()[4].XPos) / 2));
  EXPECT_EQ(Chart1->toolTip(), "");
  const TChartAxis& Bottom = Chart3->Chart().BottomAxis;
  QTest::mouseMove(Chart3,
                   QPoint(int(Bottom.CalcPosValue(7)), Chart3->Chart().PlotRect().center().y()));
  EXPECT_TRUE(Chart3->toolTip().contains("компенсаторная пауза"))
      << Chart3->toolTip().toStdString();

  // Taken back into the analysis one by one, the two stay in (accepted); excluding the early
  // one again takes its pause out with it.
  for (int i : {5, 6}) {
    OpenMenu((M()[std::size_t(i)].XPos + M()[std::size_t(i) + 1].XPos) / 2);
    Choose("N2");
  }
  EXPECT_EQ(Statement->text(), "Исключено автоматически: 0 из 70 интервалов");
  QTest::mouseMove(Chart1, At((M()[6].XPos + M()[7].XPos) / 2));
  EXPECT_TRUE(Chart1->toolTip().contains("Принят как есть")) << Chart1->toolTip().toStdString();
  OpenMenu((M()[5].XPos + M()[6].XPos) / 2);
  Choose("N1");
  EXPECT_TRUE(M()[5].IsBad && !M()[5].AutoBad);
  EXPECT_TRUE(M()[6].IsBad && !M()[6].AutoBad);
  const int Runs = Frame.AnalysisRuns();
  Frame.Undo(); // one step
  EXPECT_FALSE(M()[5].IsBad || M()[6].IsBad);
  EXPECT_EQ(Frame.AnalysisRuns(), Runs + 1);
}

TEST_F(SignalsView, ConclusionIsShownAsPaperInTheDarkSkin) {
  // The conclusion prints black on white; a dark skin must not turn its page dark, where the
  // template's black values cannot be read.
  TSkinManager Skins;
  ASSERT_TRUE(Skins.SetActiveSkin(QStringLiteral("Графит")));
  Open(8, EveryBeat(0.5f, 0.8f, 8));
  Frame.SetCurrentPage("Статистика");
  QApplication::processEvents();
  auto* Page = Frame.findChild<QTextEdit*>("rvECGConclusion");
  ASSERT_NE(Page, nullptr);
  const QImage Shot = Page->viewport()->grab().toImage();
  EXPECT_EQ(QColor(Shot.pixel(Shot.width() - 3, Shot.height() - 3)), QColor(Qt::white));
  Skins.SetActiveSkin(TSkinManager::kDefaultSkin);
}

// On a worker the frame empties at once and shows the load, and each edit, when its run is
// applied, exactly as the same steps at once show them; a run overtaken by a newer load or
// edit is dropped, and so is one whose frame moved on or is gone.
TEST_F(SignalsView, WorkerRunsGiveTheSameResultsAndOvertakenOnesAreDropped) {
  const std::string AppFolder = AppPath();
  SetAppPathForTesting(KESAN_APP_DIR); // the conclusion template
  Open(30, EveryBeat(0.5f, 0.8f, 30));
  const std::vector<std::string> Loaded = Frame.Result().HRV.Record().Lines;
  const float V = Frame.V, P = Frame.P, K = Frame.K;
  const int Points = Chart1->Chart().Series(0).Count();
  auto* Progress = Frame.findChild<QWidget*>("pbAnalysis");
  ASSERT_NE(Progress, nullptr);
  auto* Conclusion = Frame.findChild<QTextEdit*>("rvECGConclusion");
  Frame.SetCurrentPage("Статистика");
  const QByteArray ConclusionRtf = WriteRtf(*Conclusion->document());
  const QTextDocument* FilledHere = Conclusion->document();
  ASSERT_FALSE(Conclusion->document()->isEmpty());
  Frame.SetCurrentPage("ЭКГ");

  TManualExecutor Worker;
  Frame.SetExecutor(&Worker);
  Frame.SetSessionID("");
  Frame.SetSessionID(Exam); // overtakes the empty frame's run
  EXPECT_TRUE(Frame.Analysing());
  EXPECT_EQ(Frame.Editor().Count(), 0);
  EXPECT_FALSE(Frame.HasResults());
  EXPECT_FALSE(Progress->isVisible()); // not at once: only a run that takes a while shows it
  EXPECT_TRUE(QTest::qWaitFor([&] { return Progress->isVisible(); }, 10000));
  const int Runs = Frame.AnalysisRuns();
  Worker.Drain();
  EXPECT_EQ(Frame.AnalysisRuns(), Runs + 1);
  EXPECT_FALSE(Frame.Analysing());
  EXPECT_FALSE(Progress->isVisible());
  EXPECT_EQ(Frame.Result().HRV.Record().Lines, Loaded);
  EXPECT_EQ(Frame.V, V);
  EXPECT_EQ(Frame.P, P);
  EXPECT_EQ(Frame.K, K);
  EXPECT_EQ(Chart1->Chart().Series(0).Count(), Points);
  EXPECT_EQ(Frame.Editor().Count(), 37);
  // The conclusion was filled ahead on the worker, the same to the byte.
  Frame.SetCurrentPage("Статистика");
  EXPECT_NE(Conclusion->document(), FilledHere);
  EXPECT_EQ(WriteRtf(*Conclusion->document()), ConclusionRtf);
  Frame.SetCurrentPage("ЭКГ");

  // Undo and redo in a row: the undo's run finishes first and is dropped.
  ASSERT_TRUE(Frame.Editor().SetExcluded(3, true));
  Frame.Undo();
  Frame.Redo();
  ASSERT_TRUE(Worker.RunNext());
  ASSERT_TRUE(Worker.DeliverNext());
  EXPECT_EQ(Frame.AnalysisRuns(), Runs + 1);
  Worker.Drain();
  EXPECT_EQ(Frame.AnalysisRuns(), Runs + 2);
  TExaminationResult AtOnce;
  AtOnce.Markers = Frame.Editor().Markers();
  AtOnce.Options = Frame.Result().Options;
  ReanalyseMarkers(AtOnce);
  EXPECT_TRUE(Frame.Editor().Markers()[3].IsBad);
  EXPECT_EQ(Frame.Result().HRV.Record().Lines, AtOnce.HRV.Record().Lines);
  EXPECT_NE(Frame.Result().HRV.Record().Lines, Loaded);

  // Leaving while the load runs: the empty frame stays empty.
  Frame.SetSessionID("");
  Worker.Drain();
  Frame.SetSessionID(Exam);
  Frame.SetSessionID("");
  Worker.Drain();
  EXPECT_EQ(Frame.Editor().Count(), 0);
  EXPECT_TRUE(Frame.Result().ExamID.empty());
  EXPECT_EQ(Chart1->Chart().Series(0).Count(), 0);

  // A frame closed while its run is out.
  {
    auto Other = std::make_unique<TfmSignalsview>();
    Other->SetExecutor(&Worker);
    Other->SetSessionID(Exam);
    ASSERT_TRUE(Worker.RunNext());
  }
  Worker.Drain();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  Frame.SetExecutor(nullptr);
  SetAppPathForTesting(AppFolder);
}

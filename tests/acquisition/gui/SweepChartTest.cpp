#include "acquisition/gui/SweepChart.h"

#include <gtest/gtest.h>

TEST(SweepChart, LooksLikeTheRecordingWindow) {
  TChart C;
  SetupSweepChart(C);
  EXPECT_EQ(C.Title.Lines, (QStringList{"ЭКГ ", " "}));
  EXPECT_EQ(C.BottomAxis.Title, "Время, мин:сек.мс");
  EXPECT_EQ(C.BottomAxis.LabelText(65.4321 / 86400), "01:05.432");
  SetSweepScale(C, 400, -400, 10.0 / 86400, 5.0 / 86400);
  EXPECT_DOUBLE_EQ(C.LeftAxis.Minimum, -400);
  EXPECT_DOUBLE_EQ(C.LeftAxis.Maximum, 400);
  EXPECT_DOUBLE_EQ(C.BottomAxis.Maximum * 86400, 15);
  SetSweepBeatText(C, "(RR = 800 мс; Пульс = 75 уд./мин.)");
  EXPECT_EQ(C.Title.Lines[1], "(RR = 800 мс; Пульс = 75 уд./мин.)");
  SweepSignal(C).Add(11.0 / 86400, 100);
  SweepBeats(C).Add(11.0 / 86400, 100);
  EXPECT_FALSE(SweepBeats(C).Image.isNull());
  EXPECT_EQ(SweepBeats(C).Style, TPointSeries::Picture);
}

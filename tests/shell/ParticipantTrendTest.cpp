// A participant's examinations as a trend: order, values, changes, and the comparison helpers.
#include "shell/ParticipantTrend.h"

#include "ShellFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

TEST(ParticipantTrend, CompleteExaminationsInDateOrderWithTheirIndicesAndChanges) {
  TTempDir T;
  // Folder order differs from date order; one examination is unfinished, one has no
  // signal files and one holds too few beats to analyse.
  const auto IDs = MakeFixtureDatabase(T.Dir(), {{"Анна",
                                                  "W",
                                                  {{"12-04-2011 10:00", "1", 300, 0.80},
                                                   {"05-03-2010 14:07", "1", 300, 0.90},
                                                   {"01-01-2012 09:00", ""},
                                                   {"20-05-2011 08:30", "1", 0},
                                                   {"03-06-2011 12:00", "1", 2},
                                                   {"30-12-2010 23:59", "1", 300, 0.70}},
                                                  {}}});
  const std::string P = IDs[0];

  const auto Exams = CompleteExaminations(P);
  ASSERT_EQ(Exams.size(), 5u);
  EXPECT_EQ(Exams[0].ID, P + "Testblock02/");
  EXPECT_EQ(Exams[1].ID, P + "Testblock06/");
  EXPECT_EQ(Exams[2].ID, P + "Testblock01/");
  EXPECT_EQ(Exams[3].ID, P + "Testblock04/");
  EXPECT_EQ(Exams[4].ID, P + "Testblock05/");

  const TParticipantTrend Trend = BuildParticipantTrend(P);
  EXPECT_EQ(Trend.Name, "Анна");
  ASSERT_EQ(Trend.Points.size(), 5u);
  const auto HR = [&](int i) { return Trend.Points[std::size_t(i)].Value(TTrendIndex::HR); };
  ASSERT_TRUE(HR(0) && HR(1) && HR(2));
  // Mean RR 0.9, 0.7, 0.8 s: the heart rate follows 60 / RR.
  EXPECT_NEAR(*HR(0), 60 / 0.9, 1.5);
  EXPECT_NEAR(*HR(1), 60 / 0.7, 1.5);
  EXPECT_NEAR(*HR(2), 60 / 0.8, 1.5);
  EXPECT_FALSE(Trend.Change(0, TTrendIndex::HR));
  EXPECT_NEAR(*Trend.Change(1, TTrendIndex::HR), *HR(1) - *HR(0), 1e-9);
  EXPECT_NEAR(*Trend.Change(2, TTrendIndex::HR), *HR(2) - *HR(1), 1e-9);

  // Every index of an analysed examination has a value, the factors included.
  for (int i = 0; i < kTrendIndexCount; ++i)
    EXPECT_TRUE(Trend.Points[0].Values[std::size_t(i)]) << TrendIndexInfo(TTrendIndex(i)).Short;
  const TTrendPoint& First = Trend.Points[0];
  // The blended profile, as the results window shows it, not the zeros of an unblended one.
  EXPECT_GT(*First.Value(TTrendIndex::V) + *First.Value(TTrendIndex::P) +
                *First.Value(TTrendIndex::K),
            1);

  // Not analysed: no values, a reason, and they do not break the chain of changes.
  for (int i : {3, 4}) {
    EXPECT_FALSE(Trend.Points[std::size_t(i)].Analysed) << i;
    EXPECT_FALSE(Trend.Points[std::size_t(i)].Error.empty()) << i;
    EXPECT_FALSE(Trend.Points[std::size_t(i)].Value(TTrendIndex::SDNN)) << i;
  }
  EXPECT_FALSE(Trend.Change(3, TTrendIndex::HR));

  // The table for spreadsheets: a row per examination, numbers as numbers, an empty cell
  // where nothing was computed, and the reason in the last column.
  const TTable Table = TrendTable(Trend);
  ASSERT_EQ(Table.Rows.size(), 5u);
  ASSERT_EQ(Table.Headers.size(), 3u + 2 * kTrendIndexCount + 1);
  EXPECT_EQ(Table.Headers[3], "ЧСС, уд./мин.");
  EXPECT_EQ(Table.Headers[4], "ЧСС, изменение");
  EXPECT_EQ(Table.Rows[0][0].Value, "05.03.2010 14:07");
  EXPECT_EQ(Table.Rows[0][0].Kind, TTableCell::TKind::Date);
  EXPECT_EQ(Table.Rows[1][3].Kind, TTableCell::TKind::Number);
  EXPECT_NEAR(std::stod(Table.Rows[1][4].Value), *Trend.Change(1, TTrendIndex::HR), 0.05);
  EXPECT_EQ(Table.Rows[0][4].Kind, TTableCell::TKind::Empty);
  EXPECT_EQ(Table.Rows[3][3].Kind, TTableCell::TKind::Empty);
  EXPECT_EQ(Table.Rows[3].back().Value, Trend.Points[3].Error);
  const std::string Csv = CsvText(Table, TCsvForm::Russian);
  EXPECT_EQ(Csv.rfind("\xEF\xBB\xBFДата обследования;", 0), 0u);
}

TEST(ParticipantTrend, DatesOrderAndShorten) {
  EXPECT_LT(*ExaminationDateMinutes("31-12-2010 23:59"),
            *ExaminationDateMinutes("01-01-2011 00:00"));
  EXPECT_EQ(*ExaminationDateMinutes("01-03-2012 00:00") -
                *ExaminationDateMinutes("28-02-2012 00:00"),
            2 * 24 * 60); // a leap year
  for (const char* Bad : {"", "2010-03-05 14:07", "05-13-2010 14:07", "05-03-2010 14:07x"})
    EXPECT_FALSE(ExaminationDateMinutes(Bad)) << Bad;
  EXPECT_EQ(ShortExaminationDate("05-03-2010 14:07"), "05.03.2010");
  EXPECT_EQ(ShortExaminationDate("вчера"), "вчера");
}

TEST(ParticipantTrend, DifferencesAndMeridiansThatChangedZone) {
  EXPECT_NEAR(*ValueDifference("72.5", "70"), -2.5, 1e-6);
  EXPECT_FALSE(ValueDifference("-", "70"));
  EXPECT_FALSE(ValueDifference("72", ""));

  TMeridians A{}, B{};
  A.fill(30);
  B.fill(40); // all stay in the norm
  A[2] = 10;  // significant exhaustion ...
  B[2] = 20;  // ... to slight exhaustion
  A[11] = 49; // norm ...
  B[11] = 50; // ... to slight tension: the upper bound belongs to the next zone
  const auto C = ChangedMeridians(A, B);
  ASSERT_EQ(C.size(), 2u);
  EXPECT_EQ(C[0].Meridian, 2);
  EXPECT_EQ(C[0].ZoneBefore, MeridianZoneOf(10));
  EXPECT_EQ(C[0].ZoneAfter, MeridianZoneOf(20));
  EXPECT_EQ(C[1].Meridian, 11);
  EXPECT_NE(C[1].ZoneBefore, C[1].ZoneAfter);
}

TEST(ParticipantTrend, SignatureChangesWithWhatTheTrendReads) {
  TTempDir T;
  const auto IDs = MakeFixtureDatabase(T.Dir(), {{"Анна", "W", {{}, {"06-03-2010 14:07"}}, {}}});
  const std::string Before = TrendSignature(IDs[0]);
  EXPECT_EQ(TrendSignature(IDs[0]), Before);
  std::ofstream(IDs[0] + "Testblock02/RRedit.txt") << "x";
  const std::string Edited = TrendSignature(IDs[0]);
  EXPECT_NE(Edited, Before);
  std::filesystem::create_directory(IDs[0] + "Testblock03");
  EXPECT_NE(TrendSignature(IDs[0]), Edited);
}

TEST(ParticipantTrend, TwoExaminationsSideBySide) {
  TTempDir T;
  const auto IDs = MakeFixtureDatabase(T.Dir(), {{"Анна",
                                                  "W",
                                                  {{"05-03-2010 14:07", "1", 300, 0.9},
                                                   {"06-03-2010 14:07", "1", 300, 0.7},
                                                   {"07-03-2010 14:07", "1", 2}},
                                                  {}}});
  const TExaminationComparison C =
      CompareExaminations(IDs[0] + "Testblock01/", IDs[0] + "Testblock02/");
  ASSERT_TRUE(C.FirstError.empty() && C.SecondError.empty());
  const auto Rows = ComparisonRows(C);
  // The index table, the band table (without their empty rows), the three factors.
  ASSERT_EQ(Rows.size(), 15u + 9u + 3u);
  EXPECT_EQ(Rows[0].Caption, "RRNN, мс");
  EXPECT_NEAR(*Rows[0].Difference, -200, 3); // mean RR 900 then 700 ms
  EXPECT_EQ(Rows[0].Decimals, 1);
  EXPECT_EQ(Rows.back().Caption, "Капха (К)");
  EXPECT_NEAR(*Rows.back().Difference, std::stod(Rows.back().Second) - std::stod(Rows.back().First),
              0.011);
  // An examination that cannot be analysed says why and gives no meridian changes.
  const TExaminationComparison Short =
      CompareExaminations(IDs[0] + "Testblock01/", IDs[0] + "Testblock03/");
  EXPECT_FALSE(Short.SecondError.empty());
  EXPECT_TRUE(Short.Meridians.empty());
}

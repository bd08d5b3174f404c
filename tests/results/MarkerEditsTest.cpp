#include "results/MarkerEdits.h"

#include "analysis/IntervalClassification.h"

#include "../SignalFixtures.h"
#include "../TempDir.h"
#include "acquisition/SignalFiles.h"
#include "base/Messages.h"
#include "base/Sha256.h"
#include "results/ExaminationAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TRRList Times(std::initializer_list<float> Ms) {
  TRRList L;
  for (float T : Ms)
    L.push_back({T, false, 0});
  return L;
}

std::vector<float> RtimesOf(const TRRList& L) {
  std::vector<float> Out;
  for (const auto& M : L)
    Out.push_back(M.Rtime);
  return Out;
}

std::vector<bool> BadOf(const TRRList& L) {
  std::vector<bool> Out;
  for (const auto& M : L)
    Out.push_back(M.IsBad);
  return Out;
}

class TRecordingMessages : public TMessageSink {
public:
  void ShowMessage(TMessageKind, TMessageButtons, const std::string& Text) override {
    Texts.push_back(Text);
  }
  std::vector<std::string> Texts;
};

// An examination folder with an RR.bfd of beats at the given times (s).
void WriteRR(const fs::path& Folder, const std::vector<float>& Seconds) {
  ASSERT_TRUE(WriteRRMarkers(Folder, Seconds));
}

std::string ReadText(const fs::path& P) {
  std::ifstream In(P, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

} // namespace

TEST(MarkerEditor, DeleteJoinsIntervalsAndThePreviousMarkerKeepsItsState) {
  TMarkerEditor E;
  E.Load(Times({0, 800, 1600, 2400, 3200}));
  ASSERT_TRUE(E.SetExcluded(1, true));  // interval 2 (800..1600)
  ASSERT_TRUE(E.SetExcluded(2, true));  // interval 3 (1600..2400)
  EXPECT_FALSE(E.SetExcluded(2, true)); // already excluded: no step
  EXPECT_FALSE(E.SetExcluded(4, true)); // the last marker starts no interval

  // Removing marker 2 (1600): 800..2400 keeps the state of the marker at 800 (excluded).
  ASSERT_TRUE(E.Delete(2));
  EXPECT_EQ(RtimesOf(E.Markers()), (std::vector<float>{0, 800, 2400, 3200}));
  EXPECT_EQ(BadOf(E.Markers()), (std::vector<bool>{false, true, false, false}));
  // Removing marker 1 (800, excluded): 0..2400 keeps the included state of marker 0.
  ASSERT_TRUE(E.Delete(1));
  EXPECT_EQ(BadOf(E.Markers()), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(E.Delete(3));
  EXPECT_FALSE(E.Delete(-1));
}

TEST(MarkerEditor, InsertAndMoveKeepTheOrder) {
  TMarkerEditor E;
  E.Load(Times({1000, 2000, 3000}));
  struct TCase {
    float At;
    int Index;
  };
  for (const TCase& C : {TCase{500, 0}, TCase{1500, 2}, TCase{9000, 5}}) {
    SCOPED_TRACE(C.At);
    EXPECT_EQ(E.Insert(C.At), C.Index);
    EXPECT_FALSE(E.Markers()[std::size_t(C.Index)].IsBad);
  }
  EXPECT_EQ(E.Insert(3000), -1); // a second beat at the time of one: no interval between them
  EXPECT_EQ(RtimesOf(E.Markers()), (std::vector<float>{500, 1000, 1500, 2000, 3000, 9000}));
  EXPECT_EQ(E.Insert(std::numeric_limits<float>::quiet_NaN()), -1);

  E.Load(Times({1000, 2000, 3000}));
  EXPECT_FALSE(E.Move(1, 1000)); // onto a neighbour
  EXPECT_FALSE(E.Move(1, 3500)); // past a neighbour
  EXPECT_FALSE(E.Move(1, 2000)); // no change
  EXPECT_FALSE(E.Move(3, 2500));
  EXPECT_TRUE(E.Move(1, 1001));
  EXPECT_TRUE(E.Move(0, -50)); // the first has no left neighbour
  EXPECT_TRUE(E.Move(2, 1e6f));
  EXPECT_EQ(RtimesOf(E.Markers()), (std::vector<float>{-50, 1001, 1e6f}));
}

// A drag keeps one painted column from the neighbours' columns, and writes times under the
// rule of Move: a drag and the command line's --move cannot disagree.
TEST(MarkerEditor, DragStopsInsideItsNeighboursUnderTheMoveRule) {
  TMarkerEditor E;
  TRRList L = Times({1000, 2000, 3000});
  for (int i = 0; i < 3; ++i)
    L[std::size_t(i)].XPos = 100 * (i + 1);
  E.Load(L);
  struct TCase {
    int Index, X, LastColumn, Column;
  };
  for (const TCase& C : {TCase{1, 250, 999, 250}, TCase{1, 400, 999, 299}, TCase{1, 50, 999, 101},
                         TCase{0, -50, 999, 1}, TCase{2, 900, 500, 500}, TCase{2, 150, 500, 201}}) {
    SCOPED_TRACE(C.X);
    EXPECT_EQ(E.DragColumn(C.Index, C.X, C.LastColumn), C.Column);
  }
  // Neighbours a column apart leave only the column between them.
  E.MutableMarkers()[0].XPos = 200;
  E.MutableMarkers()[2].XPos = 202;
  EXPECT_EQ(E.DragColumn(1, 900, 999), 201);
  EXPECT_EQ(E.DragColumn(1, -9, 999), 201);

  // What Move refuses, a drag refuses too, and takes no undo step for it.
  for (float Rtime : {1000.0f, 3000.0f, 3500.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(E.CanMoveTo(1, Rtime));
    EXPECT_FALSE(E.DragTo(1, Rtime));
  }
  EXPECT_FALSE(E.CanUndo());
  EXPECT_FALSE(E.EndDrag());
  EXPECT_TRUE(E.CanMoveTo(0, -50)); // the recording's start is the caller's to check
  EXPECT_FALSE(E.DragTo(3, 2500));
}

TEST(MarkerEditor, ADragIsOneUndoStepClassifiedWhenItEnds) {
  TRRList Regular;
  for (int i = 0; i <= 20; ++i)
    Regular.push_back({800.0f * float(i), false, 0});
  TMarkerEditor Dragged, Moved;
  for (TMarkerEditor* E : {&Dragged, &Moved}) {
    E->SetAutoExclude(true);
    TRRList L = Regular;
    ClassifyMarkers(L, true);
    E->Load(L);
  }
  const TRRList Before = Dragged.Markers();
  ASSERT_TRUE(Moved.Move(10, 7500));
  ASSERT_FALSE(SameMarkers(Moved.Markers(), Before)); // the early beat is classified apart

  for (float Rtime : {7900.0f, 7700.0f, 7500.0f})
    EXPECT_TRUE(Dragged.DragTo(10, Rtime));
  // Until the drag ends only the time changed.
  TRRList Expected = Before;
  Expected[10].Rtime = 7500;
  EXPECT_TRUE(SameMarkers(Dragged.Markers(), Expected));
  EXPECT_TRUE(Dragged.EndDrag());
  EXPECT_FALSE(Dragged.EndDrag());
  EXPECT_TRUE(SameMarkers(Dragged.Markers(), Moved.Markers()));
  EXPECT_TRUE(Dragged.Undo());
  EXPECT_TRUE(SameMarkers(Dragged.Markers(), Before));
  EXPECT_FALSE(Dragged.CanUndo());
}

TEST(MarkerEditor, UndoRedoRevertAndModified) {
  TMarkerEditor E;
  const TRRList Recorded = Times({0, 800, 1600});
  TRRList Stored = Recorded;
  Stored[0].IsBad = true;
  E.Load(Recorded, Stored);
  EXPECT_FALSE(E.Modified());
  EXPECT_TRUE(E.DiffersFromRecorded());
  EXPECT_FALSE(E.CanUndo());

  E.Insert(400);
  E.Delete(3);
  EXPECT_TRUE(E.Modified());
  EXPECT_EQ(RtimesOf(E.Markers()), (std::vector<float>{0, 400, 800}));
  ASSERT_TRUE(E.Undo());
  ASSERT_TRUE(E.Undo());
  EXPECT_FALSE(E.Undo());
  EXPECT_FALSE(E.Modified()); // back where it was loaded
  ASSERT_TRUE(E.Redo());
  EXPECT_EQ(RtimesOf(E.Markers()), (std::vector<float>{0, 400, 800, 1600}));
  // A new edit forgets what could be redone.
  E.SetExcluded(1, true);
  EXPECT_FALSE(E.CanRedo());

  ASSERT_TRUE(E.Revert());
  EXPECT_TRUE(SameMarkers(E.Markers(), Recorded));
  EXPECT_FALSE(E.DiffersFromRecorded());
  EXPECT_FALSE(E.Revert()); // nothing left to revert
  ASSERT_TRUE(E.Undo());    // the revert is one step
  EXPECT_EQ(RtimesOf(E.Markers()), (std::vector<float>{0, 400, 800, 1600}));
  E.MarkSaved();
  EXPECT_FALSE(E.Modified());
}

namespace {

// Markers of a breathing rhythm of Count intervals, with the given intervals changed (ms).
TRRList RhythmMarkers(int Count, std::initializer_list<std::pair<int, float>> Changed) {
  std::vector<float> RR;
  for (int i = 0; i < Count; ++i)
    RR.push_back(800 + 35 * float(std::sin(i * 1.46)));
  for (const auto& [i, V] : Changed)
    RR[std::size_t(i)] = V;
  TRRList M = Times({0});
  for (float V : RR)
    M.push_back({M.back().Rtime + V, false, 0});
  return M;
}

} // namespace

TEST(MarkerEditor, ClassificationFollowsEveryEditAndKeepsThePractitionersChoices) {
  TMarkerEditor E;
  E.SetAutoExclude(true);
  TRRList M = RhythmMarkers(200, {{100, 520}, {101, 1080}, {150, 1600}});
  ClassifyMarkers(M, true);
  E.Load(M);
  EXPECT_TRUE(E.Markers()[100].AutoBad && E.Markers()[101].AutoBad && E.Markers()[150].AutoBad);
  EXPECT_EQ(E.Markers()[150].Class, TIntervalClass::Missed);

  // Accepting the offered correction inserts the missed beat: both halves are normal again.
  ASSERT_TRUE(E.AcceptCorrection(150));
  EXPECT_EQ(E.Count(), 202);
  EXPECT_FALSE(E.Markers()[150].IsBad || E.Markers()[151].IsBad);
  EXPECT_FALSE(E.AcceptCorrection(100)); // an ectopic beat is no marker fault

  // Including both intervals of the ectopic beat, then excluding the premature one again,
  // excludes its pause with it, in one step, as the practitioner's decision.
  ASSERT_TRUE(E.SetExcluded(100, false));
  ASSERT_TRUE(E.SetExcluded(101, false));
  E.Reclassify();
  EXPECT_FALSE(E.Markers()[100].IsBad || E.Markers()[101].IsBad); // accepted stays accepted
  ASSERT_TRUE(E.SetExcluded(100, true));
  EXPECT_TRUE(E.Markers()[100].IsBad && E.Markers()[101].IsBad);
  EXPECT_FALSE(E.Markers()[100].AutoBad || E.Markers()[101].AutoBad);
  ASSERT_TRUE(E.Undo());
  EXPECT_FALSE(E.Markers()[100].IsBad || E.Markers()[101].IsBad);
  // Excluding the pause alone leaves the early interval as it is.
  ASSERT_TRUE(E.SetExcluded(101, true));
  EXPECT_FALSE(E.Markers()[100].IsBad);

  // Revert goes back to the recording as first shown, automatic exclusions included.
  ASSERT_TRUE(E.Revert());
  EXPECT_TRUE(SameMarkers(E.Markers(), M));
}

class MarkerEditsFile : public ::testing::Test {
protected:
  void SetUp() override { WriteRR(Exam(), {0.25f, 1.05f, 1.9f, 2.7f, 3.5f}); }
  std::string Exam() const { return Dir.Dir() + "P/E/"; }
  TRRList Recorded() const {
    TRRList L;
    EXPECT_TRUE(LoadRRMarkers(Exam() + "RR.bfd", L));
    return L;
  }
  TTempDir Dir;
};

TEST_F(MarkerEditsFile, RoundTripIsExactAndTheRecordingStaysUntouched) {
  const std::string RRBefore = ReadText(Exam() + "RR.bfd");
  TRRList Edited = Recorded();
  Edited[1].IsBad = true;
  Edited[2].Rtime = 1899.9999f; // not a short decimal: must come back bit for bit
  Edited.insert(Edited.begin(), {1e-7f, false, 0});
  std::string Error;
  ASSERT_TRUE(SaveMarkerEdits(Exam(), Edited, Recorded(), Error)) << Error;
  EXPECT_EQ(ReadText(Exam() + "RR.bfd"), RRBefore);

  TRRList Loaded;
  ASSERT_EQ(LoadMarkerEdits(Exam(), Loaded), TEditsStatus::Loaded);
  EXPECT_TRUE(SameMarkers(Loaded, Edited));

  const std::string Text = ReadText(MarkerEditsPath(Exam()));
  EXPECT_EQ(Text.substr(0, Text.find('\n')), "KesanRitm RR edits 1");
  EXPECT_NE(Text.find("\nSource=RR.bfd\nSourceSize=" + std::to_string(RRBefore.size()) +
                      "\nSourceSHA256=" + Sha256Hex(RRBefore) + "\nCount=6\n"),
            std::string::npos);
  EXPECT_NE(Text.find("\n1050 1\n"), std::string::npos);

  // The analysis of the examination follows the stored markers (with the practitioner's
  // exclusion; the classification may exclude more).
  TRecordingMessages Messages;
  TExaminationResult R = AnalyseExamination(Exam());
  EXPECT_EQ(ApplyMarkerEdits(R, Messages), TEditsStatus::Loaded);
  ASSERT_EQ(R.Markers.size(), Edited.size());
  for (std::size_t i = 0; i < Edited.size(); ++i) {
    EXPECT_EQ(R.Markers[i].Rtime, Edited[i].Rtime) << i;
    EXPECT_TRUE(!Edited[i].IsBad || (R.Markers[i].IsBad && !R.Markers[i].AutoBad)) << i;
  }
  EXPECT_TRUE(Messages.Texts.empty());

  // Saving the recording's own markers removes the file.
  ASSERT_TRUE(SaveMarkerEdits(Exam(), Recorded(), Recorded(), Error));
  EXPECT_FALSE(fs::exists(MarkerEditsPath(Exam())));
  EXPECT_EQ(LoadMarkerEdits(Exam(), Loaded), TEditsStatus::None);
}

TEST_F(MarkerEditsFile, RecordedAgainMeansMismatchAndTheUserIsToldOnce) {
  TRRList Edited = Recorded();
  Edited.erase(Edited.begin() + 2);
  std::string Error;
  ASSERT_TRUE(SaveMarkerEdits(Exam(), Edited, Recorded(), Error));
  // Same length, other bytes: only the hash tells.
  WriteRR(Exam(), {0.25f, 1.05f, 1.9f, 2.7f, 3.6f});
  TRRList Loaded = Times({42});
  EXPECT_EQ(LoadMarkerEdits(Exam(), Loaded), TEditsStatus::Mismatch);
  EXPECT_EQ(RtimesOf(Loaded), (std::vector<float>{42})); // untouched

  TRecordingMessages Messages;
  TExaminationResult R = AnalyseExamination(Exam());
  EXPECT_EQ(ApplyMarkerEdits(R, Messages), TEditsStatus::Mismatch);
  EXPECT_EQ(R.Markers.size(), 5u);
  ASSERT_EQ(Messages.Texts.size(), 1u);
  EXPECT_NE(Messages.Texts[0].find("другой записи"), std::string::npos);

  // A missing RR.bfd cannot match either.
  fs::remove(Exam() + "RR.bfd");
  EXPECT_EQ(LoadMarkerEdits(Exam(), Loaded), TEditsStatus::Mismatch);
}

// A corrections file that an earlier version of the program wrote (fixture/known-edits: a
// 15 s recording with interval 3 excluded) still belongs to its recording: the hash of RR.bfd
// is computed the same way.
TEST(MarkerEditsFileWritten, EarlierFileStillMatchesItsRecording) {
  const std::string Exam = KESAN_TEST_DATA_DIR "/fixture/known-edits/";
  TRRSource Source;
  ASSERT_TRUE(ReadRRSource(Exam + "RR.bfd", Source));
  EXPECT_EQ(Source.Size, 186u);
  EXPECT_EQ(Source.Sha256, "df944e4704b9f88fc9cf718f0914b2c7f5c42e3767fae88eb3644bc27c2d098d");
  TRRList Loaded;
  ASSERT_EQ(LoadMarkerEdits(Exam, Loaded), TEditsStatus::Loaded);
  ASSERT_EQ(Loaded.size(), 17u);
  for (std::size_t i = 0; i < Loaded.size(); ++i)
    EXPECT_EQ(Loaded[i].IsBad, i == 2) << i;
}

TEST_F(MarkerEditsFile, DamagedOrForeignFilesAreNotUsed) {
  TRRSource Source;
  ASSERT_TRUE(ReadRRSource(Exam() + "RR.bfd", Source));
  const std::string Good = MarkerEditsText(Source, Times({100, 900, 1700}));
  TRRList Out;
  ASSERT_EQ(ParseMarkerEdits(Good, Source, Out), TEditsStatus::Loaded);
  // CR LF line ends, as an editor on another system might leave them, still read.
  std::string Crlf;
  for (char C : Good)
    Crlf += C == '\n' ? std::string("\r\n") : std::string(1, C);
  EXPECT_EQ(ParseMarkerEdits(Crlf, Source, Out), TEditsStatus::Loaded);

  auto Replace = [&](const std::string& From, const std::string& To) {
    std::string S = Good;
    S.replace(S.find(From), From.size(), To);
    return S;
  };
  const std::vector<std::pair<const char*, std::string>> Cases = {
      {"empty", ""},
      {"foreign text", "Name=Иванов\nAge=42\n"},
      {"other version", Replace("edits 1", "edits 3")},
      {"second version without its classification", Replace("edits 1", "edits 2")},
      {"cut in the last line", Good.substr(0, Good.size() - 3)},
      {"last line lost", Good.substr(0, Good.rfind('\n', Good.size() - 2) + 1)},
      {"count too high", Replace("Count=3", "Count=4")},
      {"huge count", Replace("Count=3", "Count=999999999999")},
      {"bad flag", Replace("900 0", "900 2")},
      {"not a number", Replace("900 0", "9x0 0")},
      {"short hash", Replace("SourceSHA256=", "SourceSHA256=0")},
      {"size not a number", Replace("SourceSize=", "SourceSize=x")},
      {"zero byte", Replace("900 0", std::string("900\0 0", 6))},
  };
  for (const auto& [Name, Text] : Cases) {
    SCOPED_TRACE(Name);
    Out = Times({42});
    EXPECT_EQ(ParseMarkerEdits(Text, Source, Out), TEditsStatus::Damaged);
    EXPECT_EQ(Out.size(), 1u);
  }

  // Through the loading chain: the recording's markers and one message.
  WriteBytes(MarkerEditsPath(Exam()), Good.substr(0, Good.size() / 2));
  TRecordingMessages Messages;
  TExaminationResult R = AnalyseExamination(Exam());
  EXPECT_EQ(ApplyMarkerEdits(R, Messages), TEditsStatus::Damaged);
  EXPECT_TRUE(SameMarkers(R.Markers, Recorded()));
  ASSERT_EQ(Messages.Texts.size(), 1u);
  EXPECT_NE(Messages.Texts[0].find("повреждён"), std::string::npos);
}

// With classified intervals the file tells the automatic exclusions, the practitioner's and
// the accepted intervals apart, and every class comes back.
TEST_F(MarkerEditsFile, ClassifiedIntervalsRoundTripAndDamageIsCaught) {
  TRRList M = Times({250, 1050, 1400, 2700, 3500, 4300, 5100, 5900, 6700});
  const TIntervalClass Classes[] = {TIntervalClass::Normal,       TIntervalClass::Premature,
                                    TIntervalClass::Compensatory, TIntervalClass::Missed,
                                    TIntervalClass::Extra,        TIntervalClass::Long,
                                    TIntervalClass::Short,        TIntervalClass::Normal};
  for (std::size_t i = 0; i < 8; ++i)
    M[i].Class = Classes[i];
  M[1].IsBad = M[1].AutoBad = true; // excluded automatically
  M[2].IsBad = true;                // excluded by the practitioner
  M[7].IsBad = true;                // the practitioner's, on a normal interval
  // M[3..6]: accepted as they are
  std::string Error;
  ASSERT_TRUE(SaveMarkerEdits(Exam(), M, Recorded(), Error)) << Error;
  const std::string Text = ReadText(MarkerEditsPath(Exam()));
  EXPECT_EQ(Text.substr(0, Text.find("\nSource=")), "KesanRitm RR edits 2");
  EXPECT_NE(Text.find("\nClassification=Lipponen-Tarvainen-2019\nCount=9\n250 0 N\n1050 a P\n"
                      "1400 1 C\n2700 0 M\n"),
            std::string::npos)
      << Text;
  TRRList Loaded;
  ASSERT_EQ(LoadMarkerEdits(Exam(), Loaded), TEditsStatus::Loaded);
  EXPECT_TRUE(SameMarkers(Loaded, M));
  // A stored classification is kept as it is, not made again.
  TRecordingMessages Messages;
  TExaminationResult R = AnalyseExamination(Exam());
  ApplyMarkerEdits(R, Messages);
  EXPECT_TRUE(SameMarkers(R.Markers, M));
  EXPECT_TRUE(R.Options.AdjacentPairsRMSSD);

  TRRSource Source;
  ASSERT_TRUE(ReadRRSource(Exam() + "RR.bfd", Source));
  auto Replace = [&](const std::string& From, const std::string& To) {
    std::string S = Text;
    S.replace(S.find(From), From.size(), To);
    return S;
  };
  const std::vector<std::pair<const char*, std::string>> Cases = {
      {"unknown class", Replace("1050 a P", "1050 a Q")},
      {"no class", Replace("1050 a P", "1050 a")},
      {"automatic in the first version", Replace("edits 2", "edits 1")},
      {"another method", Replace("Lipponen-Tarvainen-2019", "Berntson-1990")},
      {"bad flag", Replace("1050 a P", "1050 b P")},
  };
  for (const auto& [Name, Bad] : Cases) {
    SCOPED_TRACE(Name);
    TRRList Out;
    EXPECT_EQ(ParseMarkerEdits(Bad, Source, Out), TEditsStatus::Damaged);
  }
}

TEST_F(MarkerEditsFile, AFileThatCannotBeWrittenKeepsTheOldOne) {
  TRRList Edited = Recorded();
  Edited[0].IsBad = true;
  std::string Error;
  ASSERT_TRUE(SaveMarkerEdits(Exam(), Edited, Recorded(), Error));
  const std::string Before = ReadText(MarkerEditsPath(Exam()));

  // A folder where the file should be: no user can replace it.
  fs::rename(MarkerEditsPath(Exam()), Dir.Path() / "saved");
  fs::create_directories(MarkerEditsPath(Exam()) / "x");
  Edited[1].IsBad = true;
  EXPECT_FALSE(SaveMarkerEdits(Exam(), Edited, Recorded(), Error));
  EXPECT_NE(Error.find("RRedit.txt"), std::string::npos);
  // ... nor remove it, and no temporary file is left behind.
  EXPECT_FALSE(SaveMarkerEdits(Exam(), Recorded(), Recorded(), Error));
  int Files = 0;
  for (const auto& Entry : fs::directory_iterator(Exam()))
    Files += Entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(Files, 1); // RR.bfd

  // A write-protected folder (for users that permissions stop).
  fs::remove_all(MarkerEditsPath(Exam()));
  fs::rename(Dir.Path() / "saved", MarkerEditsPath(Exam()));
  if (::geteuid() != 0) {
    fs::permissions(Exam(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(SaveMarkerEdits(Exam(), Edited, Recorded(), Error));
    fs::permissions(Exam(), fs::perms::owner_all);
    EXPECT_EQ(ReadText(MarkerEditsPath(Exam())), Before);
  }
}

TEST(RRExport, IncludedIntervalsAfterTheArtefactFilter) {
  struct TCase {
    const char* Name;
    std::vector<float> Rtimes;
    std::vector<int> Excluded;
    std::string Text;
  };
  const std::vector<TCase> Cases = {
      {"none", {}, {}, ""},
      {"one marker", {100}, {}, ""},
      {"plain", {0, 800, 1612.5f}, {}, "800\r\n812.5\r\n"},
      // 250 ms drops itself and both neighbours; the walk goes on after the right one.
      {"short interval", {0, 800, 1600, 1850, 2650, 3450, 4250}, {}, "800\r\n800\r\n800\r\n"},
      {"excluded", {0, 800, 1600, 2400}, {1}, "800\r\n800\r\n"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRRList L;
    for (float T : C.Rtimes)
      L.push_back({T, false, 0});
    for (int i : C.Excluded)
      L[std::size_t(i)].IsBad = true;
    EXPECT_EQ(RRIntervalsText(L), C.Text);
  }
}

// The last hour of a day-long recording, intervals a few ms apart: a float time there is
// 8 ms coarse, so only the exact beat times of RR.times give the true SDNN and RMSSD. They
// reach the analysis through a stored correction too, and the exports take them.
TEST_F(MarkerEditsFile, ADayLongRecordingIsAnalysedFromItsExactBeatTimes) {
  const std::int64_t Hour = 3600 * 512;
  const std::int64_t Steps[] = {409, 411, 410, 413, 408, 412, 410}; // samples: 797..807 ms
  std::vector<std::int64_t> Beats = {23 * Hour};
  for (int k = 0; k < 4000; ++k)
    Beats.push_back(Beats.back() + Steps[k % 7] + (k / 7) % 2);
  // The true indices, in double from the sample indices.
  std::vector<double> L;
  for (std::size_t b = 1; b < Beats.size(); ++b)
    L.push_back(double(Beats[b] - Beats[b - 1]) * 1000 / 512);
  double Mean = 0, Var = 0, DiffSq = 0;
  for (double X : L)
    Mean += X / double(L.size());
  for (std::size_t i = 0; i < L.size(); ++i) {
    Var += (L[i] - Mean) * (L[i] - Mean) / double(L.size());
    if (i > 0)
      DiffSq += (L[i] - L[i - 1]) * (L[i] - L[i - 1]);
  }
  const double SDNN = std::sqrt(Var), RMSSD = std::sqrt(DiffSq / double(L.size() - 1));

  const fs::path RR = Exam() + "RR.bfd";
  ASSERT_TRUE(WriteRRFile(RR, "A", Beats, 24 * Hour));
  const TRRList Exact = Recorded();
  ASSERT_EQ(Exact.size(), Beats.size());
  EXPECT_EQ(Exact.back().Sample, Beats.back());
  THRVIndices I = CalcHRVIndices(Exact).Indices;
  EXPECT_NEAR(I.StdDev, SDNN, 0.01);
  EXPECT_NEAR(I.RMSSD, RMSSD, 0.01);
  EXPECT_EQ(RRIntervalsMsText(Exact).substr(0, 8), "798.828\n"); // 409 samples

  // A stored correction keeps the float times only; the markers it did not move get their
  // exact times back, the moved one has its float time.
  TRRList Edited = Exact;
  Edited[10].IsBad = true;
  Edited[20].Rtime += 40;
  std::string Error;
  ASSERT_TRUE(SaveMarkerEdits(Exam(), Edited, Exact, Error)) << Error;
  TRRList Shown = Exact;
  THRVOptions Options;
  TRecordingMessages Messages;
  ASSERT_EQ(DefaultAnalysisMarkers(Exam(), Shown, Options, Messages), TEditsStatus::Loaded);
  ASSERT_EQ(Shown.size(), Beats.size());
  for (std::size_t b = 0; b < Beats.size(); ++b)
    ASSERT_EQ(Shown[b].Sample, b == 20 ? NoSample : Beats[b]) << b;
  TMarkerEditor E;
  E.Load(Exact, Shown);
  ASSERT_TRUE(E.Move(20, Exact[20].Rtime)); // back onto the recorded beat: exact again
  EXPECT_EQ(E.Markers()[20].Sample, Beats[20]);
  fs::remove(MarkerEditsPath(Exam()));

  // Without RR.times the float times are all there is, and the indices are as coarse as ever.
  fs::remove(RRTimesFileName(RR));
  const TRRList Coarse = Recorded();
  EXPECT_EQ(Coarse.back().Sample, NoSample);
  I = CalcHRVIndices(Coarse).Indices;
  EXPECT_GT(std::fabs(I.RMSSD - RMSSD), 1.0);
  EXPECT_GT(std::fabs(I.StdDev - SDNN), 0.5);
}

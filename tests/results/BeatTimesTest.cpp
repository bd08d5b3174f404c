// Beat times that no heartbeat can have, in the recording's RR.bfd or in the corrections'
// RRedit.txt: every reader names the first bad record and nothing of it is analysed.
#include "analysis/BeatTimes.h"

#include "../SignalFixtures.h"
#include "../TempDir.h"
#include "acquisition/SignalFiles.h"
#include "analysis/Algorithm_VKM.h"
#include "base/Messages.h"
#include "results/ExaminationAnalysis.h"
#include "results/MarkerEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fs = std::filesystem;

namespace {

// NaN and the infinities pass through float arithmetic unchanged, so they reach the files and the
// checks as they are.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// One table serves both tests: the same times are stored once as a recording and once as
// corrections, and both readers must blame the same record.
struct TTimesCase {
  const char* Name;
  std::vector<float> Seconds; // beat times, s
  std::size_t Record;         // first bad record, 1-based; 0: a sound file
  const char* Why;            // the end of the message
};

// Falls in steps of 0.8 s: Reversed(300) runs from 240 s down to 0.8 s, so record 2 (239.2 s) is
// already the first bad one.
std::vector<float> Reversed(int Beats) {
  std::vector<float> S;
  for (int i = Beats; i > 0; --i)
    S.push_back(0.8f * float(i));
  return S;
}

// Of two times out of order the later record is blamed: 5.0, 0.25 names record 2. The infinite
// times need a check of their own, since +inf after 1.9 and -inf before 0.25 are both in rising
// order.
const std::vector<TTimesCase>& Cases() {
  static const std::vector<TTimesCase> C = {
      {"sound", {-0.05f, 0.75f, 1.5f, 2.3f, 3.1f}, 0, ""}, // the first may precede the ECG
      {"one beat", {4.0f}, 0, ""},
      {"NaN", {0.25f, 1.05f, NaN, 2.7f, 3.5f}, 3, "не является числом"},
      {"+inf", {0.25f, 1.05f, 1.9f, Inf}, 4, "бесконечно"},
      {"-inf first", {-Inf, 0.25f, 1.05f}, 1, "бесконечно"},
      {"reversed pair", {0.25f, 1.9f, 1.05f, 2.7f}, 3, "не больше, чем в записи 2"},
      {"first after the second", {5.0f, 0.25f, 1.05f}, 2, "не больше, чем в записи 1"},
      {"all equal", {1.0f, 1.0f, 1.0f, 1.0f}, 2, "не больше, чем в записи 1"},
      {"equal neighbours", {0.25f, 1.05f, 1.9f, 1.9f, 2.7f}, 4, "не больше, чем в записи 3"},
      {"300 beats backwards", Reversed(300), 2, "не больше, чем в записи 1"},
  };
  return C;
}

TRRList MarkersOf(const std::vector<float>& Seconds) {
  TRRList L;
  for (float S : Seconds)
    L.push_back({S * 1000.0f, false, 0});
  return L;
}

// The whole message, compared word for word: the NaN case ends in "в записи 3 не является числом.
// Обследование не обработано."
std::string Expected(const std::string& File, const TTimesCase& C) {
  return "Файл " + File + " повреждён: время удара в записи " + std::to_string(C.Record) + " " +
         C.Why + ". Обследование не обработано.";
}

class TRecordingMessages : public TMessageSink {
public:
  void ShowMessage(TMessageKind Kind, TMessageButtons, const std::string& Text) override {
    Kinds.push_back(Kind);
    Texts.push_back(Text);
  }
  std::vector<TMessageKind> Kinds;
  std::vector<std::string> Texts;
};

class DamagedBeatTimes : public ::testing::Test {
protected:
  // Ends in a slash because file names are appended to it directly. A folder per case keeps the
  // files of one case from reaching the next, so the names in the table must differ.
  std::string Exam(const TTimesCase& C) const { return Dir.Dir() + "P/" + C.Name + "/"; }
  TTempDir Dir;
};

} // namespace

TEST_F(DamagedBeatTimes, RecordingIsRefusedAtItsFirstBadRecord) {
  for (const TTimesCase& C : Cases()) {
    SCOPED_TRACE(C.Name);
    const TBeatTimeFault Listed = CheckBeatTimes(MarkersOf(C.Seconds));
    EXPECT_EQ(Listed.Record, C.Record);
    EXPECT_EQ(bool(Listed), C.Record != 0);

    ASSERT_TRUE(WriteRRMarkers(Exam(C), C.Seconds));
    const std::string RR = Exam(C) + "RR.bfd";
    // Starts with two markers, so that a refused file must empty the list and not merely leave it
    // alone.
    TRRList Markers(2);
    TBeatTimeFault Fault;
    EXPECT_EQ(LoadRRMarkers(RR, Markers, &Fault), C.Record == 0);
    EXPECT_EQ(Fault.Record, C.Record);
    EXPECT_EQ(Markers.size(), C.Record == 0 ? C.Seconds.size() : 0u); // nothing dropped

    const TExaminationResult R = AnalyseExamination(Exam(C));
    if (C.Record == 0) {
      EXPECT_TRUE(R.HasRR);
      EXPECT_EQ(R.BadBeatTimes, "");
      continue;
    }
    EXPECT_FALSE(R.HasRR);
    EXPECT_TRUE(R.Markers.empty());
    EXPECT_EQ(R.BadBeatTimes, Expected(RR, C));
  }
}

TEST_F(DamagedBeatTimes, CorrectionsAreRefusedAtTheirFirstBadMarker) {
  for (const TTimesCase& C : Cases()) {
    SCOPED_TRACE(C.Name);
    // A sound recording, and corrections made from it that hold the case's times.
    ASSERT_TRUE(WriteRRMarkers(Exam(C), {0.2f, 1.0f, 1.8f, 2.6f}));
    // Size and hash of the real RR.bfd go into the corrections, so that they belong to this
    // recording and only their times can be refused.
    TRRSource Source;
    ASSERT_TRUE(ReadRRSource(Exam(C) + "RR.bfd", Source));
    const TRRList Stored = MarkersOf(C.Seconds);
    // Written directly, since SaveMarkerEdits refuses bad times, as the end of this test shows.
    WriteBytes(MarkerEditsPath(Exam(C)), MarkerEditsText(Source, Stored));

    TRRList Loaded;
    TBeatTimeFault Fault;
    EXPECT_EQ(LoadMarkerEdits(Exam(C), Loaded, &Fault),
              C.Record == 0 ? TEditsStatus::Loaded : TEditsStatus::BadTimes);
    EXPECT_EQ(Fault.Record, C.Record);

    TRecordingMessages Messages;
    TExaminationResult R = AnalyseExamination(Exam(C));
    // The recording is sound, so the analysis before this call has beats; bad corrections must
    // take them away again and not fall back to the recorded ones.
    const TEditsStatus Applied = ApplyMarkerEdits(R, Messages);
    if (C.Record == 0) {
      EXPECT_EQ(Applied, TEditsStatus::Loaded);
      EXPECT_TRUE(SameMarkers(R.Markers, Stored));
      EXPECT_TRUE(Messages.Texts.empty());
      continue;
    }
    EXPECT_EQ(Applied, TEditsStatus::BadTimes);
    const std::string Text = Expected(MarkerEditsPath(Exam(C)).string(), C);
    EXPECT_EQ(R.BadBeatTimes, Text);
    EXPECT_FALSE(R.HasRR);
    EXPECT_TRUE(R.Markers.empty());
    EXPECT_EQ(Messages.Texts, std::vector<std::string>{Text});
    EXPECT_EQ(Messages.Kinds, std::vector<TMessageKind>{TMessageKind::Error});

    // What is refused on reading is never written: the file stays as it was.
    fs::remove(MarkerEditsPath(Exam(C)));
    std::string Error;
    // The empty recorded list differs from Stored, so this asks for a real save and not for the
    // removal of corrections equal to the recording.
    EXPECT_FALSE(SaveMarkerEdits(Exam(C), Stored, {}, Error));
    // The space after the number keeps record 2 from matching a record 20.
    EXPECT_NE(Error.find("в записи " + std::to_string(C.Record) + " "), std::string::npos) << Error;
    EXPECT_FALSE(fs::exists(MarkerEditsPath(Exam(C))));
  }
}

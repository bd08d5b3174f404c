// Chest straps without Bluetooth: the notifications' bytes, captures of a session, beat times
// from RR values and the ECG stream at the recording's rate.
#include "acquisition/NotificationCapture.h"
#include "acquisition/StrapBeats.h"
#include "acquisition/StrapEcgStream.h"
#include "acquisition/StrapLink.h"
#include "acquisition/StrapProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using TBytes = std::vector<std::uint8_t>;

// Builds a heart rate payload: flags, rate, optional energy, RR values, each 16-bit number low
// byte first. Flag bits 0x01 and 0x08 decide whether the rate's high byte and the energy are
// written, but RR values are appended whatever the flags say, so a caller that wants a valid
// payload passes them only with 0x10 set. Flags 0x10, rate 72 and RR 928 give 10 48 A0 03.
TBytes HeartRateBytes(std::uint8_t Flags, int Rate, int Energy, const std::vector<int>& RR) {
  TBytes B{Flags};
  B.push_back(static_cast<std::uint8_t>(Rate & 0xFF));
  if (Flags & 0x01)
    B.push_back(static_cast<std::uint8_t>(Rate >> 8));
  if (Flags & 0x08) {
    B.push_back(static_cast<std::uint8_t>(Energy & 0xFF));
    B.push_back(static_cast<std::uint8_t>(Energy >> 8));
  }
  for (const int R : RR) {
    B.push_back(static_cast<std::uint8_t>(R & 0xFF));
    B.push_back(static_cast<std::uint8_t>(R >> 8));
  }
  return B;
}

// Lays out an ECG notification as a zero type byte, eight timestamp bytes, the frame type, then
// three bytes per sample, low byte first. The cast to unsigned makes a negative sample shift as
// two's complement, so -1 becomes FF FF FF. The top byte is dropped, so samples must fit 24 signed
// bits.
TBytes EcgFrameBytes(std::uint64_t TimestampNs, const std::vector<int>& Samples,
                     std::uint8_t FrameType = 0) {
  TBytes B{0};
  for (int i = 0; i < 8; ++i)
    B.push_back(static_cast<std::uint8_t>(TimestampNs >> (8 * i)));
  B.push_back(FrameType);
  for (const int S : Samples)
    for (int i = 0; i < 3; ++i)
      B.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(S) >> (8 * i)));
  return B;
}

} // namespace

TEST(StrapProtocol, HeartRateMeasurementInEveryFlagCombination) {
  // 32 values run through every combination of the five flag bits 0x01 to 0x10.
  for (int Flags = 0; Flags < 32; ++Flags)
    for (int Count : {0, 1, 2, 9}) {
      SCOPED_TRACE("flags " + std::to_string(Flags) + ", " + std::to_string(Count) + " RR");
      const bool WithRR = Flags & 0x10;
      std::vector<int> RR;
      // Without the RR flag the list stays empty for each Count. With the flag and a Count of 0
      // the payload ends after the fixed fields, and that must still parse.
      for (int i = 0; WithRR && i < Count; ++i)
        RR.push_back(700 + 37 * i);
      // 300 is 0x012C, so a parser that ignored the high byte would return 44.
      const int Rate = (Flags & 0x01) ? 300 : 72;
      std::string Error;
      // Energy 513 is 0x0201: its two bytes differ, so reading them in the wrong order would give
      // 258.
      const auto M = ParseHeartRateMeasurement(
          HeartRateBytes(static_cast<std::uint8_t>(Flags), Rate, 513, RR), Error);
      ASSERT_TRUE(M) << Error;
      EXPECT_EQ(M->HeartRate, Rate);
      EXPECT_EQ(M->ContactSupported, (Flags & 0x04) != 0);
      // Detection needs both bits: 0x02 without 0x04 must not count as contact.
      EXPECT_EQ(M->ContactDetected, (Flags & 0x06) == 0x06);
      EXPECT_EQ(M->EnergyExpended.has_value(), (Flags & 0x08) != 0);
      if (M->EnergyExpended) {
        EXPECT_EQ(*M->EnergyExpended, 513);
      }
      EXPECT_EQ(std::vector<int>(M->RR.begin(), M->RR.end()), RR);
    }
}

TEST(StrapProtocol, MalformedPayloadsAreRefusedWithAReason) {
  const std::vector<TBytes> Bad = {
      {},                             // nothing
      {0x01, 0x48},                   // a 16-bit rate cut short
      {0x08, 0x48, 0x01},             // energy cut short
      {0x10, 0x48, 0x00, 0x03, 0x01}, // an RR value cut short
      {0x00, 0x48, 0x99},             // bytes after a measurement without RR values
  };
  for (const TBytes& B : Bad) {
    std::string Error;
    EXPECT_FALSE(ParseHeartRateMeasurement(B, Error));
    EXPECT_FALSE(Error.empty());
  }
  std::string Error;
  EXPECT_EQ(ParseBatteryLevel(TBytes{85}, Error), 85);
  EXPECT_FALSE(ParseBatteryLevel(TBytes{101}, Error));
  EXPECT_FALSE(ParseBatteryLevel(TBytes{}, Error));
}

TEST(StrapProtocol, EcgFramesDecodeSignedMicrovolts) {
  std::string Error;
  // The timestamp has eight different bytes, which exposes any wrong order, and the samples
  // include both ends of the signed 24-bit range.
  const auto F = ParseStrapEcgFrame(
      EcgFrameBytes(0x0102030405060708ull, {0, 1, -1, 8388607, -8388608, -1234}), Error);
  ASSERT_TRUE(F) << Error;
  EXPECT_EQ(F->TimestampNs, 0x0102030405060708ull);
  EXPECT_EQ(F->Samples, (std::vector<std::int32_t>{0, 1, -1, 8388607, -8388608, -1234}));

  TBytes Compressed = EcgFrameBytes(1, {1, 2}, 0x80);
  EXPECT_FALSE(ParseStrapEcgFrame(Compressed, Error));
  EXPECT_NE(Error.find("сжатый"), std::string::npos);
  TBytes NotEcg = EcgFrameBytes(1, {1});
  NotEcg[0] = 2;
  EXPECT_FALSE(ParseStrapEcgFrame(NotEcg, Error));
  TBytes Cut = EcgFrameBytes(1, {1, 2});
  // Leaves five sample bytes, which is not a whole number of three-byte samples.
  Cut.pop_back();
  EXPECT_FALSE(ParseStrapEcgFrame(Cut, Error));
  // Five bytes end inside the ten-byte header, before the frame type.
  EXPECT_FALSE(ParseStrapEcgFrame(TBytes(5, 0), Error));

  EXPECT_EQ(HexText(StrapEcgStartCommand()), "0200000182000101"
                                             "0e00");
  EXPECT_EQ(HexText(StrapEcgStopCommand()), "0300");
}

TEST(NotificationCapture, LinesEventsAndWarnings) {
  std::istringstream In("# a strap\n"
                        "\n"
                        "0.5 00002a37-0000-1000-8000-00805f9b34fb 1048A003\n"
                        "1\t00002a19-0000-1000-8000-00805f9b34fb\t55\r\n"
                        "1.5 disconnect\n"
                        "2.25 connect\n"
                        "-1 disconnect\n"
                        "1e3 connect\n"
                        "3,5 connect\n"
                        "3 00002A37-0000-1000-8000-00805F9B34FB 10\n"
                        "3 00002a37-0000-1000-8000-00805f9b34fb 104\n"
                        "3 00002a37-0000-1000-8000-00805f9b34fb 10 ff\n"
                        "2.0 connect\n"
                        "4 00002a37-0000-1000-8000-00805f9b34fb 1048\n");
  const TCapture C = ParseCapture(In);
  ASSERT_EQ(C.Events.size(), 5u);
  EXPECT_EQ(C.Events[0].Payload, (TBytes{0x10, 0x48, 0xA0, 0x03}));
  EXPECT_EQ(C.Events[0].Line, 3);
  EXPECT_EQ(C.Events[1].Uuid, StrapUuid::BatteryLevel);
  EXPECT_EQ(C.Events[2].Kind, TCaptureEvent::TKind::Disconnect);
  EXPECT_EQ(C.Events[3].Kind, TCaptureEvent::TKind::Connect);
  EXPECT_DOUBLE_EQ(C.Events[3].Seconds, 2.25);
  EXPECT_EQ(C.Events[4].Line, 14);
  ASSERT_EQ(C.Warnings.size(), 7u);
  // rfind with position 0 matches only at the start, so each warning must begin with its own line
  // number, in file order.
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(C.Warnings[i].rfind("строка " + std::to_string(7 + i) + ":", 0), 0u) << C.Warnings[i];

  for (const TCaptureEvent& E : C.Events) {
    std::string Error;
    // Writing an event as text and parsing it again must give the same event, so captures can be
    // saved and replayed.
    const auto Again = ParseCaptureLine(CaptureLine(E), Error);
    ASSERT_TRUE(Again) << Error;
    EXPECT_EQ(Again->Kind, E.Kind);
    EXPECT_DOUBLE_EQ(Again->Seconds, E.Seconds);
    EXPECT_EQ(Again->Payload, E.Payload);
  }
}

namespace {

// Notifications of one beat each, RR values in 1/1024 s, arriving as the beats end.
struct TBeatFeed {
  TStrapBeats Beats;
  std::vector<TStrapBeat> Out;
  double Clock = 10; // the host's seconds
  // Moves the clock to the end of the last beat, then delivers the notification Delay seconds
  // later. An empty RR list leaves the clock where it was. Adding to Clock between calls simulates
  // silence.
  void Send(const std::vector<int>& RR, double Delay = 0.1) {
    double Sum = 0;
    for (int R : RR)
      Sum += R / 1024.0;
    Clock += Sum;
    const TBytes B = HeartRateBytes(0x10, 70, 0, RR);
    std::string Error;
    Beats.Add(Clock + Delay, *ParseHeartRateMeasurement(B, Error), B, Out);
  }
};

} // namespace

TEST(StrapBeats, IntervalsAreTheStrapsValuesEndToEnd) {
  TBeatFeed F;
  F.Send({800, 820});
  F.Send({});
  F.Send({810});
  // This one arrives 0.3 s later than the others relative to its beats. The lateness must not leak
  // into the beat times.
  F.Send({790, 805, 815}, 0.4);
  ASSERT_EQ(F.Out.size(), 7u); // six intervals and the beat that starts the first
  const std::vector<int> RR = {800, 820, 810, 790, 805, 815};
  EXPECT_EQ(F.Out[0].Time, 0);
  for (std::size_t i = 0; i < RR.size(); ++i) {
    EXPECT_DOUBLE_EQ(F.Out[i + 1].Interval, RR[i] / 1024.0);
    EXPECT_NEAR(F.Out[i + 1].Time - F.Out[i].Time, RR[i] / 1024.0, 1e-12);
  }
}

TEST(StrapBeats, RepeatsAreDroppedAndLossesStayGaps) {
  TBeatFeed F;
  for (int i = 0; i < 5; ++i)
    F.Send({800});
  // The same notification again at once: dropped.
  const TBytes Again = HeartRateBytes(0x10, 70, 0, {800});
  std::string Error;
  // The copy arrives 0.05 s after the original, far too soon for another 0.78 s beat. Clock is not
  // moved, so later calls carry on as if the copy had never come.
  F.Beats.Add(F.Clock + 0.15, *ParseHeartRateMeasurement(Again, Error), Again, F.Out);
  EXPECT_EQ(F.Beats.DroppedRepeats(), 1);
  EXPECT_EQ(F.Out.size(), 6u);
  // Five beats lost (4 s), then the beats go on: the interval over the gap lasts the gap.
  F.Clock += 5 * 0.8;
  F.Send({800});
  EXPECT_EQ(F.Beats.Gaps(), 1);
  // 4 s of silence plus 0.78125 s gives 4.78125 s. The delivery delay is the same on both sides of
  // the gap and cancels out.
  EXPECT_NEAR(F.Out.back().Interval, 5 * 0.8 + 800 / 1024.0, 1e-9);
  F.Send({800});
  EXPECT_DOUBLE_EQ(F.Out.back().Interval, 800 / 1024.0);
  // A disconnect: placed by arrival again, a beat's worth of silence being a gap of its own.
  F.Beats.Disconnected();
  F.Clock += 3;
  F.Send({800});
  EXPECT_NEAR(F.Out.back().Interval, 3 + 800 / 1024.0, 1e-9);
  EXPECT_EQ(F.Beats.Gaps(), 2);
}

TEST(StrapEcgStream, FramesBecome512SamplesPerSecondWithGapsInTheCounter) {
  TStrapEcgStream S;
  const double Period = 1e9 / 130;
  std::uint64_t Sample = 0;
  // Makes the next N samples of a 1.2 Hz sine and advances Sample past them. The timestamp belongs
  // to the frame's last sample, hence Sample - 1 after the loop: the first frame of 73 is stamped
  // for sample 72.
  auto Frame = [&](int N) {
    std::vector<int> V;
    for (int i = 0; i < N; ++i, ++Sample)
      V.push_back(static_cast<int>(std::lround(1000 * std::sin(2 * M_PI * 1.2 * Sample / 130.0))));
    std::string Error;
    return *ParseStrapEcgFrame(
        EcgFrameBytes(5'000'000'000ull + static_cast<std::uint64_t>((Sample - 1) * Period), V),
        Error);
  };
  for (int i = 0; i < 10; ++i) // 730 samples: 5.6 s
    S.AddFrame(Frame(73));
  // Kept in a variable because a second call to Frame would advance Sample and produce new data
  // instead of a repeat.
  const TStrapEcgFrame Repeat = Frame(73);
  S.AddFrame(Repeat);
  S.AddFrame(Repeat); // delivered twice
  Sample += 73 * 3;   // three frames lost
  S.AddFrame(Frame(73));
  S.Finish();
  EXPECT_EQ(S.DroppedRepeats(), 1);
  EXPECT_EQ(S.Gaps(), 1);
  std::vector<std::pair<float, std::uint32_t>> Out;
  float V;
  std::uint32_t C;
  while (S.Next(V, C))
    Out.emplace_back(V, C);
  // 803 samples before the gap, 73 after: ceil(n × 512 / 130) each.
  ASSERT_EQ(Out.size(), 3163u + 288u);
  for (std::size_t i = 1; i < Out.size(); ++i) {
    // Index 3163 is the first output after the gap, the one place where the counter may jump.
    if (i != 3163) {
      ASSERT_EQ(Out[i].second, Out[i - 1].second + 1) << i;
    }
  }
  // The piece after the gap starts where its first sample's time puts it.
  EXPECT_EQ(Out[3163].second, static_cast<std::uint32_t>(std::lround(1022 * 512 / 130.0)));
  // Device units: µV × 2, so the sine's peaks are near ±2000.
  float Peak = 0;
  for (const auto& [Value, Counter] : Out)
    Peak = std::max(Peak, std::fabs(Value));
  EXPECT_NEAR(Peak, 2000, 40);

  // After a lost connection, a frame that repeats 63 samples already given out brings only
  // its 10 new ones, and the counter goes on forward.
  Sample -= 63;
  S.AddFrame(Frame(73));
  // Finish is called a second time here: the stream must accept frames after an earlier Finish and
  // give out their tail too.
  S.Finish();
  std::uint32_t Last = Out.back().second;
  std::size_t New = 0;
  for (; S.Next(V, C); ++New, Last = C)
    ASSERT_GT(C, Last) << New;
  // 10 × 512 / 130 is 39.4, so 40 samples are expected.
  EXPECT_EQ(New, static_cast<std::size_t>(std::ceil(10 * 512 / 130.0)));
}

#include "acquisition/Device.h"

#include "DriverTestSupport.h"
#include "base/Messages.h"
#include "base/SharedRoutines.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <dlfcn.h>
#include <functional>
#include <limits>

namespace fs = std::filesystem;

namespace {

constexpr TFakeStep NoSample{false, 0, 0};
TFakeStep Sample(float Value, std::uint32_t Counter) {
  return {true, Value, Counter};
}

} // namespace

TEST(Device, DriverThatCannotBeUsed) {
  struct Case {
    const char* What;
    std::function<void(const fs::path&)> Make;
    std::string Message; // expected start of the one message; empty: no message
  };
  const Case Cases[] = {
      {"missing", [](const fs::path&) {}, "Не найден драйвер устройства: libhrvlink.so"},
      {"not a library", [](const fs::path& P) { WriteBytes(P, "just some text\n"); }, ""},
      {"a folder", [](const fs::path& P) { fs::create_directory(P); }, ""},
      {"without Stop", [](const fs::path& P) { fs::copy_file(KESAN_NOSTOP_DRIVER, P); },
       "Ошибка загрузки драйвера\r\nStop; "},
  };
  for (const Case& C : Cases) {
    TDriverFolder Folder;
    C.Make(Folder.Path());
    TRecordingSink Sink;
    TDevice Device(Sink, Folder.Folder());
    EXPECT_EQ(Device.DriverPath(), Folder.Path().string());
    // Twice: a failed load leaves nothing behind, so the second attempt starts afresh.
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
      EXPECT_FALSE(Device.LoadDriver()) << C.What;
      EXPECT_FALSE(Device.DriverLoaded()) << C.What;
    }
    EXPECT_FALSE(Device.DeviceOpen()) << C.What;
    float Value = 1, Time = 2;
    EXPECT_FALSE(Device.DeviceRead(Value, Time)) << C.What;
    EXPECT_EQ(Value, 1);
    EXPECT_EQ(Time, 2);
    EXPECT_TRUE(Device.DeviceClose());

    if (C.Message.empty()) {
      EXPECT_TRUE(Sink.Shown.empty()) << C.What;
      continue;
    }
    ASSERT_EQ(Sink.Shown.size(), 3u) << C.What; // two loads and the open
    for (const TShownMessage& M : Sink.Shown) {
      EXPECT_EQ(M.Kind, TMessageKind::Error);
      EXPECT_EQ(M.Buttons, TMessageButtons::Cancel);
      EXPECT_EQ(M.Text.rfind(C.Message, 0), 0u) << M.Text;
    }
    if (C.Message.find("Stop") != std::string::npos) // the loader's own reason follows
      EXPECT_NE(Sink.Shown[0].Text.find("Stop", C.Message.size()), std::string::npos)
          << Sink.Shown[0].Text;
    else
      EXPECT_EQ(Sink.Shown[0].Text, C.Message);
  }
}

TEST(Device, OpenReadClose) {
  TDriverFolder Folder(KESAN_FAKE_DRIVER);
  TRecordingSink Sink;
  TDevice Device(Sink, Folder.Folder());
  Folder.TakeLog();
  Folder.Fake().OpenResult = 7;
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  const float Inf = std::numeric_limits<float>::infinity();
  Folder.Script({NoSample, NoSample, Sample(1.5f, 1000), Sample(NaN, 1001), Sample(-Inf, 1002),
                 Sample(2, 5000), NoSample, Sample(3, UINT32_MAX)});

  float Value = 0, Time = 0;
  EXPECT_FALSE(Device.DeviceRead(Value, Time)); // nothing open yet: the driver is not asked
  EXPECT_EQ(Folder.Fake().NextStep, 0);

  ASSERT_TRUE(Device.DeviceOpen()); // loads the driver on first use
  EXPECT_TRUE(Device.DriverLoaded());
  EXPECT_EQ(Device.DeviceHandle(), 7);
  EXPECT_EQ(Folder.TakeLog(), "Open(0);Start(7,3);");

  struct Expect {
    bool Got;
    float Value;
    float Time; // s
  };
  const Expect Reads[] = {
      {false, 0, 0},
      {false, 0, 0}, // no sample yet: outputs untouched
      {true, 1.5f, 1000.0f / 512},
      {true, NaN, 1001.0f / 512},
      {true, -Inf, 1002.0f / 512},
      {true, 2, 5000.0f / 512}, // the counter jumped: time follows it
      {false, 2, 5000.0f / 512},
      {true, 3, 8388608.0f},  // the largest counter
      {false, 3, 8388608.0f}, // script over
  };
  for (const Expect& E : Reads) {
    EXPECT_EQ(Device.DeviceRead(Value, Time), E.Got);
    // Bits compared: the sample is copied unchanged, NaN included.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Value), std::bit_cast<std::uint32_t>(E.Value));
    EXPECT_EQ(Time, E.Time);
  }

  EXPECT_TRUE(Device.DeviceClose());
  EXPECT_TRUE(Device.DeviceClose());
  EXPECT_EQ(Folder.TakeLog(), "Stop(7);Close(7);");
  Folder.Script({Sample(4, 1)});
  EXPECT_FALSE(Device.DeviceRead(Value, Time));
  EXPECT_EQ(Folder.Fake().NextStep, 0);
  EXPECT_TRUE(Sink.Shown.empty());
}

TEST(Device, OpenOrStartFailing) {
  TDriverFolder Folder(KESAN_FAKE_DRIVER);
  TRecordingSink Sink;
  TDevice Device(Sink, Folder.Folder());
  ASSERT_TRUE(Device.LoadDriver());
  Folder.TakeLog();

  Folder.Fake().OpenResult = -1;
  EXPECT_FALSE(Device.DeviceOpen());
  EXPECT_EQ(Device.DeviceHandle(), -1);
  Device.DeviceClose();
  EXPECT_EQ(Folder.TakeLog(), "Open(0);"); // nothing to stop or close

  Folder.Fake().OpenResult = 9;
  Folder.Fake().StartResult = 0;
  EXPECT_FALSE(Device.DeviceOpen());
  EXPECT_EQ(Device.DeviceHandle(), 9); // kept, released by the next open or close
  Folder.Fake().OpenResult = 10;
  Folder.Fake().StartResult = 2; // any non-zero byte is success
  EXPECT_TRUE(Device.DeviceOpen());
  EXPECT_EQ(Folder.TakeLog(), "Open(0);Start(9,3);Stop(9);Close(9);Open(0);Start(10,3);");

  // Reloading the library first closes the device it opened.
  EXPECT_TRUE(Device.LoadDriver());
  EXPECT_EQ(Device.DeviceHandle(), -1);
  EXPECT_EQ(Folder.TakeLog(), "Stop(10);Close(10);");
  EXPECT_TRUE(Sink.Shown.empty());
}

TEST(Device, EachDeviceHasItsOwnDriverAndClosesOnDestruction) {
  TDriverFolder A(KESAN_FAKE_DRIVER), B(KESAN_FAKE_DRIVER);
  TSilentMessageSink Sink;
  A.Fake().OpenResult = 1;
  B.Fake().OpenResult = 2;
  A.TakeLog();
  B.TakeLog();
  {
    TDevice DA(Sink, A.Folder()), DB(Sink, B.Folder());
    ASSERT_TRUE(DA.DeviceOpen());
    ASSERT_TRUE(DB.DeviceOpen());
    EXPECT_EQ(DA.DeviceHandle(), 1);
    EXPECT_EQ(DB.DeviceHandle(), 2);
  }
  EXPECT_EQ(A.TakeLog(), "Open(0);Start(1,3);Stop(1);Close(1);");
  EXPECT_EQ(B.TakeLog(), "Open(0);Start(2,3);Stop(2);Close(2);");
}

TEST(Device, ProgramDeviceLooksInTheProgramFolder) {
  TDriverFolder Folder;
  TRecordingSink Sink;
  SetAppPathForTesting(Folder.Folder());
  SetDeviceMessageSink(&Sink);
  EXPECT_FALSE(DeviceOpen());
  ASSERT_EQ(Sink.Shown.size(), 1u);
  EXPECT_EQ(Sink.Shown[0].Text, "Не найден драйвер устройства: libhrvlink.so");

  fs::copy_file(KESAN_FAKE_DRIVER, Folder.Path());
  EXPECT_TRUE(LoadDriver());
  EXPECT_TRUE(DeviceOpen());
  Folder.Script({Sample(0.25f, 512)});
  float Value = 0, Time = 0;
  EXPECT_TRUE(DeviceRead(Value, Time));
  EXPECT_EQ(Value, 0.25f);
  EXPECT_EQ(Time, 1.0f);
  EXPECT_TRUE(DeviceClose());
  EXPECT_EQ(ProgramDevice().DeviceHandle(), -1);
  SetDeviceMessageSink(nullptr);
  EXPECT_EQ(Sink.Shown.size(), 1u);
}

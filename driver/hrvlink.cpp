// The five entry points of the sensor driver over a simulated (or replayed) one-lead ECG. A
// device delivers one sample per Read when one is due, paced by a monotonic clock at 512
// samples/s times the speed factor.
#include "hrvlink.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "DriverConfig.h"
#include "EcgModel.h"
#include "Prng.h"
#include "ReplaySource.h"

static_assert(offsetof(TDeviceSample, SampleValue) == 0);
static_assert(offsetof(TDeviceSample, SampleCounter) == 128);
static_assert(sizeof(TDeviceSample) == 132);
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

namespace hrvlink {
namespace {

using TClock = std::chrono::steady_clock;
constexpr std::uint64_t StreamFaults = 101;
constexpr std::uint64_t MaxBacklog = 10 * 512; // samples a paced device holds for its reader

class TDevice {
public:
  // Null (with the reason on stderr) when the replay file or the truth file cannot be used.
  static std::unique_ptr<TDevice> Create(const TDriverConfig& Config);

  bool Start();
  void Stop() { FStarted = false; }
  const TDeviceSample* Read();

private:
  explicit TDevice(const TDriverConfig& Config);
  bool NextValue(float& Value);
  bool InGap(std::uint64_t Index) const;
  void WriteTruth();

  TDriverConfig FConfig;
  std::unique_ptr<TEcgModel> FModel;
  std::vector<float> FReplay; // µV
  std::size_t FReplayPos = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> FTruth{nullptr, &std::fclose};

  bool FStarted = false;
  TClock::time_point FAnchor; // when slot 0 was due
  std::uint64_t FSlot = 0;    // sample slots used so far (delivered, lost or stalled)
  std::uint64_t FIndex = 0;   // samples generated so far; the counter is CounterStart + FIndex

  std::vector<std::pair<std::uint64_t, std::uint64_t>> FGaps;   // [first, end) sample indices
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FStalls; // sample index, slots
  std::size_t FNextStall = 0;
  std::uint64_t FStallLeft = 0;
  TPrng FFaultRng;
  double FNonFiniteChance = 0; // per sample
  unsigned FNonFiniteKind = 0;

  std::vector<double> FBeats;
  TDeviceSample FSample{};
};

std::uint64_t Samples(double Seconds) {
  return static_cast<std::uint64_t>(std::llround(Seconds * SampleRate));
}

TDevice::TDevice(const TDriverConfig& Config)
    : FConfig(Config), FFaultRng(Config.Seed, StreamFaults) {
  for (const TFaultSpan& G : Config.Gaps)
    FGaps.push_back({Samples(G.AtSec), Samples(G.AtSec) + Samples(G.LengthSec)});
  for (const TFaultSpan& S : Config.Stalls)
    FStalls.push_back({Samples(S.AtSec), Samples(S.LengthSec)});
  std::sort(FStalls.begin(), FStalls.end());
  FNonFiniteChance = Config.NonFinitePerMin / (60 * SampleRate);
}

std::unique_ptr<TDevice> TDevice::Create(const TDriverConfig& Config) {
  std::unique_ptr<TDevice> Device(new TDevice(Config));
  if (!Config.ReplayPath.empty()) {
    std::string Error;
    if (!LoadReplay(Config.ReplayPath, Config.ReplayFormat, Device->FReplay, Error)) {
      std::fprintf(stderr, "hrvlink: replay file %s: %s\n", Config.ReplayPath.c_str(),
                   Error.c_str());
      return nullptr;
    }
  } else {
    TEcgModelParams P;
    P.HeartRate = Config.HeartRate;
    P.RRSdMs = Config.RRSdMs;
    P.LfHf = Config.LfHf;
    P.VlfShare = Config.VlfShare;
    P.RespRate = Config.RespRate;
    P.EctopicPerMin = Config.EctopicPerMin;
    P.RAmplitudeUv = Config.RAmplitudeUv;
    P.NoiseUv = Config.NoiseUv;
    P.MainsUv = Config.MainsUv;
    P.MainsHz = Config.MainsHz;
    P.WanderUv = Config.WanderUv;
    P.RespModulation = Config.RespModulation;
    P.TAmplitude = Config.TAmplitude;
    P.TWidth = Config.TWidth;
    P.TDelay = Config.TDelay;
    P.EctopicWidth = Config.EctopicWidth;
    P.BurstsPerMin = Config.BurstsPerMin;
    P.BurstUv = Config.BurstUv;
    P.PAmplitude = Config.PAmplitude;
    P.InvertedShare = Config.InvertedShare;
    Device->FModel = std::make_unique<TEcgModel>(P, Config.Seed);
  }
  if (!Config.TruthPath.empty()) {
    // Created even for a replay (which has no known beats), so no stale list is left behind.
    Device->FTruth.reset(std::fopen(Config.TruthPath.c_str(), "w"));
    if (!Device->FTruth) {
      std::fprintf(stderr, "hrvlink: cannot create the truth file %s\n", Config.TruthPath.c_str());
      return nullptr;
    }
  }
  return Device;
}

bool TDevice::Start() {
  if (FConfig.FailStart)
    return false;
  if (!FStarted && FConfig.Speed > 0) {
    // Resume where the device paused: the slots already used count as past.
    const std::chrono::duration<double> Used(static_cast<double>(FSlot) /
                                             (SampleRate * FConfig.Speed));
    FAnchor = TClock::now() - std::chrono::duration_cast<TClock::duration>(Used);
  }
  FStarted = true;
  return true;
}

bool TDevice::NextValue(float& Value) {
  if (FModel) {
    // Whole device units (0.5 µV), as an ADC delivers them.
    Value = static_cast<float>(std::round(2 * FModel->Next(FBeats)));
    return true;
  }
  if (FReplayPos == FReplay.size()) {
    if (!FConfig.ReplayLoop)
      return false;
    FReplayPos = 0;
  }
  Value = static_cast<float>(2.0 * static_cast<double>(FReplay[FReplayPos++]));
  return true;
}

bool TDevice::InGap(std::uint64_t Index) const {
  for (const auto& [First, End] : FGaps)
    if (Index >= First && Index < End)
      return true;
  return false;
}

void TDevice::WriteTruth() {
  if (!FTruth || FBeats.empty())
    return;
  const double Origin = static_cast<double>(FConfig.CounterStart) / SampleRate;
  for (double Beat : FBeats) {
    char Line[64];
    const auto [End, Ec] =
        std::to_chars(Line, Line + sizeof Line - 1, Origin + Beat, std::chars_format::fixed, 6);
    if (Ec != std::errc())
      continue;
    *End = '\n';
    std::fwrite(Line, 1, static_cast<std::size_t>(End + 1 - Line), FTruth.get());
  }
  std::fflush(FTruth.get()); // a reader sees each beat as soon as its sample is out
}

const TDeviceSample* TDevice::Read() {
  if (!FStarted)
    return nullptr;
  const bool Paced = FConfig.Speed > 0;
  std::uint64_t Due = FSlot + 1; // unpaced: one slot per call
  if (Paced) {
    const TClock::time_point Now = TClock::now();
    const double Elapsed = std::chrono::duration<double>(Now - FAnchor).count();
    Due = Elapsed > 0 ? static_cast<std::uint64_t>(Elapsed * SampleRate * FConfig.Speed) : 0;
    if (Due > FSlot + MaxBacklog) {
      // Nobody read for a long while: the device holds 10 s and pauses beyond that, so a
      // caller that comes back never has to drain hours of samples.
      Due = FSlot + MaxBacklog;
      const std::chrono::duration<double> Held(static_cast<double>(Due) /
                                               (SampleRate * FConfig.Speed));
      FAnchor = Now - std::chrono::duration_cast<TClock::duration>(Held);
    }
  }
  // Paced, every slot that is due and yields nothing (a gap, a stall) is passed over at once,
  // so a fault lasts its stated time however often the caller asks; unpaced, each such slot
  // answers one call with null.
  while (FSlot < Due) {
    ++FSlot;
    while (FStallLeft == 0 && FNextStall < FStalls.size() && FIndex >= FStalls[FNextStall].first)
      FStallLeft = FStalls[FNextStall++].second;
    if (FStallLeft > 0) {
      --FStallLeft;
      if (!Paced)
        return nullptr;
      const std::uint64_t Skip = std::min(FStallLeft, Due - FSlot);
      FStallLeft -= Skip;
      FSlot += Skip;
      continue;
    }

    FBeats.clear();
    float Value = 0;
    if (!NextValue(Value))
      return nullptr; // the replay is over
    const std::uint64_t Index = FIndex++;
    if (FNonFiniteChance > 0 && FFaultRng.Uniform() < FNonFiniteChance) {
      constexpr float Bad[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()};
      Value = Bad[FNonFiniteKind++ % 3];
    }
    if (InGap(Index)) {
      if (!Paced)
        return nullptr;
      continue;
    }
    WriteTruth();
    FSample.SampleValue = Value;
    FSample.SampleCounter = FConfig.CounterStart + static_cast<std::uint32_t>(Index);
    return &FSample;
  }
  return nullptr;
}

// One sensor per program is the rule, but a few devices may be open at once (tests compare
// them); all entry points share one lock.
constexpr std::size_t MaxDevices = 16;
std::mutex Lock;
std::array<std::unique_ptr<TDevice>, MaxDevices> Devices;

TDevice* Find(std::int32_t Handle) {
  if (Handle < 1 || static_cast<std::size_t>(Handle) > MaxDevices)
    return nullptr;
  return Devices[static_cast<std::size_t>(Handle) - 1].get();
}

} // namespace
} // namespace hrvlink

using namespace hrvlink;

// No exception may leave an entry point: each one fails the way its caller expects instead.

extern "C" HRVLINK_API std::int32_t HRVLINK_CALL Open(std::int32_t /*Port*/) {
  try {
    std::lock_guard Guard(Lock);
    const TDriverConfig Config = ReadDriverConfig();
    if (Config.FailOpen)
      return -1;
    for (std::size_t I = 0; I < MaxDevices; ++I)
      if (!Devices[I]) {
        Devices[I] = TDevice::Create(Config);
        return Devices[I] ? static_cast<std::int32_t>(I + 1) : -1;
      }
    std::fprintf(stderr, "hrvlink: too many open devices\n");
    return -1;
  } catch (...) {
    return -1;
  }
}

extern "C" HRVLINK_API std::uint8_t HRVLINK_CALL Start(std::int32_t Device, std::int32_t) {
  try {
    std::lock_guard Guard(Lock);
    TDevice* D = Find(Device);
    return D && D->Start() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

extern "C" HRVLINK_API std::int32_t HRVLINK_CALL Stop(std::int32_t Device) {
  try {
    std::lock_guard Guard(Lock);
    TDevice* D = Find(Device);
    if (!D)
      return 0;
    D->Stop();
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" HRVLINK_API std::int32_t HRVLINK_CALL Close(std::int32_t Device) {
  try {
    std::lock_guard Guard(Lock);
    if (!Find(Device))
      return 0;
    Devices[static_cast<std::size_t>(Device) - 1].reset();
    return 1;
  } catch (...) {
    return 0;
  }
}

extern "C" HRVLINK_API const TDeviceSample* HRVLINK_CALL Read(std::int32_t Device) {
  try {
    std::lock_guard Guard(Lock);
    TDevice* D = Find(Device);
    return D ? D->Read() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

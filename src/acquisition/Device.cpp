#include "acquisition/Device.h"

#include "base/Messages.h"
#include "base/SharedRoutines.h"

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <type_traits>

TDevice::TDevice(TMessageSink& Messages, std::string Folder)
    : FMessages(Messages), FFolder(std::move(Folder)) {}

TDevice::~TDevice() {
  DeviceClose();
  ReleaseDriver();
}

std::string TDevice::DriverPath() const {
  return (FFolder.empty() ? AppPath() : FFolder) + DriverFileName;
}

void TDevice::ReleaseDriver() {
  if (FLibrary)
    ::dlclose(FLibrary);
  FLibrary = nullptr;
  FOpen = nullptr;
  FClose = nullptr;
  FStart = nullptr;
  FStop = nullptr;
  FRead = nullptr;
}

bool TDevice::LoadDriver() {
  // A device of the library being released cannot be closed through it any more.
  DeviceClose();
  ReleaseDriver();
  const std::string Path = DriverPath();
  std::error_code Ec;
  if (!std::filesystem::exists(Path, Ec)) {
    FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Cancel,
                          std::string("Не найден драйвер устройства: ") + DriverFileName);
    return false;
  }
  FLibrary = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FLibrary)
    return false;

  // Resolved in this order; the first missing one is named in the message.
  auto Resolve = [this](const char* Name, auto& Entry) {
    ::dlerror();
    void* Symbol = ::dlsym(FLibrary, Name);
    if (Symbol) {
      Entry = reinterpret_cast<std::remove_reference_t<decltype(Entry)>>(Symbol);
      return true;
    }
    const char* Error = ::dlerror();
    FMessages.ShowMessage(TMessageKind::Error, TMessageButtons::Cancel,
                          std::string("Ошибка загрузки драйвера\r\n") + Name + "; " +
                              (Error ? Error : "undefined symbol"));
    return false;
  };
  if (Resolve("Open", FOpen) && Resolve("Close", FClose) && Resolve("Start", FStart) &&
      Resolve("Stop", FStop) && Resolve("Read", FRead))
    return true;
  // The next attempt starts from scratch.
  ReleaseDriver();
  return false;
}

bool TDevice::DeviceOpen() {
  if (!FLibrary && !LoadDriver())
    return false;
  DeviceClose();
  FHandle = FOpen(0);
  return FHandle != -1 && FStart(FHandle, 3) != 0;
}

bool TDevice::DeviceClose() {
  if (FHandle != -1) {
    FStop(FHandle);
    FClose(FHandle);
    FHandle = -1;
  }
  return true;
}

bool TDevice::DeviceRead(float& Value, std::uint32_t& Counter) {
  if (FHandle == -1)
    return false;
  const auto* Sample = static_cast<const std::uint8_t*>(FRead(FHandle));
  if (!Sample)
    return false;
  std::memcpy(&Value, Sample + offsetof(TDeviceSample, SampleValue), sizeof Value);
  std::memcpy(&Counter, Sample + offsetof(TDeviceSample, SampleCounter), sizeof Counter);
  return true;
}

bool TDevice::DeviceRead(float& Value, float& Time) {
  std::uint32_t Counter = 0;
  if (!DeviceRead(Value, Counter)) // Value is untouched then
    return false;
  // counter / 512 rounded once to single precision (the factor is a power of two)
  Time = static_cast<float>(Counter) * 0.001953125f; // s
  return true;
}

namespace {

// Forwards to the sink the program set, so ProgramDevice can be created before it is set.
class TProgramSink : public TMessageSink {
public:
  TMessageSink* Target = nullptr;
  void ShowMessage(TMessageKind Kind, TMessageButtons Buttons, const std::string& Text) override {
    if (Target)
      Target->ShowMessage(Kind, Buttons, Text);
  }
};

TProgramSink& ProgramSink() {
  static TProgramSink Sink;
  return Sink;
}

} // namespace

void SetDeviceMessageSink(TMessageSink* Sink) {
  ProgramSink().Target = Sink;
}

TDevice& ProgramDevice() {
  static TDevice Device(ProgramSink());
  return Device;
}

bool LoadDriver() {
  return ProgramDevice().LoadDriver();
}
bool DeviceOpen() {
  return ProgramDevice().DeviceOpen();
}
bool DeviceClose() {
  return ProgramDevice().DeviceClose();
}
bool DeviceRead(float& Value, float& Time) {
  return ProgramDevice().DeviceRead(Value, Time);
}

#pragma once
// Test support for code that talks to the sensor driver: a message sink that records what it
// is told, and a program folder of its own holding a copy of a driver library.
#include "acquisition/fakedriver/FakeDriver.h"
#include "base/Messages.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <vector>

struct TShownMessage {
  TMessageKind Kind;
  TMessageButtons Buttons;
  std::string Text;
};

class TRecordingSink : public TMessageSink {
public:
  std::vector<TShownMessage> Shown;
  void ShowMessage(TMessageKind Kind, TMessageButtons Buttons, const std::string& Text) override {
    Shown.push_back({Kind, Buttons, Text});
  }
};

// A program folder of its own holding a copy of a driver library as libhrvlink.so. Copies
// have their own files, so each folder's driver has its own state.
class TDriverFolder {
public:
  explicit TDriverFolder(const char* Library = nullptr) {
    if (Library)
      std::filesystem::copy_file(Library, Path());
  }
  ~TDriverFolder() {
    if (FControl)
      ::dlclose(FControl);
  }
  std::filesystem::path Path() const { return Dir.Path() / "libhrvlink.so"; }
  std::string Folder() const { return Dir.Dir(); }

  // The script and call log of the fake driver in this folder (the very library the
  // device loads: dlopen of the same file gives the same instance).
  TFakeDriver& Fake() {
    if (!FControl)
      FControl = ::dlopen(Path().c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(FControl, nullptr) << ::dlerror();
    auto Access = reinterpret_cast<TFakeDriverAccess>(::dlsym(FControl, "FakeDriver"));
    return *Access();
  }
  void Script(std::initializer_list<TFakeStep> Steps) {
    TFakeDriver& F = Fake();
    F.StepCount = 0;
    F.NextStep = 0;
    for (const TFakeStep& S : Steps)
      F.Steps[F.StepCount++] = S;
  }
  std::string TakeLog() {
    std::string Log = Fake().Log;
    Fake().Log[0] = '\0';
    return Log;
  }

  TTempDir Dir;

private:
  void* FControl = nullptr;
};

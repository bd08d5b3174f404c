#include "ReplaySource.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>

namespace hrvlink {
namespace {

// Larger files are refused rather than read into memory (256 Mi samples, almost six days).
constexpr std::uint64_t MaxFileBytes = 1ull << 30;

bool ReadFile(const std::string& Path, std::string& Bytes, std::string& Error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(std::fopen(Path.c_str(), "rb"),
                                                       &std::fclose);
  if (!File) {
    Error = "cannot open the file";
    return false;
  }
  Bytes.clear();
  char Buffer[1 << 16];
  for (;;) {
    const std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, File.get());
    Bytes.append(Buffer, Got);
    if (Bytes.size() > MaxFileBytes) {
      Error = "the file is larger than 1 GiB";
      return false;
    }
    if (Got < sizeof Buffer)
      break;
  }
  if (std::ferror(File.get())) {
    Error = "cannot read the file";
    return false;
  }
  return true;
}

bool ParseText(std::string_view Text, std::vector<float>& Samples, std::string& Error) {
  std::size_t LineNo = 0;
  while (!Text.empty()) {
    const std::size_t End = Text.find('\n');
    std::string_view Line = Text.substr(0, End);
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    ++LineNo;
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ' || Line.back() == '\t'))
      Line.remove_suffix(1);
    while (!Line.empty() && (Line.front() == ' ' || Line.front() == '\t'))
      Line.remove_prefix(1);
    if (Line.empty() || Line.front() == '#')
      continue;
    if (Line.front() == '+')
      Line.remove_prefix(1);
    float Value = 0;
    const auto [Stop, Ec] = std::from_chars(Line.data(), Line.data() + Line.size(), Value);
    // Out-of-range values are refused too: a replay reproduces what was recorded or nothing.
    if (Line.empty() || Ec != std::errc() || Stop != Line.data() + Line.size()) {
      Error = "line " + std::to_string(LineNo) + " is not a number";
      return false;
    }
    Samples.push_back(Value);
  }
  return true;
}

bool ParseFloat32(std::string_view Bytes, std::vector<float>& Samples, std::string& Error) {
  if (Bytes.size() % 4 != 0) {
    Error = "the size is not a multiple of 4 bytes";
    return false;
  }
  Samples.resize(Bytes.size() / 4);
  for (std::size_t I = 0; I < Samples.size(); ++I) {
    const auto* P = reinterpret_cast<const unsigned char*>(Bytes.data() + 4 * I);
    const std::uint32_t Bits = std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 |
                               std::uint32_t(P[2]) << 16 | std::uint32_t(P[3]) << 24;
    static_assert(sizeof(float) == 4);
    std::memcpy(&Samples[I], &Bits, 4);
  }
  return true;
}

} // namespace

bool LoadReplay(const std::string& Path, TReplayFormat Format, std::vector<float>& Samples,
                std::string& Error) {
  Samples.clear();
  std::string Bytes;
  if (!ReadFile(Path, Bytes, Error))
    return false;
  const bool Ok = Format == TReplayFormat::Text ? ParseText(Bytes, Samples, Error)
                                                : ParseFloat32(Bytes, Samples, Error);
  if (Ok && Samples.empty()) {
    Error = "the file holds no sample";
    return false;
  }
  if (!Ok)
    Samples.clear();
  return Ok;
}

} // namespace hrvlink

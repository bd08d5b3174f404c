#pragma once
// How the BioSig reader program answers on its standard output.
//   "info FILE": u32 kMagic, u32 status; status 0: text format, text start ("dd-mm-yyyy
//   hh:nn" or empty), u32 channel count, per channel text label, text unit, f64 samples/s,
//   i64 samples; u32 beat count, f64 beat times (s); u32 kEnd.
//   "read FILE CHANNEL MAX": u32 kMagic, u32 status; status 0: blocks of u32 count (1 …
//   kMaxBlock) and that many f32 samples in the file's unit, then u32 0 and u32 kEnd; a
//   failure on the way: u32 kFailedBlock and a text.
//   Any other status: a text saying why the file could not be read.
// Texts are u32 length + UTF-8 bytes; numbers in this machine's byte order.
#include <cstdint>
#include <cstring>
#include <string>

namespace BiosigReply {

constexpr std::uint32_t kMagic = 0x3153424B; // "KBS1"
constexpr std::uint32_t kEnd = 0x21444E45;   // "END!"
constexpr std::uint32_t kStatusOk = 0;
constexpr std::uint32_t kStatusFailed = 1;
constexpr std::uint32_t kMaxBlock = 1 << 16;
constexpr std::uint32_t kFailedBlock = 0xFFFFFFFF;
constexpr std::uint32_t kMaxChannels = 1024;
constexpr std::uint32_t kMaxBeats = 1 << 24;
constexpr std::size_t kMaxTextBytes = 4096;

template <typename T> void Put(std::string& Out, T V) {
  char B[sizeof(T)];
  std::memcpy(B, &V, sizeof(T));
  Out.append(B, sizeof(T));
}

inline void PutText(std::string& Out, const std::string& Text) {
  const std::string T = Text.substr(0, kMaxTextBytes);
  Put<std::uint32_t>(Out, static_cast<std::uint32_t>(T.size()));
  Out += T;
}

} // namespace BiosigReply

#pragma once
// The form in which the workbook reader program hands a workbook to the program: a small
// binary dump on its standard output.
//   u32 kDumpMagic, u32 status; status 0: u32 sheet count, then per sheet its name and its
//   cells (u32 row, u32 column, text), ended by the row kEndOfSheet; finally u32 kDumpEnd.
//   Any other status: a text saying why the workbook could not be read.
// Texts are u32 length + UTF-8 bytes; numbers are in this machine's byte order (both ends
// run on the same machine). Rows and columns are 0-based.
#include <cstdint>
#include <cstring>
#include <string>

namespace WorkbookDump {

constexpr std::uint32_t kDumpMagic = 0x324C584B; // "KXL2"
constexpr std::uint32_t kDumpEnd = 0x21444E45;   // "END!"
constexpr std::uint32_t kEndOfSheet = 0xFFFFFFFF;
constexpr std::uint32_t kStatusOk = 0;
constexpr std::uint32_t kStatusFailed = 1;
// BIFF8 holds at most 65536 rows and 256 columns; anything far beyond is not a real sheet.
constexpr std::uint32_t kMaxRows = 1u << 20;
constexpr std::uint32_t kMaxColumns = 1u << 14;
constexpr std::size_t kMaxDumpBytes = std::size_t(512) << 20;
constexpr std::size_t kMaxErrorBytes = 1000;

inline void PutU32(std::string& Out, std::uint32_t V) {
  char B[4];
  std::memcpy(B, &V, 4);
  Out.append(B, 4);
}

inline void PutText(std::string& Out, const std::string& Text) {
  PutU32(Out, static_cast<std::uint32_t>(Text.size()));
  Out += Text;
}

} // namespace WorkbookDump

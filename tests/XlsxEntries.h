#pragma once
// Reads the parts of an XLSX file (a zip archive) back for the tests: the central directory,
// then each entry stored or deflated. Enough for the files libxlsxwriter writes.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

// Name → content of every entry; empty when the file is not a zip archive we can read.
inline std::map<std::string, std::string> ReadZipEntries(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  const std::string Z((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  auto U16 = [&](std::size_t At) -> std::uint32_t {
    return At + 2 <= Z.size() ? std::uint8_t(Z[At]) | std::uint8_t(Z[At + 1]) << 8 : 0;
  };
  auto U32 = [&](std::size_t At) { return U16(At) | U16(At + 2) << 16; };
  std::map<std::string, std::string> Out;
  std::size_t End = Z.size() >= 22 ? Z.size() - 22 : std::string::npos;
  while (End != std::string::npos && U32(End) != 0x06054b50)
    End = End ? End - 1 : std::string::npos;
  if (End == std::string::npos)
    return Out;
  std::size_t At = U32(End + 16);
  for (std::uint32_t i = 0, N = U16(End + 10); i < N && U32(At) == 0x02014b50; ++i) {
    const std::uint32_t Method = U16(At + 10), Packed = U32(At + 20), Size = U32(At + 24);
    const std::uint32_t NameLen = U16(At + 28), Local = U32(At + 42);
    const std::string Name = Z.substr(At + 46, NameLen);
    At += 46 + NameLen + U16(At + 30) + U16(At + 32);
    const std::size_t Data = Local + 30 + U16(Local + 26) + U16(Local + 28);
    if (Data + Packed > Z.size())
      return {};
    std::string Content(Size, '\0');
    if (Method == 0) {
      Content = Z.substr(Data, Packed);
    } else if (Method == 8) {
      z_stream S{};
      inflateInit2(&S, -15);
      S.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Z.data() + Data));
      S.avail_in = Packed;
      S.next_out = reinterpret_cast<Bytef*>(Content.data());
      S.avail_out = Size;
      const int R = inflate(&S, Z_FINISH);
      inflateEnd(&S);
      if (R != Z_STREAM_END)
        return {};
    } else {
      return {};
    }
    Out[Name] = std::move(Content);
  }
  return Out;
}

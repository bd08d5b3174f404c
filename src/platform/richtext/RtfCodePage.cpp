#include "platform/richtext/RtfCodePage.h"

#include "base/AnsiText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace rtf {

namespace {

using TTable = std::array<char16_t, 256>;

const TTable& Cp1251Table() {
  static const TTable Table = [] {
    TTable T{};
    for (int B = 0; B < 256; ++B) {
      const char Ch = static_cast<char>(B);
      const std::string Utf8 = Cp1251ToUtf8(std::string_view(&Ch, 1));
      std::size_t Pos = 0;
      T[std::size_t(B)] = static_cast<char16_t>(NextCodePoint(Utf8, Pos));
    }
    return T;
  }();
  return Table;
}

const TTable& Cp1252Table() {
  static const TTable Table = [] {
    // 0x80..0x9F differ from Latin-1; the five unassigned bytes stay C1 controls.
    static const char16_t High[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    TTable T{};
    for (int B = 0; B < 256; ++B)
      T[std::size_t(B)] = B >= 0x80 && B < 0xA0 ? High[B - 0x80] : char16_t(B);
    return T;
  }();
  return Table;
}

// The Symbol font puts Greek letters and signs on Latin positions; documents use it mostly
// for bullets and Greek letters.
const TTable& SymbolTable() {
  static const TTable Table = [] {
    TTable T{};
    for (int B = 0; B < 256; ++B)
      T[std::size_t(B)] = char16_t(B);
    const char16_t Upper[26] = {0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
                                0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D,
                                0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5,
                                0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396};
    const char16_t Lower[26] = {0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
                                0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD,
                                0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5,
                                0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6};
    for (int i = 0; i < 26; ++i) {
      T[std::size_t('A' + i)] = Upper[i];
      T[std::size_t('a' + i)] = Lower[i];
    }
    T[0xB7] = 0x2022; // bullet
    T[0xA7] = 0x2663;
    T[0xA8] = 0x2666;
    T[0xA9] = 0x2665;
    T[0xAA] = 0x2660;
    T[0xB0] = 0x00B0;
    T[0xB1] = 0x00B1;
    T[0xB4] = 0x00D7;
    T[0xB8] = 0x00F7;
    T[0xA3] = 0x2264;
    T[0xB3] = 0x2265;
    T[0xB9] = 0x2260;
    T[0xAE] = 0x2192;
    T[0xAC] = 0x2190;
    T[0xAD] = 0x2191;
    T[0xAF] = 0x2193;
    T[0xD6] = 0x221A;
    T[0xA5] = 0x221E;
    T[0xE0] = 0x25CA;
    return T;
  }();
  return Table;
}

std::string IconvName(int CodePage) {
  if (CodePage == 10000)
    return "MACINTOSH";
  return "CP" + std::to_string(CodePage);
}

// The Windows code pages that documents use and the C library converts; any other number
// reads as Windows-1252 (and the caches below stay small whatever a file claims).
bool IsKnown(int CodePage) {
  static const int Known[] = {437,  737,  775,  850,  852,  855,  857,  860,  861,  862,
                              863,  864,  865,  866,  869,  874,  932,  936,  949,  950,
                              1250, 1253, 1254, 1255, 1256, 1257, 1258, 1361, 10000};
  return std::find(std::begin(Known), std::end(Known), CodePage) != std::end(Known);
}

bool IsDoubleByte(int CodePage) {
  return CodePage == 932 || CodePage == 936 || CodePage == 949 || CodePage == 950 ||
         CodePage == 1361;
}

// Converter of one code page to UTF-16 through the C library's iconv.
class TIconv {
public:
  explicit TIconv(int CodePage) : FHandle(iconv_open("UTF-16LE", IconvName(CodePage).c_str())) {}
  ~TIconv() {
    if (Valid())
      iconv_close(FHandle);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

  // Converts Bytes; an undecodable byte becomes U+FFFD and conversion goes on behind it.
  void Append(QString& Out, const char* Bytes, qsizetype Size) {
    iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
    char* In = const_cast<char*>(Bytes);
    std::size_t InLeft = std::size_t(Size);
    char16_t Buf[512];
    while (InLeft > 0) {
      char* OutPtr = reinterpret_cast<char*>(Buf);
      std::size_t OutLeft = sizeof(Buf);
      const std::size_t R = iconv(FHandle, &In, &InLeft, &OutPtr, &OutLeft);
      Out.append(reinterpret_cast<const QChar*>(Buf),
                 qsizetype((sizeof(Buf) - OutLeft) / sizeof(char16_t)));
      if (R == std::size_t(-1) && errno != E2BIG) {
        Out.append(QChar(0xFFFD));
        ++In; // skip the offending byte (or the incomplete tail)
        --InLeft;
        iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
      }
    }
  }

private:
  iconv_t FHandle;
};

struct TCodePages {
  std::mutex Lock;
  std::map<int, std::unique_ptr<TTable>> Tables;     // single-byte code pages
  std::map<int, std::unique_ptr<TIconv>> Converters; // double-byte code pages
};

TCodePages& CodePages() {
  static TCodePages Pages;
  return Pages;
}

// Table of a single-byte code page built through iconv, or nullptr when iconv lacks it.
const TTable* SingleByteTable(int CodePage) {
  TCodePages& P = CodePages();
  std::lock_guard Guard(P.Lock);
  auto It = P.Tables.find(CodePage);
  if (It != P.Tables.end())
    return It->second.get();
  std::unique_ptr<TTable> Table;
  TIconv Conv(CodePage);
  if (Conv.Valid()) {
    Table = std::make_unique<TTable>();
    for (int B = 0; B < 256; ++B) {
      const char Ch = char(B);
      QString S;
      Conv.Append(S, &Ch, 1);
      (*Table)[std::size_t(B)] = S.size() == 1 ? S[0].unicode() : char16_t(0xFFFD);
    }
  }
  return P.Tables.emplace(CodePage, std::move(Table)).first->second.get();
}

void AppendWithTable(QString& Out, const char* Bytes, qsizetype Size, const TTable& T) {
  const qsizetype Start = Out.size();
  Out.resize(Start + Size);
  QChar* Dst = Out.data() + Start;
  for (qsizetype i = 0; i < Size; ++i)
    Dst[i] = QChar(T[static_cast<unsigned char>(Bytes[i])]);
}

} // namespace

int CodePageOfCharset(int Charset, int DefaultCodePage) {
  switch (Charset) {
  case 0:
    return 1252;
  case 2:
    return SymbolCodePage;
  case 77:
    return 10000;
  case 128:
    return 932;
  case 129:
    return 949;
  case 130:
    return 1361;
  case 134:
    return 936;
  case 136:
    return 950;
  case 161:
    return 1253;
  case 162:
    return 1254;
  case 163:
    return 1258;
  case 177:
    return 1255;
  case 178:
    return 1256;
  case 186:
    return 1257;
  case 204:
    return 1251;
  case 222:
    return 874;
  case 238:
    return 1250;
  case 254:
    return 437;
  case 255:
    return 850;
  default:
    return DefaultCodePage;
  }
}

void AppendDecoded(QString& Out, const char* Bytes, qsizetype Size, int CodePage) {
  if (Size <= 0)
    return;
  switch (CodePage) {
  case 1251:
    AppendWithTable(Out, Bytes, Size, Cp1251Table());
    return;
  case 1252:
    AppendWithTable(Out, Bytes, Size, Cp1252Table());
    return;
  case SymbolCodePage:
    AppendWithTable(Out, Bytes, Size, SymbolTable());
    return;
  default:
    break;
  }
  if (!IsKnown(CodePage)) {
    AppendWithTable(Out, Bytes, Size, Cp1252Table());
    return;
  }
  if (IsDoubleByte(CodePage)) {
    TCodePages& P = CodePages();
    std::lock_guard Guard(P.Lock);
    auto& Conv = P.Converters[CodePage];
    if (!Conv)
      Conv = std::make_unique<TIconv>(CodePage);
    if (Conv->Valid()) {
      Conv->Append(Out, Bytes, Size);
      return;
    }
  } else if (const TTable* T = SingleByteTable(CodePage)) {
    AppendWithTable(Out, Bytes, Size, *T);
    return;
  }
  AppendWithTable(Out, Bytes, Size, Cp1252Table());
}

char Cp1251Byte(char16_t C) {
  if (C < 0x80)
    return char(C);
  if (C >= 0x0410 && C <= 0x044F)
    return char(0xC0 + (C - 0x0410));
  static const std::map<char16_t, char> Reverse = [] {
    std::map<char16_t, char> M;
    const TTable& T = Cp1251Table();
    for (int B = 0x80; B < 0xC0; ++B)
      M.emplace(T[std::size_t(B)], char(B));
    return M;
  }();
  const auto It = Reverse.find(C);
  return It == Reverse.end() ? 0 : It->second;
}

} // namespace rtf

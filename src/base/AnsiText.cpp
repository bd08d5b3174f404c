/*
 * Converts text between Windows-1251 and UTF-8, and compares, orders, cuts and measures UTF-8 text
 * by character. Multi-byte characters are decoded by NextCodePoint alone, which moves the caller's
 * position by at least one byte, so the loops built on it end on malformed input too. Equality,
 * ordering and folded keys all rest on FoldCase and therefore agree on which letters match.
 * Nothing is kept between calls.
 */
#include "base/AnsiText.h"

#include <array>

namespace {

// Characters of the Windows-1251 bytes 0x80..0xFF. 0x98 is unassigned in the code page and
// decodes to U+0098, so that every byte survives a read and a write unchanged.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

char EncodeChar(char32_t C) {
  if (C < 0x80)
    return static_cast<char>(C);
  // А..я are contiguous in both codes, so an offset is enough: U+0416 (Ж) becomes 0xC0 + 6 = 0xC6.
  if (C >= 0x0410 && C <= 0x044F)
    return static_cast<char>(0xC0 + (C - 0x0410));
  for (std::size_t i = 0; i < 64; ++i) // only the irregular first half needs a search
    if (kHighHalf[i] == C)
      return static_cast<char>(0x80 + i);
  // U+FFFD is not in the table, so malformed input ends here as well, with one mark for each
  // failed decode.
  return '?';
}

} // namespace

// Pos must be below Text.size(), since the first byte is read unchecked.
char32_t NextCodePoint(std::string_view Text, std::size_t& Pos) {
  const auto B0 = static_cast<unsigned char>(Text[Pos]);
  if (B0 < 0x80) {
    ++Pos;
    return B0;
  }
  int Len = B0 >= 0xF0 && B0 < 0xF8 ? 4 : B0 >= 0xE0 ? 3 : B0 >= 0xC2 && B0 < 0xE0 ? 2 : 0;
  // A stray continuation byte, or a sequence the end of the text cuts short.
  if (Len == 0 || Pos + Len > Text.size()) {
    ++Pos;
    return 0xFFFD;
  }
  // The mask keeps the payload bits of the lead byte. For D0 96, 0xD0 & 0x1F = 0x10, and the next
  // byte adds six bits: 0x10 << 6 | 0x16 = 0x416 (Ж).
  char32_t C = B0 & (0x7F >> Len);
  for (int i = 1; i < Len; ++i) {
    const auto B = static_cast<unsigned char>(Text[Pos + i]);
    if ((B & 0xC0) != 0x80) {
      // Only the lead byte is skipped, because the byte that broke the sequence may start a
      // character itself: D0 41 gives U+FFFD and then "A".
      ++Pos;
      return 0xFFFD;
    }
    C = (C << 6) | (B & 0x3F);
  }
  // The smallest code that needs this length. Longer spellings of a smaller code are refused, as
  // are surrogates, so E0 80 AF does not pass for "/".
  const char32_t Min = Len == 2 ? 0x80 : Len == 3 ? 0x800 : 0x10000;
  if (C < Min || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF)) {
    ++Pos;
    return 0xFFFD;
  }
  Pos += Len;
  return C;
}

// C is not checked, so it must be a code point no higher than U+10FFFF. U+0416 becomes 0xC0 |
// 0x10, 0x80 | 0x16, that is D0 96.
void AppendUtf8(std::string& Out, char32_t C) {
  if (C < 0x80) {
    Out += static_cast<char>(C);
  } else if (C < 0x800) {
    Out += static_cast<char>(0xC0 | (C >> 6));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    Out += static_cast<char>(0xE0 | (C >> 12));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (C >> 18));
    Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (C & 0x3F));
  }
}

std::string Cp1251ToUtf8(std::string_view Bytes) {
  std::string Out;
  // Only a first guess: Cyrillic letters take two bytes and some signs three, and the string grows
  // when needed.
  Out.reserve(Bytes.size() + Bytes.size() / 2);
  for (char Ch : Bytes) {
    const auto B = static_cast<unsigned char>(Ch);
    if (B < 0x80)
      Out += Ch;
    else
      AppendUtf8(Out, kHighHalf[B - 0x80]);
  }
  return Out;
}

std::string Utf8ToCp1251(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  std::size_t Pos = 0;
  while (Pos < Text.size()) {
    if (static_cast<unsigned char>(Text[Pos]) < 0x80) {
      Out += Text[Pos++];
      continue;
    }
    Out += EncodeChar(NextCodePoint(Text, Pos));
  }
  return Out;
}

char32_t FoldCase(char32_t C) {
  if (C < 0x80)
    return C >= 'A' && C <= 'Z' ? C + 0x20 : C;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if ((C >= 0xC0 && C <= 0xDE && C != 0xD7))
    return C + 0x20; // Latin-1 capitals
  if (C >= 0x0410 && C <= 0x042F)
    return C + 0x20; // А..Я
  if (C >= 0x0400 && C <= 0x040F)
    return C + 0x50; // Ѐ..Џ, Ё among them
  if (C == 0x0490)
    return 0x0491; // Ґ
  return C;
}

// Each text has its own position, since matching characters may differ in byte length. Malformed
// bytes all decode to U+FFFD and so match one another.
bool SameText(std::string_view A, std::string_view B) {
  std::size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    const auto a = static_cast<unsigned char>(A[i]);
    const auto b = static_cast<unsigned char>(B[j]);
    if (a < 0x80 && b < 0x80) { // fast path for ASCII
      if (FoldCase(a) != FoldCase(b))
        return false;
      ++i;
      ++j;
      continue;
    }
    if (FoldCase(NextCodePoint(A, i)) != FoldCase(NextCodePoint(B, j)))
      return false;
  }
  // When one text is the beginning of the other, the loop ends without a difference and only this
  // test tells them apart.
  return i == A.size() && j == B.size();
}

std::string FoldText(std::string_view Text) {
  std::string Out;
  // Folding keeps the byte length of well-formed text; a malformed byte grows to the three bytes
  // of U+FFFD.
  Out.reserve(Text.size());
  std::size_t Pos = 0;
  while (Pos < Text.size())
    AppendUtf8(Out, FoldCase(NextCodePoint(Text, Pos)));
  return Out;
}

namespace {
// Weight of a folded character: twice its code, so that "ё" can sit between "е" and "ж".
inline char32_t Weight(char32_t C) {
  C = FoldCase(C);
  // "е" weighs 0x86A, "ё" 0x86B and "ж" 0x86C. By plain code "ё" (0x451) would sort after "я"
  // (0x44F).
  return C == 0x0451 ? 0x0435 * 2 + 1 : C * 2;
}
} // namespace

std::u32string CollationKey(std::string_view Text) {
  std::u32string Key;
  Key.reserve(Text.size());
  std::size_t Pos = 0;
  while (Pos < Text.size())
    Key += Weight(NextCodePoint(Text, Pos));
  return Key;
}

// Compares the weights CollationKey would store, but without building keys, and stops at the first
// difference.
int CompareText(std::string_view A, std::string_view B) {
  std::size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    const char32_t a = Weight(NextCodePoint(A, i));
    const char32_t b = Weight(NextCodePoint(B, j));
    if (a != b)
      return a < b ? -1 : 1;
  }
  // With an equal beginning the shorter text comes first, as < on two keys also has it.
  if (i < A.size())
    return 1;
  if (j < B.size())
    return -1;
  return 0;
}

std::size_t Utf8Length(std::string_view Text) {
  std::size_t Pos = 0, Count = 0;
  for (; Pos < Text.size(); ++Count)
    NextCodePoint(Text, Pos);
  return Count;
}

// Cuts only between characters: two characters of "Жук" are four bytes. A Count beyond the end
// gives the whole text.
std::string Utf8Left(std::string_view Text, std::size_t Count) {
  std::size_t Pos = 0;
  for (std::size_t n = 0; n < Count && Pos < Text.size(); ++n)
    NextCodePoint(Text, Pos);
  return std::string(Text.substr(0, Pos));
}

std::string TrimText(std::string_view Text) {
  std::size_t Begin = 0, End = Text.size();
  // The cast matters: where char is signed, the bytes of Cyrillic letters are negative and would
  // be trimmed as blanks.
  while (Begin < End && static_cast<unsigned char>(Text[Begin]) <= ' ')
    ++Begin;
  while (End > Begin && static_cast<unsigned char>(Text[End - 1]) <= ' ')
    --End;
  return std::string(Text.substr(Begin, End - Begin));
}

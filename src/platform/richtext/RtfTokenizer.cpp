#include "platform/richtext/RtfTokenizer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace rtf {

namespace {

bool IsLetter(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

int HexDigit(char H) {
  if (H >= '0' && H <= '9')
    return H - '0';
  if (H >= 'a' && H <= 'f')
    return H - 'a' + 10;
  if (H >= 'A' && H <= 'F')
    return H - 'A' + 10;
  return -1;
}

TToken Token(TToken::TKind Kind, char Char = 0) {
  TToken T;
  T.Kind = Kind;
  T.Char = Char;
  return T;
}

} // namespace

bool TTokenizer::AtDocumentStart() {
  if (FSize >= 3 && std::memcmp(FIn, "\xEF\xBB\xBF", 3) == 0)
    FPos = 3;
  while (FPos < FSize &&
         (FIn[FPos] == ' ' || FIn[FPos] == '\t' || FIn[FPos] == '\r' || FIn[FPos] == '\n'))
    ++FPos;
  return FSize - FPos >= 5 && std::memcmp(FIn + FPos, "{\\rtf", 5) == 0;
}

TToken TTokenizer::Next() {
  while (FPos < FSize) {
    const char C = FIn[FPos];
    switch (C) {
    case '{':
      ++FPos;
      return Token(TToken::GroupStart);
    case '}':
      ++FPos;
      return Token(TToken::GroupEnd);
    case '\\':
      return ControlWord();
    case '\r':
    case '\n':
    case '\0':
      ++FPos;
      continue;
    default: {
      ++FPos;
      return Token(TToken::Text, C);
    }
    }
  }
  return Token(TToken::End);
}

TToken TTokenizer::ControlWord() {
  ++FPos; // the backslash
  if (FPos >= FSize)
    return Token(TToken::End);
  const char C = FIn[FPos++];
  if (C == '\'') {
    TToken T = Token(TToken::Hex);
    int V = 0, Digits = 0;
    for (int D; Digits < 2 && FPos < FSize && (D = HexDigit(FIn[FPos])) >= 0; ++FPos, ++Digits)
      V = V * 16 + D;
    T.Char = char(V);
    T.HasParam = Digits > 0;
    return T;
  }
  if (!IsLetter(C)) {
    return Token(TToken::Symbol, C);
  }
  std::size_t Len = 0;
  FWord[Len++] = C;
  for (; FPos < FSize && IsLetter(FIn[FPos]); ++FPos)
    if (Len < sizeof(FWord))
      FWord[Len++] = FIn[FPos];
  TToken T = Token(TToken::ControlWord);
  T.Word = std::string_view(FWord, Len);
  bool Negative = false;
  if (FPos + 1 < FSize && FIn[FPos] == '-' && FIn[FPos + 1] >= '0' && FIn[FPos + 1] <= '9') {
    Negative = true;
    ++FPos;
  }
  long long Param = 0;
  for (; FPos < FSize && FIn[FPos] >= '0' && FIn[FPos] <= '9'; ++FPos) {
    T.HasParam = true;
    if (Param < 10000000000LL)
      Param = Param * 10 + (FIn[FPos] - '0');
  }
  if (FPos < FSize && FIn[FPos] == ' ')
    ++FPos; // the space that ends a control word is part of it
  T.Param = int(std::clamp<long long>(Negative ? -Param : Param, INT32_MIN, INT32_MAX));
  return T;
}

std::string_view TTokenizer::Binary(std::size_t Count) {
  Count = std::min(Count, FSize - FPos);
  const std::string_view Bytes(FIn + FPos, Count);
  FPos += Count;
  return Bytes;
}

} // namespace rtf

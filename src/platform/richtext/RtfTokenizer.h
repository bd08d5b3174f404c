#pragma once
// The tokens of RTF: group braces, control words with their numbers, control symbols,
// \'hh bytes and plain text bytes. What they mean is the parser's (RtfParser.cpp).
#include <cstddef>
#include <string_view>

namespace rtf {

struct TToken {
  enum TKind { End, GroupStart, GroupEnd, ControlWord, Symbol, Hex, Text };
  TKind Kind = End;
  std::string_view Word; // ControlWord: its letters (at most 32 kept), valid until the next token
  bool HasParam = false; // ControlWord: a number follows; Hex: there were hex digits
  int Param = 0;         // ControlWord: the number, clamped to int
  char Char = 0;         // Symbol: the character after the backslash; Hex, Text: the byte
};

class TTokenizer {
public:
  TTokenizer(const char* Data, std::size_t Size) : FIn(Data), FSize(Size) {}

  // Steps over a byte-order mark and white space; true when the input goes on with "{\rtf"
  // (the brace is then the next token).
  bool AtDocumentStart();
  // The next token; End at the end of the input. Line breaks and NUL bytes between tokens
  // are not text.
  TToken Next();
  // The next Count bytes as they stand (the data of \binN); fewer at the end of the input.
  std::string_view Binary(std::size_t Count);

private:
  const char* FIn;
  std::size_t FSize;
  std::size_t FPos = 0;
  char FWord[32];

  TToken ControlWord();
};

} // namespace rtf

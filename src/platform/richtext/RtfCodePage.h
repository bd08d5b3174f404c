#pragma once
// The 8-bit text of RTF files: which code page a font's bytes are in, and decoding them.
#include <QString>

namespace rtf {

// The pseudo code page of the Symbol font's bytes.
constexpr int SymbolCodePage = 42;

// The Windows code page of an RTF \fcharset; DefaultCodePage (\ansicpg) for the default
// charset and for an unknown or absent one.
int CodePageOfCharset(int Charset, int DefaultCodePage);

// Appends the characters of Bytes in CodePage (a Windows code page number) to Out. Bytes a
// code page does not define become U+FFFD; an unknown code page is read as Windows-1252.
void AppendDecoded(QString& Out, const char* Bytes, qsizetype Size, int CodePage);

// The Windows-1251 byte of a character, or 0 when the code page has none.
char Cp1251Byte(char16_t C);

} // namespace rtf

#pragma once
// Text conversions shared by every file the program reads or writes: Windows-1251 (the code
// page of all record and signal files), UTF-8 (the program's own strings), and the
// case-insensitive comparison of keys and folder names (Latin and Cyrillic letters fold case).
#include <cstdint>
#include <string>
#include <string_view>

// Windows-1251 bytes to UTF-8. Every byte maps to a character, so decoding never fails.
std::string Cp1251ToUtf8(std::string_view Bytes);

// UTF-8 to Windows-1251. A character the code page cannot hold, and any malformed UTF-8
// sequence, becomes "?".
std::string Utf8ToCp1251(std::string_view Text);

// Decodes one UTF-8 character at Pos and advances Pos; a malformed sequence yields U+FFFD
// and advances by one byte.
char32_t NextCodePoint(std::string_view Text, std::size_t& Pos);

// Appends the UTF-8 form of C.
void AppendUtf8(std::string& Out, char32_t C);

// Lower-case form of a character for case-insensitive matching (Latin, Latin-1, Cyrillic).
char32_t FoldCase(char32_t C);

// Case-insensitive equality of two UTF-8 texts.
bool SameText(std::string_view A, std::string_view B);

// The text with every character folded (FoldCase): a key under which texts that SameText
// finds equal are one entry.
std::string FoldText(std::string_view Text);

// Sort key for the case-insensitive, Russian-locale order of names: letters fold case and
// "ё" sorts right after "е". Compare two keys with the ordinary < of std::u32string.
std::u32string CollationKey(std::string_view Text);

// Case-insensitive three-way comparison in the same order as CollationKey.
int CompareText(std::string_view A, std::string_view B);

// The text without the blanks and control characters (codes up to 32) at both ends.
std::string TrimText(std::string_view Text);

// Number of characters (not bytes) of a UTF-8 text.
std::size_t Utf8Length(std::string_view Text);

// The first Count characters of a UTF-8 text.
std::string Utf8Left(std::string_view Text, std::size_t Count);

#pragma once
// The record text of Info.txt: lines of key=value in file order, Windows-1251 on disk,
// values escaped so that they can hold line breaks, tabs and NUL characters.
#include "base/FileUtils.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// "^n" -> "^^", CR LF -> "^n", TAB -> "^t", NUL -> "^z" (in this order, Latin case ignored).
std::string EscapeValue(std::string_view Value);
// "^n" -> CR LF, "^t" -> TAB, "^z" -> NUL, "^^" -> "^n" (in this order, Latin case ignored).
std::string UnescapeValue(std::string_view Stored);

// A real number as written into records: the single-precision value widened and written in
// general format with at most 15 significant digits and "." (5 -> "5", 0.08f ->
// "0.0799999982118607"), independent of the process locale.
std::string FloatToStrDot(float Value);
// The same general form for a double (15 significant digits).
std::string DoubleToStrDot(double Value);
// Reads a number written with "."; false (Value untouched) when Text is not one.
bool TryStrToFloatDot(std::string_view Text, float& Value);
// Reads a number written with "."; Default when Text is not a number (empty text included).
float StrToFloatDotDef(std::string_view Text, float Default);
// Reads a decimal integer (optional blanks before it, optional sign); Default otherwise.
int StrToIntDef(std::string_view Text, int Default);

class TRecordText {
public:
  std::vector<std::string> Lines; // UTF-8, without line terminators

  void Clear() { Lines.clear(); }
  bool Empty() const { return Lines.empty(); }

  // Index of the first line whose key (text before the first "=") matches Key
  // case-insensitively; -1 when there is none. Lines without "=" never match.
  int IndexOfKey(std::string_view Key) const;

  // The stored (still escaped) value of Key; empty when there is no entry.
  std::string StoredValue(std::string_view Key) const;
  // Replaces the first entry of Key in place (the key spelled as given), appends a new line,
  // or, when Stored is empty, removes the first entry.
  void SetStoredValue(std::string_view Key, std::string_view Stored);

  // Read(Key): the unescaped value. Write(Key, Value): escapes and stores.
  std::string Read(std::string_view Key) const { return UnescapeValue(StoredValue(Key)); }
  void Write(std::string_view Key, std::string_view Value) {
    SetStoredValue(Key, EscapeValue(Value));
  }

  // Decodes file bytes: NUL bytes dropped, Windows-1251, lines split at CR LF, CR or LF.
  void SetFileBytes(std::string_view Bytes);
  // Every line followed by CR LF, encoded in Windows-1251.
  std::string FileBytes() const;

  // Loads a file. Returns whether the file exists; a file that exists but cannot be read
  // leaves the text empty, sets ReadFailed and leaves errno saying why. Stamp receives the
  // stamp of the version read.
  bool LoadFromFile(const std::filesystem::path& Path, bool* ReadFailed = nullptr,
                    TFileStamp* Stamp = nullptr);
  // Saves atomically (temporary file, then rename). Throws std::system_error on failure and
  // leaves any old file intact. Written receives the stamp of the new file.
  void SaveToFile(const std::filesystem::path& Path, TFileStamp* Written = nullptr) const;
};

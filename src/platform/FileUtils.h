#pragma once
// Small file-system routines with the guarantees the data store relies on.
#include <filesystem>
#include <string>
#include <string_view>

enum class TReadResult { Ok, NotFound, Failed };

// Reads a whole regular file into Bytes (cleared first).
TReadResult ReadWholeFile(const std::filesystem::path& Path, std::string& Bytes);

// Writes Bytes to Path atomically: a temporary file in the same folder is written, flushed
// to disk and renamed over Path. On any failure the temporary file is removed, the old
// file stays as it was, and std::system_error is thrown.
void WriteFileAtomic(const std::filesystem::path& Path, std::string_view Bytes);

// Renames a file or folder, failing when the target already exists (the target is never
// replaced). Returns whether the rename happened.
bool RenameNoReplace(const std::filesystem::path& From, const std::filesystem::path& To);

// True for a real folder (a symbolic link to a folder does not count).
bool IsRealDirectory(const std::filesystem::path& Path);

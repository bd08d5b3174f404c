#pragma once
// Small file-system routines with the guarantees the data store relies on.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// Owns a POSIX file descriptor and closes it when it goes away. -1 means none.
class TFileHandle {
public:
  TFileHandle() = default;
  explicit TFileHandle(int Fd) : FFd(Fd) {}
  ~TFileHandle() { Reset(); }
  TFileHandle(TFileHandle&& Other) noexcept : FFd(Other.Release()) {}
  TFileHandle& operator=(TFileHandle&& Other) noexcept {
    if (this != &Other)
      Reset(Other.Release());
    return *this;
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  int Get() const { return FFd; }
  bool Valid() const { return FFd >= 0; }
  // Gives the descriptor up without closing it.
  int Release() {
    const int Fd = FFd;
    FFd = -1;
    return Fd;
  }
  // Closes the held descriptor (errno is kept as it was) and takes Fd.
  void Reset(int Fd = -1);
  // Closes the held descriptor and reports the result of close (a delayed write error shows
  // here); errno is set on failure.
  bool Close();

private:
  int FFd = -1;
};

// Writes all Size bytes, continuing after interruptions and short writes. Returns how many
// bytes were written: fewer than Size only on failure (errno then says why).
std::size_t WriteAll(int Fd, const void* Data, std::size_t Size);

// Appends everything up to the end of the file to Bytes. False on a read error (errno set)
// or when more than MaxBytes would be read; Bytes then holds what was read so far.
bool ReadAll(int Fd, std::string& Bytes, std::size_t MaxBytes = static_cast<std::size_t>(-1));

enum class TReadResult { Ok, NotFound, Failed };

// What tells one version of a file from another without reading it: its size and its
// modification time to the nanosecond. Two stamps of a missing file are equal.
struct TFileStamp {
  bool Exists = false;
  long long Size = 0;
  long long MTimeSec = 0;
  long MTimeNsec = 0;
  bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file at Path as it is now (a link is followed).
TFileStamp FileStampOf(const std::filesystem::path& Path);

// Reads a whole regular file into Bytes (cleared first). Anything else (a folder, a FIFO, a
// device) fails without waiting: opening never blocks. On Failed errno says why (EISDIR for
// a folder, EINVAL for another kind of file). Stamp, when given, receives the stamp of the
// version read (Exists false when the file is not there).
TReadResult ReadWholeFile(const std::filesystem::path& Path, std::string& Bytes,
                          TFileStamp* Stamp = nullptr);

// Writes Bytes to Path atomically: a temporary file in the same folder is written, flushed
// to disk and renamed over Path. On any failure the temporary file is removed, the old
// file stays as it was, and std::system_error is thrown. Written, when given, receives the
// stamp of the new file.
void WriteFileAtomic(const std::filesystem::path& Path, std::string_view Bytes,
                     TFileStamp* Written = nullptr);

// When FileName (a name without folder) has the form of a temporary file of WriteFileAtomic,
// "." + the target's name + "." + six letters or digits, the target's name; else empty. A
// save that was interrupted (power loss, the program killed) leaves one behind.
std::string AtomicWriteTarget(std::string_view FileName);

// Renames a file or folder, failing when the target already exists (the target is never
// replaced). Returns whether the rename happened.
bool RenameNoReplace(const std::filesystem::path& From, const std::filesystem::path& To);

// True for a real folder (a symbolic link to a folder does not count).
bool IsRealDirectory(const std::filesystem::path& Path);

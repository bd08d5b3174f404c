#include "store/PathRoutines.h"

#include "base/FileUtils.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
const char kSep = '/';
} // namespace

std::string AddTrailingBackslash(const std::string& Text) {
  if (Text.empty() || Text.back() == kSep)
    return Text;
  return Text + kSep;
}

std::string RemoveTrailingBackslash(const std::string& Text) {
  if (Text.size() <= 1 || Text.back() != kSep)
    return Text;
  const bool DriveRoot = Text.size() == 3 && Text[1] == ':' &&
                         ((Text[0] >= 'A' && Text[0] <= 'Z') || (Text[0] >= 'a' && Text[0] <= 'z'));
  return DriveRoot ? Text : Text.substr(0, Text.size() - 1);
}

std::string ZeroPadNumber(int N, int Width) {
  std::string S = std::to_string(N);
  if (static_cast<int>(S.size()) < Width)
    S.insert(0, static_cast<std::size_t>(Width) - S.size(), '0');
  return S;
}

std::string MakeSafeFileName(const std::string& Text) {
  std::string S = Text;
  for (char& C : S) {
    switch (C) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
      C = '_';
      break;
    default:
      // Control characters cannot be part of a folder name on Windows either, and a NUL
      // would cut the path short here.
      if (static_cast<unsigned char>(C) < 0x20)
        C = '_';
    }
  }
  return S;
}

bool DeleteFolderTree(const std::string& Folder) {
  const std::string Dir = RemoveTrailingBackslash(Folder);
  if (Dir.empty() || !IsRealDirectory(Dir))
    return false;
  std::error_code Ec;
  bool Ok = true;
  for (fs::directory_iterator It(Dir, Ec), End; Ok && !Ec && It != End; It.increment(Ec)) {
    const fs::path P = It->path();
    // Links are removed themselves, never followed: a link must not lead the deletion
    // out of the record's folder.
    if (It->symlink_status(Ec).type() == fs::file_type::directory)
      Ok = DeleteFolderTree(P.string());
    else
      Ok = fs::remove(P, Ec) && !Ec;
  }
  if (Ec)
    return false;
  return fs::remove(Dir, Ec) && !Ec;
}

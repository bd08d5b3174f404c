#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it when
// the test ends.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TTempDir {
public:
  TTempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "kesan-test-XXXXXX").string();
    if (!::mkdtemp(Pattern.data()))
      throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
  }
  ~TTempDir() {
    std::error_code Ec;
    // Folders made unreadable by a test must be readable again to be removed.
    for (auto It = std::filesystem::recursive_directory_iterator(FPath, Ec);
         !Ec && It != std::filesystem::recursive_directory_iterator(); It.increment(Ec))
      std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, Ec);
    std::filesystem::remove_all(FPath, Ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The folder as a record ID / folder text, with a trailing "/".
  std::string Dir() const { return FPath.string() + "/"; }

private:
  std::filesystem::path FPath;
};

inline void WriteBytes(const std::filesystem::path& P, const std::string& Bytes) {
  std::filesystem::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary | std::ios::trunc) << Bytes;
}

inline std::string ReadBytes(const std::filesystem::path& P) {
  std::ifstream In(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

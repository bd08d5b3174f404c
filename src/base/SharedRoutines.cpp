/*
 * Finds the program's folders, loads embedded resources and converts short time and number texts.
 * The program folder is kept in one static string, while the database folder is worked out from it
 * on each call, so a changed program folder takes effect at once. Both resource loaders search the
 * same table and refuse an entry whose packing flag doesn't suit them. The time routines work on
 * plain text and keep no state.
 */
#include "base/SharedRoutines.h"

#include "base/EmbeddedResources.h"
#include "base/NumberFormat.h"

#include <pwd.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace {

std::string& AppPathStore() {
  // The lambda runs once, at the first use. If the link to the executable can't be read, the
  // folder that is current at that moment is used instead.
  static std::string Path = [] {
    std::error_code Ec;
    auto Exe = std::filesystem::read_symlink("/proc/self/exe", Ec);
    std::string Folder = Ec ? std::filesystem::current_path().string() : Exe.parent_path().string();
    if (Folder.empty() || Folder.back() != '/')
      Folder += '/';
    return Folder;
  }();
  return Path;
}

const TEmbeddedResource* FindResource(int ResID) {
  for (std::size_t i = 0; i < EmbeddedResourceCount; ++i)
    if (EmbeddedResources[i].Number == ResID)
      return &EmbeddedResources[i];
  return nullptr;
}

} // namespace

const std::string& AppPath() {
  return AppPathStore();
}

std::string UserDataFolder() {
  auto WithSlash = [](std::string F) {
    if (F.empty() || F.back() != '/')
      F += '/';
    return F;
  };
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (const char* Xdg = std::getenv("XDG_DATA_HOME"); Xdg && Xdg[0] == '/')
    return WithSlash(Xdg);
  // An unset or empty HOME falls back to the password database; if that has no folder either, Home
  // stays empty and the result is "/.local/share/".
  std::string Home;
  if (const char* H = std::getenv("HOME"); H && H[0])
    Home = H;
  else if (const passwd* Pw = ::getpwuid(::getuid()); Pw && Pw->pw_dir)
    Home = Pw->pw_dir;
  return WithSlash(Home) + ".local/share/";
}

std::string DatabaseRoot() {
  // The marker alone decides, never whether the program folder happens to be writable: a
  // program run as root from /opt would otherwise keep its database there.
  std::error_code Ec;
  // With an error code given, exists returns false instead of throwing, so a marker that can't be
  // checked counts as absent.
  if (std::filesystem::exists(AppPath() + UserDatabaseMarker, Ec))
    return UserDataFolder() + "kesan-ritm/DB/";
  return AppPath() + "DB/";
}

void SetAppPathForTesting(const std::string& Folder) {
  std::string F = Folder;
  if (F.empty() || F.back() != '/')
    F += '/';
  // AppPath returns a reference to this same string, so references already held see the new
  // folder.
  AppPathStore() = F;
}

void LoadPackedResource(int ResID, std::vector<std::uint8_t>& Stream) {
  Stream.clear();
  const TEmbeddedResource* R = FindResource(ResID);
  if (!R)
    throw EResourceError("resource " + std::to_string(ResID) + " not found");
  if (!R->Packed)
    throw EResourceError("resource " + std::to_string(ResID) + " is not a zlib stream");
  z_stream Z{};
  if (inflateInit(&Z) != Z_OK)
    throw EResourceError("zlib initialisation failed");
  Z.next_in = const_cast<Bytef*>(R->Data);
  Z.avail_in = static_cast<uInt>(R->Size);
  unsigned char Piece[4096];
  int Rc = Z_OK;
  // Unpacks in pieces of 4096 bytes. A completely filled piece may mean that more output is
  // pending, so the loop goes on even when the input is used up.
  do {
    Z.next_out = Piece;
    Z.avail_out = sizeof Piece;
    Rc = inflate(&Z, Z_NO_FLUSH);
    if (Rc != Z_OK && Rc != Z_STREAM_END)
      break;
    Stream.insert(Stream.end(), Piece, Piece + (sizeof Piece - Z.avail_out));
  } while (Rc != Z_STREAM_END && (Z.avail_in > 0 || Z.avail_out == 0));
  inflateEnd(&Z);
  // Input that ends too early leaves Rc at something other than Z_STREAM_END, so a truncated
  // stream is rejected like a corrupt one and no partial data is returned.
  if (Rc != Z_STREAM_END) {
    Stream.clear();
    throw EResourceError("resource " + std::to_string(ResID) + ": damaged zlib stream");
  }
}

void LoadStoredResource(int ResID, std::vector<std::uint8_t>& Stream) {
  Stream.clear();
  const TEmbeddedResource* R = FindResource(ResID);
  if (!R)
    throw EResourceError("resource " + std::to_string(ResID) + " not found");
  if (R->Packed)
    throw EResourceError("resource " + std::to_string(ResID) + " is packed");
  Stream.assign(R->Data, R->Data + R->Size);
}

std::string FloatToFixed2(float Value) {
  // The shortest finite result, "0.00", already has four characters, so the width of 3 adds no
  // blanks.
  return FormatFixed(Value, 2, 3);
}

std::string PadTimeText(std::string_view Text) {
  std::string S(Text);
  // Index 2, the separator, is left alone: " 5: 7" becomes "05:07". Shorter text is not extended.
  for (std::size_t Pos : {0u, 1u, 3u, 4u})
    if (Pos < S.size() && S[Pos] == ' ')
      S[Pos] = '0';
  return S;
}

// Because of the "00:" put in front, "05:30" gives 330 and a lone "45" means 45 minutes, 2700.
// Text with three fields separated by ":" gives 0.
int TimeTextToSeconds(std::string_view Text) {
  // Hours, minutes, seconds and optional milliseconds separated by ":" and ".", blanks
  // allowed around the numbers.
  const std::string S = "00:" + std::string(Text);
  long Part[4] = {0, 0, 0, 0};
  int Count = 0;
  std::size_t i = 0;
  auto SkipBlanks = [&] {
    while (i < S.size() && S[i] == ' ')
      ++i;
  };
  bool HaveMs = false;
  for (;;) {
    SkipBlanks();
    std::size_t Digits = 0;
    long V = 0;
    // Nine digits at most keep V within a long. A tenth digit is then no valid separator, so the
    // text is rejected.
    while (i < S.size() && S[i] >= '0' && S[i] <= '9' && Digits < 9) {
      V = V * 10 + (S[i++] - '0');
      ++Digits;
    }
    // Empty text and a trailing separator end here, since a number must follow each separator.
    if (Digits == 0 || Count >= 4)
      return 0;
    Part[Count++] = V;
    SkipBlanks();
    if (i == S.size())
      break;
    if (S[i] == ':' && Count < 3) {
      ++i;
      continue;
    }
    if (S[i] == '.' && Count == 3) {
      ++i;
      HaveMs = true;
      continue;
    }
    return 0;
  }
  if (Count < 2 || (HaveMs && Count != 4))
    return 0;
  // The digits after "." are a count of milliseconds, not a decimal fraction: ".5" is 5 ms and
  // ".500" half a second.
  const long H = Part[0], M = Part[1], Sec = Part[2], Ms = Part[3];
  if (H >= 24 || M >= 60 || Sec >= 60 || Ms >= 1000)
    return 0;
  // Halves round up, so "05:30.500" gives 331 and "59:59.999" gives 3600.
  return static_cast<int>(std::lround(H * 3600 + M * 60 + Sec + Ms / 1000.0));
}

std::string CapTimeText(std::string_view Text) {
  std::string T = PadTimeText(Text);
  // Padding comes first, then only the tens digits are lowered: "75:83" becomes "55:53".
  for (size_t i : {size_t(0), size_t(3)})
    if (i < T.size() && T[i] > '5' && T[i] <= '9')
      T[i] = '5';
  return T;
}

std::string NowDateText() {
  const std::time_t Now = std::time(nullptr);
  std::tm Local{};
  // localtime_r fills the local struct, so calls from several threads don't share a result buffer.
  localtime_r(&Now, &Local);
  char Buf[32];
  std::strftime(Buf, sizeof Buf, "%d-%m-%Y %H:%M", &Local);
  return Buf;
}

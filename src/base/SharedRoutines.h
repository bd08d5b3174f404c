#pragma once
// Program folders and the small conversions shared by several parts of the program.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Folder of the program file, with a trailing "/". Computed once.
const std::string& AppPath();
// The database folder. AppPath() + "DB/" normally; for an installed program (the program
// folder holds the file UserDatabaseMarker, put there by the package) the user's data folder
// + "kesan-ritm/DB/", since the program folder belongs to the system and every user keeps
// their own database.
std::string DatabaseRoot();
// The marker file's name in the program folder.
inline constexpr const char* UserDatabaseMarker = "UserDatabase.txt";
// The user's data folder, with a trailing "/": $XDG_DATA_HOME when it is an absolute path,
// otherwise the home folder + ".local/share/" (what Qt's GenericDataLocation gives).
std::string UserDataFolder();
// Lets a test or a tool run the program's code as if it lived in another folder.
void SetAppPathForTesting(const std::string& Folder);

struct EResourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Inflates the zlib-packed embedded resource ResID into Stream (cleared first). Throws
// EResourceError when the resource does not exist or its stream is damaged.
void LoadPackedResource(int ResID, std::vector<std::uint8_t>& Stream);
// The bytes of an embedded resource stored without packing (the blank anamnesis card).
// Throws EResourceError when there is no such resource.
void LoadStoredResource(int ResID, std::vector<std::uint8_t>& Stream);

// A single-precision value with exactly two decimals and "." (5.5 -> "5.50").
std::string FloatToFixed2(float Value);
// "mm:ss" from a mask edit: blanks at positions 1, 2, 4 and 5 become "0".
std::string PadTimeText(std::string_view Text);
// The duration field's typing rule: blanks become "0", then the first minute digit and the
// first second digit are lowered to "5" when larger, so the text never exceeds 59:59.
std::string CapTimeText(std::string_view Text);
// The current local date and time as records store it: "dd-mm-yyyy hh:nn".
std::string NowDateText();
// "00:" + Text read as a time of day, in whole seconds (rounded); 0 when not a time.
int TimeTextToSeconds(std::string_view Text);

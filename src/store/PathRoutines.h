#pragma once
// Path and folder-name routines shared by the record levels and the rest of the program
// ("/" is this platform's folder separator).
#include <string>

// Text with "/" appended when it does not end with one (the empty text stays empty).
std::string AddTrailingBackslash(const std::string& Text);
// Text without its final "/", except for "/" itself and a drive root such as "C:/".
std::string RemoveTrailingBackslash(const std::string& Text);
// The decimal text of N with "0" put in front until it is at least Width characters long.
std::string ZeroPadNumber(int N, int Width);
// Text with every character that a folder name cannot hold (on Windows either) as "_".
std::string MakeSafeFileName(const std::string& Text);
// Deletes a real folder with everything in it. Links inside are removed, never followed; a
// link given as Folder is refused. Stops at the first entry that cannot be removed.
bool DeleteFolderTree(const std::string& Folder);

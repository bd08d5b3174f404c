#pragma once
// The program-wide decimal separator of numbers shown to the user. Numbers written to files
// and to the index record always use "." and never consult it.
#include <string>

// "," from the main window's creation on, "." from the first analysis run on.
char DecimalSeparator();
void SetDecimalSeparator(char Separator);

// A number written with "." shown with the current separator (every "." replaced).
std::string WithDecimalSeparator(std::string DotText);

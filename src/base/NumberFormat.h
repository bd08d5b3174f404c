#pragma once
// Number texts that never depend on the process locale: "." is always the decimal
// separator, whatever setlocale() says (the desktop program's toolkit switches the C
// library to the user's locale, where "," may be the separator).
#include <string>

// Fixed notation with Decimals digits after the point; exact halves of the binary value are
// rounded away from zero, as the program's Format("%.Nf") texts do. Width pads with blanks
// on the left (like "%4.2f"). "-0.00" is written "0.00".
std::string FormatFixed(double Value, int Decimals, int Width = 0);

// Rounding to the nearest integer with exact halves going to the even neighbour.
long long RoundHalfEven(double Value);

// Scientific digits of Value: Digits significant digits (rounded from the exact binary value)
// and the decimal exponent of the first one. Value must be finite and non-zero.
void DecimalDigits(double Value, int Digits, std::string& Out, int& Exponent);

/*
 * Turns doubles into digits or whole numbers without ever taking a decimal separator from the C
 * locale. FormatFixed rounds a long digit string itself, while DecimalDigits leaves the rounding
 * to std::to_chars. The functions share no state.
 */
#include "base/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::string FormatFixed(double Value, int Decimals, int Width) {
  std::string Out;
  if (std::isnan(Value)) {
    Out = "NAN";
  } else if (std::isinf(Value)) {
    Out = Value < 0 ? "-INF" : "INF";
  } else {
    // The exact decimal expansion (far more digits than any tie test needs), rounded here.
    char Buf[1200];
    // The largest double has 309 integer digits, so with the point and the 120 spare places
    // Decimals may be at most 770 for every value to fit.
    const auto R = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::fixed,
                                 Decimals + 120);
    std::string Digits(Buf, R.ptr);
    const auto Point = Digits.find('.');
    std::string Int = Digits.substr(0, Point);
    std::string Frac = Digits.substr(Point + 1, Decimals);
    const char Next = Digits[Point + 1 + Decimals];
    // With Decimals 2, 0.125 gives "012" and Next '5', so the carry loop makes "013" and the
    // result is "0.13".
    if (Next >= '5') { // 5 followed by anything is a half or more: away from zero
      std::string All = Int + Frac;
      int i = static_cast<int>(All.size()) - 1;
      for (; i >= 0; --i) {
        if (All[i] == '9') {
          All[i] = '0';
        } else {
          ++All[i];
          break;
        }
      }
      // The carry ran through every digit: 9.999 with two decimals turns "999" into "000", then
      // "1000", which splits into "10" and "00".
      if (i < 0)
        All = "1" + All;
      Int = All.substr(0, All.size() - Decimals);
      Frac = All.substr(All.size() - Decimals);
    }
    // The test looks at the rounded digits, so -0.004 with two decimals loses its sign too.
    const bool Zero = Int.find_first_not_of('0') == std::string::npos &&
                      Frac.find_first_not_of('0') == std::string::npos;
    Out = (Value < 0 && !Zero ? "-" : "") + Int;
    if (Decimals > 0)
      Out += "." + Frac;
  }
  if (static_cast<int>(Out.size()) < Width)
    Out.insert(0, static_cast<std::size_t>(Width) - Out.size(), ' ');
  return Out;
}

long long RoundHalfEven(double Value) {
  const double Floor = std::floor(Value);
  const double Diff = Value - Floor;
  long long R = static_cast<long long>(Floor);
  // Floor rounds down for negative values as well: -2.5 gives -3 and 0.5, and as -3 is odd the
  // result is -2; 2.5 stays 2.
  if (Diff > 0.5 || (Diff == 0.5 && (R % 2 != 0)))
    ++R;
  return R;
}

void DecimalDigits(double Value, int Digits, std::string& Out, int& Exponent) {
  char Buf[64];
  // The sign is dropped here. For 1234 and three digits the text is "1.23e+03", so Out becomes
  // "123" and Exponent 3.
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value),
                               std::chars_format::scientific, Digits - 1);
  std::string_view S(Buf, static_cast<std::size_t>(R.ptr - Buf));
  const auto EPos = S.find('e');
  Out.clear();
  Out += S[0];
  if (Digits > 1)
    Out += S.substr(2, EPos - 2);
  Exponent = std::atoi(std::string(S.substr(EPos + 1)).c_str());
}

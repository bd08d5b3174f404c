#include "shell/ListRules.h"

#include "store/Data.h"

#include <algorithm>

std::string UpperLatin(std::string_view Text) {
  std::string R(Text);
  for (char& C : R)
    if (C >= 'a' && C <= 'z')
      C = static_cast<char>(C - 'a' + 'A');
  return R;
}

// Folding touches ASCII bytes only, and UTF-8 byte order equals code point order, so
// comparing the folded bytes as unsigned compares the characters by code.
bool CaptionLess(std::string_view A, std::string_view B) {
  const std::string FA = UpperLatin(A), FB = UpperLatin(B);
  return std::lexicographical_compare(
      FA.begin(), FA.end(), FB.begin(), FB.end(),
      [](char X, char Y) { return static_cast<unsigned char>(X) < static_cast<unsigned char>(Y); });
}

bool CaptionStartsTyped(std::string_view Caption, std::string_view Typed) {
  if (Caption.empty())
    return false;
  const std::string FC = UpperLatin(Caption), FT = UpperLatin(Typed);
  return FT.size() >= FC.size() && FT.compare(0, FC.size(), FC) == 0;
}

std::string SeanceCaption(const TSeanceData& Seance) {
  std::string S = "Обследование от " + Seance.Date;
  if (!IsSeanceComplete(Seance))
    S += " [не завершено]";
  else if (IsSeanceAborted(Seance))
    S += " [прервано]";
  return S;
}

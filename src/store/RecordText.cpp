#include "store/RecordText.h"

#include "base/AnsiText.h"
#include "base/FileUtils.h"
#include "base/NumberFormat.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

inline char LowerAscii(char C) {
  return C >= 'A' && C <= 'Z' ? static_cast<char>(C + 32) : C;
}

// Replaces every occurrence of Pattern, left to right, ignoring the case of Latin letters.
std::string ReplaceAllIgnoreCase(std::string_view Text, std::string_view Pattern,
                                 std::string_view By) {
  std::string Out;
  Out.reserve(Text.size());
  std::size_t i = 0;
  while (i < Text.size()) {
    bool Match = i + Pattern.size() <= Text.size();
    for (std::size_t k = 0; Match && k < Pattern.size(); ++k)
      Match = LowerAscii(Text[i + k]) == LowerAscii(Pattern[k]);
    if (Match) {
      Out += By;
      i += Pattern.size();
    } else {
      Out += Text[i++];
    }
  }
  return Out;
}

const std::string_view kCrLf = "\r\n";
const std::string_view kTab = "\t";
const std::string_view kNul{"\0", 1};

bool IsBlank(char C) {
  return C == ' ';
}

} // namespace

std::string EscapeValue(std::string_view Value) {
  std::string S = ReplaceAllIgnoreCase(Value, "^n", "^^");
  S = ReplaceAllIgnoreCase(S, kCrLf, "^n");
  S = ReplaceAllIgnoreCase(S, kTab, "^t");
  return ReplaceAllIgnoreCase(S, kNul, "^z");
}

std::string UnescapeValue(std::string_view Stored) {
  if (Stored.find('^') == std::string_view::npos)
    return std::string(Stored);
  std::string S = ReplaceAllIgnoreCase(Stored, "^n", kCrLf);
  S = ReplaceAllIgnoreCase(S, "^t", kTab);
  S = ReplaceAllIgnoreCase(S, "^z", kNul);
  return ReplaceAllIgnoreCase(S, "^^", "^n");
}

std::string FloatToStrDot(float Value) {
  return DoubleToStrDot(Value);
}

std::string DoubleToStrDot(double V) {
  if (std::isnan(V))
    return "NAN";
  if (std::isinf(V))
    return V < 0 ? "-INF" : "INF";
  if (V == 0)
    return "0";
  // 15 significant digits, rounded from the exact binary value.
  const bool Negative = V < 0;
  std::string Digits;
  int Exp10 = 0;
  DecimalDigits(V, 15, Digits, Exp10);
  while (Digits.size() > 1 && Digits.back() == '0')
    Digits.pop_back();
  const int Exponent = Exp10 + 1; // digits before the decimal point
  std::string Out = Negative ? "-" : "";
  if (Exponent > 15 || Exponent < -3) {
    Out += Digits[0];
    if (Digits.size() > 1) {
      Out += '.';
      Out += Digits.substr(1);
    }
    Out += 'E';
    Out += std::to_string(Exp10);
    return Out;
  }
  if (Exponent <= 0) {
    Out += "0.";
    Out.append(static_cast<std::size_t>(-Exponent), '0');
    Out += Digits;
  } else if (static_cast<std::size_t>(Exponent) >= Digits.size()) {
    Out += Digits;
    Out.append(Exponent - Digits.size(), '0');
  } else {
    Out += Digits.substr(0, Exponent);
    Out += '.';
    Out += Digits.substr(Exponent);
  }
  return Out;
}

bool TryStrToFloatDot(std::string_view Text, float& Value) {
  std::size_t b = 0, e = Text.size();
  while (b < e && IsBlank(Text[b]))
    ++b;
  while (e > b && IsBlank(Text[e - 1]))
    --e;
  std::string_view S = Text.substr(b, e - b);
  // Validate the whole text: [sign] digits [. digits] [(e|E) [sign] digits].
  std::size_t i = 0;
  bool Negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-'))
    Negative = S[i++] == '-';
  const std::size_t MantissaStart = i;
  std::size_t MantissaDigits = 0;
  while (i < S.size() && S[i] >= '0' && S[i] <= '9')
    ++i, ++MantissaDigits;
  if (i < S.size() && S[i] == '.')
    for (++i; i < S.size() && S[i] >= '0' && S[i] <= '9'; ++i)
      ++MantissaDigits;
  if (MantissaDigits == 0)
    return false;
  if (i < S.size() && (S[i] == 'e' || S[i] == 'E')) {
    ++i;
    if (i < S.size() && (S[i] == '+' || S[i] == '-'))
      ++i;
    std::size_t ExpDigits = 0;
    while (i < S.size() && S[i] >= '0' && S[i] <= '9')
      ++i, ++ExpDigits;
    if (ExpDigits == 0)
      return false;
  }
  if (i != S.size())
    return false;
  // from_chars wants a digit before the point.
  std::string Plain = S[MantissaStart] == '.' ? "0" : "";
  Plain += S.substr(MantissaStart);
  double V = 0;
  const auto R = std::from_chars(Plain.data(), Plain.data() + Plain.size(), V);
  if (R.ec == std::errc::result_out_of_range) {
    // Too small reads as zero; too large does not fit a single-precision value.
    const auto EPos = Plain.find_first_of("eE");
    const bool NegativeExponent = EPos != std::string::npos && Plain[EPos + 1] == '-';
    const bool NoIntegerPart = Plain.find_first_not_of('0') == Plain.find('.');
    if (!NegativeExponent && !NoIntegerPart)
      return false;
    Value = Negative ? -0.0f : 0.0f;
    return true;
  }
  if (R.ec != std::errc() || std::fabs(V) > FLT_MAX)
    return false;
  Value = static_cast<float>(Negative ? -V : V);
  return true;
}

float StrToFloatDotDef(std::string_view Text, float Default) {
  float V = Default;
  return TryStrToFloatDot(Text, V) ? V : Default;
}

int StrToIntDef(std::string_view Text, int Default) {
  std::size_t i = 0;
  while (i < Text.size() && IsBlank(Text[i]))
    ++i;
  std::string_view S = Text.substr(i);
  if (!S.empty() && S[0] == '+')
    S.remove_prefix(1);
  if (S.empty() || S[0] == '+')
    return Default;
  int V = 0;
  const auto R = std::from_chars(S.data(), S.data() + S.size(), V);
  if (R.ec != std::errc() || R.ptr != S.data() + S.size())
    return Default;
  return V;
}

int TRecordText::IndexOfKey(std::string_view Key) const {
  for (std::size_t i = 0; i < Lines.size(); ++i) {
    const std::string& L = Lines[i];
    const auto Eq = L.find('=');
    if (Eq != std::string::npos && SameText(std::string_view(L).substr(0, Eq), Key))
      return static_cast<int>(i);
  }
  return -1;
}

std::string TRecordText::StoredValue(std::string_view Key) const {
  const int i = IndexOfKey(Key);
  if (i < 0)
    return {};
  const std::string& L = Lines[i];
  return L.substr(L.find('=') + 1);
}

void TRecordText::SetStoredValue(std::string_view Key, std::string_view Stored) {
  const int i = IndexOfKey(Key);
  if (Stored.empty()) {
    if (i >= 0)
      Lines.erase(Lines.begin() + i);
    return;
  }
  std::string Line;
  Line.reserve(Key.size() + 1 + Stored.size());
  Line.append(Key).append("=").append(Stored);
  if (i >= 0)
    Lines[i] = std::move(Line);
  else
    Lines.push_back(std::move(Line));
}

void TRecordText::SetFileBytes(std::string_view Bytes) {
  Lines.clear();
  std::string NoNul;
  if (Bytes.find('\0') != std::string_view::npos) {
    NoNul.reserve(Bytes.size());
    for (char C : Bytes)
      if (C != '\0')
        NoNul += C;
    Bytes = NoNul;
  }
  const std::string Text = Cp1251ToUtf8(Bytes);
  std::size_t Start = 0;
  const std::size_t N = Text.size();
  while (Start < N) {
    std::size_t End = Start;
    while (End < N && Text[End] != '\r' && Text[End] != '\n')
      ++End;
    Lines.emplace_back(Text, Start, End - Start);
    if (End < N && Text[End] == '\r' && End + 1 < N && Text[End + 1] == '\n')
      Start = End + 2;
    else
      Start = End + 1;
  }
}

std::string TRecordText::FileBytes() const {
  std::string Text;
  std::size_t Size = 0;
  for (const auto& L : Lines)
    Size += L.size() + 2;
  Text.reserve(Size);
  for (const auto& L : Lines)
    Text.append(L).append("\r\n");
  return Utf8ToCp1251(Text);
}

bool TRecordText::LoadFromFile(const std::filesystem::path& Path, bool* ReadFailed,
                               TFileStamp* Stamp) {
  Lines.clear();
  if (ReadFailed)
    *ReadFailed = false;
  std::string Bytes;
  switch (ReadWholeFile(Path, Bytes, Stamp)) {
  case TReadResult::NotFound:
    return false;
  case TReadResult::Failed:
    if (ReadFailed)
      *ReadFailed = true;
    return true;
  case TReadResult::Ok:
    break;
  }
  SetFileBytes(Bytes);
  return true;
}

void TRecordText::SaveToFile(const std::filesystem::path& Path, TFileStamp* Written) const {
  WriteFileAtomic(Path, FileBytes(), Written);
}

#include "results/IndexRecord.h"

#include "store/AnsiText.h"
#include "store/RecordText.h"

namespace {
std::string FoldKey(std::string_view Key) {
  std::string Out;
  std::size_t Pos = 0;
  while (Pos < Key.size())
    AppendUtf8(Out, FoldCase(NextCodePoint(Key, Pos)));
  return Out;
}
} // namespace

TIndexRecord::TIndexRecord(const std::vector<std::string>& Lines) {
  FValues.reserve(Lines.size());
  for (const auto& L : Lines) {
    const auto Eq = L.find('=');
    if (Eq != std::string::npos)
      FValues.emplace(FoldKey(std::string_view(L).substr(0, Eq)), L.substr(Eq + 1));
  }
}

bool TIndexRecord::Has(std::string_view Key) const {
  return FValues.count(FoldKey(Key)) > 0;
}

std::string TIndexRecord::Text(std::string_view Key) const {
  const auto It = FValues.find(FoldKey(Key));
  return It == FValues.end() ? std::string() : It->second;
}

bool TIndexRecord::TryFloat(std::string_view Key, float& Value) const {
  const auto It = FValues.find(FoldKey(Key));
  return It != FValues.end() && TryStrToFloatDot(It->second, Value);
}

float TIndexRecord::Float(std::string_view Key) const {
  float V = 0;
  return TryFloat(Key, V) ? V : 0.0f;
}

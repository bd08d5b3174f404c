#include "results/IndexRecord.h"

#include "base/AnsiText.h"
#include "store/RecordText.h"

TIndexRecord::TIndexRecord(const std::vector<std::string>& Lines) {
  auto Values = std::make_shared<TValues>();
  Values->reserve(Lines.size());
  for (const auto& L : Lines) {
    const auto Eq = L.find('=');
    if (Eq != std::string::npos)
      Values->emplace(FoldText(std::string_view(L).substr(0, Eq)), L.substr(Eq + 1));
  }
  FValues = std::move(Values);
}

bool TIndexRecord::Has(std::string_view Key) const {
  return FValues->count(FoldText(Key)) > 0;
}

std::string TIndexRecord::Text(std::string_view Key) const {
  const auto It = FValues->find(FoldText(Key));
  return It == FValues->end() ? std::string() : It->second;
}

bool TIndexRecord::TryFloat(std::string_view Key, float& Value) const {
  const auto It = FValues->find(FoldText(Key));
  return It != FValues->end() && TryStrToFloatDot(It->second, Value);
}

float TIndexRecord::Float(std::string_view Key) const {
  float V = 0;
  return TryFloat(Key, V) ? V : 0.0f;
}

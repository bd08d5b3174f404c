#pragma once
// Keyed, read-only access to the index record of an analysis (key=value lines, numbers
// with "."): keys match case-insensitively and the first line of a key wins.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TIndexRecord {
public:
  TIndexRecord() = default;
  explicit TIndexRecord(const std::vector<std::string>& Lines);

  bool Has(std::string_view Key) const;
  // The text of Key; empty when there is no such key.
  std::string Text(std::string_view Key) const;
  // The number under Key; false (Value untouched) when the key is missing or not a number.
  bool TryFloat(std::string_view Key, float& Value) const;
  // The number under Key, or 0 when it is missing or not a number.
  float Float(std::string_view Key) const;

private:
  using TValues = std::unordered_map<std::string, std::string>; // key with letter case folded
  // Never changed once read, so copies share it: a day's record holds tens of thousands of
  // spectral lines, and the window and the conclusion each keep one.
  std::shared_ptr<const TValues> FValues = std::make_shared<const TValues>();
};

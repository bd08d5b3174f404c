#include "analysis/DecimalSeparator.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<char> GSeparator{'.'};
} // namespace

char DecimalSeparator() {
  return GSeparator.load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char Separator) {
  GSeparator.store(Separator, std::memory_order_relaxed);
}

std::string WithDecimalSeparator(std::string DotText) {
  const char Separator = DecimalSeparator();
  if (Separator != '.')
    std::replace(DotText.begin(), DotText.end(), '.', Separator);
  return DotText;
}

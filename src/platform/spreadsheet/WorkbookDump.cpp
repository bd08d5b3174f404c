#include "platform/spreadsheet/Workbook.h"

#include <charconv>
#include <cmath>

// Shared by the program and the workbook reader program, so both write numbers alike.
std::string CellNumberText(double Value) {
  if (std::isfinite(Value) && Value == std::trunc(Value) && std::fabs(Value) < 1e15) {
    const long long I = static_cast<long long>(Value);
    return std::to_string(I);
  }
  char Buf[64];
  const auto R = std::to_chars(Buf, Buf + sizeof Buf, Value);
  return std::string(Buf, R.ptr);
}

#pragma once
// Plain data of the result charts, computed without any window and drawn by the chart
// component of the desktop program (and by the command line's picture export).
#include <cstdint>
#include <string>
#include <vector>

struct TColor {
  std::uint8_t R = 0, G = 0, B = 0;
  std::uint8_t A = 255; // opacity; 255 is opaque
  bool operator==(const TColor&) const = default;
};

struct TPieSlice {
  std::string Label; // the slice's text, shown in marks or legend
  double Size = 0;   // the slice's share (any unit; the pie normalises)
  TColor Color;
};

struct TBarPoint {
  double X = 0;
  double Value = 0;
  TColor Color;
  std::string Text; // the bar's axis label
};

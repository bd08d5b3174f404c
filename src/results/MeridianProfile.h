#pragma once
// The twelve-meridian profile: each spectral band (VLF, LF, HF) is cut into four equal
// frequency quarters, and each quarter's share of its band's power, in percent, is one
// meridian's value.
#include "results/ChartData.h"
#include "results/IndexRecord.h"

#include <array>
#include <string>

using TMeridians = std::array<float, 12>; // percent, meridians I..XII

struct TMeridianParams {
  TColor Color;   // opaque colour of the value's zone
  TColor gpColor; // the same colour with alpha 170, for the diagram's sectors
};

struct TMeridianZone {
  const char* Name;
  TColor Color; // display colour (alpha 170)
  float Lower;  // a value belongs to the zone when Lower <= value < Upper
  float Upper;
};

extern const std::array<TMeridianZone, 5> MeridiansZone;
extern const std::array<const char*, 12> MeridianNames;   // legend names
extern const std::array<const char*, 12> MeridianPhrases; // phrases of the conclusion

// Adds the band's four quarter values to Meridians (indexes lowest quarter first), walking
// the spectral lines FF<i> (Hz) / FA<i> (ms²) of the index record.
void CalcBandQuarters(const TIndexRecord& Index, TMeridians& Meridians, int M1, int M2, int M3,
                      int M4, float High, float Low);
TMeridians CalcMeridians(const TIndexRecord& Index);

TMeridianParams GetMeridiansParams(float V);
// Zone index of a value, -1 when it lies in none (100 and above, or negative).
int MeridianZoneOf(float V);
// ";101=25;105=25": a code for every meridian outside the norm (below 25 or above 50).
std::string GetMeridiansStr(const TMeridians& Meridians);

#pragma once
// Samples of a recorded signal for replay, in µV: a text file (one value per line, "." as the
// decimal separator, blank lines and lines starting with "#" skipped) or raw little-endian
// 32-bit floats.
#include <string>
#include <vector>

#include "DriverConfig.h"

namespace hrvlink {

// Loads the whole file. False with a one-line reason in Error when the file cannot be read,
// holds a line that is not a number, is not a whole number of floats, or holds no sample.
bool LoadReplay(const std::string& Path, TReplayFormat Format, std::vector<float>& Samples,
                std::string& Error);

} // namespace hrvlink

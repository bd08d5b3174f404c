#pragma once
// Small signal files for the tests that need an examination folder: RR.bfd with beats at
// chosen times, or any signal file of chosen records.
#include "acquisition/SignalFiles.h"

#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

// A signal file of Records (time in s, value), created anew with Name in its header. False
// when it cannot be written.
inline bool WriteSignalRecords(const std::filesystem::path& File,
                               const std::vector<std::pair<float, float>>& Records,
                               std::string_view Name = "Test") {
  const int H = CreateSignalFileAt(File, Name);
  if (H == -1)
    return false;
  bool Ok = true;
  for (const auto& [Time, Value] : Records)
    Ok = Ok && WriteSignalRecord(H, Time, Value);
  CloseSignalHandle(H);
  return Ok;
}

// RR.bfd in Folder (created when missing) with a beat at each of Seconds; each record holds
// the beat's time and the interval since the beat before (s).
inline bool WriteRRMarkers(const std::filesystem::path& Folder, const std::vector<float>& Seconds) {
  std::filesystem::create_directories(Folder);
  std::vector<std::pair<float, float>> Records;
  float Prev = 0;
  for (const float S : Seconds) {
    Records.emplace_back(S, S - Prev);
    Prev = S;
  }
  return WriteSignalRecords(Folder / "RR.bfd", Records);
}

#pragma once
// Reads an EDF+ file with BioSig, in a file of its own: BioSig's header declares functions
// of the same names as EDFlib's.
#include <filesystem>
#include <string>
#include <vector>

struct TEDFEvent {
  double Onset = 0;    // s
  double Duration = 0; // s; negative or 0 when the event has none
  std::string Text;
};

struct TEDFContent {
  double Rate = 0;             // samples/s of the first signal
  double EventRate = 0;        // positions per second of the event table
  std::vector<double> Samples; // the first signal, physical units
  std::vector<TEDFEvent> Events;
  std::string Error;
};

bool ReadWithBioSig(const std::filesystem::path& File, TEDFContent& Out);

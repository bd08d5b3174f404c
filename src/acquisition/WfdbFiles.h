#pragma once
// WFDB records (PhysioNet's header and signal-file format): the .hea header, signal files in
// formats 212 (two 12-bit samples in three bytes) and 16 (16-bit little-endian), and the
// MIT annotation file .atr beside the header. Single-segment records with one sample per
// frame; other formats are refused by name.
#include "acquisition/ECGFiles.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct TWfdbSignal {
  std::string FileName; // the signal file, beside the header
  int Format = 0;       // 212 or 16
  std::int64_t ByteOffset = 0;
  double Gain = 200;   // ADC units per physical unit
  double Baseline = 0; // ADC units of physical 0
  std::string Units = "mV";
  std::string Description;
};

struct TWfdbHeader {
  std::string RecordName;
  double Frequency = 250;    // samples/s per signal
  std::int64_t Samples = -1; // per signal; -1: not given (the signal file's length says)
  std::string BaseTime;      // "hh:mm:ss"; empty when not given
  std::string BaseDate;      // "dd/mm/yyyy"; empty when not given
  std::vector<TWfdbSignal> Signals;
};

// Parses a header's text: comment lines (#, also first) and blank lines are passed over, CR
// LF and LF both end a line. False, with Error set (Russian), on what this reader cannot use.
bool ParseWfdbHeader(const std::string& Text, TWfdbHeader& Header, std::string& Error);

// The beat annotations of an MIT annotation file (.atr), s from the record's start for
// Frequency (samples/s); only beat codes (normal, bundle branch block, premature, escape,
// paced, fusion, unclassified beats) count. False, with Error set, on a damaged file.
bool ReadWfdbBeats(const std::filesystem::path& File, double Frequency, std::vector<double>& Times,
                   std::string& Error);

bool ReadWfdbInfo(const std::filesystem::path& HeaderFile, TECGFileInfo& Info, std::string& Error);
TECGReadResult ReadWfdbChannel(const std::filesystem::path& HeaderFile, int Channel,
                               std::int64_t MaxSamples, const TECGSampleSink& Sink,
                               std::string& Error);

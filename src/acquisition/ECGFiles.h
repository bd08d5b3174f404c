#pragma once
// ECG files of other devices and programs: what a file holds (channels, start, beat
// annotations) and its samples, channel by channel, in µV.
//   EDF, EDF+, BDF, BDF+: EDFlib, in this process.
//   WFDB (PhysioNet; the .hea header names the signal files): our own reader (WfdbFiles.h).
//   Other formats BioSig reads (GDF, SCP-ECG, HL7aECG, …): BioSig, in a reader program of
//   its own (kesan-biosig-reader) with a time limit, as it can hang on odd headers.
// Messages are Russian and say what is wrong with the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct TECGChannelInfo {
  std::string Label;
  std::string Unit;             // as the file writes it ("uV", "mV", …); may be empty
  double SampleRate = 0;        // samples/s
  std::int64_t Samples = 0;     // in the file
  double MicrovoltsPerUnit = 0; // 0: the unit is not a voltage
};

// The reader a file goes to; Auto chooses by the file's content and name. An EDF or BDF file
// that EDFlib refuses for a flaw of its header (such as a character outside ASCII), but whose
// size is what the header promises, is read by BioSig instead.
enum class TECGReader { Auto, Edf, Wfdb, Biosig };

struct TECGFileInfo {
  std::string Format; // "EDF", "EDF+", "BDF", "BDF+", "WFDB", or BioSig's name ("GDF", …)
  std::vector<TECGChannelInfo> Channels;
  // The recording's start, "dd-mm-yyyy hh:nn"; empty when the file gives none.
  std::string StartDate;
  // Beat annotations, s from the file's start, in time order; empty when there are none.
  std::vector<double> BeatTimes;
  // The reader that read it, which also reads its samples.
  TECGReader Reader = TECGReader::Auto;
};

// Reads what File holds. False, with Error set, when it cannot be read: not a regular file,
// a format no reader knows, a damaged header, no signal channel at all.
bool ReadECGFileInfo(const std::filesystem::path& File, TECGFileInfo& Info, std::string& Error,
                     TECGReader Reader = TECGReader::Auto);

// Why Channel (0-based) cannot serve as an ECG: no samples, a unit that is not a voltage, a
// sample rate outside what an ECG is taken at. Empty when it can.
std::string ECGChannelProblem(const TECGChannelInfo& Channel);
// The sample rates an ECG channel may have, samples/s.
inline constexpr double kMinECGSampleRate = 50;
inline constexpr double kMaxECGSampleRate = 20000;

// The channel to offer first: the first usable one whose label names an ECG lead ("ECG",
// "EKG", "ЭКГ", "MLII", "II", "V5", …), else the first usable one; -1 when none is usable.
int PreferredECGChannel(const TECGFileInfo& Info);

// Receives consecutive samples (µV); false stops the reading (the user cancelled).
using TECGSampleSink = std::function<bool(const float* Samples, std::size_t Count)>;

enum class TECGReadResult { Done, Stopped, Failed };
// Streams the first MaxSamples samples (all when fewer) of Channel, in µV, to Sink in blocks.
// Info is what ReadECGFileInfo gave for the same file; its reader reads the samples. Failed, with
// Error set, when the file ends early or cannot be read.
TECGReadResult ReadECGChannel(const std::filesystem::path& File, const TECGFileInfo& Info,
                              int Channel, std::int64_t MaxSamples, const TECGSampleSink& Sink,
                              std::string& Error);

// The factor from a unit's text to µV ("uV", "µV", "mV", "V", "nV", in any case); an empty
// unit is taken as µV; 0 for a unit that is not a voltage.
double MicrovoltsPerUnit(const std::string& Unit);

// "dd-mm-yyyy hh:nn" of a date; empty when the parts are no date.
std::string ECGDateText(int Day, int Month, int Year, int Hour, int Minute);

// Tests: another BioSig reader program and time limit (ms); an empty path and 0 restore the
// lookup and the normal limit.
void SetBiosigReaderForTesting(const std::filesystem::path& Program, int TimeoutMs);
// The reader program: beside the running program, else the build tree's; empty when none.
std::filesystem::path BiosigReaderPath();

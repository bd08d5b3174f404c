// The readers of files that other programs write and the import turns into examinations:
// interval lists (RR text and CSV files) and EDF/BDF recordings. Any bytes are read without a
// crash, a refusal always says why, and what is read holds what the import relies on: finite
// positive intervals within their limits, channel and sample counts the file can hold, beat
// times finite and in order, and no more samples than asked for.
#include "FuzzTargets.h"

#include "acquisition/ECGFiles.h"
#include "shell/RRImport.h"

#include <algorithm>
#include <cmath>

std::string FuzzRRFile(std::string_view Input) {
  const std::string Path = WriteScratchFile("rr.txt", Input);
  TRRFileText Read;
  std::string Error;
  const bool Ok = ReadRRFile(Path, Read, Error);
  TRRFileText Parsed;
  std::string ParseError;
  if (Ok != ParseRRText(Input, Parsed, ParseError) || Read.Values != Parsed.Values)
    return "the file and its text read differently";
  if (!Ok)
    return Error.empty() ? "an interval file refused without a reason" : "";
  if (Read.Values.empty() || Read.Values.size() > Input.size())
    return "intervals read: " + std::to_string(Read.Values.size()) + " from " +
           std::to_string(Input.size()) + " bytes";
  if (Read.Columns != 1 && Read.Columns != 2)
    return "columns read: " + std::to_string(Read.Columns);
  if (!std::all_of(Read.Values.begin(), Read.Values.end(),
                   [](double V) { return std::isfinite(V); }))
    return "an interval that is not finite";
  if (Read.Unit != RRUnitByMagnitude(Read.Values))
    return "the unit does not follow the intervals' magnitude";
  // The user may choose either unit in the interval window.
  for (const TRRUnit Unit : {TRRUnit::Milliseconds, TRRUnit::Seconds}) {
    std::vector<double> Seconds;
    std::string Why;
    if (!RRIntervalsSeconds(Read, Unit, Seconds, Why)) {
      if (Why.empty())
        return "intervals refused without a reason";
      continue;
    }
    if (Seconds.size() != Read.Values.size() ||
        static_cast<int>(Seconds.size()) < kMinimumImportedIntervals)
      return "intervals accepted: " + std::to_string(Seconds.size()) + " of " +
             std::to_string(Read.Values.size());
    double Total = 0;
    float Last = 0;
    for (const double S : Seconds) {
      if (!(S > 0 && S <= kMaxImportedInterval))
        return "an interval accepted outside its limits: " + std::to_string(S);
      Total += S;
      if (!(static_cast<float>(Total) > Last))
        return "beat times that RR.bfd cannot keep apart";
      Last = static_cast<float>(Total);
    }
    if (Total > kMaxImportedSeconds)
      return "a series accepted longer than its limit";
  }
  return {};
}

std::string FuzzEdfFiles(std::string_view Input) {
  // EDFlib and our code around it only: a file EDFlib refuses would next go to the BioSig
  // reader program, which runs with a time limit of its own and is no part of this target.
  static const bool NoBiosig = [] {
    SetBiosigReaderForTesting(FuzzScratchFolder() + "/no-reader", 0);
    return true;
  }();
  (void)NoBiosig;
  const std::string Path = WriteScratchFile("r.edf", Input);
  TECGFileInfo Info;
  std::string Error;
  if (!ReadECGFileInfo(Path, Info, Error, TECGReader::Edf))
    return Error.empty() ? "an EDF file refused without a reason" : "";
  if (Info.Channels.empty())
    return "a file read without channels";
  // Every sample takes 2 bytes (EDF) or 3 (BDF) of the file, every channel 256 of the header.
  const long long Width = Info.Format.rfind("BDF", 0) == 0 ? 3 : 2;
  long long Bytes = 256 * static_cast<long long>(Info.Channels.size() + 1);
  for (const TECGChannelInfo& C : Info.Channels) {
    if (C.Samples < 0 || !std::isfinite(C.SampleRate) || C.SampleRate < 0 ||
        !std::isfinite(C.MicrovoltsPerUnit))
      return "channel «" + C.Label + "» read with impossible values";
    Bytes += C.Samples * Width;
  }
  if (Bytes > static_cast<long long>(Input.size()))
    return "channels promise " + std::to_string(Bytes) + " bytes of a file of " +
           std::to_string(Input.size());
  if (Info.BeatTimes.size() > Input.size() ||
      !std::all_of(Info.BeatTimes.begin(), Info.BeatTimes.end(),
                   [](double T) { return std::isfinite(T); }) ||
      !std::is_sorted(Info.BeatTimes.begin(), Info.BeatTimes.end()))
    return "beat annotations not finite, not in order or more than the file holds";
  if (!Info.StartDate.empty() && Info.StartDate.size() != 16)
    return "a start date of another form: " + Info.StartDate;
  constexpr std::int64_t Asked = 5000;
  for (std::size_t K = 0; K < Info.Channels.size() && K < 4; ++K) {
    std::int64_t Read = 0;
    bool Finite = true;
    std::string ReadError;
    const TECGReadResult R = ReadECGChannel(
        Path, Info, static_cast<int>(K), Asked,
        [&](const float* Samples, std::size_t N) {
          Finite =
              Finite && std::all_of(Samples, Samples + N, [](float V) { return std::isfinite(V); });
          Read += static_cast<std::int64_t>(N);
          return true;
        },
        ReadError);
    if (!Finite)
      return "a sample that is not finite in channel " + std::to_string(K + 1);
    const std::int64_t Expected = std::min(Asked, Info.Channels[K].Samples);
    if (R == TECGReadResult::Done && Read != Expected)
      return "channel " + std::to_string(K + 1) + ": " + std::to_string(Read) + " samples of " +
             std::to_string(Expected);
    if (R == TECGReadResult::Failed && ReadError.empty())
      return "samples refused without a reason";
  }
  return {};
}

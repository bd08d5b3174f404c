#include "DayExamination.h"

#include "acquisition/SignalFiles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 512;
constexpr double kSeconds = 24 * 3600.0;

std::vector<double> DayBeats() {
  std::vector<double> Beats; // s
  std::uint64_t Seed = 7;
  double T = 0; // ms
  for (int i = 0; T < kSeconds * 1000; ++i) {
    Seed = (Seed * 1103515245 + 12345) % (1ull << 31);
    const double Noise = (double(Seed) / double(1ull << 31) - 0.5) * 40;
    const double S = T / 1000;
    double RR = 800 + 30 * std::sin(2 * std::numbers::pi * 0.25 * S) +
                40 * std::sin(2 * std::numbers::pi * 0.1 * S) +
                35 * std::sin(2 * std::numbers::pi * 0.02 * S) + Noise;
    if (i % 997 == 500)
      RR = 280; // ectopic beat
    // At a sample, as the detector and every imported annotation place a beat.
    Beats.push_back(std::round(S * kRate) / kRate);
    T += RR;
  }
  return Beats;
}

// The program's header, then the records appended in large blocks (one write a record would
// take minutes for 44 million of them).
void WriteRecords(const fs::path& File, std::size_t Count,
                  const std::function<void(std::size_t, float&, float&)>& Record) {
  CloseSignalHandle(CreateSignalFileAt(File, "Bench"));
  std::ofstream Out(File, std::ios::binary | std::ios::app);
  std::vector<char> Block;
  Block.reserve(1 << 20);
  for (std::size_t i = 0; i < Count; ++i) {
    float Pair[2];
    Record(i, Pair[0], Pair[1]);
    char Bytes[8];
    std::memcpy(Bytes, Pair, 8); // little-endian on every machine this runs on
    Block.insert(Block.end(), Bytes, Bytes + 8);
    if (Block.size() >= (1 << 20)) {
      Out.write(Block.data(), std::streamsize(Block.size()));
      Block.clear();
    }
  }
  Out.write(Block.data(), std::streamsize(Block.size()));
}

} // namespace

std::string WriteDayDatabase(const std::string& Dir) {
  const fs::path Patient = fs::path(Dir) / "DATA" / "Student0001_D";
  const fs::path Exam = Patient / "Testblock01";
  fs::create_directories(Exam);
  std::ofstream(Patient / "Info.txt", std::ios::binary)
      << "Name=D\r\nAge=40\r\nGender=W\r\nAntro1=170\r\nAntro5=65\r\n";
  std::ofstream(Exam / "Info.txt", std::ios::binary) << "Date=05-03-2010 14:07\r\nStatus=1\r\n";
  const std::vector<double> Beats = DayBeats();
  // Through the program's writer, so the day gets its exact beat times (RR.times) as a
  // recording or an import of that length does.
  TRRFileWriter RR;
  RR.CreateAt(Exam / "RR.bfd", "Bench");
  for (std::size_t i = 0; i < Beats.size(); ++i)
    RR.AppendAt(std::llround(Beats[i] * kRate), float(Beats[i]),
                float(i ? Beats[i] - Beats[i - 1] : Beats[i]));
  RR.Finish(std::int64_t(kSeconds * kRate));
  std::size_t B = 0;
  WriteRecords(Exam / "ECG.bfd", std::size_t(kSeconds * kRate),
               [&](std::size_t i, float& T, float& Y) {
                 const double S = double(i) / kRate;
                 while (B + 1 < Beats.size() && Beats[B + 1] < S + 0.4)
                   ++B;
                 const double Dt = (S - Beats[B]) * 1000;
                 T = float(S);
                 Y = float(900 * std::exp(-0.5 * (Dt / 10) * (Dt / 10)) +
                           250 * std::exp(-0.5 * ((Dt - 250) / 50) * ((Dt - 250) / 50)));
               });
  return Exam.string() + "/";
}

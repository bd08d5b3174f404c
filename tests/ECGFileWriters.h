#pragma once
// Small ECG files of other programs' formats, made with the libraries' own writers (EDFlib
// for EDF/BDF, BioSig for GDF, SCP-ECG and HL7aECG), for the import tests and benchmarks.
#include <biosig-dev.h>
#include <biosig.h>
#include <edflib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// A clean synthetic ECG in µV: a 1 mV Gaussian R wave (σ 12 ms) every PeriodSec, the first
// at FirstSec, with a small T wave.
inline double SyntheticECGAt(double T, double PeriodSec = 0.8, double FirstSec = 0.4) {
  const double Phase = std::fmod(T - FirstSec + 10 * PeriodSec, PeriodSec);
  const double R = Phase > PeriodSec / 2 ? Phase - PeriodSec : Phase; // s from the nearest R
  return 1000 * std::exp(-R * R / (2 * 0.012 * 0.012)) +
         150 * std::exp(-(R - 0.25) * (R - 0.25) / (2 * 0.04 * 0.04));
}

struct TEdfChannel {
  std::string Label = "ECG";
  std::string Unit = "uV";
  int Rate = 250;        // samples/s (one-second data records)
  double PhysMax = 5000; // in Unit
  // Value (in Unit) at time T (s); none: SyntheticECGAt.
  std::function<double(double T)> Value;
};

// An EDF, EDF+, BDF or BDF+ file (FileType EDFLIB_FILETYPE_*) of Seconds whole seconds,
// starting 05-03-2024 09:30:00, with "R" annotations at Beats (s) when the type allows. Data
// records are written one by one, so a long file never sits in memory.
inline bool WriteEdfFile(const std::filesystem::path& File, int FileType,
                         const std::vector<TEdfChannel>& Channels, int Seconds,
                         const std::vector<double>& Beats = {}) {
  const int H = edfopen_file_writeonly(File.c_str(), FileType, static_cast<int>(Channels.size()));
  if (H < 0)
    return false;
  const bool Bdf = FileType == EDFLIB_FILETYPE_BDF || FileType == EDFLIB_FILETYPE_BDFPLUS;
  for (int S = 0; S < static_cast<int>(Channels.size()); ++S) {
    const auto& C = Channels[static_cast<std::size_t>(S)];
    edf_set_samplefrequency(H, S, C.Rate);
    edf_set_physical_maximum(H, S, C.PhysMax);
    edf_set_physical_minimum(H, S, -C.PhysMax);
    edf_set_digital_maximum(H, S, Bdf ? 8388607 : 32767);
    edf_set_digital_minimum(H, S, Bdf ? -8388608 : -32768);
    edf_set_label(H, S, C.Label.c_str());
    edf_set_physical_dimension(H, S, C.Unit.c_str());
  }
  edf_set_startdatetime(H, 2024, 3, 5, 9, 30, 0);
  std::vector<double> Buf;
  bool Ok = true;
  for (int Second = 0; Ok && Second < Seconds; ++Second)
    for (const auto& C : Channels) {
      Buf.resize(static_cast<std::size_t>(C.Rate));
      for (int K = 0; K < C.Rate; ++K)
        Buf[static_cast<std::size_t>(K)] = C.Value ? C.Value(Second + double(K) / C.Rate)
                                                   : SyntheticECGAt(Second + double(K) / C.Rate);
      Ok = Ok && edfwrite_physical_samples(H, Buf.data()) == 0;
    }
  if (FileType == EDFLIB_FILETYPE_EDFPLUS || FileType == EDFLIB_FILETYPE_BDFPLUS)
    for (const double T : Beats)
      Ok = Ok && edfwrite_annotation_utf8(H, std::llround(T * 10000), -1, "R") == 0;
  return edfclose_file(H) == 0 && Ok;
}

// A plain EDF or BDF file (EDFlib writes only EDF+ and BDF+), written byte by byte, so that
// a test's header can also say what a real writer never would. Every signal holds the
// synthetic ECG (in µV) unless DataBytes asks for another length, filled with a pattern.
struct TPlainEdf {
  bool Bdf = false;
  int Signals = 1;
  std::string Samples = "256"; // per record, every signal
  std::string Duration = "1";  // s per record
  std::string Records = "10";
  std::string PhysMin = "-5000", PhysMax = "5000";
  long long DataBytes = -1; // -1: what the header promises; longer ones stay sparse

  bool Write(const std::filesystem::path& File) const {
    auto Field = [](std::string S, std::size_t W) {
      S.resize(W, ' ');
      return S;
    };
    std::string H = (Bdf ? std::string("\xff"
                                       "BIOSEMI")
                         : Field("0", 8)) +
                    Field("X X X X", 80) + Field("Startdate X X X X", 80) + "05.03.2409.30.00" +
                    Field(std::to_string(256 * (Signals + 1)), 8) + Field(Bdf ? "24BIT" : "", 44) +
                    Field(Records, 8) + Field(Duration, 8) + Field(std::to_string(Signals), 4);
    auto Each = [&](const std::string& V, std::size_t W) {
      for (int K = 0; K < Signals; ++K)
        H += Field(V, W);
    };
    const int Max = Bdf ? 8388607 : 32767;
    Each("ECG", 16);
    Each("", 80);
    Each("uV", 8);
    Each(PhysMin, 8);
    Each(PhysMax, 8);
    Each(std::to_string(-Max - 1), 8);
    Each(std::to_string(Max), 8);
    Each("", 80);
    Each(Samples, 8);
    Each("", 32);
    std::FILE* F = std::fopen(File.c_str(), "wb");
    if (!F)
      return false;
    std::fwrite(H.data(), 1, H.size(), F);
    const long long PerRecord = std::atoll(Samples.c_str()), Count = std::atoll(Records.c_str());
    const int Width = Bdf ? 3 : 2;
    std::string Data;
    if (DataBytes < 0) {
      const double Rate = PerRecord / std::atof(Duration.c_str()), Top = std::atof(PhysMax.c_str());
      for (long long R = 0; R < Count; ++R)
        for (int S = 0; S < Signals; ++S)
          for (long long K = 0; K < PerRecord; ++K) {
            const double T = (R * PerRecord + K) / Rate;
            const long V = std::lround(SyntheticECGAt(T) / Top * Max);
            for (int B = 0; B < Width; ++B)
              Data += static_cast<char>((V >> (8 * B)) & 0xFF);
          }
    } else {
      Data.assign(static_cast<std::size_t>(std::min(DataBytes, 1LL << 20)), '\0');
      for (std::size_t K = 0; K + 1 < Data.size(); K += 2)
        Data[K] = static_cast<char>(K % 256); // not constant
    }
    std::fwrite(Data.data(), 1, Data.size(), F);
    std::fclose(F);
    if (DataBytes > static_cast<long long>(Data.size()))
      return ::truncate(File.c_str(), static_cast<off_t>(H.size() + DataBytes)) == 0; // sparse
    return true;
  }
};

// A one-lead file of Type (GDF, SCP_ECG, HL7aECG) written by BioSig: Samples (µV) at Rate,
// starting 05-03-2024 09:30:30 (mid-minute: SCP-ECG keeps whole seconds only).
inline bool WriteBiosigFile(const std::filesystem::path& File, FileFormat Type, double Rate,
                            std::vector<double> Samples) {
  HDRTYPE* H = constructHDR(1, 0);
  H->TYPE = Type;
  if (Type == GDF)
    H->VERSION = 3.0;
  const bool OneRecord = Type != GDF; // SCP-ECG and HL7aECG hold one block of all samples
  H->NS = 1;
  H->SampleRate = Rate;
  H->SPR = OneRecord ? static_cast<std::uint32_t>(Samples.size()) : 1;
  H->NRec = OneRecord ? 1 : static_cast<nrec_t>(Samples.size());
  struct tm T {};
  T.tm_year = 2024 - 1900;
  T.tm_mon = 2;
  T.tm_mday = 5;
  T.tm_hour = 9;
  T.tm_min = 30;
  T.tm_sec = 30;
  H->T0 = tm_time2gdf_time(&T);
  CHANNEL_TYPE* C = H->CHANNEL;
  std::strcpy(C->Label, "ECG II");
  C->OnOff = 1;
  C->LeadIdCode = 2; // lead II
  C->PhysDimCode = PhysDimCode("uV");
  C->GDFTYP = 3; // int16, 1 µV a step
  C->DigMin = -32768;
  C->DigMax = 32767;
  C->PhysMin = -32768;
  C->PhysMax = 32767;
  C->Cal = 1;
  C->Off = 0;
  C->SPR = H->SPR;
  H = sopen(File.c_str(), "w", H);
  const bool Opened = serror2(H) == 0;
  const bool Ok = Opened && swrite(Samples.data(), static_cast<std::size_t>(H->NRec), H) ==
                                static_cast<std::size_t>(H->NRec);
  sclose(H);
  destructHDR(H);
  return Ok;
}

inline std::vector<double> SyntheticECG(double Rate, double Seconds) {
  std::vector<double> S(static_cast<std::size_t>(Rate * Seconds));
  for (std::size_t K = 0; K < S.size(); ++K)
    S[K] = std::round(SyntheticECGAt(static_cast<double>(K) / Rate));
  return S;
}

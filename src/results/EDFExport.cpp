#include "results/EDFExport.h"

#include "acquisition/RecordingFilters.h"
#include "acquisition/SignalFiles.h"
#include "base/SystemErrors.h"
#include "results/ExaminationAnalysis.h"
#include "store/DBEngine.h"
#include "store/Data.h"

#include <edflib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = static_cast<int>(RecordingSampleRate); // samples/s, one record a second
constexpr int kDigitalMin = -32768, kDigitalMax = 32767;
constexpr int kMaxAnnotationSignals = 64; // EDFlib's limit

// Latin letters for the Russian alphabet, U+0410..U+044F, then Ё and ё.
const char* const kLatin[] = {
    "A", "B", "V", "G", "D", "E",  "Zh", "Z",  "I",  "Y",    "K", "L", "M", "N", "O",  "P",
    "R", "S", "T", "U", "F", "Kh", "Ts", "Ch", "Sh", "Shch", "",  "Y", "",  "E", "Yu", "Ya",
    "a", "b", "v", "g", "d", "e",  "zh", "z",  "i",  "y",    "k", "l", "m", "n", "o",  "p",
    "r", "s", "t", "u", "f", "kh", "ts", "ch", "sh", "shch", "",  "y", "",  "e", "yu", "ya"};

// 100 µs, EDFlib's unit of annotation times, from ms; not below 0 (a beat a little before
// the first sample is put at the start).
long long AnnotationTime(double Ms) {
  return std::max(0LL, std::llround(Ms * 10));
}

bool ParseDate(const std::string& Date, int (&F)[5]) {
  return std::sscanf(Date.c_str(), "%2d-%2d-%4d %2d:%2d", &F[0], &F[1], &F[2], &F[3], &F[4]) == 5 &&
         F[0] >= 1 && F[0] <= 31 && F[1] >= 1 && F[1] <= 12 && F[2] >= 1985 && F[2] <= 2084 &&
         F[3] >= 0 && F[3] <= 23 && F[4] >= 0 && F[4] <= 59;
}

struct TEDFHandle {
  int H = -1;
  ~TEDFHandle() {
    if (H >= 0)
      edfclose_file(H);
  }
};

} // namespace

std::string EDFPatientName(const std::string& Identifier) {
  std::string Out;
  for (std::size_t i = 0; i < Identifier.size();) {
    const unsigned char C = static_cast<unsigned char>(Identifier[i]);
    if (C < 0x80) {
      Out += C > ' ' && C < 0x7F ? char(C) : '_';
      ++i;
      continue;
    }
    // One UTF-8 sequence: its length from the lead byte.
    const std::size_t Len = C >= 0xF0 ? 4 : C >= 0xE0 ? 3 : C >= 0xC0 ? 2 : 1;
    unsigned Code = 0;
    if (Len == 2 && i + 1 < Identifier.size())
      Code = (C & 0x1Fu) << 6 | (static_cast<unsigned char>(Identifier[i + 1]) & 0x3Fu);
    if (Code >= 0x410 && Code <= 0x44F)
      Out += kLatin[Code - 0x410];
    else if (Code == 0x401)
      Out += "E";
    else if (Code == 0x451)
      Out += "e";
    else
      Out += '_';
    i += Len;
  }
  return Out;
}

bool ExportExaminationEDF(const std::string& ExamID, const TRRList& Markers, const fs::path& Out,
                          std::string& Error) {
  const fs::path ECGFile = ExamID + "ECG.bfd";
  std::error_code Ec;
  if (!fs::exists(ECGFile, Ec)) {
    Error = kNoECGText;
    return false;
  }
  TSignalFileHolder View(OpenSignalFile(ECGFile));
  if (!View || View->Count == 0) {
    Error = View ? "в " + ECGFile.string() + " нет отсчётов ЭКГ"
                 : "не удалось прочитать " + ECGFile.string();
    return false;
  }

  // The records' participant and date.
  std::string Identifier, Date;
  {
    TDB Db;
    const std::string PatientID = TDB::GetParentIDFromID(ExamID);
    Db.Patient->SetParentID(TDB::GetParentIDFromID(PatientID));
    if (Db.Patient->Find(PatientID))
      Identifier = Db.Patient->GetValue(PatientKey::Name);
    Db.Seance->SetParentID(PatientID);
    if (Db.Seance->Find(ExamID))
      Date = Db.Seance->GetValue(SeanceKey::Date);
  }

  // The range in whole µV, so that the header's 8-character fields hold it exactly and the
  // readers scale the samples with the very numbers they were written with. A sample that
  // is not a number takes the value before it.
  const std::int32_t N = View->Count;
  float Low = 0, High = 0;
  bool Any = false;
  for (std::int32_t i = 0; i < N; ++i) {
    const float V = SignalRecordAt(*View, i).Second;
    if (!std::isfinite(V))
      continue;
    Low = Any ? std::min(Low, V) : V;
    High = Any ? std::max(High, V) : V;
    Any = true;
  }
  double PhysMin = std::floor(double(Low)), PhysMax = std::ceil(double(High));
  if (PhysMax <= PhysMin)
    PhysMax = PhysMin + 1;
  if (PhysMin < -9999999 || PhysMax > 99999999) {
    Error = "амплитуда ЭКГ вне пределов формата EDF";
    return false;
  }

  const long long Records = (N + kRate - 1) / kRate;
  int Annotations = 0;
  for (std::size_t i = 0; i < Markers.size(); ++i)
    Annotations += 1 + (Markers[i].IsBad && i + 1 < Markers.size() ? 1 : 0);
  // EDFlib keeps one annotation per annotation signal in each data record.
  const long long PerRecord = (Annotations + Records - 1) / Records + 1;
  if (PerRecord > kMaxAnnotationSignals) {
    Error = "слишком много маркеров для формата EDF+";
    return false;
  }

  const fs::path Part = Out.parent_path() / ("." + Out.filename().string() + ".part");
  TEDFHandle F;
  F.H = edfopen_file_writeonly(Part.c_str(), EDFLIB_FILETYPE_EDFPLUS, 1);
  if (F.H < 0) {
    Error = "не удалось создать " + Out.string();
    return false;
  }
  int Fields[5];
  bool Ok = edf_set_samplefrequency(F.H, 0, kRate) == 0 &&
            edf_set_physical_minimum(F.H, 0, PhysMin) == 0 &&
            edf_set_physical_maximum(F.H, 0, PhysMax) == 0 &&
            edf_set_digital_minimum(F.H, 0, kDigitalMin) == 0 &&
            edf_set_digital_maximum(F.H, 0, kDigitalMax) == 0 &&
            edf_set_label(F.H, 0, "ECG") == 0 && edf_set_physical_dimension(F.H, 0, "uV") == 0 &&
            edf_set_patientname(F.H, EDFPatientName(Identifier).c_str()) == 0 &&
            edf_set_number_of_annotation_signals(F.H, int(PerRecord)) == 0;
  if (Ok && ParseDate(Date, Fields))
    Ok = edf_set_startdatetime(F.H, Fields[2], Fields[1], Fields[0], Fields[3], Fields[4], 0) == 0;

  for (std::size_t i = 0; Ok && i < Markers.size(); ++i) {
    const double Start = MarkerTime(Markers[i]);
    Ok = edfwrite_annotation_utf8(F.H, AnnotationTime(Start), -1, "R") == 0;
    if (Ok && Markers[i].IsBad && i + 1 < Markers.size())
      Ok = edfwrite_annotation_utf8(F.H, AnnotationTime(Start),
                                    std::llround((MarkerTime(Markers[i + 1]) - Start) * 10),
                                    "Исключён") == 0;
  }

  const double Step = (PhysMax - PhysMin) / (kDigitalMax - kDigitalMin); // µV per step
  std::vector<int> Block(kRate);
  int Last = 0;
  for (long long r = 0; Ok && r < Records; ++r) {
    for (int k = 0; k < kRate; ++k) {
      const long long i = r * kRate + k;
      if (i < N) { // the last record is filled up with the last sample
        const float V = SignalRecordAt(*View, std::int32_t(i)).Second;
        if (std::isfinite(V))
          Last = int(std::clamp<long long>(kDigitalMin + std::llround((V - PhysMin) / Step),
                                           kDigitalMin, kDigitalMax));
      }
      Block[std::size_t(k)] = Last;
    }
    Ok = edfwrite_digital_samples(F.H, Block.data()) == 0;
  }
  const int Closed = edfclose_file(F.H);
  F.H = -1;
  if (!Ok || Closed != 0) {
    fs::remove(Part, Ec);
    Error = "не удалось записать " + Out.string();
    return false;
  }
  fs::rename(Part, Out, Ec);
  if (Ec) {
    Error = "не удалось записать " + Out.string() + ": " + SystemErrorText(Ec.value());
    fs::remove(Part, Ec);
    return false;
  }
  return true;
}

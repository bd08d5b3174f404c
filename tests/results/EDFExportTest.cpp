// The EDF+ export read back by EDFlib and by BioSig (EDFBioSigReader.cpp): the same samples
// to the format's resolution and the same annotations.
#include "results/EDFExport.h"

#include "acquisition/SignalFiles.h"
#include "results/ExaminationAnalysis.h"
#include "store/DBEngine.h"
#include "store/Data.h"

#include "EDFBioSigReader.h"
#include "SignalFixtures.h"
#include "TempDir.h"

#include <edflib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// At 512 samples/s this takes four one-second records, 2048 places, so 248 filler values follow
// the signal; the tests compare only the first 1800.
constexpr int kSamples = 1800; // 3.5 s and a bit: the last data record is filled up

// SetUp stores one examination in a temporary database and keeps what it wrote in Samples and
// Markers, the reference for whatever the two readers return.
class EDFExport : public ::testing::Test {
protected:
  TTempDir Dir;
  std::string Exam;
  std::vector<float> Samples; // µV
  TRRList Markers;

  void SetUp() override {
    TDB Db;
    Db.Open(Dir.Dir());
    ASSERT_TRUE(Db.Patient->Add("Иванов Сергей"));
    TSeanceData S;
    // The header test expects this moment as the start of the EDF file: 5 March 2025, 14:07.
    S.Date = "05-03-2025 14:07";
    ASSERT_TRUE(AddSeanceRecord(Db.Patient->ID(), S, *Db.Seance));
    // Read only after AddSeanceRecord; the ID serves as the folder prefix to which file names are
    // appended.
    Exam = S.ID;
    const int H = CreateSignalFileAt(Exam + "ECG.bfd", "Иванов Сергей");
    ASSERT_NE(H, -1);
    for (int i = 0; i < kSamples; ++i) {
      // The offset makes the range lopsided, about -1020.6 to 780.2 µV, so a scale centred on zero
      // would show up in the header checks.
      const float V = 900.37f * std::sin(float(i) * 0.05f) - 120.2f;
      Samples.push_back(V);
      WriteSignalRecord(H, float(i) / 512, V);
    }
    CloseSignalHandle(H);
    // Denser than any heart beats, so that the data records must share out the annotations.
    for (int k = 0; k < 29; ++k) {
      TRRData M;
      // The last marker, k = 28, lies at 3396.9 ms, still inside the 3515.6 ms of signal.
      M.Rtime = 101.3f + float(k) * 117.7f;
      // Neither is the last marker, so ExpectedEvents can read the marker after it for the length
      // of the interval.
      M.IsBad = k == 1 || k == 10;
      Markers.push_back(M);
    }
  }

  // µV of one step of the 16 bits.
  double Resolution() const {
    // The limits are widened to whole µV as in the exported header: -1021 to 781 is 1802 µV over
    // 65535 steps, about 0.0275 µV each.
    return (std::ceil(*std::max_element(Samples.begin(), Samples.end())) -
            std::floor(*std::min_element(Samples.begin(), Samples.end()))) /
           65535;
  }

  // "R" at every marker, "Исключён" at the excluded interval; onset and duration in s.
  std::vector<TEDFEvent> ExpectedEvents() const {
    std::vector<TEDFEvent> E;
    for (std::size_t i = 0; i < Markers.size(); ++i) {
      // A duration of -1 stands for none. Marker 1 at 219.0 ms gives "R" at 0.219 s and then,
      // being excluded, a second event at the same onset lasting 0.1177 s.
      E.push_back({Markers[i].Rtime / 1000.0, -1, "R"});
      if (Markers[i].IsBad)
        E.push_back({Markers[i].Rtime / 1000.0, (Markers[i + 1].Rtime - Markers[i].Rtime) / 1000.0,
                     "Исключён"});
    }
    return E;
  }
};

void ExpectSameEvents(std::vector<TEDFEvent> Got, const std::vector<TEDFEvent>& Want,
                      double Tolerance, const char* Reader) {
  // The readers need not return events in the order of ExpectedEvents. At equal onsets "R" goes
  // first, as there; otherwise the pairwise comparison would match a beat with an exclusion.
  std::stable_sort(Got.begin(), Got.end(), [](const TEDFEvent& A, const TEDFEvent& B) {
    return A.Onset < B.Onset || (A.Onset == B.Onset && A.Text == "R" && B.Text != "R");
  });
  ASSERT_EQ(Got.size(), Want.size()) << Reader;
  for (std::size_t i = 0; i < Want.size(); ++i) {
    EXPECT_EQ(Got[i].Text, Want[i].Text) << Reader << " " << i;
    EXPECT_NEAR(Got[i].Onset, Want[i].Onset, Tolerance) << Reader << " " << i;
    // A missing duration may come back as -1 or as 0, so either is accepted.
    if (Want[i].Duration < 0)
      EXPECT_LE(Got[i].Duration, 0) << Reader << " " << i;
    else
      EXPECT_NEAR(Got[i].Duration, Want[i].Duration, Tolerance) << Reader << " " << i;
  }
}

} // namespace

TEST_F(EDFExport, EDFlibReadsTheSamplesTheAnnotationsAndThePatientField) {
  const fs::path Out = Dir.Path() / "out.edf";
  WriteBytes(Out, "an older file"); // replaced
  std::string Error;
  ASSERT_TRUE(ExportExaminationEDF(Exam, Markers, Out, Error)) << Error;

  edf_hdr_struct Hdr{};
  // The annotations are loaded while opening; without this flag edf_get_annotation would have none
  // to give.
  ASSERT_EQ(edfopen_file_readonly(Out.c_str(), &Hdr, EDFLIB_READ_ALL_ANNOTATIONS), 0);
  EXPECT_EQ(Hdr.filetype, EDFLIB_FILETYPE_EDFPLUS);
  ASSERT_EQ(Hdr.edfsignals, 1);
  EXPECT_EQ(Hdr.datarecord_duration, EDFLIB_TIME_DIMENSION); // one second
  EXPECT_EQ(Hdr.datarecords_in_file, 4);
  const edf_param_struct& P = Hdr.signalparam[0];
  // EDF fields have fixed widths padded with spaces: 16 characters for the label, 8 for the unit.
  EXPECT_EQ(std::string(P.label), "ECG" + std::string(13, ' '));
  EXPECT_EQ(std::string(P.physdimension), "uV      ");
  EXPECT_EQ(P.smp_in_datarecord, 512);
  EXPECT_EQ(P.dig_min, -32768);
  EXPECT_EQ(P.dig_max, 32767);
  EXPECT_EQ(Hdr.startdate_year, 2025);
  EXPECT_EQ(Hdr.startdate_month, 3);
  EXPECT_EQ(Hdr.startdate_day, 5);
  EXPECT_EQ(Hdr.starttime_hour, 14);
  EXPECT_EQ(Hdr.starttime_minute, 7);

  // Counts the filler of the last record too: 4 * 512 = 2048 values.
  std::vector<double> Read(std::size_t(P.smp_in_file));
  ASSERT_EQ(edfread_physical_samples(Hdr.handle, 0, int(Read.size()), Read.data()),
            int(Read.size()));
  // 16 bits over the recording's own range, in whole µV.
  EXPECT_EQ(P.phys_min, std::floor(*std::min_element(Samples.begin(), Samples.end())));
  EXPECT_EQ(P.phys_max, std::ceil(*std::max_element(Samples.begin(), Samples.end())));
  const double Step = Resolution();
  // Rounding to the nearest step is off by half a step at most; the 1e-6 leaves room for the
  // floating-point arithmetic.
  for (int i = 0; i < kSamples; ++i)
    ASSERT_NEAR(Read[std::size_t(i)], Samples[std::size_t(i)], Step / 2 + 1e-6) << i;

  std::vector<TEDFEvent> Events;
  for (long long n = 0; n < Hdr.annotations_in_file; ++n) {
    edf_annotation_struct A{};
    ASSERT_EQ(edf_get_annotation(Hdr.handle, int(n), &A), 0);
    // EDFlib counts times in units of 1/EDFLIB_TIME_DIMENSION s; a negative duration means that
    // none was stored.
    Events.push_back({double(A.onset) / EDFLIB_TIME_DIMENSION,
                      A.duration_l < 0 ? -1 : double(A.duration_l) / EDFLIB_TIME_DIMENSION,
                      A.annotation});
  }
  edfclose_file(Hdr.handle);
  // The tolerance is half of 0.1 ms, enough for the markers, whose times have one decimal in ms.
  ExpectSameEvents(Events, ExpectedEvents(), 0.00005, "EDFlib");

  // The patient field holds the identifier alone (no code, sex or birth date).
  std::ifstream In(Out, std::ios::binary);
  // The raw bytes are read because the field's exact layout matters: after the 8-byte version come
  // 80 bytes of patient, here 19 characters and 61 spaces.
  std::string Head(256, '\0');
  In.read(Head.data(), 256);
  EXPECT_EQ(Head.substr(8, 80), "X X X Ivanov_Sergey" + std::string(61, ' '));
}

TEST_F(EDFExport, BioSigReadsTheSameSamplesAndAnnotations) {
  const fs::path Out = Dir.Path() / "out.edf";
  std::string Error;
  ASSERT_TRUE(ExportExaminationEDF(Exam, Markers, Out, Error)) << Error;
  TEDFContent C;
  ASSERT_TRUE(ReadWithBioSig(Out, C)) << C.Error;
  EXPECT_EQ(C.Rate, 512);
  ASSERT_GE(C.Samples.size(), std::size_t(kSamples));
  // BioSig hands over whole records, filler included, hence a multiple of 512 and not exactly
  // kSamples.
  EXPECT_EQ(C.Samples.size() % 512, 0u);
  const double Step = Resolution();
  for (int i = 0; i < kSamples; ++i)
    ASSERT_NEAR(C.Samples[std::size_t(i)], Samples[std::size_t(i)], Step / 2 + 1e-6) << i;
  // BioSig keeps event times as positions in its event table's samples.
  ExpectSameEvents(C.Events, ExpectedEvents(), 1 / C.EventRate, "BioSig");
}

TEST_F(EDFExport, AnExaminationWithoutECGIsRefused) {
  fs::remove(Exam + "ECG.bfd");
  const fs::path Out = Dir.Path() / "out.edf";
  std::string Error;
  EXPECT_FALSE(ExportExaminationEDF(Exam, Markers, Out, Error));
  EXPECT_EQ(Error, kNoECGText);
  // A refused export must not leave an empty or half-written file behind.
  EXPECT_FALSE(fs::exists(Out));
}

// A flat line still gets a range (EDF readers refuse a physical minimum equal to the
// maximum); a file without samples is refused.
TEST_F(EDFExport, AFlatLineKeepsItsValueAndAnEmptyECGIsRefused) {
  ASSERT_TRUE(WriteSignalRecords(Exam + "ECG.bfd", {{0, -40}, {1 / 512.f, -40}}));
  const fs::path Out = Dir.Path() / "flat.edf";
  std::string Error;
  ASSERT_TRUE(ExportExaminationEDF(Exam, {}, Out, Error)) << Error;
  edf_hdr_struct Hdr{};
  ASSERT_EQ(edfopen_file_readonly(Out.c_str(), &Hdr, EDFLIB_READ_ALL_ANNOTATIONS), 0);
  // The range is opened upwards by 1 µV, so the line sits on the lowest of the 16-bit values and
  // still reads back as -40.
  EXPECT_EQ(Hdr.signalparam[0].phys_min, -40);
  EXPECT_EQ(Hdr.signalparam[0].phys_max, -39);
  double Read[2] = {};
  ASSERT_EQ(edfread_physical_samples(Hdr.handle, 0, 2, Read), 2);
  EXPECT_NEAR(Read[0], -40, 1e-4);
  EXPECT_NEAR(Read[1], -40, 1e-4);
  edfclose_file(Hdr.handle);

  ASSERT_TRUE(WriteSignalRecords(Exam + "ECG.bfd", {}));
  EXPECT_FALSE(ExportExaminationEDF(Exam, Markers, Out, Error));
  EXPECT_NE(Error.find("нет отсчётов ЭКГ"), std::string::npos) << Error;
}

// Spaces separate the subfields of the EDF+ patient field, so blanks and tabs inside a name become
// underscores. The hyphen stays. A letter without a transliteration gives one underscore, though
// "ë" takes two bytes in UTF-8.
TEST(EDFPatientName, LatinLettersAndUnderscores) {
  EXPECT_EQ(EDFPatientName("Щукина Юлия-Ёлка"), "Shchukina_Yuliya-Elka");
  EXPECT_EQ(EDFPatientName("Student 7\tx"), "Student_7_x");
  EXPECT_EQ(EDFPatientName("Zoë"), "Zo_");
}

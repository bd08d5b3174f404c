#include "acquisition/ECGFiles.h"
#include "acquisition/Resampler.h"
#include "acquisition/WfdbFiles.h"

#include "ECGFileWriters.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path Samples = KESAN_FORMAT_SAMPLES_DIR;

#define NEED_SAMPLES()                                                                             \
  if (!fs::exists(Samples / "100.hea")) {                                                          \
    GTEST_SKIP() << "the public format samples are not at " << Samples;                            \
  }

// All samples of a channel.
std::vector<float> ReadAllSamples(const fs::path& File, const TECGFileInfo& Info, int Channel,
                                  std::string& Error) {
  std::vector<float> All;
  const auto R = ReadECGChannel(
      File, Info, Channel, INT64_MAX,
      [&](const float* S, std::size_t N) {
        All.insert(All.end(), S, S + N);
        return true;
      },
      Error);
  if (R != TECGReadResult::Done)
    All.clear();
  return All;
}

TEST(ECGFiles, WfdbRecordWithCommentedHeaderAndAnnotations) {
  NEED_SAMPLES();
  TECGFileInfo Info;
  std::string Error;
  ASSERT_TRUE(ReadECGFileInfo(Samples / "100.hea", Info, Error)) << Error;
  EXPECT_EQ(Info.Format, "WFDB");
  ASSERT_EQ(Info.Channels.size(), 2u);
  EXPECT_EQ(Info.Channels[0].Label, "MLII");
  EXPECT_EQ(Info.Channels[1].Label, "V5");
  EXPECT_EQ(Info.Channels[0].SampleRate, 360);
  EXPECT_EQ(Info.Channels[0].Samples, 650000);
  EXPECT_EQ(Info.Channels[0].MicrovoltsPerUnit, 1000); // mV, the WFDB default
  EXPECT_EQ(PreferredECGChannel(Info), 0);
  EXPECT_EQ(Info.BeatTimes.size(), 2273u);
  EXPECT_NEAR(Info.BeatTimes.front(), 77 / 360.0, 1e-9);

  const auto MLII = ReadAllSamples(Samples / "100.hea", Info, 0, Error);
  ASSERT_EQ(MLII.size(), 650000u) << Error;
  // The first frame: ADC 995 at zero 1024, gain 200 per mV.
  EXPECT_NEAR(MLII[0], (995 - 1024) / 200.0 * 1000, 1e-3);

  // The same lead resampled elsewhere to 512 samples/s, in µV: ours agrees sample for sample.
  const fs::path Reference = Samples / "../ecg-dev/mitdb_100.512.f32";
  if (!fs::exists(Reference))
    return;
  const auto Ours = Resample(MLII.data(), MLII.size(), 360, 512);
  std::vector<float> Theirs(fs::file_size(Reference) / 4);
  std::FILE* F = std::fopen(Reference.c_str(), "rb");
  ASSERT_TRUE(F);
  ASSERT_EQ(std::fread(Theirs.data(), 4, Theirs.size(), F), Theirs.size());
  std::fclose(F);
  ASSERT_EQ(Ours.size(), Theirs.size());
  double Worst = 0;
  for (std::size_t K = 512; K + 512 < Ours.size(); ++K)
    Worst = std::max(Worst, std::fabs(double(Ours[K]) - Theirs[K]));
  EXPECT_LT(Worst, 15); // µV, against R waves of about 1000
}

// BioSig 2.5 never returns from that header: the reader process is stopped at its time limit.
TEST(ECGFiles, HangingReaderIsStoppedAtItsTimeLimit) {
  NEED_SAMPLES();
  SetBiosigReaderForTesting({}, 1000);
  TECGFileInfo Info;
  std::string Error;
  EXPECT_FALSE(ReadECGFileInfo(Samples / "100.hea", Info, Error, TECGReader::Biosig));
  SetBiosigReaderForTesting({}, 0);
  EXPECT_EQ(Error, "программа чтения файла не ответила за 1 с: файл, по-видимому, повреждён или "
                   "имеет неподдерживаемый формат");
}

struct TWritten {
  const char* Name;
  const char* Format; // as the readers name it
  std::function<bool(const fs::path&)> Write;
  double Rate;
  double Resolution; // µV
  const char* Date;
};

// Files written by the libraries' own writers read back with their channel, start and samples.
TEST(ECGFiles, FilesOfTheLibrariesWritersReadBack) {
  const int Seconds = 10;
  const std::vector<TEdfChannel> Edf = {{"Resp", "Ohm", 25, 100, [](double) { return 0.0; }},
                                        {"ECG", "uV", 256, 5000, {}}};
  auto Biosig = [](FileFormat F) {
    return [F](const fs::path& P) { return WriteBiosigFile(P, F, 500, SyntheticECG(500, 10)); };
  };
  const TWritten Cases[] = {
      {"a.edf", "EDF", [](const fs::path& P) { return TPlainEdf{}.Write(P); }, 256, 0.16,
       "05-03-2024 09:30"},
      {"b.edf", "EDF+",
       [&](const fs::path& P) { return WriteEdfFile(P, EDFLIB_FILETYPE_EDFPLUS, Edf, Seconds); },
       256, 0.16, "05-03-2024 09:30"},
      {"c.bdf", "BDF",
       [](const fs::path& P) {
         TPlainEdf B;
         B.Bdf = true;
         return B.Write(P);
       },
       256, 0.001, "05-03-2024 09:30"},
      {"d.bdf", "BDF+",
       [&](const fs::path& P) { return WriteEdfFile(P, EDFLIB_FILETYPE_BDFPLUS, Edf, Seconds); },
       256, 0.001, "05-03-2024 09:30"},
      {"e.gdf", "GDF", Biosig(GDF), 500, 0.5, "05-03-2024 09:30"},
      {"f.scp", "SCP", Biosig(SCP_ECG), 500, 5.5, "05-03-2024 09:30"},
      {"g.xml", "HL7aECG", Biosig(HL7aECG), 500, 0.5, "05-03-2024 09:30"},
  };
  TTempDir Dir;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path File = Dir.Path() / C.Name;
    ASSERT_TRUE(C.Write(File));
    TECGFileInfo Info;
    std::string Error;
    ASSERT_TRUE(ReadECGFileInfo(File, Info, Error)) << Error;
    EXPECT_EQ(Info.Format, C.Format);
    EXPECT_EQ(Info.StartDate, C.Date);
    const int Channel = PreferredECGChannel(Info);
    ASSERT_GE(Channel, 0);
    const auto& Ch = Info.Channels[static_cast<std::size_t>(Channel)];
    EXPECT_EQ(Ch.SampleRate, C.Rate);
    EXPECT_EQ(Ch.Samples, static_cast<std::int64_t>(C.Rate * Seconds));
    const auto All = ReadAllSamples(File, Info, Channel, Error);
    ASSERT_EQ(All.size(), static_cast<std::size_t>(C.Rate * Seconds)) << Error;
    for (std::size_t K = 0; K < All.size(); ++K) {
      const double Written =
          std::round(SyntheticECGAt(static_cast<double>(K) / C.Rate) * (C.Rate == 500 ? 1 : 1e6)) /
          (C.Rate == 500 ? 1 : 1e6);
      ASSERT_NEAR(All[K], Written, C.Resolution) << K;
    }
  }
}

TEST(ECGFiles, EdfPlusBeatAnnotations) {
  TTempDir Dir;
  const fs::path File = Dir.Path() / "beats.edf";
  const std::vector<double> Beats = {0.4, 1.2, 2.0, 2.8};
  ASSERT_TRUE(WriteEdfFile(File, EDFLIB_FILETYPE_EDFPLUS, {TEdfChannel{}}, 4, Beats));
  TECGFileInfo Info;
  std::string Error;
  ASSERT_TRUE(ReadECGFileInfo(File, Info, Error)) << Error;
  ASSERT_EQ(Info.BeatTimes.size(), Beats.size());
  for (std::size_t K = 0; K < Beats.size(); ++K)
    EXPECT_NEAR(Info.BeatTimes[K], Beats[K], 1e-4);
}

TEST(ECGFiles, ChannelChoiceAndUnits) {
  TECGFileInfo Info;
  Info.Channels = {{"Pleth", "%", 100, 10, 0},
                   {"Lead II", "mV", 500, 10, 1000},
                   {"EKG", "uV", 1, 10, 1},
                   {"ECG1", "uV", 250, 10, 1}};
  EXPECT_EQ(PreferredECGChannel(Info), 3); // a name with "ECG" beats a lead name
  Info.Channels.pop_back();
  EXPECT_EQ(PreferredECGChannel(Info), 1); // "EKG" at 1 Hz cannot be used
  EXPECT_EQ(ECGChannelProblem(Info.Channels[2]),
            "частота дискретизации канала «EKG» 1 Гц: для ЭКГ нужна от 50 до 20000 Гц");
  EXPECT_EQ(ECGChannelProblem(Info.Channels[0]),
            "канал «Pleth» записан не в единицах напряжения (%) или без диапазона: это не ЭКГ");
  for (const auto& [Unit, Factor] : std::vector<std::pair<std::string, double>>{{"uV", 1},
                                                                                {"µV", 1},
                                                                                {"mV", 1000},
                                                                                {"MV", 1000},
                                                                                {"V", 1e6},
                                                                                {"nV", 1e-3},
                                                                                {"", 1},
                                                                                {"degC", 0},
                                                                                {"bpm", 0}})
    EXPECT_EQ(MicrovoltsPerUnit(Unit), Factor) << Unit;
}

// --------------------------------------------------------------------------- bad input

struct TBadCase {
  const char* Name;
  std::function<void(const fs::path&)> Make;
  const char* Message; // what the message starts with
};

// Every bad file gives a clear message when it is opened or its channel is checked; none
// crashes or hangs.
TEST(ECGFiles, BadInputGivesAClearMessage) {
  auto Raw = [](auto Change) {
    return [Change](const fs::path& P) {
      TPlainEdf E;
      Change(E);
      E.Write(P);
    };
  };
  auto Text = [](const std::string& T) { return [T](const fs::path& P) { WriteBytes(P, T); }; };
  const TBadCase Cases[] = {
      {"truncated.edf", Raw([](TPlainEdf& E) { E.DataBytes = 1000; }),
       "файл короче, чем обещает заголовок"},
      {"no-header.edf", Text("0       X X X"), "файл EDF/BDF оборван"},
      {"no-channels.edf", Raw([](TPlainEdf& E) { E.Signals = 0; }), "в файле нет каналов"},
      {"9999-channels.edf", Raw([](TPlainEdf& E) {
         E.Signals = 9999;
         E.Records = "1";
         E.Samples = "1";
       }),
       "в файле 9999 каналов: больше, чем может быть в записи ЭКГ (не более 640)"},
      {"rate-0.edf", Raw([](TPlainEdf& E) { E.Samples = "0"; }), "в канале «ECG» нет отсчётов"},
      {"rate-1.edf", Raw([](TPlainEdf& E) { E.Samples = "1"; }),
       "частота дискретизации канала «ECG» 1 Гц"},
      {"rate-1e6.edf", Raw([](TPlainEdf& E) {
         E.Samples = "1000000";
         E.Records = "1";
       }),
       "частота дискретизации канала «ECG» 1e+06 Гц"},
      // Counts written as numbers no eight digits can hold: the file is too short for them.
      {"samples-1e300.edf", Raw([](TPlainEdf& E) { E.Samples = "1e300"; }),
       "файл короче, чем обещает заголовок"},
      {"records-1e300.edf", Raw([](TPlainEdf& E) { E.Records = "1e300"; }),
       "файл короче, чем обещает заголовок"},
      {"samples-minus-inf.edf", Raw([](TPlainEdf& E) { E.Samples = "-inf"; }), ""},
      {"records-nan.edf", Raw([](TPlainEdf& E) { E.Records = "nan"; }), ""},
      {"phys-min-is-max.edf", Raw([](TPlainEdf& E) { E.PhysMin = E.PhysMax = "100"; }),
       "в канале 1 заголовок задаёт пустой диапазон"},
      {"sparse-2GB.edf", Raw([](TPlainEdf& E) {
         E.Records = "4194304"; // 2 GiB of 512-byte records, none of them written
         E.DataBytes = 4194304LL * 512;
       }),
       ""},
      {"zeros-2GB.bin",
       [](const fs::path& P) {
         WriteBytes(P, "");
         ::truncate(P.c_str(), 2LL << 30);
       },
       "формат файла не распознан"},
      {"notes.txt", Text("Это не ЭКГ, а список покупок.\n"), "формат файла не распознан"},
  };
  TTempDir Dir;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path File = Dir.Path() / C.Name;
    C.Make(File);
    TECGFileInfo Info;
    std::string Error;
    if (ReadECGFileInfo(File, Info, Error)) {
      const int Channel = PreferredECGChannel(Info);
      Error = Channel >= 0 ? ECGChannelProblem(Info.Channels[static_cast<std::size_t>(Channel)])
                           : ECGChannelProblem(Info.Channels.front());
    }
    EXPECT_EQ(Error.rfind(C.Message, 0), 0u) << C.Name << ": " << Error;
    if (std::string(C.Name) == "sparse-2GB.edf") {
      EXPECT_EQ(Info.Channels.at(0).Samples, 4194304LL * 256);
    }
  }
}

TEST(ECGFiles, NotARegularFileOrNoSignals) {
  TTempDir Dir;
  const fs::path Fifo = Dir.Path() / "pipe.edf";
  ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
  TECGFileInfo Info;
  std::string Error;
  EXPECT_FALSE(ReadECGFileInfo(Fifo, Info, Error));
  EXPECT_EQ(Error, "это не обычный файл: " + Fifo.string());
  EXPECT_FALSE(ReadECGFileInfo(Dir.Path() / "missing.edf", Info, Error));
  EXPECT_EQ(Error.rfind("файл не найден", 0), 0u);
  if (fs::exists(Samples / "test_edfann.edf")) {
    EXPECT_FALSE(ReadECGFileInfo(Samples / "test_edfann.edf", Info, Error));
    EXPECT_EQ(Error, "в файле нет сигналов: только аннотации");
  }
}

TEST(ECGFiles, WfdbHeaders) {
  struct TCase {
    const char* Text;
    const char* Error; // "" when it parses
  };
  const TCase Cases[] = {
      {"# note\r\nrec 1 250 1000\r\n\r\nrec.dat 16 200/mV 16 0 0 0 0 ECG lead I\r\n", ""},
      {"rec 1\nrec.dat 212\n", ""},
      {"", "заголовок WFDB пуст"},
      {"rec 0 250\n", "в записи нет каналов"},
      {"rec 2 250\nrec.dat 16\n", "в заголовке WFDB описано меньше каналов, чем объявлено"},
      {"rec/2 1 250\nrec.dat 16\n", "многосегментные записи WFDB не поддерживаются"},
      {"rec 1 250\nrec.dat 310\n",
       "формат сигнала WFDB 310 не поддерживается (поддерживаются 212 и 16)"},
      {"rec 1 250\nrec.dat 16x2\n",
       "сигналы WFDB с несколькими отсчётами в кадре не поддерживаются"},
      {"rec 1 250\n../x.dat 16\n", "файл сигнала «../x.dat» должен лежать рядом с заголовком"},
      {"rec 1 abc\nrec.dat 16\n", "в заголовке WFDB неверная частота дискретизации «abc»"},
  };
  for (const auto& C : Cases) {
    TWfdbHeader H;
    std::string Error;
    EXPECT_EQ(ParseWfdbHeader(C.Text, H, Error), !*C.Error) << C.Text;
    EXPECT_EQ(Error, C.Error) << C.Text;
  }
  TWfdbHeader H;
  std::string Error;
  ASSERT_TRUE(ParseWfdbHeader(Cases[0].Text, H, Error));
  EXPECT_EQ(H.Frequency, 250);
  EXPECT_EQ(H.Samples, 1000);
  EXPECT_EQ(H.Signals.at(0).Description, "ECG lead I");
  EXPECT_EQ(H.Signals.at(0).Gain, 200);
}

// A signal file shorter than its header promises, and one that ends mid-way while read.
TEST(ECGFiles, WfdbSignalShorterThanItsHeader) {
  TTempDir Dir;
  WriteBytes(Dir.Path() / "r.hea", "r 1 250 1000\nr.dat 16 200 16 0 0 0 0 ECG\n");
  WriteBytes(Dir.Path() / "r.dat", std::string(1200, '\1'));
  TECGFileInfo Info;
  std::string Error;
  EXPECT_FALSE(ReadECGFileInfo(Dir.Path() / "r.hea", Info, Error));
  EXPECT_EQ(Error, "файл сигнала r.dat короче, чем обещает заголовок (600 отсчётов из 1000)");
}

} // namespace

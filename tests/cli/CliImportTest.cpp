// import-ecg, run as a user runs it: the examination folder on stdout, and nothing left
// behind by a refused file.
#include "store/Data.h"

#include "ECGFileWriters.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct TImportRun {
  // Stays -1 unless the command exits by itself, so a crash or a signal never looks like the
  // expected 0 or 1.
  int Exit = -1;
  std::string Out, Err;
};

// Args goes into the shell line as it stands, so callers put their own single quotes around paths
// and names. Each call overwrites out.txt and err.txt in Dir, which is why both are read into the
// result before returning.
TImportRun ImportEcg(const TTempDir& Dir, const std::string& Args) {
  const fs::path Out = Dir.Path() / "out.txt", Err = Dir.Path() / "err.txt";
  const std::string Command = "'" + std::string(KESAN_APP_DIR) + "/kesan-ritm-cli' import-ecg " +
                              Args + " >'" + Out.string() + "' 2>'" + Err.string() + "'";
  const int Status = std::system(Command.c_str());
  TImportRun R;
  R.Exit = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  // The pairs are copied, but Text still points into R, so the assignment fills R.Out and R.Err.
  for (auto [File, Text] : {std::pair{Out, &R.Out}, std::pair{Err, &R.Err}}) {
    std::stringstream S;
    // An empty file sets the fail bit of S; str() still gives "", which the refused cases rely on.
    S << std::ifstream(File).rdbuf();
    *Text = S.str();
  }
  return R;
}

// The refusals run first, on a database path that does not exist yet, so anything they left would
// show before the accepted import fills it.
TEST(CliImport, ImportEcgMakesTheParticipantAndTheExamination) {
  TTempDir Dir;
  const fs::path File = Dir.Path() / "rec.edf", Flat = Dir.Path() / "flat.edf";
  // Resp comes first, so the import without --channel has to pick the second channel. The five
  // annotations are fewer than the beats of the 20 s signal, which lets the beat count tell the
  // marker source.
  ASSERT_TRUE(WriteEdfFile(
      File, EDFLIB_FILETYPE_EDFPLUS,
      {{"Resp", "Ohm", 25, 100, [](double) { return 1.0; }},
       {"ECG lead II", "mV", 250, 5, [](double T) { return SyntheticECGAt(T) / 1000; }}},
      20, {0.4, 1.2, 2.0, 2.8, 3.6}));
  ASSERT_TRUE(WriteEdfFile(Flat, EDFLIB_FILETYPE_EDFPLUS,
                           {{"ECG", "uV", 250, 5000, [](double) { return 0.0; }}}, 20));
  const std::string Db = (Dir.Path() / "db").string();

  // Refused: nothing is created, not even the participant.
  struct TRefused {
    std::string Args, Error;
  } Refused[] = {
      {"'" + Flat.string() + "'",
       "kesan-ritm-cli: import-ecg: flat.edf: канал «ECG» постоянен (все отсчёты равны): в нём "
       "нет ЭКГ\n"},
      {"'" + File.string() + "' --channel Resp",
       "kesan-ritm-cli: import-ecg: канал «Resp» записан не в единицах напряжения (Ohm) или "
       "без диапазона: это не ЭКГ\n"},
      {"'" + File.string() + "' --channel 3",
       "kesan-ritm-cli: import-ecg: в файле 2 каналов, канала 3 нет\n"},
      {"'" + Dir.Path().string() + "'", "kesan-ritm-cli: import-ecg: " + Dir.Path().string() +
                                            ": это не обычный файл: " + Dir.Path().string() + "\n"},
  };
  for (const auto& C : Refused) {
    const TImportRun R = ImportEcg(Dir, C.Args + " --db '" + Db + "' --participant 'Петров'");
    EXPECT_EQ(R.Exit, 1) << C.Args;
    EXPECT_EQ(R.Err, C.Error);
    EXPECT_EQ(R.Out, "");
    // An empty DATA folder is accepted; an entry in it is not.
    EXPECT_FALSE(fs::exists(Db + "/DATA") && !fs::is_empty(Db + "/DATA")) << C.Args;
  }

  // With the annotations ignored the detector finds 25 beats, 20 s at 0.8 s each, instead of the 5
  // annotated ones.
  const TImportRun R = ImportEcg(Dir, "'" + File.string() + "' --db '" + Db +
                                          "' --participant 'Петров' --annotations ignore");
  ASSERT_EQ(R.Exit, 0) << R.Err;
  EXPECT_EQ(R.Err, "kesan-ritm-cli: Запись импортирована: 25 сокращений — найдены детектором "
                   "(аннотации файла не использованы).\n");
  // Stops here on empty output, where size() - 1 below would wrap around.
  ASSERT_FALSE(R.Out.empty());
  // Drops the final line break; the folder printed ends in a slash, so file names are appended
  // directly.
  const std::string Exam = R.Out.substr(0, R.Out.size() - 1);
  EXPECT_TRUE(fs::exists(Exam + "ECG.bfd") && fs::exists(Exam + "RR.bfd"));
  TDB Check;
  Check.Open(Db);
  ASSERT_TRUE(Check.Patient->First());
  EXPECT_EQ(Check.Patient->GetValue(PatientKey::Name), "Петров");
  // Without --annotations the file's own 5 markers are taken.
  const TImportRun Again =
      ImportEcg(Dir, "'" + File.string() + "' --db '" + Db + "' --participant 'Петров'");
  EXPECT_EQ(Again.Exit, 0);
  EXPECT_EQ(Again.Err, "kesan-ritm-cli: Запись импортирована: 5 сокращений — маркеры взяты из "
                       "аннотаций файла (повторное обнаружение даст маркеры детектора).\n");
}

} // namespace

// Not a timing: writes the Holter file bench_import imports (EDF+, one ECG channel at
// 256 samples/s, the tests' synthetic ECG, no annotations), so an import can be tried from
// the command line: make_holter_edf OUT.edf [HOURS] (24 unless given), then
// kesan-ritm-cli import-ecg OUT.edf --db DB --participant NAME.
#include "ECGFileWriters.h"

#include <cstdio>
#include <cstdlib>

int main(int Argc, char** Argv) {
  if (Argc < 2 || Argc > 3) {
    std::fprintf(stderr, "usage: make_holter_edf OUT.edf [HOURS]\n");
    return 2;
  }
  const int Hours = Argc == 3 ? std::atoi(Argv[2]) : 24;
  if (Hours < 1 || Hours > 48) {
    std::fprintf(stderr, "HOURS must be 1 to 48\n");
    return 2;
  }
  if (!WriteEdfFile(Argv[1], EDFLIB_FILETYPE_EDFPLUS, {TEdfChannel{"ECG", "uV", 256, 5000, {}}},
                    Hours * 3600)) {
    std::fprintf(stderr, "cannot write %s\n", Argv[1]);
    return 1;
  }
  return 0;
}

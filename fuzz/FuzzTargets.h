#pragma once
// The readers of outside files as fuzz targets. Each target takes any bytes as the content of
// the file its reader reads, reads them the way the program does, and checks what the
// program relies on afterwards: where the program also writes the format, that what was read
// is written and read again the same way. A target returns "" when all is well, else what
// went wrong; a crash, a hang or a sanitizer report counts as a failure as well.
//
// The same targets run in two ways: under libFuzzer (fuzz/FuzzMain.cpp, tools/fuzz.sh) to
// look for new failures for a while, and in the test suite on every file of
// fuzz/corpus/<Name>/, where each failure once found stays as a regression case.
#include <string>
#include <string_view>
#include <vector>

struct TFuzzTarget {
  const char* Name; // also the folder of its corpus: fuzz/corpus/<Name>/
  const char* What; // the reader, in a few words
  std::string (*Run)(std::string_view Input);
};

// Every target, in a fixed order.
const std::vector<TFuzzTarget>& FuzzTargets();
// The target called Name; nullptr when there is none.
const TFuzzTarget* FindFuzzTarget(std::string_view Name);

// Once per process, before the first input, with a QApplication already created: loads what
// Qt loads on first use (image plugins, caches), so that it is not taken for a leak of the
// first input that needs it.
void WarmUpFuzzTargets();

// A folder of this process for the targets whose readers read files (created on first use,
// reused for every input).
const std::string& FuzzScratchFolder();
// Writes Bytes to FuzzScratchFolder()/Name and returns the file's path.
std::string WriteScratchFile(const std::string& Name, std::string_view Bytes);

// The targets of each reader (FuzzTargets.cpp lists them).
std::string FuzzRtf(std::string_view Input);
std::string FuzzRecordText(std::string_view Input);
std::string FuzzSignalFiles(std::string_view Input);
std::string FuzzRREdits(std::string_view Input);
std::string FuzzRemoteText(std::string_view Input);
std::string FuzzAtlas(std::string_view Input);
std::string FuzzSuppliers(std::string_view Input);
std::string FuzzSkins(std::string_view Input);
std::string FuzzWfdb(std::string_view Input);
std::string FuzzStrapCaptures(std::string_view Input);
std::string FuzzRRFile(std::string_view Input);
std::string FuzzEdfFiles(std::string_view Input);

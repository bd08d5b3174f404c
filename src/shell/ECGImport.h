#pragma once
// An ECG file of another device or program as a new examination: the chosen channel in µV,
// resampled to the recording's 512 samples/s, through the recording's filters into ECG.bfd;
// the beats (the file's own annotations, or the participant's detector) into RR.bfd; then the
// examination is marked complete as a recording is, with the file's start as its date and
// "Source=<format>:<file name>" (SeanceKey::Source) in its record. A cancelled or failed import
// leaves nothing.
//
// Memory: one block of the file and the beats; the signal itself goes to ECG.bfd as it comes.
#include "acquisition/BeatDetector.h"
#include "acquisition/ECGFiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class TDB;

struct TECGImportOptions {
  int Channel = -1;           // 0-based; -1: PreferredECGChannel
  bool UseAnnotations = true; // the file's beat annotations as the markers, when it has them
};

struct TECGImportResult {
  std::string ExamID;           // the new examination's folder, ending with "/"
  std::int64_t ECGRecords = 0;  // samples in ECG.bfd
  int Beats = 0;                // records in RR.bfd
  bool FromAnnotations = false; // the beats are the file's annotations
  bool Cut = false;             // the file is longer than a day: its first 24 hours are kept
};

// Input samples read so far of Total; false cancels the import.
using TECGImportProgress = std::function<bool(std::int64_t Done, std::int64_t Total)>;

// Writes ECG.bfd and RR.bfd of channel Options.Channel of File into the folder ExamDir for
// the participant ParticipantName (UTF-8). Touches no record, so it may run in a worker.
// Stopped when Progress cancelled, Failed (Error set) otherwise; either way the two files
// are removed again.
TECGReadResult WriteImportedSignals(const std::filesystem::path& File, const TECGFileInfo& Info,
                                    const TECGImportOptions& Options,
                                    const std::filesystem::path& ExamDir,
                                    const std::string& ParticipantName,
                                    const TDetectorSettings& Detector,
                                    const TECGImportProgress& Progress, TECGImportResult& Result,
                                    std::string& Error);

// The record steps around WriteImportedSignals. BeginECGImport creates the examination under
// PatientID (dated by the file's start, else now); "" with Error set when it cannot.
std::string BeginECGImport(TDB& Db, const std::string& PatientID, const TECGFileInfo& Info,
                           std::string& Error);
// After the files are written: the source, the complete mark, the automatic corrections.
// False (Error set, the examination discarded) when the record cannot be saved.
bool FinishECGImport(TDB& Db, const std::filesystem::path& File, const TECGFileInfo& Info,
                     const TECGImportResult& Result, std::string& Error);

// The whole import for the participant PatientID, for the command line and the tests.
TECGReadResult ImportECGFile(TDB& Db, const std::string& PatientID,
                             const std::filesystem::path& File, const TECGFileInfo& Info,
                             const TECGImportOptions& Options, const TECGImportProgress& Progress,
                             TECGImportResult& Result, std::string& Error);

// What "Импорт записи из файла…" does with a file: RR-interval texts (.txt, .csv, as chest
// strap apps and HRV programs export them) go to the RR import, everything else to the ECG
// readers.
enum class TImportFileKind { ECG, RRText };
TImportFileKind ImportFileKindOf(const std::filesystem::path& File);

// What the practitioner is told after an import: the beats and where they came from.
std::string ECGImportSummary(const TECGFileInfo& Info, const TECGImportResult& Result);

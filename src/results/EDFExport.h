#pragma once
// An examination as EDF+ (European Data Format), for other ECG and HRV programs: one
// signal "ECG" in µV at 512 samples/s in one-second data records, 16 bits spread over the
// recording's own range, and the beat markers as annotations: "R" at every marker and
// "Исключён" (with the interval's length as its duration) at the start of every excluded
// interval. The patient field is "X X X <identifier>" (no code, sex or birth date; the
// identifier in Latin letters, spaces as "_"), the start the examination's date. Written
// with EDFlib.
#include "analysis/RRData.h"

#include <filesystem>
#include <string>

// The identifier as the EDF patient name: Cyrillic transliterated, spaces and anything else
// outside printable ASCII as "_".
std::string EDFPatientName(const std::string& Identifier);

// Writes the examination ExamID (folder with a trailing "/") with Markers to Out, replacing
// it (a temporary file beside it is renamed over it, so a failure leaves Out as it was).
// The identifier and the start date come from the participant and examination records.
// False, with Error: kNoECGText when the examination has no ECG.bfd, or the reason.
bool ExportExaminationEDF(const std::string& ExamID, const TRRList& Markers,
                          const std::filesystem::path& Out, std::string& Error);

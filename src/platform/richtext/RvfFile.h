#pragma once
// The practitioners' document files: the conclusion of an examination (z.rvf) and the
// anamnesis card of a participant (Anamnez.rvf). An .rvf file holds RTF from our writer, so
// that any word processor opens a practitioner's documents; everything the editor can
// produce survives a save and a load. The same RTF is what "save as RTF" writes.
#include <QString>

#include <filesystem>

class QTextDocument;

// Writes Doc to Path atomically: the old file stays whole until the new one is complete.
// Returns false with Error set when the file cannot be written.
bool SaveRvfFile(const QTextDocument& Doc, const std::filesystem::path& Path,
                 QString* Error = nullptr);

// Replaces Doc's content with the document in Path (its styles join Doc's style sheet, see
// ReadRtf). Returns false with Error set, and Doc emptied, when the file is missing,
// unreadable or not RTF.
bool LoadRvfFile(const std::filesystem::path& Path, QTextDocument& Doc, QString* Error = nullptr);

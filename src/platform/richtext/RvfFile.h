#pragma once
// The practitioners' document files: the conclusion of an examination (z.rvf) and the
// anamnesis card of a participant (Anamnez.rvf). An .rvf file holds RTF from our writer, so
// that any word processor opens a practitioner's documents; everything the editor can
// produce survives a save and a load. The same RTF is what "save as RTF" writes.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

class QTextDocument;

// The largest document an editor opens: laying out a larger one takes minutes and
// gigabytes, and the window would not answer meanwhile. A document's own paragraphs count as
// well as those of its table cells.
inline constexpr std::uintmax_t MaxEditorDocumentBytes = 10 * 1024 * 1024;
inline constexpr std::size_t MaxEditorParagraphs = 1'000'000;

// Writes Doc to Path atomically: the old file stays whole until the new one is complete.
// Returns false with Error set when the file cannot be written.
bool SaveRvfFile(const QTextDocument& Doc, const std::filesystem::path& Path,
                 QString* Error = nullptr);

enum class TRvfLoad {
  Ok,
  NotFound,
  Unreadable, // no permission, an I/O error
  NotRtf,
  TooLarge, // over MaxEditorDocumentBytes or MaxEditorParagraphs
};

// Replaces Doc's content with the document in Path (its styles join Doc's style sheet, see
// ReadRtf). Anything but Ok leaves Doc empty and sets Error to the message for the user; a
// file that is too large is not read beyond its size or its first paragraphs.
TRvfLoad LoadRvfFile(const std::filesystem::path& Path, QTextDocument& Doc,
                     QString* Error = nullptr);

// The bytes of a document file that an editor will show (Ok, NotFound, Unreadable or
// TooLarge, with Error set as LoadRvfFile sets it). A file over MaxEditorDocumentBytes is
// refused before it is read.
TRvfLoad ReadEditorFile(const std::filesystem::path& Path, std::string& Bytes,
                        QString* Error = nullptr);

// Reads Rtf into Doc for an editor, as LoadRvfFile does once it has the bytes of Path
// (NotRtf and TooLarge name Path in Error).
TRvfLoad ReadEditorRtf(const std::filesystem::path& Path, const QByteArray& Rtf, QTextDocument& Doc,
                       QString* Error = nullptr);

// "Документ слишком велик для редактора: …" for Path of Bytes bytes, or (Bytes 0) of more
// than MaxEditorParagraphs paragraphs.
QString TooLargeDocumentText(const std::filesystem::path& Path, std::uintmax_t Bytes);

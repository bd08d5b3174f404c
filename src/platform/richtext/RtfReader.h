#pragma once
// Reading RTF into a QTextDocument: the RTF that word processors write (Microsoft Word,
// WordPad, LibreOffice Writer) and that our writer writes.
//
// Read: code pages (\ansicpg, font charsets) and Unicode (\uN with \ucN fallbacks); fonts,
// colours and the style sheet; bold, italic, underline (kinds and colour), strike-through,
// size, colour, highlight and shading, super- and subscript, capitals, letter spacing;
// alignment, indents, spacing, line spacing, tab stops, page and section breaks, paragraph
// shading; bulleted and numbered lists (\listtable and the older \pn, with their first
// numbers, the texts around the number and multi-level numbers such as "1.2."); tables with
// merged cells (\clmgf/\clmrg, wide cells, \clvmgf/\clvmrg), shading, borders, paddings and
// preferred widths; PNG and JPEG pictures (a bitmap inside a metafile is shown, other
// pictures become placeholders); hyperlinks; the text of other fields; tracked changes as
// accepted (deleted text is left out). What the editor cannot draw is kept as properties
// that the writer writes back (RichTextFormat.h): underline kinds, tab leaders,
// keep-with-next, a list's first number. Headers, footers, footnotes, comments and every
// unknown destination are skipped. A document holds at most what TReadLimits allows
// (RtfModel.h), whatever it asks for.
#include <QByteArray>
#include <QString>

#include <cstddef>

class QTextDocument;

// Replaces Doc's content with the RTF document Rtf. The RTF's named styles are merged into
// Doc's style sheet (RichTextFormat.h): a style equal in name and format to one the sheet
// has takes its number, others are added at the end, and runs and paragraphs carry the
// numbers. Returns false, with Doc emptied and Error set, when Rtf is not RTF at all; a
// damaged or truncated RTF reads as far as it makes sense.
bool ReadRtf(const QByteArray& Rtf, QTextDocument& Doc, QString* Error = nullptr);

enum class TRtfRead { Ok, NotRtf, TooManyParagraphs };
// ReadRtf for a document that goes into an editor: one of more than MaxParagraphs paragraphs
// (those of table cells included) is not built, and Doc is left empty.
TRtfRead ReadRtfUpTo(const QByteArray& Rtf, QTextDocument& Doc, std::size_t MaxParagraphs);

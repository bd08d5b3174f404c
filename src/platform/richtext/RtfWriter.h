#pragma once
// Writing a QTextDocument as RTF that Microsoft Word, WordPad and LibreOffice Writer open
// faithfully and that our reader reads back unchanged.
//
// Text is written as \uN with a Windows-1251 fallback byte (\u1055\'cf), under \ansicpg1251
// with Cyrillic font charsets, so that Cyrillic is right in every reader. Written: the
// style sheet, character and paragraph formats, lists, hyperlinks, tables (horizontally
// merged cells as one wide cell, vertical merges with \clvmgf/\clvmrg, shading, borders,
// paddings, preferred widths; an empty paragraph between two tables, so that no reader joins
// them) and pictures (PNG, or the JPEG and metafile bytes a picture was read from). A page
// is A4 with 20 mm margins.
#include <QByteArray>

class QTextDocument;

QByteArray WriteRtf(const QTextDocument& Doc);

#pragma once
// A normalised text dump of a QTextDocument: its blocks, runs, character and paragraph
// formats, lists, tables and pictures, as a reader sees them (effective values, lengths in
// twips, runs of equal format joined, the invisible anchor block before a table left out).
// Two documents that look and behave alike in the editor have equal dumps, so tests compare
// documents through it; it also helps when looking into a document by hand.
#include <QString>

class QTextDocument;

QString DumpDocument(const QTextDocument& Doc);

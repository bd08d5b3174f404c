#!/usr/bin/python3
"""Writes the recommendation workbook (Excel 97-2003, BIFF8) from its text sources.

Usage: build_workbook.py SOURCE_DIR OUT.xls

SOURCE_DIR holds sheets.tsv (position, source file, sheet name: one sheet a line, in
workbook order) and one tab-separated UTF-8 file per sheet whose first line is the header
row. In a cell, the two characters \\n stand for a line break. A cell that is a plain
integer (no sign but "-", no leading zeros) is written as a number, every other cell as
text; an empty cell is left empty.
"""
import os
import re
import sys

import xlwt

INTEGER = re.compile(r"^-?(0|[1-9][0-9]*)$")


def fail(message):
    sys.stderr.write("build_workbook: %s\n" % message)
    sys.exit(1)


def read_tsv(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line.strip():
                continue  # blank lines in a source are only for readability
            rows.append((number, line.split("\t")))
    return rows


def main():
    if len(sys.argv) != 3:
        fail("usage: build_workbook.py SOURCE_DIR OUT.xls")
    source, out = sys.argv[1], sys.argv[2]
    manifest = read_tsv(os.path.join(source, "sheets.tsv"))
    book = xlwt.Workbook(encoding="utf-8")
    expected_position = 1
    for number, fields in manifest[1:]:
        if len(fields) != 3:
            fail("sheets.tsv:%d: expected position, file, name" % number)
        position, file_name, sheet_name = fields
        if int(position) != expected_position:
            fail("sheets.tsv:%d: sheet %s out of order" % (number, position))
        expected_position += 1
        sheet = book.add_sheet(sheet_name)
        rows = read_tsv(os.path.join(source, file_name))
        if not rows:
            fail("%s: no header row" % file_name)
        width = len(rows[0][1])
        for r, (line, cells) in enumerate(rows):
            if len(cells) > width:
                fail("%s:%d: %d cells, the header has %d" % (file_name, line, len(cells), width))
            for c, text in enumerate(cells):
                if text == "":
                    continue
                if r > 0 and INTEGER.match(text):
                    sheet.write(r, c, int(text))
                else:
                    sheet.write(r, c, text.replace("\\n", "\n"))
    tmp = out + ".tmp"
    book.save(tmp)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()

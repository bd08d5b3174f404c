#!/usr/bin/python3
"""Checks the workbook's text sources against the encoding rules of resources/workbook/README.md.

Usage: check_sources.py SOURCE_DIR      (prints every problem; exit status 1 when there is one)
"""
import os
import re
import sys

PATTERNS = {"ВПК", "ВКП", "ПВК", "ПКВ", "КВП", "КПВ"}
LETTERS = "ВПК"
TIE_ORDER = "КПВ"  # equal weights: К before П before В
MERIDIAN = re.compile(r"^1(0[1-9]|1[0-2])$")
SEXES = ("", "M", "W")
# An illness a page offers brings up at least this many of its entries; an illness that fewer
# of them treat would mostly bring up the advice box.
MIN_ENTRIES = 3
problems = []


def problem(where, text):
    problems.append("%s: %s" % (where, text))


def read(src, name):
    rows = []
    with open(os.path.join(src, name), encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if line.strip():
                rows.append((n, line.split("\t")))
    return rows


def filter_entries(src, name):
    """The illnesses of a filter sheet in sheet order: (key, name)."""
    entries = []
    for n, cells in read(src, name)[1:]:
        for piece in cells[1].split(";"):
            key, _, illness = piece.partition(".")
            key = key.strip()
            if not re.match(r"^[0-9]+[a-z]$", key):
                problem("%s:%d" % (name, n), "bad key %r" % key)
            entries.append((key, illness.strip()))
    return entries


def filter_keys(src, name):
    return {key for key, _ in filter_entries(src, name)}


def use_codes(cell):
    return {code for code in re.split(r"[;,]", cell.replace(" ", "")) if code}


def check_offered(page, entries, items, required=True):
    """A page offers the illnesses that one of its entries treats (the exact key); each of them
    must be treated by MIN_ENTRIES entries or more. items: (name, set of use codes).
    A supplier's catalogue is too small for that (it is not required, only reported): its
    page offers what one of its supplements treats."""
    offered = full = 0
    for key, illness in entries:
        names = [name for name, codes in items if key in codes]
        if not names:
            continue
        offered += 1
        if len(names) >= MIN_ENTRIES:
            full += 1
        elif required:
            problem(page, "%s %s is treated by %d entries (%s); give it to %d or more, or to none"
                    % (key, illness, len(names), ", ".join(names), MIN_ENTRIES))
    print("%s: %d of %d illnesses offered, %d of them by %d entries or more"
          % (page, offered, len(entries), full, MIN_ENTRIES))


def check_sex(where, cell):
    if cell.strip() not in SEXES:
        problem(where, "Пол must be M, W or empty, not %r" % cell)


def check_sex_header(name, header, column):
    if len(header) > column and header[column] != "Пол":
        problem(name, "the sex column is headed %r, not 'Пол'" % header[column])


def check_item(where, pattern, dominant, weights, uses, keys, diet=False):
    try:
        v, p, k = (int(w) for w in weights)
    except ValueError:
        problem(where, "weights must be integers: %r" % (weights,))
        return
    w = {"В": v, "П": p, "К": k}
    if any(x < 0 or x > 10 for x in w.values()):
        problem(where, "weights must be 0..10")
    if pattern not in PATTERNS:
        problem(where, "Pattern %r is not a permutation of ВПК" % pattern)
    else:
        expected = "".join(sorted(TIE_ORDER, key=lambda c: -w[c]))
        if pattern != expected:
            problem(where, "Pattern %s does not follow the weights (expected %s)" % (pattern, expected))
    d = dominant
    if v == p == k and d != "=":
        # Equal weights say nothing about the item: it would suit every profile alike. Only
        # a tridoshic item ('=') balances all three constitutions equally.
        problem(where, "weights %d, %d, %d are all equal but Dominant is not '='" % (v, p, k))
    if d == "=":
        if min(w.values()) < 5:
            problem(where, "'=' (tridoshic) with a weight below 5")
    elif d == "o":
        pass
    else:
        letters = d[:-1] if diet and d.endswith("-") else d
        if diet and d == "-":
            letters = ""
        if d.endswith("-") and not diet:
            problem(where, "'-' is for the diet sheet only")
        if (not letters and d != "-") or len(letters) > 2 or any(c not in LETTERS for c in letters) \
                or len(set(letters)) != len(letters):
            problem(where, "Dominant %r is not one or two of В, П, К, '=', 'o' or '-'" % d)
        for c in letters:
            if w.get(c, 0) > 4:
                problem(where, "Dominant lists %s but its weight is %d" % (c, w[c]))
        for c, x in w.items():
            if x >= 7 and c in letters:
                problem(where, "a factor of weight %d is listed in Dominant" % x)
    for code in re.split(r"[;,]", uses.replace(" ", "")):
        if code and code not in keys:
            problem(where, "use code %r is not in the filter sheet" % code)


def meridians(src, name):
    table = {}
    for n, cells in read(src, name)[1:]:
        if len(cells) < 2 or not cells[1].strip():
            problem("%s:%d" % (name, n), "no meridian codes")
            continue
        for code in cells[1].split(","):
            if not MERIDIAN.match(code.strip()):
                problem("%s:%d" % (name, n), "bad meridian code %r" % code)
        if cells[0] in table:
            problem("%s:%d" % (name, n), "duplicate name %r" % cells[0])
        table[cells[0]] = cells[1]
    return table


def need(where, cells, count):
    if len(cells) < count:
        cells.extend([""] * (count - len(cells)))


def main():
    src = sys.argv[1]
    aroma_entries = filter_entries(src, "05-aroma-filter.tsv")
    fito_entries = filter_entries(src, "06-fito-filter.tsv")
    aroma_keys = filter_keys(src, "05-aroma-filter.tsv")
    fito_keys = filter_keys(src, "06-fito-filter.tsv")
    for page, table, mer, keys, entries in (
            ("Арома", "01-aroma.tsv", "04-aroma-meridians.tsv", aroma_keys, aroma_entries),
            ("Фито", "02-fito.tsv", "03-fito-meridians.tsv", fito_keys, fito_entries)):
        mtable = meridians(src, mer)
        names = set()
        items = []
        rows = read(src, table)
        check_sex_header(table, rows[0][1], 16)
        for n, c in rows[1:]:
            need(table, c, 17)
            where = "%s:%d %s" % (table, n, c[1])
            if c[1] != c[1].upper():
                problem(where, "name not in upper case")
            if c[1] in names:
                problem(where, "duplicate name")
            names.add(c[1])
            if table == "02-fito.tsv" and c[0] not in ("1", "2", "1, 2"):
                problem(where, "tradition must be 1, 2 or '1, 2'")
            check_item(where, c[7], c[8], c[9:12], c[12] + ";" + c[13], keys)
            if not c[14].strip():
                problem(where, "no method")
            if not c[15].strip():
                problem(where, "no warnings")
            if c[1] not in mtable:
                problem(where, "no meridian row with exactly this name in " + mer)
            check_sex(where, c[16])
            items.append((c[1], use_codes(c[12] + ";" + c[13])))
        check_offered(page, entries, items)
        for name in mtable:
            if name not in names:
                problem(mer, "meridian row %r has no remedy" % name)
    sheets = read(src, "sheets.tsv")[1:]
    files = [c[1] for _, c in sheets]
    for i, data in enumerate(files):
        if not re.match(r"^[0-9]+-supplier[0-9]+\.tsv$", data):
            continue
        mer = files[i + 1]  # a catalogue's meridian sheet follows it
        mtable = meridians(src, mer)
        count = 0
        items = []
        for n, c in read(src, data)[1:]:
            need(data, c, 11)
            if not c[0]:
                continue
            count += 1
            where = "%s:%d %s" % (data, n, c[1])
            check_item(where, c[2], c[3], c[4:7], c[8], aroma_keys)
            if c[7] not in ("", "M", "W"):
                problem(where, "Примечание must be M, W or empty")
            if not c[9].strip() or not c[10].strip():
                problem(where, "method and contraindications are required")
            if c[1] not in mtable:
                problem(where, "no meridian row with exactly this name in " + mer)
            items.append((c[1], use_codes(c[8])))
        check_offered(sheets[i][1][2], aroma_entries, items, required=False)
        if not 15 <= count <= 60:
            problem(data, "%d items; a catalogue holds 15 to 60" % count)
    groups = set()
    foods = 0
    items = []
    rows = read(src, "09-diet.tsv")
    check_sex_header("09-diet.tsv", rows[0][1], 9)
    for n, c in rows[1:]:
        need("diet", c, 13)
        if not c[12].strip() or c[1].startswith("?"):
            continue
        foods += 1
        where = "09-diet.tsv:%d %s" % (n, c[1])
        groups.add(c[2])
        check_item(where, c[4], c[5], c[6:9], c[10], aroma_keys, diet=True)
        for code in c[11].split(","):
            if not MERIDIAN.match(code.strip()):
                problem(where, "bad meridian code %r" % code)
        check_sex(where, c[9])
        items.append((c[1], use_codes(c[10])))
    print("foods: %d in %d groups" % (foods, len(groups)))
    check_offered("Диета", aroma_entries, items)
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

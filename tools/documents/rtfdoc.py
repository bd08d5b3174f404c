"""A small writer of plain RTF documents: paragraphs, runs, bulleted items and simple tables.

The documents are meant for any word processor and for the program's own RTF reader, so only
the common core of RTF is used: a font table (Arial, Times New Roman), a colour table,
direct character and paragraph formatting, tables made with \\trowd / \\cellx, and text as
\\uN escapes with a Windows-1251 fallback byte (\\ansicpg1251).
"""

# Lengths are twips (1/1440 inch): 567 twips make a centimetre.
CM = 567

A4_WIDTH, A4_HEIGHT = 11906, 16838

# Bulleted items: text indent and the bullet's overhang, twips.
BULLET_INDENT, BULLET_HANG = 567, 283


def escape(text):
    """Text as RTF: ASCII as is, every other character as \\uN with its cp1251 byte."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ch == "\t":
            out.append("\\tab ")
        elif ch == "\n":
            out.append("\\line ")
        elif 32 <= code < 128:
            out.append(ch)
        else:
            try:
                fallback = ch.encode("cp1251")
                fb = "\\'%02x" % fallback[0]
            except UnicodeEncodeError:
                fb = "?"
            signed = code if code < 32768 else code - 65536
            if code > 0xFFFF:
                raise ValueError("character outside the BMP: %r" % ch)
            out.append("\\u%d%s" % (signed, fb))
    return "".join(out)


class Run:
    def __init__(self, text, bold=False, italic=False, underline=False, size=None, color=None,
                 font=None):
        self.text, self.bold, self.italic, self.underline = text, bold, italic, underline
        self.size, self.color, self.font = size, color, font


def B(text, **kw):
    return Run(text, bold=True, **kw)


def I(text, **kw):
    return Run(text, italic=True, **kw)


class Document:
    """Collects the body; colours are named and numbered in the order first used."""

    def __init__(self, base_size=11, base_font=0, margins=(2 * CM, 2 * CM, 2 * CM, 2 * CM),
                 title=None):
        self.base_size = base_size
        self.base_font = base_font
        self.margins = margins  # left, right, top, bottom
        self.title = title
        self.colors = []
        self.body = []
        self.uses_list = False

    # ------------------------------------------------------------------ helpers
    def color(self, rgb):
        if rgb is None:
            return 0
        if rgb not in self.colors:
            self.colors.append(rgb)
        return self.colors.index(rgb) + 1

    @property
    def text_width(self):
        # A little less than the space between the margins: the outer borders of a table
        # are drawn outside its columns and must not fall into the margin.
        return A4_WIDTH - self.margins[0] - self.margins[1] - 60

    def _runs(self, runs, size, bold, italic, color, font):
        if isinstance(runs, (str, Run)):
            runs = [runs]
        out = []
        for r in runs:
            if isinstance(r, str):
                r = Run(r)
            fmt = "\\f%d\\fs%d" % (r.font if r.font is not None else font,
                                  2 * (r.size or size))
            if r.bold or bold:
                fmt += "\\b"
            if r.italic or italic:
                fmt += "\\i"
            if r.underline:
                fmt += "\\ul"
            c = r.color if r.color is not None else color
            if c is not None:
                fmt += "\\cf%d" % self.color(c)
            out.append("{%s %s}" % (fmt, escape(r.text)))
        return "".join(out)

    def _para_props(self, align, before, after, left, first, line, keep, tabs, shade):
        p = "\\pard\\plain"
        p += {"l": "\\ql", "c": "\\qc", "r": "\\qr", "j": "\\qj"}[align]
        if before:
            p += "\\sb%d" % before
        if after:
            p += "\\sa%d" % after
        if left:
            p += "\\li%d" % left
        if first:
            p += "\\fi%d" % first
        if line:
            p += "\\sl%d\\slmult1" % line
        if keep:
            p += "\\keepn"
        for t in tabs or ():
            p += "\\tx%d" % t
        if shade is not None:
            p += "\\cbpat%d" % self.color(shade)
        return p

    def paragraph_text(self, runs, align="l", before=0, after=120, left=0, first=0, line=276,
                       size=None, bold=False, italic=False, color=None, font=None, keep=False,
                       tabs=None, intbl=False, shade=None):
        p = self._para_props(align, before, after, left, first, line, keep, tabs, shade)
        if intbl:
            p += "\\intbl"
        size = size or self.base_size
        font = self.base_font if font is None else font
        # The paragraph mark carries the run format too, so empty lines keep their height.
        mark = "\\f%d\\fs%d" % (font, 2 * size)
        return p + mark + " " + self._runs(runs, size, bold, italic, color, font)

    # ------------------------------------------------------------------ body
    def para(self, runs, **kw):
        self.body.append(self.paragraph_text(runs, **kw) + "\\par\n")

    def heading(self, text, level=1, color=(0, 0, 128)):
        sizes = {0: 18, 1: 14, 2: 12}
        before = {0: 0, 1: 280, 2: 200}[level]
        self.para(text, size=sizes[level], bold=True, color=color, before=before, after=120,
                  keep=True, align="c" if level == 0 else "l")

    def bullet(self, runs, **kw):
        """A bulleted item: a real list paragraph (list 1 of the list table), so that word
        processors and the program's editor treat the items as a list."""
        self.uses_list = True
        text = self.paragraph_text(runs, left=BULLET_INDENT, first=-BULLET_HANG,
                                   tabs=[BULLET_INDENT], after=60, **kw)
        # \ls1 after \pard; \listtext gives the bullet to readers that know no lists.
        text = text.replace("\\pard\\plain", "\\pard\\plain\\ls1\\ilvl0", 1)
        text = text.replace(" ", " {\\listtext\\f0 %s\\tab}" % escape("\u2022"), 1)
        self.body.append(text + "\\par\n")

    def page_break(self):
        self.body.append("\\pard\\plain\\page\n")

    def table(self, rows, widths, header_rows=0, header_fill=(230, 236, 245), border=(128, 128, 128),
              fills=None, cell_size=None, aligns=None, bold_cols=(), spans=None, pad=80,
              empty_lines=None, row_fills=None, only_bottom=False, blank_size=None):
        """rows: lists of cell contents (text, Run list, or a list of paragraphs given as
        lists); widths: twips per column. spans: {(row, col): n} merges n cells from col.
        empty_lines: {row: n} gives blank cells n empty paragraphs (lines to fill in);
        blank_size: font size (pt) of blank cells, which sets the height of a line to write
        on."""
        size = cell_size or self.base_size
        bc = self.color(border)
        out = []
        for r, row in enumerate(rows):
            d = "\\trowd\\trgaph%d\\trleft0\\trpaddl%d\\trpaddr%d\\trpaddfl3\\trpaddfr3" % (
                pad, pad, pad)
            d += "\\trpaddt40\\trpaddb40\\trpaddft3\\trpaddfb3"
            if r < header_rows:
                d += "\\trhdr"
            x = 0
            cells = []
            c = 0
            while c < len(widths):
                span = (spans or {}).get((r, c), 1)
                w = sum(widths[c:c + span])
                x += w
                props = ""
                sides = ("b",) if only_bottom else ("t", "l", "b", "r")
                for side in sides:
                    props += "\\clbrdr%s\\brdrs\\brdrw10\\brdrcf%d" % (side, bc)
                fill = None
                if r < header_rows:
                    fill = header_fill
                elif row_fills and r in row_fills:
                    fill = row_fills[r]
                elif fills:
                    fill = fills.get((r, c))
                if fill is not None:
                    props += "\\clcbpat%d" % self.color(fill)
                props += "\\clvertalc" if r < header_rows else "\\clvertalt"
                props += "\\clftsWidth3\\clwWidth%d" % w
                d += props + "\\cellx%d" % x
                cells.append((c, span))
                c += span
            out.append(d + "\n")
            for (c, span), content in zip(cells, row):
                if content is None:
                    content = ""
                paras = content if isinstance(content, list) and content and isinstance(
                    content[0], list) else [content]
                extra = (empty_lines or {}).get(r, 0) if content == "" else 0
                align = (aligns or {}).get(c, "l") if r >= header_rows else "c"
                bold = r < header_rows or c in bold_cols
                texts = []
                psize = blank_size if content == "" and blank_size else size
                if content == "" and blank_size:
                    # A no-break space holds the line's height: an empty first paragraph of a
                    # cell takes the cell's format in some readers, not its own size.
                    paras = ["\u00a0"]
                for p in paras:
                    texts.append(self.paragraph_text(p, align=align, after=0, line=0, size=psize,
                                                     bold=bold, intbl=True))
                for _ in range(extra):
                    texts.append(self.paragraph_text("\u00a0" if blank_size else "", after=0,
                                                     line=0, size=psize, intbl=True))
                out.append("\\par\n".join(texts) + "\\cell\n")
            out.append("\\row\n")
        # A plain paragraph after the table ends it for every reader.
        self.body.append("".join(out) + "\\pard\\plain\\sa60\\f%d\\fs%d\\par\n" % (
            self.base_font, 2 * self.base_size))

    # ------------------------------------------------------------------ output
    def rtf(self):
        colors = "".join("\\red%d\\green%d\\blue%d;" % c for c in self.colors)
        head = ("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\uc1\n"
                "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}"
                "{\\f1\\froman\\fcharset204 Times New Roman;}}\n"
                "{\\colortbl;%s}\n" % colors)
        if self.uses_list:
            head += ("{\\*\\listtable{\\list\\listtemplateid1\\listsimple"
                     "{\\listlevel\\levelnfc23\\levelnfcn23\\leveljc0\\leveljcn0"
                     "\\levelfollow0\\levelstartat1{\\leveltext\\'01%s;}{\\levelnumbers;}"
                     "\\f0\\fi-%d\\li%d\\lin%d\\jclisttab\\tx%d}{\\listname ;}\\listid1}}\n"
                     "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0"
                     "\\ls1}}\n" % (escape("\u2022"), BULLET_HANG, BULLET_INDENT, BULLET_INDENT,
                                   BULLET_INDENT))
        if self.title:
            head += "{\\info{\\title %s}}\n" % escape(self.title)
        l, r, t, b = self.margins
        head += ("\\paperw%d\\paperh%d\\margl%d\\margr%d\\margt%d\\margb%d\\viewkind4\n"
                 % (A4_WIDTH, A4_HEIGHT, l, r, t, b))
        return head + "".join(self.body) + "}\n"

    def save(self, path):
        data = self.rtf()
        data.encode("ascii")  # every character above 127 is escaped
        with open(path, "w", encoding="ascii", newline="\r\n") as f:
            f.write(data)

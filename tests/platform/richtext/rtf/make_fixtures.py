#!/usr/bin/python3
"""Writes the hand-made RTF fixtures of the reader tests: small documents in the forms that
Microsoft Word 2003, Word 2016 and WordPad write, with their pictures made here byte by byte.

    /usr/bin/python3 make_fixtures.py      (in this folder)

libreoffice-7.4-writer.rtf beside them was written by LibreOffice itself (see README.md).
"""
import struct
import zlib


def png(width, height, pixels):
    """A truecolour PNG; pixels is a list of rows of (r, g, b)."""
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def dib(width, height, pixels):
    """A 24-bit BITMAPINFOHEADER bitmap, rows bottom-up and padded to 4 bytes."""
    rows = []
    for row in reversed(pixels):
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        rows.append(line + b"\x00" * (-len(line) % 4))
    bits = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    return header + bits


def wmf_with_bitmap(width, height, pixels):
    """A Windows metafile (as RTF stores it: no placeable header) drawing one StretchDIB."""
    bitmap = dib(width, height, pixels)
    params = struct.pack("<IHhhhhhhhh", 0x00CC0020, 0, height, width, 0, 0, height, width, 0, 0)
    body = params + bitmap
    body += b"\x00" * (len(body) % 2)
    record = struct.pack("<IH", (6 + len(body)) // 2, 0x0F43) + body
    eof = struct.pack("<IH", 3, 0)
    size_words = (18 + len(record) + len(eof)) // 2
    header = struct.pack("<HHHIHIH", 1, 9, 0x0300, size_words, 0, len(record) // 2, 0)
    return header + record + eof


def hexlines(data, width=64):
    h = data.hex()
    return "\n".join(h[i:i + width * 2] for i in range(0, len(h), width * 2))


def cp1251(text):
    """Cyrillic the way Word 2003 and WordPad write it: \\'hh bytes of Windows-1251."""
    out = []
    for b in text.encode("cp1251"):
        out.append(chr(b) if b < 0x80 else "\\'%02x" % b)
    return "".join(out)


def uni(text):
    """Text the way Word 2007+ writes it: \\uN with a Windows-1251 fallback byte."""
    out = []
    for ch in text:
        if ord(ch) < 0x80:
            out.append(ch)
        else:
            try:
                fb = "\\'%02x" % ch.encode("cp1251")[0]
            except UnicodeEncodeError:
                fb = "?"
            out.append("\\u%d%s" % (ord(ch) if ord(ch) < 32768 else ord(ch) - 65536, fb))
    return "".join(out)


RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 160, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)
FLAG = [[RED, RED, GREEN, GREEN], [BLUE, BLUE, WHITE, WHITE]]

# Word 2003: Windows-1251 bytes, \clmgf/\clmrg merges, row borders, shading by percentage,
# the row definition repeated before \row, a picture as \shppict with a metafile for old readers.
word2003 = r"""{\rtf1\ansi\ansicpg1251\uc1\deff0\stshfdbch0\stshfloch0\stshfhich0\deflang1049\deflangfe1049
{\fonttbl{\f0\froman\fcharset204\fprq2{\*\panose 02020603050405020304}Times New Roman{\*\falt Times};}
{\f1\fswiss\fcharset204\fprq2{\*\panose 020b0604020202020204}Arial;}
{\f2\fswiss\fcharset0\fprq2 Verdana;}{\f3\froman\fcharset2\fprq2 Symbol;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red214\green255\blue214;\red128\green0\blue0;\red255\green255\blue0;}
{\stylesheet{\ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \fs24\lang1049\langfe1049\cgrid\langnp1049\langfenp1049 \snext0 Normal;}
{\s1\qc \li0\ri0\sb240\sa60\keepn\widctlpar\outlinelevel0 \b\f1\fs32\kerning32 \sbasedon0 \snext0 heading 1;}
{\*\cs10 \additive \ssemihidden Default Paragraph Font;}
{\*\ts11\tsrowd\trftsWidthB3\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3\tscellwidthfts0\tsvertalt\tsbrdrt\tsbrdrl\tsbrdrb\tsbrdrr\tsbrdrdgl\tsbrdrdgr\tsbrdrh\tsbrdrv \ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \fs20\lang1024\langfe1024\cgrid\langnp1024\langfenp1024 \snext11 \ssemihidden Normal Table;}
{\*\cs15 \additive \ul\cf2 \sbasedon10 Hyperlink;}
{\*\cs16 \additive \i\cf4 \sbasedon10 """ + cp1251("Выделение") + r""";}}
{\*\rsidtbl \rsid1517795\rsid2433236}
{\info{\title """ + cp1251("Заключение") + r"""}{\author Practitioner}{\creatim\yr2009\mo3\dy2\hr10\min5}{\version1}{\edmins0}{\nofpages1}}
\paperw11906\paperh16838\margl1134\margr850\margt1134\margb1134 \widowctrl\ftnbj\aenddoc\noxlattoyen\expshrtn\noultrlspc\dntblnsbdb\nospaceforul\formshade\horzdoc\dgmargin\dghspace180\dgvspace180\dghorigin1701\dgvorigin1984\dghshow1\dgvshow1\jexpand\viewkind1\viewscale100\pgbrdrhead\pgbrdrfoot\splytwnine\ftnlytwnine\htmautsp\nolnhtadjtbl\useltbaln\alntblind\lytcalctblwd\lyttblrtgr\lnbrkrule\nobrkwrptbl\snaptogridincell\allowfieldendsel\wrppunct\asianbrkrule\rsidroot1517795
\fet0\sectd \linex0\headery708\footery708\colsx708\endnhere\sectlinegrid360\sectdefaultcl\sftnbj
{\header \pard\plain \s15\ql \li0\ri0\widctlpar\tqc\tx4677\tqr\tx9355 \fs24 {""" + cp1251("Колонтитул") + r"""\par }}
{\footer \pard\plain \ql \fs24 {\field{\*\fldinst {PAGE }}{\fldrslt {1}}}\par }
\pard\plain \s1\qc \li0\ri0\sb240\sa60\keepn\widctlpar\outlinelevel0 \b\f1\fs32\kerning32 {\insrsid1517795 """ + cp1251("Заключение по обследованию") + r"""}{\insrsid1517795 \par }
\pard\plain \ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \fs24\lang1049\langfe1049\cgrid\langnp1049\langfenp1049 {\f1\fs22\insrsid1517795 """ + cp1251("Участник: ") + r"""}{\b\f1\fs22\insrsid1517795 """ + cp1251("Иванова Мария") + r"""}{\f1\fs22\insrsid1517795 , }{\cs16\i\f1\fs22\cf4\insrsid1517795 """ + cp1251("важно") + r"""}{\f1\fs22\insrsid1517795 \emdash  }{\f1\fs22\highlight5\insrsid1517795 """ + cp1251("выделено") + r"""}{\f1\fs22\insrsid1517795 \tab }{\f2\fs20\insrsid1517795 caf\'e9}{\f1\fs22\insrsid1517795 \line }{\f3\fs22\insrsid1517795 \'61\'b7}{\f1\fs22\insrsid1517795 \ldblquote \uc1\u8470\'b9\rdblquote\par }
\pard \ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 {\f1\fs22\insrsid1517795 {\*\bkmkstart Here}{\*\bkmkend Here}}{\field\flddirty{\*\fldinst {\f1\fs22\insrsid1517795  HYPERLINK "http://example.org/a b" \\l "part" }{\f1\fs22\insrsid1517795 {\*\datafield 00d0c9ea79f9bace118c8200aa004ba90b02000000}}}{\fldrslt {\cs15\f1\fs22\ul\cf2\insrsid1517795 """ + cp1251("ссылка") + r"""}}}{\f1\fs22\insrsid1517795 {\*\atnid P}{\*\atnauthor P}\chatn {\*\annotation\pard\plain \fs20 {\chatn }{hidden note\par }}}{\v\f1\fs22 invisible}{\f1\fs22\insrsid1517795 {\super 2}{\sub x}{\strike s}{\ul u}{\uld d}{\ulwave w}\par }
\trowd \irow0\irowband0\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw10 \trbrdrl\brdrs\brdrw10 \trbrdrb\brdrs\brdrw10 \trbrdrr\brdrs\brdrw10 \trbrdrh\brdrs\brdrw10 \trbrdrv\brdrs\brdrw10 \trftsWidth1\trftsWidthB3\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddfr3\tbllkhdrrows\tbllklastrow\tbllkhdrcols\tbllklastcol \clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3000\clmgf\cellx2892\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3000\clmrg\cellx5892\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \clcbpat3\cltxlrtb\clftsWidth3\clwWidth3000 \cellx8892\pard\plain \qc \li0\ri0\widctlpar\intbl\aspalpha\aspnum\faauto\adjustright\rin0\lin0 \fs24 {\b\f1\fs22\insrsid1517795 """ + cp1251("Общий") + r"""\cell }{\f1\fs22\insrsid1517795 \cell }\pard \ql \li0\ri0\widctlpar\intbl\aspalpha\aspnum\faauto\adjustright\rin0\lin0 {\f1\fs22\insrsid1517795 """ + cp1251("Зелёный") + r"""\cell }\pard \ql \li0\ri0\widctlpar\intbl\aspalpha\aspnum\faauto\adjustright\rin0\lin0 {\f1\fs22\insrsid1517795 \trowd \irow0\irowband0\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw10 \trbrdrl\brdrs\brdrw10 \trbrdrb\brdrs\brdrw10 \trbrdrr\brdrs\brdrw10 \trbrdrh\brdrs\brdrw10 \trbrdrv\brdrs\brdrw10 \trftsWidth1\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddfr3 \clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3000\clmgf\cellx2892\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3000\clmrg\cellx5892\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \clcbpat3\cltxlrtb\clftsWidth3\clwWidth3000 \cellx8892\row }
\trowd \irow1\irowband1\lastrow \ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw10 \trbrdrl\brdrs\brdrw10 \trbrdrb\brdrs\brdrw10 \trbrdrr\brdrs\brdrw10 \trbrdrh\brdrs\brdrw10 \trbrdrv\brdrs\brdrw10 \trftsWidth1\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddfr3 \clvertalc\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \clcfpat1\clshdng2000\cltxlrtb\clftsWidth3\clwWidth3000 \cellx2892\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3000 \cellx5892\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3000 \cellx8892\pard\plain \qr \li0\ri0\widctlpar\intbl\aspalpha\aspnum\faauto\adjustright\rin0\lin0 \fs24 {\f1\fs22\insrsid1517795 20%\cell }\pard \ql \li0\ri0\widctlpar\intbl {\f1\fs22\insrsid1517795 """ + cp1251("первая строка") + r"""\par """ + cp1251("вторая строка") + r"""\cell }{\f1\fs22\insrsid1517795 \cell }\pard \ql \li0\ri0\widctlpar\intbl {\f1\fs22\insrsid1517795 \trowd \irow1\irowband1\lastrow \ts11\trgaph108\trleft-108\trftsWidth1\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddfr3 \clvertalc\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \clcfpat1\clshdng2000\cltxlrtb\clftsWidth3\clwWidth3000 \cellx2892\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3000 \cellx5892\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3000 \cellx8892\row }
\pard \ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 {\f1\fs22\insrsid1517795 """ + cp1251("Рисунок") + r""": }{\f1\fs22\insrsid1517795 {\*\shppict{\pict{\*\picprop\shplid1025{\sp{\sn shapeType}{\sv 75}}{\sp{\sn fFlipH}{\sv 0}}{\sp{\sn wzName}{\sv Flag}}}\picscalex100\picscaley100\piccropl0\piccropr0\piccropt0\piccropb0\picw106\pich53\picwgoal600\pichgoal300\pngblip\bliptag1001{\*\blipuid 0000000000000000000000000000001a}
""" + hexlines(png(4, 2, FLAG)) + r"""}}{\nonshppict{\pict\picscalex100\picscaley100\picw106\pich53\picwgoal600\pichgoal300\wmetafile8\bliptag1001
""" + hexlines(wmf_with_bitmap(1, 1, [[BLACK]])) + r"""}}}{\f1\fs22\insrsid1517795 \par }
\pard \ql \li0\ri0\widctlpar\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 {\f1\fs22\insrsid1517795 \page """ + cp1251("Вторая страница") + r"""{\footnote \pard\plain \s17\ql \fs20 {\cs18\super \chftn }{ """ + cp1251("сноска") + r"""}}\par }}
"""

# Word 2016: \uN text everywhere, the large destinations it writes (theme, colour scheme,
# latent styles, data store), horizontally merged cells as one wide cell, vertical merges,
# preferred widths in percent and automatic, a floating picture as a shape.
word2016 = r"""{\rtf1\adeflang1025\ansi\ansicpg1251\uc1\adeff31507\deff0\stshfdbch31505\stshfloch31506\stshfhich31506\stshfbi31507\deflang1049\deflangfe1049\themelang1049\themelangfe0\themelangcs0
{\fonttbl{\f0\fbidi \froman\fcharset204\fprq2{\*\panose 02020603050405020304}Times New Roman;}{\f42\fbidi \fswiss\fcharset204\fprq2{\*\panose 020f0502020204030204}Calibri;}
{\flomajor\f31500\fbidi \froman\fcharset204\fprq2{\*\panose 02020603050405020304}Times New Roman;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red255\green214\blue214;\ctextone\ctint255\cshade255\red0\green0\blue0;}
{\*\defchp \f31506\fs22\lang1049\langfe1033\langfenp1033 }{\*\defpap \ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 }\noqfpromote
{\stylesheet{\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 \snext0 \sqformat \spriority0 Normal;}
{\*\cs10 \additive \ssemihidden \sunhideused \spriority1 Default Paragraph Font;}
{\s2\ql \li0\ri0\sa160\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \b\f42\fs28\cf2\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 \sbasedon0 \snext0 \sqformat """ + uni("Подзаголовок") + r""";}}
{\*\listtable{\list\listtemplateid-1\listhybrid{\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\leveltemplateid68747279\'02\'00.;}{\levelnumbers\'01;}\rtlch\fcs1 \af0 \ltrch\fcs0 \fi-360\li720\lin720 }
{\listlevel\levelnfc4\levelnfcn4\leveljc0\leveljcn0\levelfollow0\levelstartat1\lvltentative\levelspace0\levelindent0{\leveltext\leveltemplateid68747289\'02\'01);}{\levelnumbers\'01;}\rtlch\fcs1 \af0 \ltrch\fcs0 \fi-360\li1440\lin1440 }{\listname ;}\listid123456}}
{\*\listoverridetable{\listoverride\listid123456\listoverridecount0\ls1}}
{\*\rsidtbl \rsid2911\rsid9453}{\mmathPr\mmathFont34\mbrkBin0\mbrkBinSub0\msmallFrac0\mdispDef1\mlMargin0\mrMargin0\mdefJc1\mwrapIndent1440\mintLim0\mnaryLim1}{\info{\operator User}{\creatim\yr2020\mo1\dy1\hr1\min1}}{\*\xmlnstbl {\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}
\paperw11906\paperh16838\margl1701\margr850\margt1134\margb1134\gutter0\ltrsect
\widowctrl\ftnbj\aenddoc\trackmoves0\trackformatting1\donotembedsysfont1\relyonvml0\donotembedlingdata0\grfdocevents0\validatexml1\showplaceholdtext0\ignoremixedcontent0\saveinvalidxml0\showxmlerrors1\noxlattoyen
\sectd \ltrsect\linex0\headery708\footery708\colsx708\endnhere\sectlinegrid360\sectdefaultcl\sftnbj {\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang {\pntxta .}}
\pard\plain \ltrpar\s2\ql \li0\ri0\sa160\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0\pararsid2911 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \b\f42\fs28\cf2\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid2911 \hich\af42\dbch\af31505\loch\f42 """ + uni("Подзаголовок «Ё»") + r"""}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \insrsid2911 \par }
\pard\plain \ltrpar\ql \fi-360\li720\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin720\itap0\pararsid9453 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 {\listtext\pard\plain\ltrpar \rtlch\fcs1 \af0\afs22 \ltrch\fcs0 \f42\fs22\insrsid9453 \hich\af0\dbch\af31505\loch\f0 1.\tab}\ls1 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \f42\insrsid9453 """ + uni("Пункт один") + r"""}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \f42\insrsid9453 \par }
{\listtext\pard\plain\ltrpar \rtlch\fcs1 \af0\afs22 \ltrch\fcs0 \f42\fs22\insrsid9453 \hich\af0\dbch\af31505\loch\f0 a)\tab}\pard\plain \ltrpar\ql \fi-360\li1440\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin1440\itap0\ls1\ilvl1\pararsid9453 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \f42\insrsid9453 """ + uni("Подпункт") + r"""}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \f42\insrsid9453 \par }
\trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw4\brdrcf2 \trbrdrl\brdrs\brdrw4\brdrcf2 \trbrdrb\brdrs\brdrw4\brdrcf2 \trbrdrr\brdrs\brdrw4\brdrcf2 \trbrdrh\brdrs\brdrw4\brdrcf2 \trbrdrv\brdrs\brdrw4\brdrcf2
\trftsWidth2\trwWidth5000\trftsWidthB3\trftsWidthA3\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3\tblrsid2911\tbllkhdrrows\tbllkhdrcols\tbllknocolband\tblind0\tblindtype3 \clvertalt\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \clcbpat3\cltxlrtb\clftsWidth2\clwWidth5000\clshdrawnil \cellx9346\pard\plain \ltrpar\qc \li0\ri0\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\pararsid2911\yts11 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \b\f42\insrsid2911 """ + uni("Заголовок таблицы") + r"""}{\rtlch\fcs1 \af31507 \ltrch\fcs0 \f42\insrsid2911 \cell }\pard\plain \ltrpar\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 \rtlch\fcs1 \af31507\afs22\alang1025 \ltrch\fcs0 \f31506\fs22\lang1049\langfe1033\cgrid\langnp1049\langfenp1033 {\rtlch\fcs1 \af31507 \ltrch\fcs0 \f42\insrsid2911 \trowd \irow0\irowband0\ltrrow\ts11\trgaph108\trleft-108\trftsWidth2\trwWidth5000\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3 \clvertalt\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \clcbpat3\cltxlrtb\clftsWidth2\clwWidth5000\clshdrawnil \cellx9346\row }
\trowd \irow1\irowband1\ltrrow\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw4\brdrcf2 \trbrdrl\brdrs\brdrw4\brdrcf2 \trbrdrb\brdrs\brdrw4\brdrcf2 \trbrdrr\brdrs\brdrw4\brdrcf2 \trbrdrh\brdrs\brdrw4\brdrcf2 \trbrdrv\brdrs\brdrw4\brdrcf2
\trftsWidth2\trwWidth5000\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3 \clvmgf\clvertalc\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \cltxlrtb\clftsWidth2\clwWidth1500 \cellx2700\clvertalt\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \cltxlrtb\clftsWidth1\clwWidth0 \cellx9346\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl {\f42\fs22 """ + uni("Объединено") + r"""\cell }{\f42\fs22 """ + uni("Один") + r"""\cell }{\trowd \irow1\irowband1\ltrrow\ts11\trgaph108\trleft-108\trftsWidth2\trwWidth5000\trautofit1\trpaddl108\trpaddr108 \clvmgf\clvertalc\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \cltxlrtb\clftsWidth2\clwWidth1500 \cellx2700\clvertalt\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \cltxlrtb\clftsWidth1\clwWidth0 \cellx9346\row }
\trowd \irow2\irowband2\lastrow \ltrrow\ts11\trgaph108\trleft-108\trftsWidth2\trwWidth5000\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3 \clvmrg\clvertalc\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \cltxlrtb\clftsWidth2\clwWidth1500 \cellx2700\clvertalt\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \cltxlrtb\clftsWidth1\clwWidth0 \cellx9346\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl {\f42\fs22 \cell }{\f42\fs22 """ + uni("Два") + r"""\cell }{\trowd \irow2\irowband2\lastrow \ltrrow\ts11\trgaph108\trleft-108\trftsWidth2\trwWidth5000\trautofit1\trpaddl108\trpaddr108 \clvmrg\clvertalc\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \cltxlrtb\clftsWidth2\clwWidth1500 \cellx2700\clvertalt\clbrdrt\brdrs\brdrw4\brdrcf2 \clbrdrl\brdrs\brdrw4\brdrcf2 \clbrdrb\brdrs\brdrw4\brdrcf2 \clbrdrr\brdrs\brdrw4\brdrcf2 \cltxlrtb\clftsWidth1\clwWidth0 \cellx9346\row }
\pard\plain \ltrpar\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \f31506\fs22 {\f42 """ + uni("Плавающий рисунок:") + r""" }{\shp{\*\shpinst\shpleft0\shptop0\shpright900\shpbottom450\shpfhdr0\shpbxcolumn\shpbxignore\shpbypara\shpbyignore\shpwr3\shpwrk0\shpfblwtxt0\shpz0\shplid1026{\sp{\sn shapeType}{\sv 75}}{\sp{\sn fFlipH}{\sv 0}}{\sp{\sn pib}{\sv {\pict\picscalex100\picscaley100\piccropl0\piccropr0\piccropt0\piccropb0\picw106\pich53\picwgoal900\pichgoal450\pngblip
""" + hexlines(png(4, 2, FLAG)) + r"""}}}{\sp{\sn fLayoutInCell}{\sv 1}}}{\shprslt{\*\do\dobxcolumn\dobypara\dodhgt8193\dpx0\dpy0\dpxsize900\dpysize450\dpfillfgcr255\dpfillbgcr255\dpfillpat1\dplinew15\dplinecor0\dplinecog0\dplinecob0}}}{\f42 \u-4023?\par }
{\*\themedata 504b030414000600080000002100e9de0fbfff0000001c020000130000005b436f6e74656e745f54797065735d2e786d6cac91cb4ec3301045f748fc83e52d4a}
{\*\colorschememapping 3c3f786d6c2076657273696f6e3d22312e302220656e636f64696e673d225554462d3822207374616e64616c6f6e653d22796573223f3e0d0a3c613a636c724d}
{\*\latentstyles\lsdstimax376\lsdlockeddef0\lsdsemihiddendef0\lsdunhideuseddef0\lsdqformatdef0\lsdprioritydef99{\lsdlockedexcept \lsdqformat1 \lsdpriority0 \lsdlocked0 Normal;\lsdqformat1 \lsdpriority9 \lsdlocked0 heading 1;}}
{\*\datastore 0105000002000000180000004d73786d6c322e534158584d4c5265616465722e362e3000000000000000000000060000}}
"""

# WordPad (RichEdit): Windows-1251 bytes, \pn bullets, \highlight, a pasted bitmap as a
# metafile, no style sheet.
wordpad = r"""{\rtf1\ansi\ansicpg1251\deff0\nouicompat\deflang1049{\fonttbl{\f0\fnil\fcharset204 Calibri;}{\f1\fnil\fcharset2 Symbol;}{\f2\fnil\fcharset204 Times New Roman Cyr;}}
{\colortbl ;\red255\green0\blue0;\red255\green255\blue0;}
{\*\generator Riched20 10.0.19041}\viewkind4\uc1
\pard\sa200\sl276\slmult1\f0\fs22\lang1049 """ + cp1251("Привет, ") + r"""\b """ + cp1251("мир") + r"""\b0 !\par
{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1\pnindent0{\pntxtb\'B7}}\fi-360\li720\sa200\sl276\slmult1 """ + cp1251("первый") + r"""\par
{\pntext\f1\'B7\tab}""" + cp1251("второй") + r"""\par
\pard\sa200\sl276\slmult1\cf1\highlight2 """ + cp1251("красный на жёлтом") + r"""\cf0\highlight0\par
\qc\f2\fs28\i """ + cp1251("По центру") + r"""\i0\f0\fs22\par
\pard\sa200\sl276\slmult1 {\pict{\*\picprop}\wmetafile8\picw53\pich53\picwgoal300\pichgoal300
""" + hexlines(wmf_with_bitmap(2, 2, [[RED, GREEN], [BLUE, WHITE]])) + r"""
}\par
}
"""

# Word 2016, what a conclusion's text may carry beyond the basics: raised and lowered text
# (\super, \sub, \up, \dn) as in "мс²" and "CO₂", sections that start on a new page and one
# that does not, a multi-level numbered list ("1.", "1.1.") whose sub-level restarts under
# the next item, a list counted from 3, two lists of the older \pn kind with their texts
# before and after the number, tracked changes (a deletion and an insertion), underlines
# the editor cannot draw (double, thick, word-only), a right tab with dot leaders and a
# heading kept with the next paragraph.
features = r"""{\rtf1\adeflang1025\ansi\ansicpg1251\uc1\adeff31507\deff0\deflang1049\deflangfe1049
{\fonttbl{\f0\fbidi \froman\fcharset204\fprq2 Times New Roman;}{\f42\fbidi \fswiss\fcharset204\fprq2 Calibri;}}
{\colortbl;\red0\green0\blue0;\red255\green0\blue0;}
{\stylesheet{\ql \li0\ri0\sa160\widctlpar\f42\fs22\lang1049 \snext0 \sqformat \spriority0 Normal;}
{\s1\ql \li0\ri0\sb240\keepn\widctlpar\outlinelevel0 \b\f42\fs32 \sbasedon0 \snext0 \sqformat heading 1;}}
{\*\listtable{\list\listtemplateid1\listhybrid{\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\leveltemplateid1\'02\'00.;}{\levelnumbers\'01;}\fi-360\li720\lin720 }
{\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0{\leveltext\leveltemplateid2\'04\'00.\'01.;}{\levelnumbers\'01\'03;}\fi-432\li1152\lin1152 }{\listname ;}\listid100}
{\list\listtemplateid2\listsimple{\listlevel\levelnfc4\levelnfcn4\leveljc0\leveljcn0\levelfollow0\levelstartat3\levelspace0\levelindent0{\leveltext\leveltemplateid3\'02\'00);}{\levelnumbers\'01;}\fi-360\li720\lin720 }{\listname ;}\listid200}}
{\*\listoverridetable{\listoverride\listid100\listoverridecount0\ls1}{\listoverride\listid200\listoverridecount0\ls2}}
{\*\revtbl {Unknown;}{""" + uni("Врач") + r""";}}
\paperw11906\paperh16838\margl1701\margr850\margt1134\margb1134\gutter0\ltrsect
\widowctrl\ftnbj\aenddoc\revprop3\trackmoves0\trackformatting1
\sectd \ltrsect\linex0\headery708\footery708\colsx708\endnhere\sectlinegrid360\sectdefaultcl\sftnbj
\pard\plain \ltrpar\s1\ql \li0\ri0\sb240\keepn\widctlpar\outlinelevel0 \b\f42\fs32 {""" + uni("Показатели") + r"""\par }
\pard\plain \ltrpar\ql \li0\ri0\sa160\widctlpar \f42\fs22 {SDNN 42 """ + uni("мс") + r"""}{\super 2}{, CO}{\sub 2}{, x}{\up6 n}{ y}{\dn6 k}{\super a\nosupersub b}{\par }
\pard\plain \ltrpar\ql \li0\ri0\sa160\widctlpar\tqr\tldot\tx9000 \f42\fs22 {""" + uni("Итог") + r"""\tab 100\par }
\pard\plain \ltrpar\ql \li0\ri0\sa160\widctlpar \f42\fs22 {\uldb """ + uni("двойное") + r"""}{ }{\ulth """ + uni("толстое") + r"""}{ }{\ulw word only}{ }{\uld """ + uni("точки") + r"""}{\par }
\pard\plain \ltrpar\ql \li0\ri0\sa160\widctlpar \f42\fs22 {""" + uni("Было ") + r"""}{\deleted\revauthdel1\revdttmdel1234567 """ + uni("старое ") + r"""}{\revised\revauth1\revdttm1234567 """ + uni("новое ") + r"""}{""" + uni("слово") + r"""\par }
\sect \sectd \ltrsect\linex0\endnhere\sectlinegrid360\sectdefaultcl\sftnbj
\pard\plain \ltrpar\ql \fi-360\li720\ri0\sa160\widctlpar\ls1\ilvl0 \f42\fs22 {\listtext\pard\plain \f42\fs22 1.\tab}{""" + uni("Сон") + r"""\par }
\pard\plain \ltrpar\ql \fi-432\li1152\ri0\sa160\widctlpar\ls1\ilvl1 \f42\fs22 {\listtext\pard\plain \f42\fs22 1.1.\tab}{""" + uni("Режим") + r"""\par }
{\listtext\pard\plain \f42\fs22 1.2.\tab}{""" + uni("Длительность") + r"""\par }
\pard\plain \ltrpar\ql \fi-360\li720\ri0\sa160\widctlpar\ls1\ilvl0 \f42\fs22 {\listtext\pard\plain \f42\fs22 2.\tab}{""" + uni("Питание") + r"""\par }
\pard\plain \ltrpar\ql \fi-432\li1152\ri0\sa160\widctlpar\ls1\ilvl1 \f42\fs22 {\listtext\pard\plain \f42\fs22 2.1.\tab}{""" + uni("Завтрак") + r"""\par }
\pard\plain \ltrpar\ql \fi-360\li720\ri0\sa160\widctlpar\ls2\ilvl0 \f42\fs22 {\listtext\pard\plain \f42\fs22 c)\tab}{""" + uni("третий") + r"""\par }
{\listtext\pard\plain \f42\fs22 d)\tab}{""" + uni("четвёртый") + r"""\par }
\sect \sectd \ltrsect\sbknone\linex0\endnhere\sectlinegrid360\sectdefaultcl\sftnbj
\pard\plain \ltrpar\ql \li0\ri0\sa160\widctlpar \f42\fs22 {""" + uni("Без новой страницы") + r"""\par }
\pard\plain \ltrpar\fi-360\li720\sa160 \f42\fs22 {\pntext\f42 1)\tab}{\*\pn\pnlvlbody\pndec\pnstart1\pnindent360{\pntxta )}}{""" + uni("первый") + r"""\par }
{\pntext\f42 2)\tab}{""" + uni("второй") + r"""\par }
\pard\plain \ltrpar\ql \li0\ri0\sa160\widctlpar \f42\fs22 {""" + uni("Между списками") + r"""\par }
\pard\plain \ltrpar\fi-360\li720\sa160 \f42\fs22 {\pntext\f42 (1)\tab}{\*\pn\pnlvlbody\pndec\pnstart1\pnindent360{\pntxtb (}{\pntxta )}}{""" + uni("снова первый") + r"""\par }
}
"""

for name, text in (("word-2003.rtf", word2003), ("word-2016.rtf", word2016), ("wordpad.rtf", wordpad),
                   ("word-2016-features.rtf", features)):
    with open(name, "w", encoding="ascii", newline="\r\n") as f:
        f.write(text)

/*
 * Gives every known control word a small number to switch on, and leads from that number back to a
 * spelling. Text from the document goes through KeywordOf to a TKw, and code that handles words
 * works on the kind alone; WordOf serves the opposite direction. The way back is lossy, since
 * several spellings can share a kind: striked becomes Strike, and WordOf gives strike. The enum
 * and the word array are tied together by position, so both must expand the same list in the same
 * order with one extra entry ahead of it.
 */
#pragma once
// The control words the RTF parser knows, each as a keyword kind. The kinds and the table
// that finds them by word are both made from the one list below, so they cannot drift apart.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rtf::parser {

// Every control word the parser knows: K names a keyword kind (one TKw value) by its first
// word, A adds another word for a kind named before it. The enum and the lookup table are
// both made from this one list.
#define RTF_KEYWORDS(K, A)                                                                         \
  K(Rtf, "rtf")                                                                                    \
  K(FontTbl, "fonttbl")                                                                            \
  K(ColorTbl, "colortbl")                                                                          \
  K(StyleSheet, "stylesheet")                                                                      \
  K(Info, "info")                                                                                  \
  K(ListTable, "listtable")                                                                        \
  K(ListOverrideTable, "listoverridetable")                                                        \
  K(List, "list")                                                                                  \
  K(ListLevel, "listlevel")                                                                        \
  K(LevelText, "leveltext")                                                                        \
  K(ListOverride, "listoverride")                                                                  \
  K(Pict, "pict")                                                                                  \
  K(ShpPict, "shppict")                                                                            \
  K(NonShpPict, "nonshppict")                                                                      \
  K(Field, "field")                                                                                \
  K(FldInst, "fldinst")                                                                            \
  K(FldRslt, "fldrslt")                                                                            \
  K(Shp, "shp")                                                                                    \
  K(ShpInst, "shpinst")                                                                            \
  K(ShpRslt, "shprslt")                                                                            \
  K(ShpTxt, "shptxt")                                                                              \
  K(Sp, "sp")                                                                                      \
  K(Sn, "sn")                                                                                      \
  K(Sv, "sv")                                                                                      \
  K(PicProp, "picprop")                                                                            \
  K(Pn, "pn")                                                                                      \
  K(Object, "object")                                                                              \
  K(Result, "result")                                                                              \
  K(NestTableProps, "nesttableprops")                                                              \
  K(KesanNoWrap, "kesannowrap")                                                                    \
  K(KesanTblSep, "kesantblsep")                                                                    \
  K(KesanTblName, "kesantblname")                                                                  \
  K(KesanName, "kesanname")                                                                        \
  /* destinations whose content is never shown */                                                  \
  K(SkipDest, "header")                                                                            \
  A(SkipDest, "headerl")                                                                           \
  A(SkipDest, "headerr")                                                                           \
  A(SkipDest, "headerf")                                                                           \
  A(SkipDest, "footer")                                                                            \
  A(SkipDest, "footerl")                                                                           \
  A(SkipDest, "footerr")                                                                           \
  A(SkipDest, "footerf")                                                                           \
  A(SkipDest, "footnote")                                                                          \
  A(SkipDest, "annotation")                                                                        \
  A(SkipDest, "atnid")                                                                             \
  A(SkipDest, "atnauthor")                                                                         \
  A(SkipDest, "atndate")                                                                           \
  A(SkipDest, "atnref")                                                                            \
  A(SkipDest, "atnicn")                                                                            \
  A(SkipDest, "ftnsep")                                                                            \
  A(SkipDest, "ftnsepc")                                                                           \
  A(SkipDest, "ftncn")                                                                             \
  A(SkipDest, "aftnsep")                                                                           \
  A(SkipDest, "aftnsepc")                                                                          \
  A(SkipDest, "aftncn")                                                                            \
  A(SkipDest, "pntext")                                                                            \
  K(PnTxtA, "pntxta")                                                                              \
  K(PnTxtB, "pntxtb")                                                                              \
  A(SkipDest, "listtext")                                                                          \
  A(SkipDest, "xe")                                                                                \
  A(SkipDest, "tc")                                                                                \
  A(SkipDest, "txe")                                                                               \
  A(SkipDest, "rxe")                                                                               \
  A(SkipDest, "bkmkstart")                                                                         \
  A(SkipDest, "bkmkend")                                                                           \
  A(SkipDest, "objdata")                                                                           \
  A(SkipDest, "revtbl")                                                                            \
  A(SkipDest, "private")                                                                           \
  A(SkipDest, "do")                                                                                \
  A(SkipDest, "nonesttables")                                                                      \
  A(SkipDest, "levelnumbers")                                                                      \
  A(SkipDest, "listname")                                                                          \
  A(SkipDest, "falt")                                                                              \
  A(SkipDest, "panose")                                                                            \
  A(SkipDest, "template")                                                                          \
  A(SkipDest, "mmathPr")                                                                           \
  /* document */                                                                                   \
  K(Ansi, "ansi")                                                                                  \
  K(Mac, "mac")                                                                                    \
  K(Pc, "pc")                                                                                      \
  K(Pca, "pca")                                                                                    \
  K(AnsiCpg, "ansicpg")                                                                            \
  K(Deff, "deff")                                                                                  \
  K(FCharset, "fcharset")                                                                          \
  K(Cpg, "cpg")                                                                                    \
  K(Red, "red")                                                                                    \
  K(Green, "green")                                                                                \
  K(Blue, "blue")                                                                                  \
  K(Bin, "bin")                                                                                    \
  K(Uc, "uc")                                                                                      \
  K(U, "u")                                                                                        \
  /* character */                                                                                  \
  K(Plain, "plain")                                                                                \
  K(B, "b")                                                                                        \
  K(I, "i")                                                                                        \
  K(Ul, "ul")                                                                                      \
  K(UlNone, "ulnone")                                                                              \
  K(UlD, "uld")                                                                                    \
  K(UlDash, "uldash")                                                                              \
  K(UlDashD, "uldashd")                                                                            \
  K(UlDashDD, "uldashdd")                                                                          \
  K(UlWave, "ulwave")                                                                              \
  K(UlKept, "ulhwave")                                                                             \
  A(UlKept, "ululdbwave")                                                                          \
  A(UlKept, "uldb")                                                                                \
  A(UlKept, "ulth")                                                                                \
  A(UlKept, "ulthd")                                                                               \
  A(UlKept, "ulthdash")                                                                            \
  A(UlKept, "ulthdashd")                                                                           \
  A(UlKept, "ulthdashdd")                                                                          \
  A(UlKept, "ulldash")                                                                             \
  A(UlKept, "ulthldash")                                                                           \
  A(UlKept, "ulw")                                                                                 \
  K(Ulc, "ulc")                                                                                    \
  K(Strike, "strike")                                                                              \
  A(Strike, "striked")                                                                             \
  K(F, "f")                                                                                        \
  K(Fs, "fs")                                                                                      \
  K(Cf, "cf")                                                                                      \
  K(Cb, "cb")                                                                                      \
  K(Highlight, "highlight")                                                                        \
  K(ChCbPat, "chcbpat")                                                                            \
  K(ChCfPat, "chcfpat")                                                                            \
  K(ChShdng, "chshdng")                                                                            \
  K(Super, "super")                                                                                \
  K(Sub, "sub")                                                                                    \
  K(NoSuperSub, "nosupersub")                                                                      \
  K(Up, "up")                                                                                      \
  K(Dn, "dn")                                                                                      \
  K(Deleted, "deleted")                                                                            \
  K(Caps, "caps")                                                                                  \
  K(SCaps, "scaps")                                                                                \
  K(V, "v")                                                                                        \
  K(Expnd, "expnd")                                                                                \
  K(ExpndTw, "expndtw")                                                                            \
  K(Cs, "cs")                                                                                      \
  /* paragraph */                                                                                  \
  K(Pard, "pard")                                                                                  \
  K(S, "s")                                                                                        \
  K(Ql, "ql")                                                                                      \
  K(Qc, "qc")                                                                                      \
  K(Qr, "qr")                                                                                      \
  K(Qj, "qj")                                                                                      \
  A(Qj, "qd")                                                                                      \
  K(Li, "li")                                                                                      \
  A(Li, "lin")                                                                                     \
  K(Ri, "ri")                                                                                      \
  A(Ri, "rin")                                                                                     \
  K(Fi, "fi")                                                                                      \
  K(Sb, "sb")                                                                                      \
  K(Sa, "sa")                                                                                      \
  K(Sl, "sl")                                                                                      \
  K(SlMult, "slmult")                                                                              \
  K(Tx, "tx")                                                                                      \
  K(Tb, "tb")                                                                                      \
  K(Tqr, "tqr")                                                                                    \
  K(Tqc, "tqc")                                                                                    \
  K(TqDec, "tqdec")                                                                                \
  K(InTbl, "intbl")                                                                                \
  K(Itap, "itap")                                                                                  \
  K(PageBb, "pagebb")                                                                              \
  K(KeepN, "keepn")                                                                                \
  K(Keep, "keep")                                                                                  \
  K(TlDot, "tldot")                                                                                \
  K(TlHyph, "tlhyph")                                                                              \
  K(TlUl, "tlul")                                                                                  \
  K(TlTh, "tlth")                                                                                  \
  K(TlEq, "tleq")                                                                                  \
  K(TlMDot, "tlmdot")                                                                              \
  K(CbPat, "cbpat")                                                                                \
  K(CfPat, "cfpat")                                                                                \
  K(Shading, "shading")                                                                            \
  K(Ls, "ls")                                                                                      \
  K(Ilvl, "ilvl")                                                                                  \
  K(ListId, "listid")                                                                              \
  K(LevelNfc, "levelnfc")                                                                          \
  A(LevelNfc, "levelnfcn")                                                                         \
  K(LevelStartAt, "levelstartat")                                                                  \
  K(SBasedOn, "sbasedon")                                                                          \
  K(Additive, "additive")                                                                          \
  K(Ds, "ds")                                                                                      \
  A(Ds, "ts")                                                                                      \
  K(PnLvlBlt, "pnlvlblt")                                                                          \
  K(PnLvlBody, "pnlvlbody")                                                                        \
  K(PnLvl, "pnlvl")                                                                                \
  K(PnDec, "pndec")                                                                                \
  K(PnUcLtr, "pnucltr")                                                                            \
  K(PnLcLtr, "pnlcltr")                                                                            \
  K(PnUcRm, "pnucrm")                                                                              \
  K(PnLcRm, "pnlcrm")                                                                              \
  K(PnStart, "pnstart")                                                                            \
  /* breaks and special characters */                                                              \
  K(Par, "par")                                                                                    \
  K(Sect, "sect")                                                                                  \
  K(Sectd, "sectd")                                                                                \
  K(SbkNone, "sbknone")                                                                            \
  A(SbkNone, "sbkcol")                                                                             \
  K(SbkPage, "sbkpage")                                                                            \
  A(SbkPage, "sbkeven")                                                                            \
  A(SbkPage, "sbkodd")                                                                             \
  K(Page, "page")                                                                                  \
  K(Line, "line")                                                                                  \
  A(Line, "softline")                                                                              \
  K(Tab, "tab")                                                                                    \
  K(EmDash, "emdash")                                                                              \
  K(EnDash, "endash")                                                                              \
  K(EmSpace, "emspace")                                                                            \
  K(EnSpace, "enspace")                                                                            \
  K(QmSpace, "qmspace")                                                                            \
  K(Bullet, "bullet")                                                                              \
  K(LQuote, "lquote")                                                                              \
  K(RQuote, "rquote")                                                                              \
  K(LDblQuote, "ldblquote")                                                                        \
  K(RDblQuote, "rdblquote")                                                                        \
  K(Zwj, "zwj")                                                                                    \
  K(Zwnj, "zwnj")                                                                                  \
  K(LtrMark, "ltrmark")                                                                            \
  K(RtlMark, "rtlmark")                                                                            \
  /* tables */                                                                                     \
  K(TRowD, "trowd")                                                                                \
  K(CellX, "cellx")                                                                                \
  K(Cell, "cell")                                                                                  \
  K(Row, "row")                                                                                    \
  K(NestCell, "nestcell")                                                                          \
  K(NestRow, "nestrow")                                                                            \
  K(ClMgf, "clmgf")                                                                                \
  K(ClMrg, "clmrg")                                                                                \
  K(ClVmgf, "clvmgf")                                                                              \
  K(ClVmrg, "clvmrg")                                                                              \
  K(ClCbPat, "clcbpat")                                                                            \
  K(ClCfPat, "clcfpat")                                                                            \
  K(ClShdng, "clshdng")                                                                            \
  K(ClVertAlT, "clvertalt")                                                                        \
  K(ClVertAlC, "clvertalc")                                                                        \
  K(ClVertAlB, "clvertalb")                                                                        \
  K(ClBrdrT, "clbrdrt")                                                                            \
  K(ClBrdrL, "clbrdrl")                                                                            \
  K(ClBrdrB, "clbrdrb")                                                                            \
  K(ClBrdrR, "clbrdrr")                                                                            \
  K(TrBrdrT, "trbrdrt")                                                                            \
  K(TrBrdrL, "trbrdrl")                                                                            \
  K(TrBrdrB, "trbrdrb")                                                                            \
  K(TrBrdrR, "trbrdrr")                                                                            \
  K(TrBrdrH, "trbrdrh")                                                                            \
  K(TrBrdrV, "trbrdrv")                                                                            \
  K(ParaBrdr, "brdrt")                                                                             \
  A(ParaBrdr, "brdrl")                                                                             \
  A(ParaBrdr, "brdrb")                                                                             \
  A(ParaBrdr, "brdrr")                                                                             \
  A(ParaBrdr, "box")                                                                               \
  A(ParaBrdr, "brdrbar")                                                                           \
  A(ParaBrdr, "brdrbtw")                                                                           \
  K(BrdrS, "brdrs")                                                                                \
  K(BrdrTh, "brdrth")                                                                              \
  A(BrdrS, "brdrsh")                                                                               \
  A(BrdrS, "brdrhair")                                                                             \
  K(BrdrDb, "brdrdb")                                                                              \
  A(BrdrDb, "brdrtriple")                                                                          \
  K(BrdrDot, "brdrdot")                                                                            \
  K(BrdrDash, "brdrdash")                                                                          \
  A(BrdrDash, "brdrdashsm")                                                                        \
  K(BrdrDashD, "brdrdashd")                                                                        \
  K(BrdrDashDD, "brdrdashdd")                                                                      \
  K(BrdrEngrave, "brdrengrave")                                                                    \
  K(BrdrEmboss, "brdremboss")                                                                      \
  K(BrdrInset, "brdrinset")                                                                        \
  K(BrdrOutset, "brdroutset")                                                                      \
  K(BrdrNone, "brdrnone")                                                                          \
  A(BrdrNone, "brdrnil")                                                                           \
  K(BrdrW, "brdrw")                                                                                \
  K(BrdrCf, "brdrcf")                                                                              \
  K(ClwWidth, "clwWidth")                                                                          \
  K(ClftsWidth, "clftsWidth")                                                                      \
  K(ClPadL, "clpadl")                                                                              \
  K(ClPadT, "clpadt")                                                                              \
  K(ClPadB, "clpadb")                                                                              \
  K(ClPadR, "clpadr")                                                                              \
  K(ClPadFL, "clpadfl")                                                                            \
  K(ClPadFT, "clpadft")                                                                            \
  K(ClPadFB, "clpadfb")                                                                            \
  K(ClPadFR, "clpadfr")                                                                            \
  K(TrGaph, "trgaph")                                                                              \
  K(TrLeft, "trleft")                                                                              \
  K(TrQl, "trql")                                                                                  \
  K(TrQc, "trqc")                                                                                  \
  K(TrQr, "trqr")                                                                                  \
  K(TrHdr, "trhdr")                                                                                \
  K(TrPaddL, "trpaddl")                                                                            \
  K(TrPaddT, "trpaddt")                                                                            \
  K(TrPaddB, "trpaddb")                                                                            \
  K(TrPaddR, "trpaddr")                                                                            \
  K(TrPaddFL, "trpaddfl")                                                                          \
  K(TrPaddFT, "trpaddft")                                                                          \
  K(TrPaddFB, "trpaddfb")                                                                          \
  K(TrPaddFR, "trpaddfr")                                                                          \
  K(TrwWidth, "trwWidth")                                                                          \
  K(TrftsWidth, "trftsWidth")                                                                      \
  /* pictures */                                                                                   \
  K(PngBlip, "pngblip")                                                                            \
  K(JpegBlip, "jpegblip")                                                                          \
  K(EmfBlip, "emfblip")                                                                            \
  K(WMetafile, "wmetafile")                                                                        \
  K(DiBitmap, "dibitmap")                                                                          \
  K(WBitmap, "wbitmap")                                                                            \
  K(MacPict, "macpict")                                                                            \
  A(MacPict, "pmmetafile")                                                                         \
  K(PicW, "picw")                                                                                  \
  K(PicH, "pich")                                                                                  \
  K(PicWGoal, "picwgoal")                                                                          \
  K(PicHGoal, "pichgoal")                                                                          \
  K(PicScaleX, "picscalex")                                                                        \
  K(PicScaleY, "picscaley")

// Values follow the order of the K entries in the list, starting after Unknown: Rtf is 1, FontTbl
// 2, ColorTbl 3. Adding or moving a K entry renumbers those behind it, so the numbers have meaning
// only within one build and should not be written to files. Each kind may appear in K once, since
// a second K with the same name would declare the enumerator twice and fail to compile. Code
// outside should use the names and not rely on ranges of values.
enum class TKw : uint16_t {
  // Stands outside the list and takes the value 0, so a value-initialized TKw is Unknown. The word
  // array starts with a matching extra entry; removing either of the two alone would shift each
  // lookup by one, and WordOf(TKw::Rtf) would no longer give rtf.
  Unknown,
// For the enum an entry shrinks to its name and a comma, and the spelling is thrown away. The
// comma after the last entry is allowed in an enum. The same macro name gets a different body for
// the word array further down, which is why it is undefined right after use: redefining a live
// macro with another body is an error.
#define RTF_KIND(Name, Word) Name,
// An alias expands to nothing here, because its kind already exists through a K entry; giving it
// an enumerator would declare the name twice. It still takes both arguments, as the list passes
// two to A as well as to K. The word array uses the same empty form, so aliases use up no position
// in either place and cannot push the two out of step.
#define RTF_ALIAS(Name, Word)
  // Passing the two macros as arguments lets one list produce different code at each use. Aliases
  // may stand between kinds without leaving gaps: SkipDest is 34, and PnTxtA is 35 although many
  // SkipDest aliases come between them. Inside the list, comments must keep the block form,
  // because lines ending in a backslash are joined before comments are removed, and a line comment
  // would swallow all entries after it. Each line but the last needs its backslash, or the list
  // would end there.
  RTF_KEYWORDS(RTF_KIND, RTF_ALIAS)
#undef RTF_KIND
#undef RTF_ALIAS
};

// The kind of a control word; Unknown for a word not in the list.
TKw KeywordOf(std::string_view Word);

// The word of each kind as it is written: its first word in the list.
inline constexpr std::string_view kKeywordWords[] = {"",
#define RTF_KIND(Name, Word) Word,
#define RTF_ALIAS(Name, Word)
                                                     RTF_KEYWORDS(RTF_KIND, RTF_ALIAS)
#undef RTF_KIND
#undef RTF_ALIAS
};

// Gives the first listed spelling of a kind, not necessarily the one that was read. For UlKept
// this matters: all eleven of its spellings give ulhwave, so the actual underline word has to be
// carried separately, which is what the index handed to ApplyCharWord does. The returned view
// points at a string literal, so it stays valid for the whole run and needs no copy. Being
// constexpr, it can also be used in constant expressions and in tables built at compile time.
constexpr std::string_view WordOf(TKw Kw) {
  // The kind is itself the index, so no search is needed: ColorTbl is 3, and entry 3 is colortbl,
  // after the extra entry, rtf and fonttbl. The cast is required because a scoped enum does not
  // convert to an integer by itself. Kw must be one of the declared enumerators; a number cast to
  // TKw from elsewhere has to be below the size of the array, as the index is not checked here.
  return kKeywordWords[std::size_t(Kw)];
}

} // namespace rtf::parser

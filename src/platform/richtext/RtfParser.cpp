// RTF parser: bytes to the reader's intermediate document (RtfModel.h). Follows Microsoft's
// Rich Text Format 1.9.1 as word processors write it: Word (tables with \trowd/\cellx, \uN with
// fallback bytes, \shppict pictures, shapes), WordPad (\pn lists, \wmetafile pictures) and
// LibreOffice (wide cells for horizontal merges, \listtable lists). Anything unknown is
// skipped; nothing in the input can make the parser loop, recurse or allocate without
// bound.
#include "platform/richtext/PictureData.h"
#include "platform/richtext/RtfCodePage.h"
#include "platform/richtext/RtfModel.h"
#include "platform/richtext/RtfTokenizer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace rtf {

namespace {

// Deeper groups than this are skipped (their braces are still counted).
constexpr int kMaxDepth = 400;
// Limits that keep damaged files from building absurd tables.
constexpr std::size_t kMaxCellsPerRow = 256;
constexpr std::size_t kMaxTabs = 64;

enum class TDest : uint8_t {
  Body,
  Skip,
  FontTable,
  ColorTable,
  StyleSheet,
  StyleEntry,
  Pict,
  PicProp,
  FieldInst,
  ListTable,
  List,
  ListLevel,
  ListLevelText,
  ListOverrideTable,
  ListOverride,
  OldList,
  OldListText,
  ShapeInst,
  ShapeProp,
  ShapeName,
  ShapeValue,
  ShapeValuePict,
  TableName,
  StyleName,
};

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

enum class TKw : uint16_t {
  Unknown,
#define RTF_KIND(Name, Word) Name,
#define RTF_ALIAS(Name, Word)
  RTF_KEYWORDS(RTF_KIND, RTF_ALIAS)
#undef RTF_KIND
#undef RTF_ALIAS
};

const std::unordered_map<std::string_view, TKw>& Keywords() {
  static const std::unordered_map<std::string_view, TKw> Map = {
#define RTF_WORD(Name, Word) {Word, TKw::Name},
      RTF_KEYWORDS(RTF_WORD, RTF_WORD)
#undef RTF_WORD
  };
  return Map;
}

int Clamp(long long V, int Lo, int Hi) {
  return int(std::clamp<long long>(V, Lo, Hi));
}

// One number space for the style handles of both kinds (character styles above 2^24).
int StyleKey(bool IsChar, int Handle) {
  return (IsChar ? 1 << 24 : 0) + Clamp(Handle, 0, (1 << 24) - 1);
}

// Character properties that a keyword sets; false when the keyword is not one of them.
bool ApplyCharWord(TCharProps& C, TKw Kw, bool HasParam, int Param) {
  const bool On = !HasParam || Param != 0;
  switch (Kw) {
  case TKw::Plain: {
    const QString Href = C.Href; // a link's result keeps being a link
    C = TCharProps{};
    C.Href = Href;
    return true;
  }
  case TKw::B:
    C.Bold = On;
    return true;
  case TKw::I:
    C.Italic = On;
    return true;
  case TKw::Ul:
    C.Underline = On ? 1 : 0;
    C.UnderlineWord = 0;
    return true;
  case TKw::UlNone:
    C.Underline = 0;
    C.UnderlineWord = 0;
    return true;
  case TKw::UlD:
    C.Underline = On ? 3 : 0; // QTextCharFormat::DotLine
    C.UnderlineWord = 0;
    return true;
  case TKw::UlDash:
    C.Underline = On ? 2 : 0;
    C.UnderlineWord = 0;
    return true;
  case TKw::UlDashD:
    C.Underline = On ? 4 : 0;
    C.UnderlineWord = 0;
    return true;
  case TKw::UlDashDD:
    C.Underline = On ? 5 : 0;
    C.UnderlineWord = 0;
    return true;
  case TKw::UlWave:
    C.Underline = On ? 6 : 0;
    C.UnderlineWord = 0;
    return true;
  case TKw::UlKept:
    // Param: the keyword's 1-based index into kKeptUnderlines, 0 when switched off
    if (Param > 0 && std::size_t(Param) <= std::size(kKeptUnderlines)) {
      C.Underline = kKeptUnderlines[Param - 1].Style;
      C.UnderlineWord = uint8_t(Param);
    } else {
      C.Underline = 0;
      C.UnderlineWord = 0;
    }
    return true;
  case TKw::Ulc:
    C.UnderlineColor = std::max(0, Param);
    return true;
  case TKw::Strike:
    C.Strike = On;
    return true;
  case TKw::F:
    C.Font = HasParam ? Param : -1;
    return true;
  case TKw::Fs:
    C.HalfPoints = HasParam ? Clamp(Param, 2, 3276) : 24;
    return true;
  case TKw::Cf:
    C.Color = std::max(0, Param);
    return true;
  case TKw::Cb:
  case TKw::Highlight:
    C.Highlight = std::max(0, Param);
    return true;
  case TKw::ChCbPat:
    C.ShadeBack = Param;
    return true;
  case TKw::ChCfPat:
    C.ShadeFore = Param;
    return true;
  case TKw::ChShdng:
    C.Shading = Clamp(Param, 0, 10000);
    return true;
  case TKw::Super:
    C.VAlign = 1;
    return true;
  case TKw::Sub:
    C.VAlign = 2;
    return true;
  case TKw::NoSuperSub:
    C.VAlign = 0;
    return true;
  case TKw::Up: // raised by so many half-points (6 when not given)
    C.VAlign = !HasParam || Param > 0 ? 1 : 0;
    return true;
  case TKw::Dn:
    C.VAlign = !HasParam || Param > 0 ? 2 : 0;
    return true;
  case TKw::Deleted:
    C.Deleted = On;
    return true;
  case TKw::Caps:
    C.Caps = On ? 1 : 0;
    return true;
  case TKw::SCaps:
    C.Caps = On ? 2 : 0;
    return true;
  case TKw::V:
    C.Hidden = On;
    return true;
  case TKw::Expnd:
    C.Expand = Clamp(HasParam ? (long long)Param * 5 : 0, -20000, 20000); // quarter points
    return true;
  case TKw::ExpndTw:
    C.Expand = Clamp(Param, -20000, 20000);
    return true;
  default:
    return false;
  }
}

// The property (CharFont ...) that a character keyword sets.
uint32_t CharWordMask(TKw Kw) {
  switch (Kw) {
  case TKw::F:
    return CharFont;
  case TKw::Fs:
    return CharSize;
  case TKw::B:
    return CharBold;
  case TKw::I:
    return CharItalic;
  case TKw::Ulc:
    return CharUnderlineColor;
  case TKw::Strike:
    return CharStrike;
  case TKw::Cf:
    return CharColor;
  case TKw::Cb:
  case TKw::Highlight:
  case TKw::ChCbPat:
  case TKw::ChCfPat:
  case TKw::ChShdng:
    return CharBackground;
  case TKw::Super:
  case TKw::Sub:
  case TKw::NoSuperSub:
  case TKw::Up:
  case TKw::Dn:
    return CharVAlign;
  case TKw::Caps:
  case TKw::SCaps:
    return CharCaps;
  case TKw::Expnd:
  case TKw::ExpndTw:
    return CharExpand;
  case TKw::V:
  case TKw::Deleted:
    return 0;
  default:
    return CharUnderline; // the underline keywords
  }
}

// Paragraph properties that a keyword sets (the style reference and the table flags are the
// caller's); false when the keyword is not one of them.
bool ApplyParaWord(TParaProps& P, TKw Kw, bool HasParam, int Param) {
  switch (Kw) {
  case TKw::Ql:
    P.Align = 0;
    return true;
  case TKw::Qc:
    P.Align = 1;
    return true;
  case TKw::Qr:
    P.Align = 2;
    return true;
  case TKw::Qj:
    P.Align = 3;
    return true;
  case TKw::Li:
    P.LeftIndent = Clamp(Param, -100000, 100000);
    return true;
  case TKw::Ri:
    P.RightIndent = Clamp(Param, -100000, 100000);
    return true;
  case TKw::Fi:
    P.FirstIndent = Clamp(Param, -100000, 100000);
    return true;
  case TKw::Sb:
    P.SpaceBefore = Clamp(Param, 0, 100000);
    return true;
  case TKw::Sa:
    P.SpaceAfter = Clamp(Param, 0, 100000);
    return true;
  case TKw::Sl:
    P.LineSpacing = HasParam ? Clamp(Param, -100000, 100000) : 0;
    return true;
  case TKw::SlMult:
    P.LineMultiple = HasParam && Param != 0;
    return true;
  case TKw::Tqr:
    P.NextTabKind = 'r';
    return true;
  case TKw::Tqc:
    P.NextTabKind = 'c';
    return true;
  case TKw::TqDec:
    P.NextTabKind = 'd';
    return true;
  case TKw::TlDot:
    P.NextTabLeader = '.';
    return true;
  case TKw::TlHyph:
    P.NextTabLeader = '-';
    return true;
  case TKw::TlUl:
    P.NextTabLeader = '_';
    return true;
  case TKw::TlTh:
    P.NextTabLeader = 't';
    return true;
  case TKw::TlEq:
    P.NextTabLeader = '=';
    return true;
  case TKw::TlMDot:
    P.NextTabLeader = 'm';
    return true;
  case TKw::Tx:
  case TKw::Tb:
    if (P.Tabs.size() < qsizetype(kMaxTabs))
      P.Tabs.append(TTab{Clamp(Param, 0, 100000), Kw == TKw::Tb ? 'l' : P.NextTabKind,
                         Kw == TKw::Tb ? ' ' : P.NextTabLeader});
    P.NextTabKind = 'l';
    P.NextTabLeader = ' ';
    return true;
  case TKw::PageBb:
    P.PageBreakBefore = !HasParam || Param != 0;
    return true;
  case TKw::KeepN:
    P.KeepNext = !HasParam || Param != 0;
    return true;
  case TKw::Keep:
    P.KeepTogether = !HasParam || Param != 0;
    return true;
  case TKw::KesanNoWrap:
    P.NoWrap = true;
    return true;
  case TKw::CbPat:
    P.ShadeBack = Param;
    return true;
  case TKw::CfPat:
    P.ShadeFore = Param;
    return true;
  case TKw::Shading:
    P.Shading = Clamp(Param, 0, 10000);
    return true;
  default:
    return false;
  }
}

struct TGroup {
  TDest Dest = TDest::Body;
  bool Starts = false; // this group opened its destination
  TKw DestKw = TKw::Unknown;
  TCharProps Char;
  TParaProps Para;
  int Uc = 1;
};

struct TField {
  QString Instruction;
};

struct TPict {
  TPictureKind Kind = TPictureKind::Unknown;
  int PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
  QByteArray Data;
  int Nibble = -1;
  QString Name;
  bool ToBody = false;
};

struct TStyleEntry {
  int Handle = 0;
  bool IsChar = false, Skip = false;
  int BasedOn = -1;
  QString Name, OwnName; // OwnName: our own name of a style renamed for uniqueness
  struct TWord {
    TKw Kw;
    bool HasParam;
    int Param;
  };
  std::vector<TWord> Words;
};

// A name (of a font, a style, a table, a picture) or a link target without the control
// characters and line and object marks that no document keeps in one.
QString NameText(const QString& S) {
  QString Out;
  for (const QChar C : S)
    if (C.unicode() >= 0x20 && C != QChar::LineSeparator && C != QChar::ParagraphSeparator &&
        C != QChar::ObjectReplacementCharacter)
      Out += C;
  return Out;
}

// Link target of a HYPERLINK field instruction; empty for other fields.
QString HyperlinkTarget(const QString& Instruction) {
  QStringList Tokens;
  const QString S = Instruction.trimmed();
  qsizetype i = 0;
  while (i < S.size()) {
    if (S[i].isSpace()) {
      ++i;
      continue;
    }
    QString Tok;
    if (S[i] == u'"') {
      ++i;
      while (i < S.size() && S[i] != u'"') {
        if (S[i] == u'\\' && i + 1 < S.size() && (S[i + 1] == u'"' || S[i + 1] == u'\\'))
          ++i;
        Tok += S[i++];
      }
      ++i;
      Tokens.append(Tok.isEmpty() ? QStringLiteral("\"\"") : Tok);
      continue;
    }
    while (i < S.size() && !S[i].isSpace())
      Tok += S[i++];
    Tokens.append(Tok);
  }
  if (Tokens.isEmpty() || Tokens[0].compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
    return {};
  QString Url, Anchor;
  for (qsizetype k = 1; k < Tokens.size(); ++k) {
    const QString& T = Tokens[k];
    if (T.size() == 2 && T[0] == u'\\') {
      const QChar Sw = T[1].toLower();
      if (Sw == u'l' && k + 1 < Tokens.size())
        Anchor = Tokens[++k];
      else if ((Sw == u'o' || Sw == u't') && k + 1 < Tokens.size())
        ++k; // tooltip, target frame
      continue;
    }
    if (Url.isEmpty())
      Url = T == QLatin1String("\"\"") ? QString() : T;
  }
  if (!Anchor.isEmpty())
    Url += u'#' + Anchor;
  return Url;
}

class TParser {
public:
  TParser(const QByteArray& In, TDocument& Doc, const TReadLimits& Limits)
      : FTokens(In.constData(), std::size_t(In.size())), FDoc(Doc), FRowsLeft(Limits.TableRows),
        FCellsLeft(Limits.TableCells) {
    FPictures.PixelsLeft = Limits.PicturePixels;
  }

  bool Run();

private:
  TTokenizer FTokens;
  TDocument& FDoc;
  // What the document may still hold.
  TPictureBudget FPictures;
  std::size_t FRowsLeft, FCellsLeft;

  std::vector<TGroup> FStack;
  int FOverflow = 0; // groups opened beyond kMaxDepth
  bool FEnded = false;
  bool FIgnorable = false; // a \* precedes the next control word
  int FSkipChars = 0;      // fallback characters of a \uN still to skip
  int FDefaultCodePage = 1252;

  QByteArray FPending; // text bytes not yet decoded

  // Destinations' working state.
  int FCurFont = -1;    // \f number of the font table entry being read
  QByteArray FFontName; // its name's bytes not yet decoded
  QString FFontText;    // and what is decoded
  int FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorSet = false;
  TStyleEntry FStyle;
  std::vector<TStyleEntry> FStyleEntries;
  std::vector<TListLevel> FListLevels;
  int FListId = 0;
  int FOverrideListId = 0, FOverrideLs = 0;
  std::vector<TField> FFields;
  TPict FPict;
  QString FPropName, FPropValue;
  bool FShapeHadContent = false;
  QString FPnText;                  // \pntxta or \pntxtb being read
  TDest FPropContext = TDest::Skip; // ShapeInst or PicProp for the \sp being read

  // Body state.
  TParagraph FPara;
  bool FPendingPageBreak = false;
  bool FSectionPending = false; // a section ended; its break goes before the next paragraph
  bool FSectionNewPage = true;  // the section starts on a new page (\sbk...)
  std::vector<TParagraph> FCellParas;
  std::vector<TCell> FRowCells;
  TTable FTable;
  TRowDef FRowDef;
  TCellDef FCellDef;
  bool FCellPadZero[4] = {false, false, false, false};
  bool FRowPadZero[4] = {false, false, false, false};
  TBorder* FBorder = nullptr; // border that \brdr* words describe

  TGroup& Top() { return FStack.back(); }

  void PushGroup();
  void PopGroup();
  void ControlSymbol(char C);
  void Dispatch(std::string_view Word, bool HasParam, int Param);
  // The control words of each destination.
  void FontTableWord(TKw Kw, int Param);
  void ColorTableWord(TKw Kw, int Param);
  void StyleEntryWord(TKw Kw, bool HasParam, int Param);
  void PictWord(TKw Kw, int Param);
  void ListWord(TKw Kw, int Param);
  void ListOverrideWord(TKw Kw, int Param);
  void OldListWord(TKw Kw, int Param);
  bool TableDefinitionWord(TKw Kw, int Param);
  void BodyWord(TKw Kw, bool HasParam, int Param);
  bool Destination(TKw Kw, bool HasParam, int Param);
  void TextByte(char C, bool Hex);
  void Unicode(char32_t C);
  void FlushText();
  void Sink(const QString& S);
  int CodePage() const;
  void SkipBinary(std::size_t Count);

  void EndParagraph(int Mode); // 0 \par, 1 \cell, 2 \nestcell
  void FinishCell();
  void FinishRow();
  void AddRow();
  void CloseTable();
  void FinishFont();
  int FontNameCodePage(const TFont& F) const;
  void FinishColor();
  void FinishStyle();
  void FinishPicture();
  void ResolveStyles();
  void ApplyStyle(int Handle, bool IsChar);
  void Finish();
};

void TParser::PushGroup() {
  if (FOverflow > 0 || FStack.size() >= std::size_t(kMaxDepth)) {
    ++FOverflow;
    return;
  }
  TGroup G = Top();
  G.Starts = false;
  G.DestKw = TKw::Unknown;
  if (G.Dest == TDest::StyleSheet) {
    // every group of the style sheet is one style (Word leaves \s0 out of "Normal")
    G.Dest = TDest::StyleEntry;
    G.Char = TCharProps{};
    G.Para = TParaProps{};
    FStyle = TStyleEntry{};
  }
  FStack.push_back(std::move(G));
  FIgnorable = false;
  FSkipChars = 0;
}

void TParser::PopGroup() {
  FIgnorable = false;
  FSkipChars = 0;
  if (FOverflow > 0) {
    --FOverflow;
    return;
  }
  const TGroup G = std::move(Top());
  FStack.pop_back();
  if (FStack.empty()) {
    FEnded = true;
    return;
  }
  if (G.Dest == TDest::StyleEntry && Top().Dest == TDest::StyleSheet) {
    FinishStyle();
    return;
  }
  if (!G.Starts)
    return;
  switch (G.DestKw) {
  case TKw::FontTbl:
    FinishFont();
    break;
  case TKw::ColorTbl:
    break;
  case TKw::StyleSheet:
    ResolveStyles();
    break;
  case TKw::Unknown:
    break;
  case TKw::Pict:
    FinishPicture();
    break;
  case TKw::Field:
    if (!FFields.empty())
      FFields.pop_back();
    break;
  case TKw::List:
    if (FListId != 0 || !FListLevels.empty())
      FDoc.Lists[FListId] = std::move(FListLevels);
    FListLevels.clear();
    FListId = 0;
    break;
  case TKw::ListOverride:
    if (FOverrideLs != 0)
      FDoc.ListOverrides[FOverrideLs] = FOverrideListId;
    break;
  case TKw::Pn:
    Top().Para.OldListKind = G.Para.OldListKind;
    Top().Para.OldListLevel = G.Para.OldListLevel;
    Top().Para.OldListStart = G.Para.OldListStart;
    Top().Para.OldListBefore = G.Para.OldListBefore;
    Top().Para.OldListAfter = G.Para.OldListAfter;
    break;
  case TKw::PnTxtA:
  case TKw::PnTxtB:
    if (G.Dest == TDest::OldListText)
      (G.DestKw == TKw::PnTxtA ? Top().Para.OldListAfter : Top().Para.OldListBefore) = FPnText;
    break;
  case TKw::Sp:
    if (FPropContext == TDest::PicProp &&
        FPropName.compare(QLatin1String("wzName"), Qt::CaseInsensitive) == 0)
      FPict.Name = FPropValue;
    break;
  default:
    break;
  }
}

int TParser::CodePage() const {
  const TGroup& G = FStack.back();
  if (G.Dest == TDest::FontTable) {
    // the name of the entry being read is in the entry's own charset
    return FDefaultCodePage;
  }
  const TFont* Font = FDoc.Font(G.Char.Font);
  if (!Font)
    Font = FDoc.Font(-1); // a font the table lacks: the default font
  if (!Font)
    return FDefaultCodePage;
  const int FontCodePage =
      Font->CodePage > 0 ? Font->CodePage : CodePageOfCharset(Font->Charset, FDefaultCodePage);
  // Field instructions and names are text even where the text around them is in a symbol
  // font (a link target must not turn into Greek letters).
  if (FontCodePage == SymbolCodePage && G.Dest != TDest::Body)
    return 1252;
  return FontCodePage;
}

void TParser::FlushText() {
  if (FPending.isEmpty())
    return;
  QString S;
  AppendDecoded(S, FPending.constData(), FPending.size(), CodePage());
  FPending.clear();
  Sink(S);
}

void TParser::Sink(const QString& S) {
  TGroup& G = Top();
  switch (G.Dest) {
  case TDest::Body: {
    if (G.Char.Hidden || G.Char.Deleted)
      return;
    std::vector<TRun>& Runs = FPara.Runs;
    if (!Runs.empty() && Runs.back().Image < 0 && Runs.back().Char == G.Char)
      Runs.back().Text += S;
    else
      Runs.push_back(TRun{S, G.Char, -1});
    return;
  }
  case TDest::StyleEntry:
    FStyle.Name += S;
    return;
  case TDest::ListLevelText:
    if (!FListLevels.empty())
      FListLevels.back().Text += S;
    return;
  case TDest::FieldInst:
    if (!FFields.empty())
      FFields.back().Instruction += S;
    return;
  case TDest::ShapeName:
    FPropName += S;
    return;
  case TDest::ShapeValue:
    FPropValue += S;
    return;
  case TDest::TableName:
    FRowDef.Name += NameText(S);
    return;
  case TDest::StyleName:
    FStyle.OwnName += S;
    return;
  case TDest::OldListText:
    if (FPnText.size() < 32)
      FPnText += NameText(S);
    return;
  default:
    return;
  }
}

void TParser::TextByte(char C, bool Hex) {
  if (FOverflow > 0)
    return;
  if (FSkipChars > 0) {
    --FSkipChars;
    return;
  }
  TGroup& G = Top();
  switch (G.Dest) {
  case TDest::Body:
    if (G.Char.Hidden || G.Char.Deleted)
      return;
    break;
  case TDest::Pict: {
    int V = -1;
    if (C >= '0' && C <= '9')
      V = C - '0';
    else if (C >= 'a' && C <= 'f')
      V = C - 'a' + 10;
    else if (C >= 'A' && C <= 'F')
      V = C - 'A' + 10;
    if (V < 0)
      return;
    if (FPict.Nibble < 0) {
      FPict.Nibble = V;
    } else {
      FPict.Data.append(char(FPict.Nibble * 16 + V));
      FPict.Nibble = -1;
    }
    return;
  }
  case TDest::ColorTable:
    if (C == ';') {
      FinishColor();
    }
    return;
  case TDest::FontTable:
    if (C == ';' && !Hex) {
      FinishFont();
      return;
    }
    if (FCurFont >= -1)
      FFontName.append(C);
    return;
  case TDest::StyleEntry:
    if (C == ';' && !Hex) {
      FlushText();
      return;
    }
    break;
  case TDest::ListLevelText:
  case TDest::FieldInst:
  case TDest::ShapeName:
  case TDest::ShapeValue:
  case TDest::TableName:
  case TDest::StyleName:
  case TDest::OldListText:
    break;
  default:
    return;
  }
  FPending.append(C);
}

void TParser::Unicode(char32_t C) {
  FlushText();
  if (Top().Dest == TDest::FontTable) {
    if (FCurFont >= -1 && !FDoc.FontList.empty()) {
      const TFont& F = FDoc.FontList.back();
      AppendDecoded(FFontText, FFontName.constData(), FFontName.size(), FontNameCodePage(F));
      FFontName.clear();
      if (C <= 0xFFFF)
        FFontText += QChar(char16_t(C));
    }
    return;
  }
  QString S;
  if (C >= 0xD800 && C <= 0xDFFF)
    S = QChar(C); // surrogate halves arrive one \u at a time; the pair is checked later
  else if (C > 0xFFFF)
    S = QString::fromUcs4(&C, 1);
  else
    S = QChar(char16_t(C));
  Sink(S);
}

void TParser::SkipBinary(std::size_t Count) {
  const std::string_view Bytes = FTokens.Binary(Count);
  if (FOverflow == 0 && Top().Dest == TDest::Pict)
    FPict.Data.append(Bytes.data(), qsizetype(Bytes.size()));
}

void TParser::ControlSymbol(char C) {
  switch (C) {
  case '\\':
  case '{':
  case '}':
    FIgnorable = false;
    TextByte(C, true);
    return;
  case '*':
    FIgnorable = true;
    return;
  case '\n':
  case '\r':
    Dispatch("par", false, 0);
    return;
  case '\t':
    Dispatch("tab", false, 0);
    return;
  case '~':
    Dispatch("~", false, 0);
    return;
  case '-':
    Dispatch("-", false, 0);
    return;
  case '_':
    Dispatch("_", false, 0);
    return;
  default:
    FIgnorable = false;
    return;
  }
}

void TParser::Dispatch(std::string_view Word, bool HasParam, int Param) {
  if (FOverflow > 0) {
    if (Word == "bin" && HasParam && Param > 0)
      SkipBinary(std::size_t(Param));
    return;
  }
  FlushText();
  const bool Ignorable = FIgnorable;
  FIgnorable = false;
  if (Word == "~" || Word == "-" || Word == "_") {
    if (FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    Unicode(Word == "~" ? 0xA0 : Word == "-" ? 0xAD : 0x2011);
    return;
  }
  const auto& Map = Keywords();
  const auto It = Map.find(Word);
  const TKw Kw = It == Map.end() ? TKw::Unknown : It->second;
  if (Kw == TKw::UlKept) {
    // which of the kept underlines, as the parameter (0: switched off)
    const auto Kept = std::find_if(std::begin(kKeptUnderlines), std::end(kKeptUnderlines),
                                   [&](const TKeptUnderline& K) { return Word == K.Word; });
    Param = HasParam && Param == 0 ? 0 : int(Kept - std::begin(kKeptUnderlines)) + 1;
    HasParam = true;
  }

  if (Kw == TKw::Bin) {
    SkipBinary(HasParam && Param > 0 ? std::size_t(Param) : 0);
    return;
  }
  if (Top().Dest == TDest::Skip)
    return;
  if (FSkipChars > 0 && Kw != TKw::Unknown) {
    // a control word in a \u fallback counts as one of its characters
    --FSkipChars;
    return;
  }
  if (Destination(Kw, HasParam, Param))
    return;
  if (Ignorable) {
    // \* marks a destination; one that is not read here is skipped whole
    Top().Dest = TDest::Skip;
    Top().Starts = true;
    Top().DestKw = TKw::Unknown;
    return;
  }
  if (Kw == TKw::Unknown)
    return;

  TGroup& G = Top();
  switch (G.Dest) {
  case TDest::Skip:
    return;
  case TDest::FontTable:
    if (Kw == TKw::U || Kw == TKw::Uc)
      break; // a character of the font's name
    FontTableWord(Kw, Param);
    return;
  case TDest::ColorTable:
    ColorTableWord(Kw, Param);
    return;
  case TDest::StyleEntry:
    if (Kw == TKw::U || Kw == TKw::Uc)
      break; // a character of the style's name
    StyleEntryWord(Kw, HasParam, Param);
    return;
  case TDest::Pict:
    PictWord(Kw, Param);
    return;
  case TDest::List:
  case TDest::ListLevel:
    ListWord(Kw, Param);
    return;
  case TDest::ListOverride:
    ListOverrideWord(Kw, Param);
    return;
  case TDest::OldList:
    OldListWord(Kw, Param);
    return;
  case TDest::Body:
    break;
  default:
    // other destinations hold only text and the keywords handled above
    if (Kw == TKw::U || Kw == TKw::Uc)
      break;
    if (G.Dest == TDest::ShapeValuePict || G.Dest == TDest::ShapeInst || G.Dest == TDest::ShapeProp)
      return;
    if (Kw != TKw::Tab && Kw != TKw::EmDash && Kw != TKw::EnDash && Kw != TKw::LQuote &&
        Kw != TKw::RQuote && Kw != TKw::LDblQuote && Kw != TKw::RDblQuote && Kw != TKw::Bullet)
      return;
    break;
  }

  BodyWord(Kw, HasParam, Param);
}

// A control word of the font table.
void TParser::FontTableWord(TKw Kw, int Param) {
  switch (Kw) {
  case TKw::F:
    if (FCurFont >= -1 && (!FFontName.isEmpty() || !FFontText.isEmpty()))
      FinishFont();
    FCurFont = std::max(0, Param);
    FFontName.clear();
    FFontText.clear();
    FDoc.FontIndex[FCurFont] = int(FDoc.FontList.size());
    FDoc.FontList.push_back(TFont{});
    return;
  case TKw::FCharset:
    if (FCurFont >= -1 && !FDoc.FontList.empty())
      FDoc.FontList.back().Charset = Param;
    return;
  case TKw::Cpg:
    if (FCurFont >= -1 && !FDoc.FontList.empty())
      FDoc.FontList.back().CodePage = Param;
    return;
  default:
    return;
  }
}

// A control word of the colour table.
void TParser::ColorTableWord(TKw Kw, int Param) {
  if (Kw == TKw::Red)
    FRed = Clamp(Param, 0, 255);
  else if (Kw == TKw::Green)
    FGreen = Clamp(Param, 0, 255);
  else if (Kw == TKw::Blue)
    FBlue = Clamp(Param, 0, 255);
  else
    return;
  FColorSet = true;
}

// A control word of a style sheet entry: kept to be applied when the sheet is complete.
void TParser::StyleEntryWord(TKw Kw, bool HasParam, int Param) {
  if (Kw == TKw::SBasedOn)
    FStyle.BasedOn = Param;
  else if (Kw == TKw::Ds)
    FStyle.Skip = true; // section and table styles are not kept
  else if (FStyle.Words.size() < 1000)
    FStyle.Words.push_back({Kw, HasParam, Param});
}

// A control word of a picture.
void TParser::PictWord(TKw Kw, int Param) {
  switch (Kw) {
  case TKw::PngBlip:
    FPict.Kind = TPictureKind::Png;
    return;
  case TKw::JpegBlip:
    FPict.Kind = TPictureKind::Jpeg;
    return;
  case TKw::EmfBlip:
    FPict.Kind = TPictureKind::Emf;
    return;
  case TKw::WMetafile:
    FPict.Kind = TPictureKind::Wmf;
    return;
  case TKw::DiBitmap:
    FPict.Kind = TPictureKind::Dib;
    return;
  case TKw::WBitmap:
  case TKw::MacPict:
    FPict.Kind = TPictureKind::Other;
    return;
  case TKw::PicW:
    FPict.PicW = Clamp(Param, 0, 1000000);
    return;
  case TKw::PicH:
    FPict.PicH = Clamp(Param, 0, 1000000);
    return;
  case TKw::PicWGoal:
    FPict.GoalW = Clamp(Param, 0, 1000000);
    return;
  case TKw::PicHGoal:
    FPict.GoalH = Clamp(Param, 0, 1000000);
    return;
  case TKw::PicScaleX:
    FPict.ScaleX = Clamp(Param, 1, 10000);
    return;
  case TKw::PicScaleY:
    FPict.ScaleY = Clamp(Param, 1, 10000);
    return;
  default:
    return;
  }
}

// A control word of a list definition or one of its levels.
void TParser::ListWord(TKw Kw, int Param) {
  const TDest Dest = Top().Dest;
  if (Kw == TKw::ListId)
    FListId = Param;
  else if (Kw == TKw::LevelNfc && Dest == TDest::ListLevel && !FListLevels.empty())
    FListLevels.back().Nfc = Param;
  else if (Kw == TKw::LevelStartAt && Dest == TDest::ListLevel && !FListLevels.empty())
    FListLevels.back().StartAt = Clamp(Param, 0, 32767);
  return;
}

// A control word of a list override.
void TParser::ListOverrideWord(TKw Kw, int Param) {
  if (Kw == TKw::ListId)
    FOverrideListId = Param;
  else if (Kw == TKw::Ls)
    FOverrideLs = Param;
}

// A control word of an older paragraph numbering (\\pn).
void TParser::OldListWord(TKw Kw, int Param) {
  TGroup& G = Top();
  switch (Kw) {
  case TKw::PnLvlBlt:
    G.Para.OldListKind = 1;
    G.Para.OldListLevel = 0;
    return;
  case TKw::PnLvlBody:
    if (G.Para.OldListKind < 2)
      G.Para.OldListKind = 2;
    return;
  case TKw::PnLvl:
    G.Para.OldListLevel = Clamp((long long)Param - 1, 0, 8);
    if (G.Para.OldListKind < 2)
      G.Para.OldListKind = 2;
    return;
  case TKw::PnDec:
    G.Para.OldListKind = 2;
    return;
  case TKw::PnUcLtr:
    G.Para.OldListKind = 3;
    return;
  case TKw::PnLcLtr:
    G.Para.OldListKind = 4;
    return;
  case TKw::PnUcRm:
    G.Para.OldListKind = 5;
    return;
  case TKw::PnLcRm:
    G.Para.OldListKind = 6;
    return;
  case TKw::PnStart:
    G.Para.OldListStart = Clamp(Param, 0, 32767);
    return;
  default:
    return;
  }
}

// A control word of a table row definition (\\trowd ... \\cellx); false for other words.
bool TParser::TableDefinitionWord(TKw Kw, int Param) {
  switch (Kw) {
  case TKw::TRowD:
    FRowDef = TRowDef{};
    FCellDef = TCellDef{};
    std::fill(std::begin(FCellPadZero), std::end(FCellPadZero), false);
    std::fill(std::begin(FRowPadZero), std::end(FRowPadZero), false);
    FBorder = nullptr;
    return true;
  case TKw::CellX:
    FCellDef.Right = Clamp(Param, -kMaxCellEdge, kMaxCellEdge);
    for (int k = 0; k < 4; ++k)
      if (FCellPadZero[k])
        FCellDef.Padding[k] = -1;
    if (FRowDef.Cells.size() < kMaxCellsPerRow)
      FRowDef.Cells.push_back(FCellDef);
    FCellDef = TCellDef{};
    std::fill(std::begin(FCellPadZero), std::end(FCellPadZero), false);
    FBorder = nullptr;
    return true;
  case TKw::ClMgf:
    FCellDef.MergeFirst = true;
    return true;
  case TKw::ClMrg:
    FCellDef.Merged = true;
    return true;
  case TKw::ClVmgf:
    FCellDef.VMergeFirst = true;
    return true;
  case TKw::ClVmrg:
    FCellDef.VMerged = true;
    return true;
  case TKw::ClCbPat:
    FCellDef.ShadeBack = Param;
    return true;
  case TKw::ClCfPat:
    FCellDef.ShadeFore = Param;
    return true;
  case TKw::ClShdng:
    FCellDef.Shading = Clamp(Param, 0, 10000);
    return true;
  case TKw::ClVertAlT:
    FCellDef.VAlign = 0;
    return true;
  case TKw::ClVertAlC:
    FCellDef.VAlign = 1;
    return true;
  case TKw::ClVertAlB:
    FCellDef.VAlign = 2;
    return true;
  case TKw::ClBrdrT:
  case TKw::ClBrdrL:
  case TKw::ClBrdrB:
  case TKw::ClBrdrR: {
    const int Side = Kw == TKw::ClBrdrT   ? SideTop
                     : Kw == TKw::ClBrdrL ? SideLeft
                     : Kw == TKw::ClBrdrB ? SideBottom
                                          : SideRight;
    FBorder = &FCellDef.Borders[Side];
    *FBorder = TBorder{};
    FBorder->Defined = true;
    return true;
  }
  case TKw::TrBrdrT:
  case TKw::TrBrdrL:
  case TKw::TrBrdrB:
  case TKw::TrBrdrR:
  case TKw::TrBrdrH:
  case TKw::TrBrdrV: {
    const int Index = Kw == TKw::TrBrdrT   ? 0
                      : Kw == TKw::TrBrdrL ? 1
                      : Kw == TKw::TrBrdrB ? 2
                      : Kw == TKw::TrBrdrR ? 3
                      : Kw == TKw::TrBrdrH ? 4
                                           : 5;
    FBorder = &FRowDef.Borders[Index];
    *FBorder = TBorder{};
    FBorder->Defined = true;
    return true;
  }
  case TKw::ParaBrdr:
    FBorder = nullptr; // paragraph borders are not kept
    return true;
  case TKw::BrdrS:
  case TKw::BrdrTh:
  case TKw::BrdrDb:
  case TKw::BrdrDot:
  case TKw::BrdrDash:
  case TKw::BrdrDashD:
  case TKw::BrdrDashDD:
  case TKw::BrdrEngrave:
  case TKw::BrdrEmboss:
  case TKw::BrdrInset:
  case TKw::BrdrOutset:
  case TKw::BrdrNone:
    if (FBorder) {
      switch (Kw) {
      case TKw::BrdrDb:
        FBorder->Style = 4; // QTextFrameFormat::BorderStyle_Double
        break;
      case TKw::BrdrDot:
        FBorder->Style = 1;
        break;
      case TKw::BrdrDash:
        FBorder->Style = 2;
        break;
      case TKw::BrdrDashD:
        FBorder->Style = 5;
        break;
      case TKw::BrdrDashDD:
        FBorder->Style = 6;
        break;
      case TKw::BrdrEngrave:
        FBorder->Style = 7;
        break;
      case TKw::BrdrEmboss:
        FBorder->Style = 8;
        break;
      case TKw::BrdrInset:
        FBorder->Style = 9;
        break;
      case TKw::BrdrOutset:
        FBorder->Style = 10;
        break;
      case TKw::BrdrNone:
        FBorder->Style = 0;
        break;
      default:
        FBorder->Style = 3; // solid
        break;
      }
      if (Kw == TKw::BrdrTh && FBorder->Width == 0)
        FBorder->Width = 30;
    }
    return true;
  case TKw::BrdrW:
    if (FBorder)
      FBorder->Width = Clamp(Param, 0, 1000);
    return true;
  case TKw::BrdrCf:
    if (FBorder)
      FBorder->Color = std::max(0, Param);
    return true;
  case TKw::ClwWidth:
    FCellDef.Width = Clamp(Param, 0, 1000000);
    return true;
  case TKw::ClftsWidth:
    FCellDef.WidthType = Clamp(Param, 0, 3);
    return true;
  // Word reads \clpadl as the top padding and \clpadt as the left one, and writes them so.
  case TKw::ClPadL:
    FCellDef.Padding[SideTop] = Clamp(Param, 0, 100000);
    return true;
  case TKw::ClPadT:
    FCellDef.Padding[SideLeft] = Clamp(Param, 0, 100000);
    return true;
  case TKw::ClPadB:
    FCellDef.Padding[SideBottom] = Clamp(Param, 0, 100000);
    return true;
  case TKw::ClPadR:
    FCellDef.Padding[SideRight] = Clamp(Param, 0, 100000);
    return true;
  case TKw::ClPadFL:
    FCellPadZero[SideTop] = Param == 0;
    return true;
  case TKw::ClPadFT:
    FCellPadZero[SideLeft] = Param == 0;
    return true;
  case TKw::ClPadFB:
    FCellPadZero[SideBottom] = Param == 0;
    return true;
  case TKw::ClPadFR:
    FCellPadZero[SideRight] = Param == 0;
    return true;
  case TKw::TrGaph:
    FRowDef.Gap = Clamp(Param, 0, 100000);
    return true;
  case TKw::TrLeft:
    FRowDef.Left = Clamp(Param, -kMaxCellEdge, kMaxCellEdge);
    return true;
  case TKw::TrQl:
    FRowDef.Align = 0;
    return true;
  case TKw::TrQc:
    FRowDef.Align = 1;
    return true;
  case TKw::TrQr:
    FRowDef.Align = 2;
    return true;
  case TKw::TrHdr:
    FRowDef.Header = true;
    return true;
  case TKw::TrPaddL:
  case TKw::TrPaddT:
  case TKw::TrPaddB:
  case TKw::TrPaddR: {
    const int Side = Kw == TKw::TrPaddL   ? SideLeft
                     : Kw == TKw::TrPaddT ? SideTop
                     : Kw == TKw::TrPaddB ? SideBottom
                                          : SideRight;
    FRowDef.Padding[Side] = FRowPadZero[Side] ? -1 : Clamp(Param, 0, 100000);
    return true;
  }
  case TKw::TrPaddFL:
  case TKw::TrPaddFT:
  case TKw::TrPaddFB:
  case TKw::TrPaddFR: {
    const int Side = Kw == TKw::TrPaddFL   ? SideLeft
                     : Kw == TKw::TrPaddFT ? SideTop
                     : Kw == TKw::TrPaddFB ? SideBottom
                                           : SideRight;
    FRowPadZero[Side] = Param == 0;
    if (Param == 0)
      FRowDef.Padding[Side] = -1;
    return true;
  }
  case TKw::TrwWidth:
    FRowDef.Width = Clamp(Param, 0, 1000000);
    return true;
  case TKw::TrftsWidth:
    FRowDef.WidthType = Clamp(Param, 0, 3);
    return true;
  default:
    return false;
  }
}

// A control word of the body (or a character of a text destination).
void TParser::BodyWord(TKw Kw, bool HasParam, int Param) {
  TGroup& G = Top();
  switch (Kw) {
  case TKw::Ansi:
    FDefaultCodePage = 1252;
    return;
  case TKw::Mac:
    FDefaultCodePage = 10000;
    return;
  case TKw::Pc:
    FDefaultCodePage = 437;
    return;
  case TKw::Pca:
    FDefaultCodePage = 850;
    return;
  case TKw::AnsiCpg:
    if (HasParam && Param > 0)
      FDefaultCodePage = Param;
    return;
  case TKw::Deff:
    FDoc.DefaultFontNumber = Param;
    return;
  case TKw::Uc:
    G.Uc = Clamp(Param, 0, 16);
    return;
  case TKw::U:
    Unicode(char32_t(Param < 0 ? Param + 65536 : Param) & 0xFFFF);
    FSkipChars = G.Uc;
    return;
  case TKw::Par:
    if (G.Dest == TDest::Body)
      EndParagraph(0);
    return;
  case TKw::Sect:
    // the end of a paragraph and of a section; the next section's \sbk words (read after
    // this) tell whether it starts on a new page
    if (G.Dest == TDest::Body) {
      if (!FPara.Runs.empty())
        EndParagraph(0);
      FSectionPending = true;
    }
    return;
  case TKw::Sectd:
  case TKw::SbkPage:
    FSectionNewPage = true;
    return;
  case TKw::SbkNone:
    FSectionNewPage = false;
    return;
  case TKw::Page:
    if (G.Dest == TDest::Body) {
      if (!FPara.Runs.empty())
        EndParagraph(0);
      FPendingPageBreak = true;
    }
    return;
  case TKw::Cell:
    if (G.Dest == TDest::Body)
      EndParagraph(1);
    return;
  case TKw::NestCell:
    if (G.Dest == TDest::Body)
      EndParagraph(2);
    return;
  case TKw::Row:
    if (G.Dest == TDest::Body)
      FinishRow();
    return;
  case TKw::NestRow:
    return;
  case TKw::Line:
    Unicode(0x2028);
    return;
  case TKw::Tab:
    Unicode('\t');
    return;
  case TKw::EmDash:
    Unicode(0x2014);
    return;
  case TKw::EnDash:
    Unicode(0x2013);
    return;
  case TKw::EmSpace:
    Unicode(0x2003);
    return;
  case TKw::EnSpace:
    Unicode(0x2002);
    return;
  case TKw::QmSpace:
    Unicode(0x2005);
    return;
  case TKw::Bullet:
    Unicode(0x2022);
    return;
  case TKw::LQuote:
    Unicode(0x2018);
    return;
  case TKw::RQuote:
    Unicode(0x2019);
    return;
  case TKw::LDblQuote:
    Unicode(0x201C);
    return;
  case TKw::RDblQuote:
    Unicode(0x201D);
    return;
  case TKw::Zwj:
    Unicode(0x200D);
    return;
  case TKw::Zwnj:
    Unicode(0x200C);
    return;
  case TKw::LtrMark:
  case TKw::RtlMark:
    return;
  case TKw::Pard:
    G.Para = TParaProps{};
    FBorder = nullptr;
    return;
  case TKw::S:
    ApplyStyle(Param, false);
    return;
  case TKw::Cs:
    ApplyStyle(Param, true);
    return;
  case TKw::InTbl:
    G.Para.InTable = !HasParam || Param != 0;
    return;
  case TKw::Itap:
    G.Para.Nesting = Clamp(Param, 0, 64);
    G.Para.InTable = G.Para.Nesting > 0;
    return;
  case TKw::Ls:
    G.Para.ListOverride = Clamp(Param, 0, 1 << 20);
    return;
  case TKw::Ilvl:
    G.Para.ListLevel = Clamp(Param, 0, 8);
    return;
  default:
    break;
  }
  if (TableDefinitionWord(Kw, Param))
    return;
  if (ApplyCharWord(G.Char, Kw, HasParam, Param))
    return;
  ApplyParaWord(G.Para, Kw, HasParam, Param);
}

// Keywords that open destinations. Returns true when Kw was one (handled here).
bool TParser::Destination(TKw Kw, bool HasParam, int Param) {
  TGroup& G = Top();
  const TDest Cur = G.Dest;
  if (Cur == TDest::Skip)
    return false;
  const auto Open = [&](TDest D) {
    G.Dest = D;
    G.Starts = true;
    G.DestKw = Kw;
  };
  switch (Kw) {
  case TKw::Rtf:
    return true;
  case TKw::SkipDest:
  case TKw::Info:
  case TKw::NonShpPict:
  case TKw::NestTableProps:
    Open(TDest::Skip);
    return true;
  case TKw::FontTbl:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::FontTable);
    FCurFont = -2;
    return true;
  case TKw::ColorTbl:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::ColorTable);
    FDoc.Colors.clear();
    FColorSet = false;
    FRed = FGreen = FBlue = 0;
    return true;
  case TKw::StyleSheet:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::StyleSheet);
    return true;
  case TKw::S:
  case TKw::Cs:
    if (Cur != TDest::StyleEntry)
      return false;
    FStyle.Handle = Param;
    FStyle.IsChar = Kw == TKw::Cs;
    return true;
  case TKw::ListTable:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::ListTable);
    return true;
  case TKw::List:
    if (Cur != TDest::ListTable)
      return false;
    Open(TDest::List);
    FListLevels.clear();
    FListId = 0;
    return true;
  case TKw::ListLevel:
    if (Cur != TDest::List)
      return false;
    Open(TDest::ListLevel);
    if (FListLevels.size() < 9)
      FListLevels.push_back(TListLevel{});
    return true;
  case TKw::LevelText:
    if (Cur != TDest::ListLevel)
      return false;
    Open(TDest::ListLevelText);
    return true;
  case TKw::ListOverrideTable:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::ListOverrideTable);
    return true;
  case TKw::ListOverride:
    if (Cur != TDest::ListOverrideTable)
      return false;
    Open(TDest::ListOverride);
    FOverrideListId = FOverrideLs = 0;
    return true;
  case TKw::Pict:
    if (Cur == TDest::Pict)
      return false;
    FPict = TPict{};
    FPict.ToBody = Cur == TDest::Body || Cur == TDest::ShapeValuePict;
    if (Cur == TDest::ShapeValuePict)
      FShapeHadContent = true;
    Open(TDest::Pict);
    return true;
  case TKw::PicProp:
    if (Cur != TDest::Pict)
      return false;
    Open(TDest::PicProp);
    return true;
  case TKw::ShpPict:
  case TKw::Object:
  case TKw::Result:
    return Cur == TDest::Body; // transparent
  case TKw::Field:
    if (Cur != TDest::Body) {
      if (Cur == TDest::FieldInst)
        Open(TDest::Skip);
      return Cur == TDest::FieldInst;
    }
    if (FFields.size() < 64) {
      FFields.push_back(TField{});
      G.Starts = true;
      G.DestKw = Kw;
    }
    return true;
  case TKw::FldInst:
    if (Cur != TDest::Body || FFields.empty())
      return false;
    Open(TDest::FieldInst);
    return true;
  case TKw::FldRslt:
    if (Cur != TDest::Body)
      return false;
    if (!FFields.empty()) {
      const QString Href = HyperlinkTarget(FFields.back().Instruction);
      if (!Href.isEmpty())
        G.Char.Href = NameText(Href);
    }
    return true;
  case TKw::Shp:
    if (Cur != TDest::Body)
      return false;
    FShapeHadContent = false;
    return true;
  case TKw::ShpInst:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::ShapeInst);
    return true;
  case TKw::ShpTxt:
    if (Cur != TDest::ShapeInst)
      return false;
    Open(TDest::Body);
    FShapeHadContent = true;
    return true;
  case TKw::ShpRslt:
    if (Cur != TDest::Body)
      return false;
    if (FShapeHadContent)
      Open(TDest::Skip);
    return true;
  case TKw::Sp:
    if (Cur != TDest::ShapeInst && Cur != TDest::PicProp)
      return false;
    FPropContext = Cur;
    FPropName.clear();
    FPropValue.clear();
    Open(TDest::ShapeProp);
    return true;
  case TKw::Sn:
    if (Cur != TDest::ShapeProp)
      return false;
    Open(TDest::ShapeName);
    return true;
  case TKw::Sv:
    if (Cur != TDest::ShapeProp)
      return false;
    if (FPropContext == TDest::ShapeInst &&
        FPropName.compare(QLatin1String("pib"), Qt::CaseInsensitive) == 0)
      Open(TDest::ShapeValuePict);
    else
      Open(TDest::ShapeValue);
    return true;
  case TKw::Pn:
    if (Cur != TDest::Body)
      return false;
    Open(TDest::OldList);
    return true;
  case TKw::PnTxtA:
  case TKw::PnTxtB:
    // the text after and before the number; elsewhere (in \pntext) nothing to keep
    Open(Cur == TDest::OldList ? TDest::OldListText : TDest::Skip);
    FPnText.clear();
    return true;
  case TKw::KesanNoWrap:
    // our own paragraph flag (no wrapping), in a group that other readers skip
    if (Cur == TDest::Body && FStack.size() >= 2)
      FStack[FStack.size() - 2].Para.NoWrap = true;
    else if (Cur == TDest::StyleEntry)
      FStyle.Words.push_back({Kw, false, 0});
    Open(TDest::Skip);
    return true;
  case TKw::KesanTblSep:
    if (Cur == TDest::Body && FStack.size() >= 2)
      FStack[FStack.size() - 2].Para.TableSeparator = true;
    Open(TDest::Skip);
    return true;
  case TKw::KesanName:
    if (Cur != TDest::StyleEntry)
      return false;
    FStyle.OwnName.clear();
    Open(TDest::StyleName);
    return true;
  case TKw::KesanTblName:
    if (Cur != TDest::Body)
      return false;
    FRowDef.Name.clear();
    Open(TDest::TableName);
    return true;
  default:
    (void)HasParam;
    return false;
  }
}

int TParser::FontNameCodePage(const TFont& F) const {
  const int CodePage = F.CodePage > 0 ? F.CodePage : CodePageOfCharset(F.Charset, FDefaultCodePage);
  return CodePage == SymbolCodePage ? 1252 : CodePage; // names are text even in symbol fonts
}

void TParser::FinishFont() {
  if (FCurFont >= -1 && !FDoc.FontList.empty()) {
    TFont& F = FDoc.FontList.back();
    QString Name = FFontText;
    AppendDecoded(Name, FFontName.constData(), FFontName.size(), FontNameCodePage(F));
    Name = Name.trimmed();
    if (Name.endsWith(QLatin1String(" Cyr"), Qt::CaseInsensitive))
      Name.chop(4); // Windows' old aliases of the Cyrillic faces
    if (F.Name.isEmpty())
      F.Name = NameText(Name).trimmed();
  }
  FFontName.clear();
  FFontText.clear();
  FCurFont = -2;
}

void TParser::FinishColor() {
  FDoc.Colors.push_back(FColorSet ? QColor(FRed, FGreen, FBlue) : QColor());
  FRed = FGreen = FBlue = 0;
  FColorSet = false;
}

void TParser::FinishStyle() {
  FlushText();
  if (!FStyle.Skip && FStyleEntries.size() < 4096) {
    FStyle.Name =
        FStyle.OwnName.isEmpty() ? NameText(FStyle.Name).trimmed() : NameText(FStyle.OwnName);
    FStyleEntries.push_back(std::move(FStyle));
  }
  FStyle = TStyleEntry{};
}

void TParser::ResolveStyles() {
  std::map<int, const TStyleEntry*> ByHandle;
  for (const TStyleEntry& E : FStyleEntries)
    ByHandle.emplace(StyleKey(E.IsChar, E.Handle), &E);
  for (const TStyleEntry& E : FStyleEntries) {
    // the chain of bases, nearest last; a cycle or a missing base ends it
    std::vector<const TStyleEntry*> Chain{&E};
    while (Chain.size() < 20 && Chain.back()->BasedOn >= 0) {
      const auto It = ByHandle.find(StyleKey(E.IsChar, Chain.back()->BasedOn));
      if (It == ByHandle.end() || std::find(Chain.begin(), Chain.end(), It->second) != Chain.end())
        break;
      Chain.push_back(It->second);
    }
    TStyle S;
    S.IsChar = E.IsChar;
    S.BasedOn = E.BasedOn;
    S.Name = E.Name;
    for (auto C = Chain.rbegin(); C != Chain.rend(); ++C)
      for (const TStyleEntry::TWord& W : (*C)->Words) {
        if (ApplyCharWord(S.Char, W.Kw, W.HasParam, W.Param))
          S.CharMask = W.Kw == TKw::Plain ? 0 : S.CharMask | CharWordMask(W.Kw);
        else
          ApplyParaWord(S.Para, W.Kw, W.HasParam, W.Param);
      }
    const int Key = StyleKey(E.IsChar, E.Handle);
    if (FDoc.Styles.emplace(Key, std::move(S)).second)
      FDoc.StyleOrder.push_back(Key);
  }
  FStyleEntries.clear();
}

// RTF wants a paragraph's and a run's properties stated with them, so a style reference only
// names the style; its formats are not applied again.
void TParser::ApplyStyle(int Handle, bool IsChar) {
  TGroup& G = Top();
  const int Key = StyleKey(IsChar, Handle);
  if (IsChar)
    G.Char.TextStyle = Key;
  else
    G.Para.ParaStyle = Key;
}

void TParser::FinishPicture() {
  FPict.Nibble = -1;
  if (!FPict.ToBody || Top().Char.Hidden || Top().Char.Deleted)
    return;
  TImage Img = MakePicture(FPict.Kind, FPict.Data, FPict.PicW, FPict.PicH, FPict.GoalW, FPict.GoalH,
                           FPict.ScaleX, FPict.ScaleY, FPictures);
  Img.Name = NameText(FPict.Name);
  FPict.Data.clear();
  FDoc.Images.push_back(std::move(Img));
  TRun Run;
  Run.Char = Top().Char;
  Run.Image = int(FDoc.Images.size() - 1);
  FPara.Runs.push_back(std::move(Run));
}

void TParser::EndParagraph(int Mode) {
  FlushText();
  TParagraph P = std::move(FPara);
  FPara = TParagraph{};
  P.Para = Top().Para;
  P.MarkChar = Top().Char;
  P.MarkChar.Href.clear();
  if (FPendingPageBreak || (FSectionPending && FSectionNewPage)) {
    P.Para.PageBreakBefore = true;
    FPendingPageBreak = false;
  }
  FSectionPending = false;
  if (Mode != 0 || P.Para.InTable) {
    FCellParas.push_back(std::move(P));
    if (Mode == 1)
      FinishCell();
    return;
  }
  CloseTable();
  FDoc.Body.push_back(TBodyItem{false, FDoc.Paragraphs.size()});
  FDoc.Paragraphs.push_back(std::move(P));
}

void TParser::FinishCell() {
  if (FRowCells.size() < kMaxCellsPerRow)
    FRowCells.push_back(TCell{std::move(FCellParas)});
  else if (!FRowCells.empty()) // keep the text of surplus cells in the last one
    for (TParagraph& P : FCellParas)
      FRowCells.back().Paras.push_back(std::move(P));
  FCellParas.clear();
}

void TParser::FinishRow() {
  FlushText();
  if (!FPara.Runs.empty())
    EndParagraph(1);
  if (!FCellParas.empty())
    FinishCell();
  AddRow();
}

// The cells read so far as a row of the table. A row without cells holds nothing (a \row
// repeated on its own would copy the row definition again and again) and is dropped; a row
// beyond the document's budget gives its text as paragraphs.
void TParser::AddRow() {
  if (FRowCells.empty())
    return;
  const std::size_t Cells = std::max(FRowDef.Cells.size(), FRowCells.size());
  if (FRowsLeft == 0 || Cells > FCellsLeft) {
    FRowsLeft = FCellsLeft = 0;
    const std::vector<TCell> Row = std::move(FRowCells);
    FRowCells.clear();
    CloseTable();
    for (const TCell& Cell : Row)
      for (const TParagraph& P : Cell.Paras) {
        FDoc.Body.push_back(TBodyItem{false, FDoc.Paragraphs.size()});
        FDoc.Paragraphs.push_back(P);
        FDoc.Paragraphs.back().Para.InTable = false;
      }
    return;
  }
  --FRowsLeft;
  FCellsLeft -= Cells;
  FTable.Rows.push_back(TRow{FRowDef, std::move(FRowCells)});
  FRowCells.clear();
}

void TParser::CloseTable() {
  if (!FCellParas.empty())
    FinishCell();
  AddRow();
  if (FTable.Rows.empty())
    return;
  FDoc.Body.push_back(TBodyItem{true, FDoc.Tables.size()});
  FDoc.Tables.push_back(std::move(FTable));
  FTable = TTable{};
}

void TParser::Finish() {
  FOverflow = 0;
  if (FStack.empty())
    FStack.push_back(TGroup{});
  while (FStack.size() > 1) {
    // a truncated file: close what is open so that pending pictures and tables end
    FlushText();
    PopGroup();
  }
  FStack.back().Dest = TDest::Body;
  FlushText();
  if (!FPara.Runs.empty())
    EndParagraph(0);
  CloseTable();
}

bool TParser::Run() {
  // An RTF document starts with "{\rtf" (whitespace and a byte-order mark may precede it).
  if (!FTokens.AtDocumentStart())
    return false;
  FStack.reserve(64);
  FStack.push_back(TGroup{}); // the document group
  FTokens.Next();             // its brace
  FStack.push_back(TGroup{});
  while (!FEnded) {
    const TToken T = FTokens.Next();
    switch (T.Kind) {
    case TToken::End:
      FEnded = true;
      break;
    case TToken::GroupStart:
      FlushText();
      PushGroup();
      break;
    case TToken::GroupEnd:
      FlushText();
      PopGroup();
      if (FStack.size() == 1)
        FEnded = true;
      break;
    case TToken::ControlWord:
      Dispatch(T.Word, T.HasParam, T.Param);
      break;
    case TToken::Symbol:
      ControlSymbol(T.Char);
      break;
    case TToken::Hex:
      FIgnorable = false;
      if (T.HasParam)
        TextByte(T.Char, true);
      break;
    case TToken::Text:
      FIgnorable = false;
      TextByte(T.Char, false);
      break;
    }
  }
  Finish();
  return true;
}

} // namespace

bool ParseRtf(const QByteArray& Rtf, TDocument& Doc, const TReadLimits& Limits) {
  Doc = TDocument{};
  TParser Parser(Rtf, Doc, Limits);
  return Parser.Run();
}

QColor ShadingColor(const TDocument& Doc, int Back, int Fore, int Shading) {
  const QColor B = Doc.Color(Back);
  if (Shading <= 0)
    return B;
  const QColor F = Fore > 0 ? Doc.Color(Fore) : QColor(Qt::black);
  const QColor Under = B.isValid() ? B : QColor(Qt::white);
  const double P = std::clamp(Shading, 0, 10000) / 10000.0;
  const auto Mix = [P](int Fg, int Bg) { return int(std::lround(Fg * P + Bg * (1 - P))); };
  return QColor(Mix(F.red(), Under.red()), Mix(F.green(), Under.green()),
                Mix(F.blue(), Under.blue()));
}

} // namespace rtf

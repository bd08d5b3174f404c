#pragma once
// The RTF words for the values of Qt's text formats, one table per property, shared by the
// reader (which looks a value up by its keyword) and the writer (which looks the keyword up
// by its value), so that what is written is what is read back. Where several words stand for
// one value, the writer writes the first; where one word stands for several values, the
// reader takes the first. A word that only switches a property off (\ulnone, \brdrnone,
// \nosupersub) is not in the tables: the reader gives it the property's default, and the
// writer writes nothing for the default.
#include "platform/richtext/RtfKeywords.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextFrameFormat>
#include <QTextListFormat>
#include <QTextOption>

#include <cstddef>

namespace rtf {

template <class E> struct TWordValue {
  parser::TKw Kw;
  E Value;
};

// The value keyword Kw stands for in Table; Otherwise for a word that is not there.
template <class E, std::size_t N>
constexpr E ValueOfWord(const TWordValue<E> (&Table)[N], parser::TKw Kw, E Otherwise) {
  for (const TWordValue<E>& W : Table)
    if (W.Kw == Kw)
      return W.Value;
  return Otherwise;
}

// The keyword written for Value; Otherwise for a value that has none.
template <class E, std::size_t N>
constexpr parser::TKw WordOfValue(const TWordValue<E> (&Table)[N], E Value, parser::TKw Otherwise) {
  for (const TWordValue<E>& W : Table)
    if (W.Value == Value)
      return W.Kw;
  return Otherwise;
}

using parser::TKw;

// Underlines that Qt draws. Qt's spelling-check wave is written as a wave and read back as one.
inline constexpr TWordValue<QTextCharFormat::UnderlineStyle> kUnderlineWords[] = {
    {TKw::Ul, QTextCharFormat::SingleUnderline},
    {TKw::UlDash, QTextCharFormat::DashUnderline},
    {TKw::UlD, QTextCharFormat::DotLine},
    {TKw::UlDashD, QTextCharFormat::DashDotLine},
    {TKw::UlDashDD, QTextCharFormat::DashDotDotLine},
    {TKw::UlWave, QTextCharFormat::WaveUnderline},
    {TKw::UlWave, QTextCharFormat::SpellCheckUnderline},
};

// Underlines that Qt cannot draw, kept by their RTF keyword so that they survive a save; the
// editor shows the nearest kind it has.
struct TKeptUnderline {
  const char* Word;
  QTextCharFormat::UnderlineStyle Style;
};
inline constexpr TKeptUnderline kKeptUnderlines[] = {
    {"uldb", QTextCharFormat::SingleUnderline},      {"ulth", QTextCharFormat::SingleUnderline},
    {"ulw", QTextCharFormat::SingleUnderline},       {"ulthd", QTextCharFormat::DotLine},
    {"ulthdash", QTextCharFormat::DashUnderline},    {"ulthdashd", QTextCharFormat::DashDotLine},
    {"ulthdashdd", QTextCharFormat::DashDotDotLine}, {"ulhwave", QTextCharFormat::WaveUnderline},
    {"ululdbwave", QTextCharFormat::WaveUnderline},  {"ulldash", QTextCharFormat::DashUnderline},
    {"ulthldash", QTextCharFormat::DashUnderline},
};

inline constexpr TWordValue<QFont::Capitalization> kCapsWords[] = {
    {TKw::Caps, QFont::AllUppercase},
    {TKw::SCaps, QFont::SmallCaps},
};

// Superscript and subscript (\up and \dn, which raise by an amount, are read as these too).
inline constexpr TWordValue<QTextCharFormat::VerticalAlignment> kCharVAlignWords[] = {
    {TKw::Super, QTextCharFormat::AlignSuperScript},
    {TKw::Sub, QTextCharFormat::AlignSubScript},
};

inline constexpr TWordValue<Qt::AlignmentFlag> kParaAlignWords[] = {
    {TKw::Ql, Qt::AlignLeft},
    {TKw::Qc, Qt::AlignHCenter},
    {TKw::Qr, Qt::AlignRight},
    {TKw::Qj, Qt::AlignJustify},
};

// Tab stops other than the left one (\tx alone), and their leaders by the character the
// editor keeps for each (PropTabLeaders; ' ' for none).
inline constexpr TWordValue<QTextOption::TabType> kTabKindWords[] = {
    {TKw::Tqr, QTextOption::RightTab},
    {TKw::Tqc, QTextOption::CenterTab},
    {TKw::TqDec, QTextOption::DelimiterTab},
};
inline constexpr TWordValue<char> kTabLeaderWords[] = {
    {TKw::TlDot, '.'}, {TKw::TlHyph, '-'}, {TKw::TlUl, '_'},
    {TKw::TlTh, 't'},  {TKw::TlEq, '='},   {TKw::TlMDot, 'm'},
};

// A table's alignment on the page; a row on the left is written without a word.
inline constexpr TWordValue<Qt::AlignmentFlag> kRowAlignWords[] = {
    {TKw::TrQl, Qt::AlignLeft},
    {TKw::TrQc, Qt::AlignHCenter},
    {TKw::TrQr, Qt::AlignRight},
};

inline constexpr TWordValue<QTextCharFormat::VerticalAlignment> kCellVAlignWords[] = {
    {TKw::ClVertAlT, QTextCharFormat::AlignTop},
    {TKw::ClVertAlC, QTextCharFormat::AlignMiddle},
    {TKw::ClVertAlB, QTextCharFormat::AlignBottom},
};

// Border kinds of table cells and rows; \brdrth is a solid border at least 1.5 points wide.
inline constexpr TWordValue<QTextFrameFormat::BorderStyle> kBorderWords[] = {
    {TKw::BrdrS, QTextFrameFormat::BorderStyle_Solid},
    {TKw::BrdrTh, QTextFrameFormat::BorderStyle_Solid},
    {TKw::BrdrDb, QTextFrameFormat::BorderStyle_Double},
    {TKw::BrdrDot, QTextFrameFormat::BorderStyle_Dotted},
    {TKw::BrdrDash, QTextFrameFormat::BorderStyle_Dashed},
    {TKw::BrdrDashD, QTextFrameFormat::BorderStyle_DotDash},
    {TKw::BrdrDashDD, QTextFrameFormat::BorderStyle_DotDotDash},
    {TKw::BrdrEngrave, QTextFrameFormat::BorderStyle_Groove},
    {TKw::BrdrEmboss, QTextFrameFormat::BorderStyle_Ridge},
    {TKw::BrdrInset, QTextFrameFormat::BorderStyle_Inset},
    {TKw::BrdrOutset, QTextFrameFormat::BorderStyle_Outset},
};

// The words of a cell's four sides, by TSide (top, left, bottom, right): its border, its
// padding and the padding's unit. Word reads \clpadl as the top padding and \clpadt as the
// left one, and writes them so.
struct TCellSideWords {
  TKw Border, Padding, PaddingUnit;
};
inline constexpr TCellSideWords kCellSideWords[4] = {
    {TKw::ClBrdrT, TKw::ClPadL, TKw::ClPadFL},
    {TKw::ClBrdrL, TKw::ClPadT, TKw::ClPadFT},
    {TKw::ClBrdrB, TKw::ClPadB, TKw::ClPadFB},
    {TKw::ClBrdrR, TKw::ClPadR, TKw::ClPadFR},
};

// The side (a TSide) whose word Which is Kw; -1 for none.
constexpr int CellSideOf(TKw Kw, TKw TCellSideWords::*Which) {
  for (int Side = 0; Side < 4; ++Side)
    if (kCellSideWords[Side].*Which == Kw)
      return Side;
  return -1;
}

// A list level's number format (\levelnfc) for each list style; the bullets share one.
struct TListNumbering {
  int Nfc;
  QTextListFormat::Style Style;
};
inline constexpr int kNfcBullet = 23;
inline constexpr TListNumbering kListNumberings[] = {
    {0, QTextListFormat::ListDecimal},         {1, QTextListFormat::ListUpperRoman},
    {2, QTextListFormat::ListLowerRoman},      {3, QTextListFormat::ListUpperAlpha},
    {4, QTextListFormat::ListLowerAlpha},      {kNfcBullet, QTextListFormat::ListDisc},
    {kNfcBullet, QTextListFormat::ListCircle}, {kNfcBullet, QTextListFormat::ListSquare},
};

// The list style of number format Nfc: decimal for the formats Qt has not, the disc for
// bullets (the reader tells the bullet by its character).
constexpr QTextListFormat::Style ListStyleOfNfc(int Nfc) {
  for (const TListNumbering& N : kListNumberings)
    if (N.Nfc == Nfc)
      return N.Style;
  return QTextListFormat::ListDecimal;
}

constexpr int NfcOfListStyle(QTextListFormat::Style Style) {
  for (const TListNumbering& N : kListNumberings)
    if (N.Style == Style)
      return N.Nfc;
  return 0;
}

// The characters of the bullet styles: the writer writes the first of a style, the reader
// knows them all (Word's Wingdings square arrives as U+F0A7 or as a section sign).
struct TListBullet {
  char16_t Bullet;
  QTextListFormat::Style Style;
};
inline constexpr TListBullet kListBullets[] = {
    {u'\u2022', QTextListFormat::ListDisc},   {u'o', QTextListFormat::ListCircle},
    {u'\u25AA', QTextListFormat::ListSquare}, {u'\u25A0', QTextListFormat::ListSquare},
    {u'\u00A7', QTextListFormat::ListSquare}, {u'\uF0A7', QTextListFormat::ListSquare},
};

// The bullet style of character Bullet; the disc for any other character.
constexpr QTextListFormat::Style ListStyleOfBullet(char16_t Bullet) {
  for (const TListBullet& B : kListBullets)
    if (B.Bullet == Bullet)
      return B.Style;
  return QTextListFormat::ListDisc;
}

// The character of bullet style Style; the disc's for a style that is not a bullet.
constexpr char16_t BulletOfListStyle(QTextListFormat::Style Style) {
  for (const TListBullet& B : kListBullets)
    if (B.Style == Style)
      return B.Bullet;
  return kListBullets[0].Bullet;
}

} // namespace rtf

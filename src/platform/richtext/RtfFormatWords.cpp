#include "platform/richtext/RtfFormatWords.h"

#include "platform/richtext/RtfVocabulary.h"

namespace rtf::parser {

namespace {

// Tab stops a paragraph keeps; a damaged file may list any number.
constexpr std::size_t kMaxTabs = 64;

} // namespace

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
  case TKw::UlNone:
  case TKw::UlD:
  case TKw::UlDash:
  case TKw::UlDashD:
  case TKw::UlDashDD:
  case TKw::UlWave:
    C.Underline = On ? ValueOfWord(kUnderlineWords, Kw, QTextCharFormat::NoUnderline)
                     : QTextCharFormat::NoUnderline;
    C.UnderlineWord = 0;
    return true;
  case TKw::UlKept:
    // Param: the keyword's 1-based index into kKeptUnderlines, 0 when switched off
    if (Param > 0 && std::size_t(Param) <= std::size(kKeptUnderlines)) {
      C.Underline = kKeptUnderlines[Param - 1].Style;
      C.UnderlineWord = uint8_t(Param);
    } else {
      C.Underline = QTextCharFormat::NoUnderline;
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
  case TKw::Sub:
  case TKw::NoSuperSub:
    C.VAlign = ValueOfWord(kCharVAlignWords, Kw, QTextCharFormat::AlignNormal);
    return true;
  case TKw::Up: // raised by so many half-points (6 when not given)
    C.VAlign =
        !HasParam || Param > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal;
    return true;
  case TKw::Dn:
    C.VAlign =
        !HasParam || Param > 0 ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal;
    return true;
  case TKw::Deleted:
    C.Deleted = On;
    return true;
  case TKw::Caps:
  case TKw::SCaps:
    C.Caps = On ? ValueOfWord(kCapsWords, Kw, QFont::MixedCase) : QFont::MixedCase;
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

bool ApplyParaWord(TParaProps& P, TKw Kw, bool HasParam, int Param) {
  switch (Kw) {
  case TKw::Ql:
  case TKw::Qc:
  case TKw::Qr:
  case TKw::Qj:
    P.Align = ValueOfWord(kParaAlignWords, Kw, Qt::AlignLeft);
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
  case TKw::Tqc:
  case TKw::TqDec:
    P.NextTabKind = ValueOfWord(kTabKindWords, Kw, QTextOption::LeftTab);
    return true;
  case TKw::TlDot:
  case TKw::TlHyph:
  case TKw::TlUl:
  case TKw::TlTh:
  case TKw::TlEq:
  case TKw::TlMDot:
    P.NextTabLeader = ValueOfWord(kTabLeaderWords, Kw, ' ');
    return true;
  case TKw::Tx:
  case TKw::Tb:
    if (P.Tabs.size() < qsizetype(kMaxTabs))
      P.Tabs.append(TTab{Clamp(Param, 0, 100000),
                         Kw == TKw::Tb ? QTextOption::LeftTab : P.NextTabKind,
                         Kw == TKw::Tb ? ' ' : P.NextTabLeader});
    P.NextTabKind = QTextOption::LeftTab;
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

} // namespace rtf::parser

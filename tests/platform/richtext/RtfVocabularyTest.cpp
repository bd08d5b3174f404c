// The shared RTF vocabulary reads back what it writes: for every value of a table, the word
// written for it is a word the parser knows and stands for that value again.
#include "platform/richtext/RtfVocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

using rtf::parser::TKw;

template <class E, std::size_t N>
void ExpectEveryValueReadsBack(const rtf::TWordValue<E> (&Table)[N], const char* Name) {
  for (const rtf::TWordValue<E>& Entry : Table) {
    const TKw Written = rtf::WordOfValue(Table, Entry.Value, TKw::Unknown);
    EXPECT_EQ(rtf::parser::KeywordOf(rtf::parser::WordOf(Written)), Written) << Name;
    const E Read = rtf::ValueOfWord(Table, Written, E{});
    // Qt's spelling-check wave has no word of its own and is written as a wave.
    if constexpr (std::is_same_v<E, QTextCharFormat::UnderlineStyle>)
      if (Entry.Value == QTextCharFormat::SpellCheckUnderline) {
        EXPECT_EQ(Read, QTextCharFormat::WaveUnderline);
        continue;
      }
    EXPECT_EQ(Read, Entry.Value) << Name << " \\" << std::string(rtf::parser::WordOf(Written));
  }
}

TEST(RtfVocabulary, EveryValueWrittenReadsBackAsItself) {
  ExpectEveryValueReadsBack(rtf::kUnderlineWords, "underline");
  ExpectEveryValueReadsBack(rtf::kCapsWords, "capitals");
  ExpectEveryValueReadsBack(rtf::kCharVAlignWords, "character vertical alignment");
  ExpectEveryValueReadsBack(rtf::kParaAlignWords, "paragraph alignment");
  ExpectEveryValueReadsBack(rtf::kTabKindWords, "tab kind");
  ExpectEveryValueReadsBack(rtf::kTabLeaderWords, "tab leader");
  ExpectEveryValueReadsBack(rtf::kRowAlignWords, "row alignment");
  ExpectEveryValueReadsBack(rtf::kCellVAlignWords, "cell vertical alignment");
  ExpectEveryValueReadsBack(rtf::kBorderWords, "border");

  for (int Side = 0; Side < 4; ++Side) {
    const rtf::TCellSideWords& W = rtf::kCellSideWords[Side];
    EXPECT_EQ(rtf::CellSideOf(W.Border, &rtf::TCellSideWords::Border), Side);
    EXPECT_EQ(rtf::CellSideOf(W.Padding, &rtf::TCellSideWords::Padding), Side);
    EXPECT_EQ(rtf::CellSideOf(W.PaddingUnit, &rtf::TCellSideWords::PaddingUnit), Side);
  }
  for (const rtf::TListNumbering& N : rtf::kListNumberings)
    EXPECT_EQ(rtf::NfcOfListStyle(rtf::ListStyleOfNfc(N.Nfc)), N.Nfc);
  for (const rtf::TListBullet& B : rtf::kListBullets)
    EXPECT_EQ(rtf::ListStyleOfBullet(rtf::BulletOfListStyle(B.Style)), B.Style);
  for (const rtf::TKeptUnderline& K : rtf::kKeptUnderlines)
    EXPECT_EQ(rtf::parser::KeywordOf(K.Word), TKw::UlKept) << K.Word;
}

} // namespace

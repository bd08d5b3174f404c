#include "base/AnsiText.h"

#include <gtest/gtest.h>

TEST(AnsiText, Cp1251RoundTripsEveryByte) {
  std::string All;
  for (int b = 1; b < 256; ++b)
    All += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(All)), All);
}

TEST(AnsiText, Cp1251KnownCharacters) {
  // А, я, Ё, ё, №, €, and the unassigned 0x98.
  EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF\xA8\xB8\xB9\x88"), "Ая\u0401\u0451№€");
  EXPECT_EQ(Utf8ToCp1251("Привет, Ёж!"), "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xE6!");
}

TEST(AnsiText, UnmappableAndMalformedBecomeQuestionMark) {
  EXPECT_EQ(Utf8ToCp1251("a\u00E9b"), "a?b");     // é is not in Windows-1251
  EXPECT_EQ(Utf8ToCp1251("x\U0001F600y"), "x?y"); // emoji: one character, one "?"
  EXPECT_EQ(Utf8ToCp1251("bad\xC3"), "bad?");     // truncated sequence
  EXPECT_EQ(Utf8ToCp1251("\xFF\xFE"), "??");
}

TEST(AnsiText, CaseInsensitiveMatchingFoldsLatinAndCyrillic) {
  EXPECT_TRUE(SameText("Name", "NAME"));
  EXPECT_TRUE(SameText("Имя", "иМЯ"));
  EXPECT_TRUE(SameText("Ёлка", "ёЛКА"));
  EXPECT_TRUE(SameText("Ґ", "ґ"));
  EXPECT_FALSE(SameText("Ёлка", "Елка"));
  EXPECT_FALSE(SameText("Name", "Nam"));
  EXPECT_FALSE(SameText(" Age", "Age"));
}

TEST(AnsiText, FoldedTextsAreEqualExactlyWhenTheTextsMatch) {
  // Keys kept folded (the index record) must find what SameText finds, and nothing more.
  const struct {
    const char* A;
    const char* B;
  } Cases[] = {
      {"Name", "NAME"}, {"Ёлка", "ёЛКА"}, {"Ёлка", "Елка"},   {"ÉTÉ", "été"}, {"Ґ", "ґ"},
      {"Name", "Nam"},  {"\xFF", "\xFE"}, {"a\xC3", "A\xC3"}, {"ß", "SS"},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(FoldText(C.A) == FoldText(C.B), SameText(C.A, C.B)) << C.A << " / " << C.B;
  EXPECT_EQ(FoldText("HF, мс²"), "hf, мс²");
}

TEST(AnsiText, CollationOrder) {
  // Case is ignored, Cyrillic follows Latin, "ё" sorts between "е" and "ж".
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  EXPECT_EQ(CompareText("ИВАНОВ", "иванов"), 0);
  EXPECT_LT(CompareText("Zeta", "Анна"), 0);
  EXPECT_LT(CompareText("е", "ё"), 0);
  EXPECT_LT(CompareText("ё", "ж"), 0);
  EXPECT_LT(CompareText("Student0001", "Student0001_A"), 0);
  EXPECT_LT(CompareText("Student0001_Z", "Student0002"), 0);
  EXPECT_EQ(CollationKey("Ёж") < CollationKey("Жук"), true);
}

TEST(AnsiText, CharacterCounting) {
  EXPECT_EQ(Utf8Length("Иван"), 4u);
  EXPECT_EQ(Utf8Left("Иванов", 3), "Ива");
  EXPECT_EQ(Utf8Left("ab", 5), "ab");
}

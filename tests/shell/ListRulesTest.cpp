#include "shell/ListRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

TEST(ListRulesTest, LatinFoldedAndSortedBeforeCyrillicByCode) {
  std::vector<std::string> Names{"Борис", "Анна", "alex", "Bob", "anna", "Ёж", "Яна", "_x", "Z"};
  std::stable_sort(Names.begin(), Names.end(), CaptionLess);
  // a..z fold to upper case; "_" (0x5F) sorts after "Z"; Ё (U+0401) sorts before А (U+0410).
  EXPECT_EQ(Names, (std::vector<std::string>{"alex", "anna", "Bob", "Z", "_x", "Ёж", "Анна",
                                             "Борис", "Яна"}));
  EXPECT_FALSE(CaptionLess("alex", "ALEX"));
  EXPECT_FALSE(CaptionLess("ALEX", "alex"));
  EXPECT_TRUE(CaptionLess("", "a"));
  EXPECT_EQ(UpperLatin("abc-xyzАб"), "ABC-XYZАб"); // Cyrillic is left as it stands
}

TEST(ListRulesTest, FindMatchesACaptionAtTheStartOfTheTypedText) {
  struct TCase {
    const char* Caption;
    const char* Typed;
    bool Match;
  } Cases[] = {
      {"Иванов", "Иванов Иван", true},
      {"Иванов", "Ив", false},
      {"Ив", "Ив", true},
      {"И", "Ив", true},
      {"IVANOV", "ivanov", true},
      {"ivanov", "IVANOV", true},
      {"Иванов", "иванов", false},
      {"", "Ив", false},
      {"", "", false},
      {"Ivanov Ivan", "Ivanov", false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(CaptionStartsTyped(C.Caption, C.Typed), C.Match) << C.Caption << " / " << C.Typed;
}

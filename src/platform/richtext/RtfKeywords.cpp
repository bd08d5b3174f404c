#include "platform/richtext/RtfKeywords.h"

#include <unordered_map>

namespace rtf::parser {

TKw KeywordOf(std::string_view Word) {
  static const std::unordered_map<std::string_view, TKw> Map = {
#define RTF_WORD(Name, Word) {Word, TKw::Name},
      RTF_KEYWORDS(RTF_WORD, RTF_WORD)
#undef RTF_WORD
  };
  const auto It = Map.find(Word);
  return It == Map.end() ? TKw::Unknown : It->second;
}

} // namespace rtf::parser

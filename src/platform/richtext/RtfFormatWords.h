#pragma once
// The character and paragraph formatting words of RTF: what each sets in the reader's
// properties. The body, the style sheet's entries and the styles they are based on share them.
#include "platform/richtext/RtfKeywords.h"
#include "platform/richtext/RtfModel.h"

#include <algorithm>

namespace rtf::parser {

inline int Clamp(long long V, int Lo, int Hi) {
  return int(std::clamp<long long>(V, Lo, Hi));
}

// One number space for the style handles of both kinds (character styles above 2^24).
inline int StyleKey(bool IsChar, int Handle) {
  return (IsChar ? 1 << 24 : 0) + Clamp(Handle, 0, (1 << 24) - 1);
}

// Character properties that a keyword sets; false when the keyword is not one of them.
bool ApplyCharWord(TCharProps& C, TKw Kw, bool HasParam, int Param);
// The property (CharFont ...) that a character keyword sets.
uint32_t CharWordMask(TKw Kw);
// Paragraph properties that a keyword sets (the style reference and the table flags are the
// caller's); false when the keyword is not one of them.
bool ApplyParaWord(TParaProps& P, TKw Kw, bool HasParam, int Param);

} // namespace rtf::parser

#pragma once
// The two text rules of the participant list: its sort order and the find window's match.
// Both fold the Latin letters a to z to upper case and nothing else (Cyrillic is compared as
// it stands), and compare character by character by code.
#include <string>
#include <string_view>

class TSeanceData;

// The caption with a..z upper-cased (UTF-8 in and out; other characters unchanged).
std::string UpperLatin(std::string_view Text);
// True when A sorts before B in the participant list.
bool CaptionLess(std::string_view A, std::string_view B);
// The find window's rule: the participant's caption, folded, stands at the very beginning of
// the typed text, folded the same way. An empty caption never matches.
bool CaptionStartsTyped(std::string_view Caption, std::string_view Typed);

// An examination's caption in the list: "Обследование от " + its date, with " [не завершено]"
// when it is not complete and " [прервано]" when its recording was cut short.
std::string SeanceCaption(const TSeanceData& Seance);

#pragma once

// What the matcher needs to know of Unicode: the simple case folding, the word characters, and
// text folded for a search that ignores case.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravenlog::search {

// The simple case folding of a code point (U+0410 "А" to U+0430 "а", U+212A KELVIN SIGN to "k");
// a code point without one is returned as it is.
char32_t SimpleCaseFold(char32_t c);

// The folding of a search that ignores case: the simple case folding, and "ё"/"Ё" as "е".
char32_t SearchFold(char32_t c);

// Every code point c with SearchFold(c) == folded, folded itself first when it is its own
// folding ("е": "е", "Е", "ё", "Ё"). At most a handful.
std::vector<char32_t> FoldOrbit(char32_t folded);

// A letter, a combining mark, a decimal digit or "_", of any script.
bool IsWordChar(char32_t c);

// True when no word character stands directly before begin or at end in text.
bool AtWordEdges(std::string_view text, std::size_t begin, std::size_t end);

// A text folded by SearchFold, character by character. Most foldings keep a character's UTF-8
// length; where one does not (U+017F "ſ" to "s"), origin maps each byte of the folded text (and
// its end) back to the offset of the character it came from; otherwise origin is empty and the
// offsets are the same. Bytes that are no UTF-8 are kept as they are.
struct FoldedText {
  std::string text;
  std::vector<std::uint32_t> origin;
  std::size_t originalOffset(std::size_t folded) const { return origin.empty() ? folded : origin[folded]; }
};

// Folds text into out, reusing out's memory.
void FoldText(std::string_view text, FoldedText& out);

// Folds a pattern: its bytes that are no UTF-8 become U+FFFD, as the view shows them.
std::string FoldPattern(std::string_view pattern);

}  // namespace ravenlog::search

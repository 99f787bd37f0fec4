#pragma once

// What the matcher needs to know of Unicode: the simple case folding and the word characters.

#include <cstddef>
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

// The whole-word rule, for every kind of text: [begin, end) of a text of `size` is a whole word when
// no word character stands directly before begin or at end. wordBefore(begin) and wordAt(end)
// tell whether the character there is one (they are asked only inside the text).
template <typename WordBefore, typename WordAt>
bool WholeWordAt(std::size_t begin, std::size_t end, std::size_t size, WordBefore&& wordBefore, WordAt&& wordAt) {
  return !(begin > 0 && wordBefore(begin)) && !(end < size && wordAt(end));
}

// The rule in UTF-8 text.
bool AtWordEdges(std::string_view text, std::size_t begin, std::size_t end);

// Folds a pattern: its bytes that are no UTF-8 become U+FFFD, as the view shows them.
std::string FoldPattern(std::string_view pattern);

}  // namespace ravenlog::search

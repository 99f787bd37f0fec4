/*
 * Decides which characters count as equal when case is ignored and which belong to a word, from
 * sorted tables of folds and ranges. Code points below U+0800 are read from arrays filled once, on
 * first use; higher ones take a binary search. Pattern folding and orbits both go through
 * SearchFold, so they agree on what is equal.
 */
#include "search/unicode_text.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"

namespace ravenlog::search {

namespace {

#include "search/generated/unicode_tables.inc"

constexpr char32_t kSmallE = 0x0435;  // "е"

// Most text of a log is ASCII and Cyrillic: code points below U+0800, one or two UTF-8 bytes,
// looked up directly.
constexpr char32_t kDirect = 0x800;

char32_t TableFold(char32_t c) {
  const auto it = std::lower_bound(kSimpleFolds.begin(), kSimpleFolds.end(), c,
                                   [](const std::array<char32_t, 2>& entry, char32_t v) { return entry[0] < v; });
  return it != kSimpleFolds.end() && (*it)[0] == c ? (*it)[1] : c;
}

bool TableWord(char32_t c) {
  // Finds the first range starting after c, so only the one before it can hold c.
  const auto it = std::upper_bound(kWordRanges.begin(), kWordRanges.end(), c,
                                   [](char32_t v, const std::array<char32_t, 2>& range) { return v < range[0]; });
  return it != kWordRanges.begin() && c <= (*(it - 1))[1];
}

struct DirectTables {
  std::array<char16_t, kDirect> searchFold{};
  std::array<bool, kDirect> word{};
  DirectTables() {
    for (char32_t c = 0; c < kDirect; ++c) {
      char32_t f = TableFold(c);
      if (f == 0x0451) f = kSmallE;  // "ё" (and "Ё", which folds to it)
      // Sixteen bits suffice: a fold may leave the table's range, as U+023A to U+2C65, but stays
      // below U+10000.
      searchFold[c] = static_cast<char16_t>(f);
      word[c] = TableWord(c);
    }
  }
};

const DirectTables& Direct() {
  // The language makes this initialisation thread-safe, so concurrent searches may race to be
  // first.
  static const DirectTables tables;
  return tables;
}

}  // namespace

char32_t SimpleCaseFold(char32_t c) { return TableFold(c); }

char32_t SearchFold(char32_t c) {
  if (c < kDirect) return Direct().searchFold[c];
  return TableFold(c);
}

std::vector<char32_t> FoldOrbit(char32_t folded) {
  std::vector<char32_t> orbit;
  if (SearchFold(folded) == folded) orbit.push_back(folded);
  for (const auto& [from, to] : kSimpleFolds) {
    // Compares SearchFold(from), not the entry's target, so "Ё", which the table folds to "ё",
    // joins the orbit of "е".
    if (SearchFold(from) == folded) orbit.push_back(from);
  }
  // Lower-case letters that fold to another only in this search: "ё".
  if (folded == kSmallE) orbit.push_back(0x0451);
  return orbit;
}

bool IsWordChar(char32_t c) { return c < kDirect ? Direct().word[c] : TableWord(c); }

bool AtWordEdges(std::string_view text, std::size_t begin, std::size_t end) {
  return WholeWordAt(
      begin, end, text.size(),
      [&](std::size_t b) {
        // b is above 0 here, so b - 1 cannot wrap; it may land inside a multi-byte character.
        std::size_t at = CharBoundaryAtOrBefore(text, b - 1);
        return IsWordChar(NextUtf8(text, at));
      },
      [&](std::size_t e) {
        std::size_t at = e;
        return IsWordChar(NextUtf8(text, at));
      });
}

std::string FoldPattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size());
  // NextUtf8 advances i; the folded length can differ, as U+212A shrinks from three bytes to one.
  for (std::size_t i = 0; i < pattern.size();) AppendUtf8(out, SearchFold(NextUtf8(pattern, i)));
  return out;
}

}  // namespace ravenlog::search

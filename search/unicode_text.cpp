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
      searchFold[c] = static_cast<char16_t>(f);
      word[c] = TableWord(c);
    }
  }
};

const DirectTables& Direct() {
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
    if (SearchFold(from) == folded) orbit.push_back(from);
  }
  // Lower-case letters that fold to another only in this search: "ё".
  if (folded == kSmallE) orbit.push_back(0x0451);
  return orbit;
}

bool IsWordChar(char32_t c) { return c < kDirect ? Direct().word[c] : TableWord(c); }

bool AtWordEdges(std::string_view text, std::size_t begin, std::size_t end) {
  if (begin > 0) {
    std::size_t at = CharBoundaryAtOrBefore(text, begin - 1);
    if (IsWordChar(NextUtf8(text, at))) return false;
  }
  if (end < text.size()) {
    std::size_t at = end;
    if (IsWordChar(NextUtf8(text, at))) return false;
  }
  return true;
}

void FoldText(std::string_view text, FoldedText& out) {
  const DirectTables& direct = Direct();
  out.origin.clear();
  // A folding can grow a character by half (U+023A, two bytes, to U+2C65, three).
  out.text.resize(text.size() + text.size() / 2 + 4);
  char* const base = out.text.data();
  char* o = base;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  bool mapped = false;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      if (mapped) out.origin.push_back(static_cast<std::uint32_t>(i));
      *o++ = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      const char32_t c = (char32_t(b & 0x1F) << 6) | (s[i + 1] & 0x3F);
      const char32_t f = direct.searchFold[c];
      if (f >= 0x80) {  // still two bytes
        if (mapped) out.origin.insert(out.origin.end(), 2, static_cast<std::uint32_t>(i));
        *o++ = static_cast<char>(0xC0 | (f >> 6));
        *o++ = static_cast<char>(0x80 | (f & 0x3F));
        i += 2;
        continue;
      }
    }
    std::size_t next = i;
    const char32_t c = NextUtf8(text, next);
    int written;
    if (next - i == 1) {          // only ASCII, handled above, and bytes that are no UTF-8 take one byte
      *o = static_cast<char>(b);  // no UTF-8: kept as it is
      written = 1;
    } else {
      written = EncodeUtf8(SearchFold(c), o);
    }
    if (!mapped && written != static_cast<int>(next - i)) {
      mapped = true;
      const std::size_t before = static_cast<std::size_t>(o - base);
      out.origin.resize(before);
      for (std::size_t k = 0; k < before; ++k) out.origin[k] = static_cast<std::uint32_t>(k);
    }
    if (mapped)
      out.origin.insert(out.origin.end(), static_cast<std::size_t>(written), static_cast<std::uint32_t>(i));
    o += written;
    i = next;
  }
  out.text.resize(static_cast<std::size_t>(o - base));
  if (mapped) out.origin.push_back(static_cast<std::uint32_t>(n));
}

std::string FoldPattern(std::string_view pattern) {
  std::string out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size();) AppendUtf8(out, SearchFold(NextUtf8(pattern, i)));
  return out;
}

}  // namespace ravenlog::search

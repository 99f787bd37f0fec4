#pragma once

// The byte finders of the matcher: how a pattern's bytes or characters are found in a
// paragraph's stored bytes (single-byte code pages) or in UTF-8 text, ahead of the engines' tests.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/codepage.h"
#include "common/utf8.h"
#include "search/unicode_text.h"

namespace ravenlog::search::detail {

// What a single-byte code page's bytes are to a search: the character, its folding and whether it
// is a word character. Built once for every page, a few thousand lookups.
struct PageTables {
  const std::array<char32_t, 256>* decoded = nullptr;  // the code page's own (ByteTablesOf)
  std::array<char32_t, 256> folded{};
  std::array<bool, 256> word{};
};

const PageTables& TablesOf(CodePage page);

// How common a character is in a log, roughly: spaces most, the commonest letters next. A
// single-byte search looks for its pattern's least common byte.
int CharRank(char32_t c);

// How common a byte is in a log's UTF-8, roughly: Cyrillic lead bytes and spaces most, the
// commonest letters next. A search looks for its pattern's least common byte.
int ByteRank(unsigned char b);

// The first byte in [p, end) equal to one of bytes[0..3], or end.
inline const unsigned char* FindAnyOf(const unsigned char* p, const unsigned char* end,
                                      const unsigned char (&bytes)[4]) {
#if defined(__SSE2__)
  const __m128i b0 = _mm_set1_epi8(static_cast<char>(bytes[0]));
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(bytes[1]));
  const __m128i b2 = _mm_set1_epi8(static_cast<char>(bytes[2]));
  const __m128i b3 = _mm_set1_epi8(static_cast<char>(bytes[3]));
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(x, b1)),
                                     _mm_or_si128(_mm_cmpeq_epi8(x, b2), _mm_cmpeq_epi8(x, b3)));
    if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p < end; ++p) {
    if (*p == bytes[0] || *p == bytes[1] || *p == bytes[2] || *p == bytes[3]) return p;
  }
  return end;
}

// The code points of UTF-8 text.
std::vector<char32_t> CharsOf(std::string_view utf8);

// Where the character after the one at `at` starts; past the end, one more.
inline std::size_t NextCharStart(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at + 1;
  NextUtf8(text, at);
  return at;
}

// Finds characters in the stored bytes of a single-byte paragraph: the bytes whose entry in a
// page's table (folded or decoded) is the pattern's character, position by position. Looks for
// one position's bytes (at most four), then compares the rest through the table.
class SingleByteFinder {
 public:
  SingleByteFinder(std::vector<char32_t> chars, const std::array<char32_t, 256>& table)
      : table_(&table), chars_(std::move(chars)) {
    int bestCost = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < chars_.size(); ++i) {
      std::vector<unsigned char> forms;
      int cost = 0;
      for (int b = 0; b < 256; ++b) {
        if (table[b] != chars_[i]) continue;
        forms.push_back(static_cast<unsigned char>(b));
        cost += CharRank(table[b]);
      }
      // A character the page lacks: no single-byte paragraph of that page holds a match.
      if (forms.empty()) {
        possible_ = false;
        return;
      }
      if (forms.size() <= 4 && cost < bestCost) {
        bestCost = cost;
        anchorAt_ = i;
        anchorCount_ = forms.size();
        for (std::size_t k = 0; k < 4; ++k) bytes_[k] = forms[k % forms.size()];
      }
    }
    if (anchorCount_ == 0) {  // every character has more than four forms: look at the first
      anchorAt_ = 0;
      for (int b = 0; b < 256; ++b) anyAnchor_[b] = table[b] == chars_[0];
    }
  }

  bool possible() const { return possible_ && !chars_.empty(); }
  std::size_t size() const { return chars_.size(); }

  // The first place at or after from where the characters start, or npos.
  std::size_t find(std::string_view text, std::size_t from) const {
    const std::size_t n = chars_.size();
    if (text.size() < n || from > text.size() - n) return std::string_view::npos;
    const auto* const base = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* p = base + from + anchorAt_;
    const unsigned char* const stop = base + (text.size() - n) + anchorAt_ + 1;  // past the anchor's last place
    for (;; ++p) {
      if (anchorCount_ == 1) {
        p = static_cast<const unsigned char*>(std::memchr(p, bytes_[0], static_cast<std::size_t>(stop - p)));
        if (p == nullptr) return std::string_view::npos;
      } else if (anchorCount_ > 1) {
        p = FindAnyOf(p, stop, bytes_);
      } else {
        while (p < stop && !anyAnchor_[*p]) ++p;
      }
      if (p >= stop) return std::string_view::npos;
      const unsigned char* const start = p - anchorAt_;
      std::size_t k = 0;
      while (k < n && (*table_)[start[k]] == chars_[k]) ++k;
      if (k == n) return static_cast<std::size_t>(start - base);
    }
  }

 private:
  const std::array<char32_t, 256>* table_;
  std::vector<char32_t> chars_;
  bool possible_ = true;
  std::size_t anchorAt_ = 0;
  std::size_t anchorCount_ = 0;  // 0: anyAnchor_ says which bytes
  unsigned char bytes_[4] = {};
  std::array<bool, 256> anyAnchor_{};
};

// Finds a byte string: memchr for its rarest byte, then a comparison.
class BytesFinder {
 public:
  explicit BytesFinder(std::string needle) : needle_(std::move(needle)) {
    for (std::size_t i = 1; i < needle_.size(); ++i) {
      if (ByteRank(static_cast<unsigned char>(needle_[i])) <
          ByteRank(static_cast<unsigned char>(needle_[rare_]))) {
        rare_ = i;
      }
    }
  }

  std::size_t size() const { return needle_.size(); }

  // The first place at or after from where the needle starts, or npos.
  std::size_t find(std::string_view hay, std::size_t from) const {
    const std::size_t n = needle_.size();
    if (hay.size() < n || from > hay.size() - n) return std::string_view::npos;
    const char* const base = hay.data();
    const char* p = base + from + rare_;
    const char* const last = base + (hay.size() - n) + rare_;  // the rare byte's last place
    const char rare = needle_[rare_];
    while (p <= last) {
      const void* hit = std::memchr(p, rare, static_cast<std::size_t>(last - p) + 1);
      if (hit == nullptr) return std::string_view::npos;
      const char* start = static_cast<const char*>(hit) - rare_;
      if (std::memcmp(start, needle_.data(), n) == 0) return static_cast<std::size_t>(start - base);
      p = static_cast<const char*>(hit) + 1;
    }
    return std::string_view::npos;
  }

 private:
  std::string needle_;
  std::size_t rare_ = 0;
};

// Finds a folded pattern in text that is not folded: looks for the last byte of one of the
// pattern's characters in all its forms ("з" and "З": 0xB7 and 0x97), then compares character
// by character, folding the text as it goes. Returns false from make() when no character of the
// pattern suits: no character has more than four forms (Unicode 14), so that is never.
class FoldFinder {
 public:
  bool make(const std::string& foldedPattern) {
    for (std::size_t i = 0; i < foldedPattern.size();) chars_.push_back(NextUtf8(foldedPattern, i));
    std::size_t prefix = 0;  // bytes of the characters before i, the same in every form
    int bestCost = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < chars_.size(); ++i) {
      std::vector<Anchor> anchors;
      int cost = 0;
      bool uniform = true;
      int length = -1;
      for (const char32_t form : FoldOrbit(chars_[i])) {
        char bytes[4];
        const int n = EncodeUtf8(form, bytes);
        uniform = uniform && (length < 0 || length == n);
        length = n;
        const Anchor anchor{static_cast<unsigned char>(bytes[n - 1]), prefix + static_cast<std::size_t>(n) - 1};
        if (std::find(anchors.begin(), anchors.end(), anchor) != anchors.end()) continue;
        anchors.push_back(anchor);
        cost += ByteRank(anchor.byte);
      }
      if (anchors.size() <= 4 && cost < bestCost) {
        bestCost = cost;
        anchors_ = anchors;
      }
      if (!uniform) break;  // the characters after it start at different places
      prefix += static_cast<std::size_t>(length);
    }
    if (anchors_.empty()) return false;
    minBack_ = SIZE_MAX;
    for (std::size_t k = 0; k < 4; ++k) bytes_[k] = anchors_[k % anchors_.size()].byte;
    for (const Anchor& a : anchors_) minBack_ = std::min(minBack_, a.back);
    return true;
  }

  // The first match [begin, end) that begins at or after from, if any.
  bool find(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end) const {
    const auto* const base = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const stop = base + text.size();
    const unsigned char* p = base + std::min(text.size(), from + minBack_);
    // Hits come in order, and so do the matches they give: in valid UTF-8 the anchor character
    // of a match that begins earlier ends earlier.
    for (; (p = FindAnyOf(p, stop, bytes_)) != stop; ++p) {
      if (candidate(text, static_cast<std::size_t>(p - base), from, begin, end)) return true;
    }
    return false;
  }

 private:
  struct Anchor {
    unsigned char byte;
    std::size_t back;  // from the start of the match to this byte
    bool operator==(const Anchor&) const = default;
  };

  // The earliest match that the anchor byte at `at` can end up in, begun at or after from.
  bool candidate(std::string_view text, std::size_t at, std::size_t from, std::size_t& begin,
                 std::size_t& end) const {
    const auto byte = static_cast<unsigned char>(text[at]);
    bool found = false;
    for (const Anchor& a : anchors_) {
      if (a.byte != byte || at < a.back) continue;
      const std::size_t start = at - a.back;
      std::size_t stop = 0;
      if (start >= from && (!found || start < begin) && matchesAt(text, start, stop)) {
        found = true;
        begin = start;
        end = stop;
      }
    }
    return found;
  }

  bool matchesAt(std::string_view text, std::size_t at, std::size_t& end) const {
    for (const char32_t c : chars_) {
      if (at >= text.size()) return false;
      const std::size_t before = at;
      const char32_t t = NextUtf8(text, at);
      if (at - before == 1 && t == kReplacementChar) return false;  // no UTF-8
      if (SearchFold(t) != c) return false;
    }
    end = at;
    return true;
  }

  std::vector<char32_t> chars_;
  std::vector<Anchor> anchors_;
  unsigned char bytes_[4] = {};
  std::size_t minBack_ = 0;
};

}  // namespace ravenlog::search::detail

#pragma once

// Scanning RTF text for the bytes that end a stretch of plain text, sixteen or thirty-two bytes at
// a time where the processor allows.

#include <cstddef>
#include <cstdint>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/codepage.h"
#include "rtf/code_tables.h"

namespace ravenlog::rtf::detail {

// One comparison: setting bit 5 makes capitals small and leaves no other byte a letter.
inline bool IsLetter(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
inline int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes that end a stretch of plain text stored as it is: the RTF specials, the controls
// (CR, LF, NUL, ...; TAB is text but a candidate too), and the bytes above ASCII that the stretch
// cannot hold (all of them in a font of another code page, else those the document's code page
// leaves undefined).
struct StopSet {
  std::array<bool, 256> stop{};
  bool allHigh = false;  // every byte >= 0x80 is a candidate, else only the highCount in high
  int highCount = 0;
#if defined(__SSE2__)
  __m128i high[4] = {};  // each a byte broadcast, padded with repeats
#endif
};

// For a font of the document's code page (page set) or any other font (page empty: only ASCII
// is stored as it is).
inline StopSet MakeStops(std::optional<CodePage> page) {
  StopSet s;
  std::vector<unsigned char> high;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const bool copy = b < 0x80 ? b != '\\' && b != '{' && b != '}' && !IsHiddenControl(static_cast<char32_t>(b))
                               : page && !IsLeadByte(*page, byte) && DecodeByte(*page, byte) != 0xFFFD;
    s.stop[b] = !copy;
    if (b >= 0x80 && !copy) high.push_back(byte);
  }
  s.allHigh = high.size() > 4;
  s.highCount = s.allHigh ? 0 : static_cast<int>(high.size());
#if defined(__SSE2__)
  for (std::size_t i = 0; i < high.size() && i < 4; ++i) s.high[i] = _mm_set1_epi8(static_cast<char>(high[i]));
  for (int i = s.highCount; i < 4 && s.highCount > 0; ++i) s.high[i] = s.high[s.highCount - 1];
#endif
  return s;
}

inline const StopSet& StopsFor(std::optional<CodePage> page) {
  static const auto all = [] {
    std::array<StopSet, kCodePageCount + 1> sets{};
    for (std::size_t i = 0; i < kCodePageCount; ++i) sets[i] = MakeStops(static_cast<CodePage>(i));
    sets[kCodePageCount] = MakeStops(std::nullopt);
    return sets;
  }();
  return all[page ? static_cast<std::size_t>(*page) : kCodePageCount];
}

#if defined(__SSE2__)
// The candidates among 16 bytes: kHigh of the set's high bytes are compared (Windows-1251 has
// one undefined byte, 0x98), or every byte above ASCII is one.
template <int kHigh, bool kAllHigh>
inline unsigned Candidates(__m128i v, const StopSet& s) {
  const __m128i control = _mm_set1_epi8(0x1F);
  __m128i hit =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8('{'))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('}')), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));  // v <= 0x1F
  for (int i = 0; i < kHigh; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, s.high[i]));
  if constexpr (kAllHigh) hit = _mm_or_si128(hit, v);  // the top bit is what the mask takes
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

template <int kHigh, bool kAllHigh>
inline const unsigned char* CopyToStopWith(const unsigned char* p, const unsigned char* end, const StopSet& s,
                                           char* out) {
  // Thirty-two bytes a round: a line's text is a few rounds, and each round ends in one branch.
  while (end - p >= 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
    std::uint32_t mask = Candidates<kHigh, kAllHigh>(a, s) | Candidates<kHigh, kAllHigh>(b, s) << 16;
    // A candidate may still be text (TAB, or a defined byte when kAllHigh): the table decides.
    for (; mask != 0; mask &= mask - 1) {
      const unsigned char* q = p + std::countr_zero(mask);
      if (s.stop[*q]) return q;
    }
    p += 32;
    out += 32;
  }
  while (p < end && !s.stop[*p]) *out++ = static_cast<char>(*p++);
  return p;
}
#endif

// Copies [p, end) to out up to the first byte the stop set names, and returns where it stopped.
// out has room for end - p + 32 bytes: thirty-two go at a time, stop or not.
inline const unsigned char* CopyToStop(const unsigned char* p, const unsigned char* end, const StopSet& s,
                                       char* out) {
#if defined(__SSE2__)
  if (s.allHigh) return CopyToStopWith<0, true>(p, end, s, out);
  switch (s.highCount) {
    case 0: return CopyToStopWith<0, false>(p, end, s, out);
    case 1: return CopyToStopWith<1, false>(p, end, s, out);
    case 2: return CopyToStopWith<2, false>(p, end, s, out);
    default: return CopyToStopWith<4, false>(p, end, s, out);
  }
#else
  while (p < end && !s.stop[*p]) *out++ = static_cast<char>(*p++);
  return p;
#endif
}

}  // namespace ravenlog::rtf::detail

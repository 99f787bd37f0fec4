#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The pieces of RTF text that the converter and the RTF writer both write: escaped specials,
// \uN? for characters outside the code page, and the decimal numbers of control words. They
// write through a raw pointer into room the caller has made; the std::string forms wrap them.
namespace ravenlog::detail {

constexpr bool IsRtfSpecial(char c) { return c == '\\' || c == '{' || c == '}'; }

// Writes a special character ("\", "{" or "}") with its escaping backslash; returns the end.
inline char* WriteEscapedSpecial(char* out, char special) {
  out[0] = '\\';
  out[1] = special;
  return out + 2;
}

inline void AppendEscapedSpecial(std::string& out, char special) {
  char escaped[2];
  out.append(escaped, static_cast<std::size_t>(WriteEscapedSpecial(escaped, special) - escaped));
}

// The most characters WriteDecimal writes: a sign and 19 digits.
inline constexpr std::size_t kMaxDecimal = 20;

// Writes v in decimal at out and returns the end of what was written.
inline char* WriteDecimal(char* out, long long v) {
  char digits[kMaxDecimal];
  int k = 0;
  const bool negative = v < 0;
  unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  do {
    digits[k++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (negative) *out++ = '-';
  while (k > 0) *out++ = digits[--k];
  return out;
}

// The most characters WriteUnicodeEscape writes: two "\u-12345?", for a surrogate pair.
inline constexpr std::size_t kMaxUnicodeEscape = 18;

// Writes "\uN?" for a code point: N is a UTF-16 unit as RTF takes it, a signed 16-bit number, and
// a code point beyond the BMP becomes a surrogate pair. Returns the end of what was written.
inline char* WriteUnicodeEscape(char* out, char32_t codePoint) {
  auto unit = [&out](unsigned u) {
    *out++ = '\\';
    *out++ = 'u';
    out = WriteDecimal(out, u > 32767 ? static_cast<long long>(u) - 65536 : static_cast<long long>(u));
    *out++ = '?';
  };
  if (codePoint > 0xFFFF) {
    const char32_t v = codePoint - 0x10000;
    unit(static_cast<unsigned>(0xD800 + (v >> 10)));
    unit(static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
  } else {
    unit(static_cast<unsigned>(codePoint));
  }
  return out;
}

inline void AppendUnicodeEscape(std::string& out, char32_t codePoint) {
  char escaped[kMaxUnicodeEscape];
  out.append(escaped, static_cast<std::size_t>(WriteUnicodeEscape(escaped, codePoint) - escaped));
}

// The first "\", "{" or "}" in [p, end), or end. Message texts rarely hold one, so the common
// case is a scan of 16 bytes at a time.
inline const char* FindRtfSpecial(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(block, backslash),
                                     _mm_or_si128(_mm_cmpeq_epi8(block, open), _mm_cmpeq_epi8(block, close)));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p != end && !IsRtfSpecial(*p)) ++p;
  return p;
}

// Copies [p, end) to out with every special character preceded by a backslash; returns the end of
// what was written. out must have room for the escaped size.
inline char* CopyEscaped(char* out, const char* p, const char* end) {
  for (;;) {
    const char* hit = FindRtfSpecial(p, end);
    if (hit != p) std::memcpy(out, p, static_cast<std::size_t>(hit - p));
    out += hit - p;
    if (hit == end) return out;
    out = WriteEscapedSpecial(out, *hit);
    p = hit + 1;
  }
}

// Appends [p, end) to out with every special character preceded by a backslash.
inline void AppendEscaped(std::string& out, const char* p, const char* end) {
  for (;;) {
    const char* hit = FindRtfSpecial(p, end);
    if (hit != p) out.append(p, static_cast<std::size_t>(hit - p));
    if (hit == end) return;
    AppendEscapedSpecial(out, *hit);
    p = hit + 1;
  }
}

// Set bits of a mask that is nearly always zero (without a library call where the CPU baseline
// has no popcount instruction).
inline std::size_t CountBits(unsigned mask) {
  std::size_t n = 0;
  for (; mask != 0; mask &= mask - 1) ++n;
  return n;
}

// The first CR in [p, end), or end; adds to specials the number of "\", "{" and "}" before it.
// One pass finds both the line end and how much the line grows when escaped.
inline const char* ScanLine(const char* p, const char* end, std::size_t& specials) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned crMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
    unsigned specialMask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, backslash),
                                       _mm_or_si128(_mm_cmpeq_epi8(block, open), _mm_cmpeq_epi8(block, close)))));
    if (crMask != 0) {
      const unsigned at = static_cast<unsigned>(__builtin_ctz(crMask));
      specials += CountBits(specialMask & ((1u << at) - 1u));
      return p + at;
    }
    specials += CountBits(specialMask);
    p += 16;
  }
#endif
  for (; p != end && *p != '\r'; ++p) {
    if (IsRtfSpecial(*p)) ++specials;
  }
  return p;
}

// The number of CR bytes in [p, end).
inline std::size_t CountCarriageReturns(const char* p, const char* end) {
  std::size_t count = 0;
#if defined(__SSE2__)
  // Byte-wise counters (a match is -1), summed every 255 blocks before they can overflow.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    __m128i counters = zero;
    for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(block, cr));
    }
    const __m128i sums = _mm_sad_epu8(counters, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
#endif
  for (; p != end; ++p) count += *p == '\r';
  return count;
}

}  // namespace ravenlog::detail

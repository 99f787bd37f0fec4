#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ravenlog {

// The single-byte code pages the program meets: the logs and documents are Windows-1251, and
// documents written by other programs are often Windows-1252.
enum class CodePage { Cp1251, Cp1252 };

// The Unicode code point of a byte, or U+FFFD for a byte the code page leaves undefined.
char32_t DecodeByte(CodePage page, unsigned char byte);

// The reverse of a code page: a direct table below U+0800, where nearly every mapped character
// lies, and a short list for the rest (punctuation, the euro sign, the numero sign). The writer
// looks one up per run and encodes every character through it.
class CodePageEncoder {
 public:
  // Built from the code points of the bytes 0x80 to 0xFF (U+FFFD for an undefined byte).
  constexpr explicit CodePageEncoder(const std::array<char16_t, 128>& upperHalf) {
    low_.fill(-1);
    for (int b = 0; b < 0x80; ++b) low_[b] = static_cast<std::int16_t>(b);
    for (int b = 0; b < 128; ++b) {
      const char16_t c = upperHalf[b];
      if (c == 0xFFFD) continue;
      if (c < low_.size()) {
        if (low_[c] < 0) low_[c] = static_cast<std::int16_t>(b + 0x80);
      } else {
        high_[highCount_++] = {c, static_cast<unsigned char>(b + 0x80)};
      }
    }
  }

  // The byte of a code point, or -1 when the page has none (ASCII maps to itself).
  int encode(char32_t codePoint) const {
    // Nearly every character; without the hint the writer's loop jumps out and back for it.
    if (codePoint < low_.size()) [[likely]]
      return low_[codePoint];
    for (std::size_t i = 0; i < highCount_; ++i) {
      if (high_[i].codePoint == codePoint) return high_[i].byte;
    }
    return -1;
  }

 private:
  struct HighEntry {
    char32_t codePoint = 0;
    unsigned char byte = 0;
  };
  std::array<std::int16_t, 0x800> low_{};
  std::array<HighEntry, 128> high_{};
  std::size_t highCount_ = 0;
};

const CodePageEncoder& EncoderFor(CodePage page);

// The byte of a code point in a code page, or -1 when the code page has none.
inline int EncodeByte(CodePage page, char32_t codePoint) { return EncoderFor(page).encode(codePoint); }

// A byte string in a code page turned into UTF-8.
std::string DecodeToUtf8(CodePage page, std::string_view bytes);

}  // namespace ravenlog

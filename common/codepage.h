#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ravenlog {

// The code pages the program meets: the logs and documents are Windows-1251, and documents
// written by other programs are often Windows-1252, sometimes another Windows, DOS or Mac page,
// or one of the East Asian two-byte pages (932 Shift-JIS, 936 GBK, 949 Korean, 950 Big5).
enum class CodePage {
  Cp1251,
  Cp1252,
  Cp874,
  Cp1250,
  Cp1253,
  Cp1254,
  Cp1255,
  Cp1256,
  Cp1257,
  Cp1258,
  Cp437,
  Cp850,
  Cp866,
  MacRoman,
  Cp932,
  Cp936,
  Cp949,
  Cp950,
};
inline constexpr std::size_t kCodePageCount = 18;

// The code page of a number as RTF's \ansicpg gives it (10001, Mac Japanese, reads as
// Shift-JIS); nullopt for one this program does not know.
std::optional<CodePage> CodePageOfNumber(int number);

// The Unicode code point of a byte, or U+FFFD for a byte the code page leaves undefined or for
// the lead byte of a two-byte character.
char32_t DecodeByte(CodePage page, unsigned char byte);

// Whether a byte starts a two-byte character (never in a single-byte code page).
bool IsLeadByte(CodePage page, unsigned char byte);

// The character of a lead byte and its trail byte, or 0 when the pair makes none.
char32_t DecodePair(CodePage page, unsigned char lead, unsigned char trail);

// The reverse of a code page: a direct table below U+0800, where nearly every mapped character
// lies, and a short list for the rest (punctuation, the euro sign, the numero sign). The writer
// looks one up per run and encodes every character through it.
class CodePageEncoder {
 public:
  // Built from the code points of the bytes 0x80 to 0xFF (U+FFFD for an undefined byte, U+FFFE
  // for a lead byte).
  constexpr explicit CodePageEncoder(const std::array<char16_t, 128>& upperHalf) {
    low_.fill(-1);
    for (int b = 0; b < 0x80; ++b) low_[b] = static_cast<std::int16_t>(b);
    for (int b = 0; b < 128; ++b) {
      const char16_t c = upperHalf[b];
      if (c >= 0xFFFD) continue;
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

// Two-byte code pages encode only their single-byte characters.
const CodePageEncoder& EncoderFor(CodePage page);

// The byte of a code point in a code page, or -1 when the code page has none.
inline int EncodeByte(CodePage page, char32_t codePoint) { return EncoderFor(page).encode(codePoint); }

// A byte string in a single-byte code page turned into UTF-8.
std::string DecodeToUtf8(CodePage page, std::string_view bytes);

}  // namespace ravenlog

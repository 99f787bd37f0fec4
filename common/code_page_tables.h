#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/codepage.h"

namespace ravenlog {

// What every byte of a code page is, built once per page from the decode tables: its character
// (U+FFFD for a lead byte of a two-byte page), its UTF-8 packed for one four-byte store, and its
// UTF-16 unit. The RTF reader, the document model, the matcher and the view read these.
struct ByteTables {
  std::array<char32_t, 256> chars{};
  // UTF-8 in the low three bytes (first byte lowest), the number of bytes in the top byte.
  std::array<std::uint32_t, 256> utf8{};
  std::array<char16_t, 256> utf16{};
};
const ByteTables& ByteTablesOf(CodePage page);

// The packed UTF-8 of a character of the Basic Multilingual Plane, as ByteTables::utf8 holds it.
std::uint32_t PackUtf8(char32_t c);

// Writes the UTF-8 bytes of a packed entry at out (four bytes are stored; the caller advances by
// the count in the entry's top byte).
inline void StorePackedUtf8(char* out, std::uint32_t entry) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &entry, 4);
  } else {
    out[0] = static_cast<char>(entry);
    out[1] = static_cast<char>(entry >> 8);
    out[2] = static_cast<char>(entry >> 16);
  }
}

}  // namespace ravenlog

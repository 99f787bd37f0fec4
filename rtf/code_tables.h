#pragma once

#include <array>
#include <cstdint>

#include "common/code_page_tables.h"
#include "common/codepage.h"

namespace ravenlog::rtf {

// The C0 controls other than TAB, and DEL: they show nothing, whether they come as raw bytes,
// as \'hh or as \uN, so document text never holds them.
constexpr bool IsHiddenControl(char32_t c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// For every byte of a code page: its UTF-8 packed as ByteTables::utf8 holds it (StorePackedUtf8
// writes it). Bytes that are not plain RTF text ('\', '{', '}' and the
// controls IsHiddenControl names) and the lead bytes of a two-byte page have a count of 0, so a
// copying loop stops at them.
using TextByteTable = std::array<std::uint32_t, 256>;
const TextByteTable& TextBytes(CodePage page);

// \fcharset2: a symbol font. Its bytes are glyph numbers; the one that matters for text is 0xB7,
// the bullet of nearly every list, which reads as U+2022. Other bytes read as the code page's
// (Windows-1252's in a two-byte page).
inline constexpr int kSymbolCharset = 2;
const TextByteTable& SymbolTextBytes(CodePage page);

// Whether the code page has two-byte characters.
bool IsTwoByte(CodePage page);

// The code page of a font's \fcharset (204 is Windows-1251, 0 Windows-1252, 128 Shift-JIS, ...);
// a character set without one of its own (1, 255, or none, -1) uses the document's \ansicpg.
CodePage CodePageOfCharset(int charset, CodePage document);

}  // namespace ravenlog::rtf

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ravenlog {

// The single-byte code pages the program meets: the logs and documents are Windows-1251, and
// documents written by other programs are often Windows-1252.
enum class CodePage { Cp1251, Cp1252 };

// The Unicode code point of a byte, or U+FFFD for a byte the code page leaves undefined.
char32_t DecodeByte(CodePage page, unsigned char byte);

// The Windows-1251 byte of a code point, or -1 when the code page has none.
int EncodeCp1251(char32_t codePoint);

// A byte string in a code page turned into UTF-8.
std::string DecodeToUtf8(CodePage page, std::string_view bytes);

}  // namespace ravenlog

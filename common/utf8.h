#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ravenlog {

// The replacement character that stands for every byte or code point that cannot be shown.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Writes the UTF-8 form of a code point (U+FFFD for lone surrogates and values beyond U+10FFFF)
// and returns the number of bytes written, 1 to 4.
int EncodeUtf8(char32_t codePoint, char* out);

// Appends the UTF-8 form of a code point, as EncodeUtf8 writes it.
void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes one code point from UTF-8 at text[pos] and advances pos; a malformed or truncated
// sequence gives U+FFFD and advances by one byte, so every byte is accounted for.
char32_t NextUtf8(std::string_view text, std::size_t& pos);

// offset (clamped to the text) moved back onto the start of the character it falls in.
std::size_t CharBoundaryAtOrBefore(std::string_view text, std::size_t offset);

}  // namespace ravenlog

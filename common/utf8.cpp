/*
 * Out-of-line UTF-8 helpers for appending code points and finding character starts.
 */
#include "common/utf8.h"

#include <algorithm>

namespace ravenlog {

void AppendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(EncodeUtf8(c, bytes)));
}

std::size_t CharBoundaryAtOrBefore(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  // Steps back over continuation bytes (10xxxxxx): in "aé", offset 2 becomes 1.
  while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
    --offset;
  }
  return offset;
}

}  // namespace ravenlog

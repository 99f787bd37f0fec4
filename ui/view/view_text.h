#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rtf/document.h"

namespace ravenlog::view {

// Text decoded for a text layout, with the byte offset of every UTF-16 unit (and one past the
// end), so that layout positions map back to document offsets. A malformed byte decodes to
// U+FFFD on its own, so the mapping stays exact on any input.
struct DecodedText {
  QString text;
  std::vector<std::uint32_t> byteOf;
  // The UTF-16 index of a byte offset (the unit that starts at or before it).
  qsizetype unitOf(std::size_t byte) const;
};
DecodedText DecodeUtf8(std::string_view utf8);
// The stored bytes [from, to) of a paragraph decoded the same way, offsets counted from `from`:
// single-byte text through a table, a unit per byte.
DecodedText DecodeParagraph(const rtf::Document& document, std::size_t paragraph, std::size_t from,
                            std::size_t to);

// The end of the document: the end of its last paragraph, or {0, 0} when it has none.
rtf::TextPos DocumentEnd(const rtf::Document& document);
// pos moved inside the document (and onto a character boundary).
rtf::TextPos ClampPos(const rtf::Document& document, rtf::TextPos pos);

}  // namespace ravenlog::view

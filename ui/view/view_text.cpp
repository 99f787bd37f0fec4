#include "ui/view/view_text.h"

#include <algorithm>

#include "common/utf8.h"

namespace ravenlog::view {

qsizetype DecodedText::unitOf(std::size_t byte) const {
  auto it = std::upper_bound(byteOf.begin(), byteOf.end(), static_cast<std::uint32_t>(byte));
  return std::max<qsizetype>(0, (it - byteOf.begin()) - 1);
}

DecodedText DecodeUtf8(std::string_view utf8) {
  DecodedText out;
  const std::size_t n = utf8.size();
  out.text.resize(static_cast<qsizetype>(n));  // UTF-16 never needs more units than UTF-8 bytes
  out.byteOf.resize(n + 1);
  char16_t* dst = reinterpret_cast<char16_t*>(out.text.data());
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < n) {
    const std::size_t start = i;
    const char32_t cp = NextUtf8(utf8, i);
    if (cp >= 0x10000) {
      out.byteOf[units] = static_cast<std::uint32_t>(start);
      dst[units++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out.byteOf[units] = static_cast<std::uint32_t>(start);
      dst[units++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out.byteOf[units] = static_cast<std::uint32_t>(start);
      // A layout breaks lines only at U+2028, not at a bare line feed.
      dst[units++] = cp == u'\n' ? char16_t{0x2028} : static_cast<char16_t>(cp);
    }
  }
  out.byteOf[units] = static_cast<std::uint32_t>(n);
  out.byteOf.resize(units + 1);
  out.text.resize(static_cast<qsizetype>(units));
  return out;
}

rtf::TextPos DocumentEnd(const rtf::Document& document) {
  const std::size_t count = document.paragraphCount();
  if (count == 0) return {};
  return {count - 1, document.paragraphText(count - 1).size()};
}

rtf::TextPos ClampPos(const rtf::Document& document, rtf::TextPos pos) {
  if (document.paragraphCount() == 0) return {};
  const rtf::TextPos end = DocumentEnd(document);
  if (pos > end) return end;
  const std::string_view text = document.paragraphText(pos.paragraph);
  pos.offset = CharBoundaryAtOrBefore(text, pos.offset);
  return pos;
}

}  // namespace ravenlog::view

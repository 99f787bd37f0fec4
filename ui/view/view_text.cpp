/*
 * Decodes stored paragraph bytes into UTF-16 for text layouts and keeps positions within the
 * document. DecodeParagraph picks the route by the paragraph's encoding; both routes fill the text
 * and its byte map together and close the map with the byte length, so that the end of the text
 * maps too. Map offsets count from the start of the decoded range, which must be added to get a
 * paragraph offset.
 */
#include "ui/view/view_text.h"

#include <algorithm>
#include <array>

#include "common/code_page_tables.h"
#include "common/utf8.h"

namespace ravenlog::view {

qsizetype DecodedText::unitOf(std::size_t byte) const {
  // Finds the last entry at or before the byte. For "aéb" the map is 0, 1, 3, 4, so byte 2, inside
  // the é, gives unit 1; the clamp below covers an empty map.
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
      // U+1F600 less 0x10000 is 0xF600: its upper bits give 0xD83D, its low ten bits 0xDE00. Both
      // halves record the byte where the character starts.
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

DecodedText DecodeParagraph(const rtf::Document& document, std::size_t paragraph, std::size_t from,
                            std::size_t to) {
  std::string_view bytes = document.paragraphBytes(paragraph);
  to = std::min(to, bytes.size());
  // Reversed bounds give an empty range: from 10 and to 5 become 5 and 5.
  bytes = bytes.substr(std::min(from, to), to - std::min(from, to));
  if (document.paragraphEncoding(paragraph) == rtf::TextEncoding::Utf8) return DecodeUtf8(bytes);
  // A layout breaks lines only at U+2028, not at a bare line feed.
  static const auto kTables = [] {
    std::array<std::array<char16_t, 256>, kCodePageCount> tables{};
    for (std::size_t i = 0; i < kCodePageCount; ++i) {
      tables[i] = ByteTablesOf(static_cast<CodePage>(i)).utf16;
      tables[i]['\n'] = 0x2028;
    }
    return tables;
  }();
  const auto& table = kTables[static_cast<std::size_t>(document.codePage())];
  DecodedText out;
  const std::size_t n = bytes.size();
  out.text.resize(static_cast<qsizetype>(n));
  out.byteOf.resize(n + 1);
  char16_t* dst = reinterpret_cast<char16_t*>(out.text.data());
  for (std::size_t i = 0; i < n; ++i) {
    // Where char is signed, a byte from 0x80 up would be a negative index without the cast.
    dst[i] = table[static_cast<unsigned char>(bytes[i])];
    out.byteOf[i] = static_cast<std::uint32_t>(i);
  }
  out.byteOf[n] = static_cast<std::uint32_t>(n);
  return out;
}

rtf::TextPos DocumentEnd(const rtf::Document& document) {
  const std::size_t count = document.paragraphCount();
  // Without this, count - 1 would wrap round.
  if (count == 0) return {};
  return {count - 1, document.paragraphSize(count - 1)};
}

rtf::TextPos ClampPos(const rtf::Document& document, rtf::TextPos pos) {
  if (document.paragraphCount() == 0) return {};
  const rtf::TextPos end = DocumentEnd(document);
  if (pos > end) return end;
  pos.offset = rtf::CharStart(document, pos.paragraph, pos.offset);
  return pos;
}

}  // namespace ravenlog::view

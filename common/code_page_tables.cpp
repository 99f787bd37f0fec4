/*
 * Precomputes each byte's character, UTF-8 and UTF-16 unit for the code pages, so that readers
 * look them up instead of decoding.
 */
#include "common/code_page_tables.h"

#include "common/utf8.h"

namespace ravenlog {

// For U+0416, bytes D0 96, the result is 0x020096D0: count 2 on top, first byte lowest.
std::uint32_t PackUtf8(char32_t c) {
  char bytes[4] = {};
  const int n = EncodeUtf8(c, bytes);
  std::uint32_t entry = static_cast<std::uint32_t>(n) << 24;
  for (int k = 0; k < n && k < 3; ++k)
    entry |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])) << (8 * k);
  return entry;
}

const ByteTables& ByteTablesOf(CodePage page) {
  // Filled for all pages on the first call.
  static const auto all = [] {
    std::array<ByteTables, kCodePageCount> tables{};
    for (std::size_t i = 0; i < kCodePageCount; ++i) {
      for (int b = 0; b < 256; ++b) {
        const char32_t c = DecodeByte(static_cast<CodePage>(i), static_cast<unsigned char>(b));
        tables[i].chars[b] = c;
        tables[i].utf8[b] = PackUtf8(c);
        tables[i].utf16[b] = static_cast<char16_t>(c);
      }
    }
    return tables;
  }();
  return all[static_cast<std::size_t>(page)];
}

}  // namespace ravenlog

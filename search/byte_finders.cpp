/*
 * Supplies the byte finders with per-page lookup tables and with rough frequency ranks, by which
 * they pick the pattern position that should give the fewest false hits.
 */
#include "search/byte_finders.h"

#include "common/code_page_tables.h"
#include "common/utf8.h"
#include "search/unicode_text.h"

namespace ravenlog::search::detail {

// Built on the first call and kept from then on, so a finder may hold a pointer into a table; the
// index is unchecked, so page must be below kCodePageCount.
const PageTables& TablesOf(CodePage page) {
  static const std::array<PageTables, kCodePageCount> all = [] {
    std::array<PageTables, kCodePageCount> tables{};
    for (std::size_t i = 0; i < kCodePageCount; ++i) {
      const std::array<char32_t, 256>& chars = ByteTablesOf(static_cast<CodePage>(i)).chars;
      tables[i].decoded = &chars;
      for (int b = 0; b < 256; ++b) {
        const char32_t c = chars[b];
        tables[i].folded[b] = SearchFold(c);
        tables[i].word[b] = IsWordChar(c);
      }
    }
    return tables;
  }();
  return all[static_cast<std::size_t>(page)];
}

int CharRank(char32_t c) {
  if (c == ' ') return 9;
  if (std::u32string_view(U"оеаинтсрвлк").find(c) != std::u32string_view::npos) return 6;
  // The range test must precede the cast, which drops high bits: U+0165 would pass for 'e' (0x65).
  if (c < 0x80 && std::string_view("etaoinsrhl").find(static_cast<char>(c)) != std::string_view::npos) return 5;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 4;
  if (c < 0x80) return 3;
  return 2;
}

// For "з" (D0 B7) the ranks are 9 and 4, so BytesFinder scans for B7.
int ByteRank(unsigned char b) {
  if (b == 0xD0 || b == 0xD1 || b == ' ') return 9;
  if (b == 0xB0 || b == 0xB5 || b == 0xB8 || b == 0xBE || b == 0xBD || b == 0x82 || b == 0x81 || b == 0x80 ||
      b == 0xBB || b == 0xB2 || b == 0xBA)
    return 6;
  if (b >= 'a' && b <= 'z') return 5;
  if (b < 0x80) return 3;
  if (b < 0xC0) return 4;
  return 2;
}

std::vector<char32_t> CharsOf(std::string_view utf8) {
  std::vector<char32_t> chars;
  // NextUtf8 itself advances i.
  for (std::size_t i = 0; i < utf8.size();) chars.push_back(NextUtf8(utf8, i));
  return chars;
}

}  // namespace ravenlog::search::detail

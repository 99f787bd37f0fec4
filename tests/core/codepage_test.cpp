/*
 * Checks Cp1251 and UTF-8 conversion by going one way and back, so that each direction tests the
 * other. Fixed letters pin the tables as well, because a round trip alone would pass if both
 * directions were wrong in the same way.
 */
#include "common/codepage.h"
#include "common/utf8.h"

#include <gtest/gtest.h>

namespace ravenlog {
namespace {

TEST(Codepage, Cp1251BytesRoundTripThroughUnicode) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = DecodeByte(CodePage::Cp1251, static_cast<unsigned char>(byte));
    if (c == 0xFFFD) continue;  // 0x98 is undefined
    EXPECT_EQ(EncodeCp1251(c), byte) << byte;
  }
  EXPECT_EQ(DecodeByte(CodePage::Cp1251, 0xC0), U'А');
  EXPECT_EQ(DecodeByte(CodePage::Cp1251, 0xB8), U'ё');
  EXPECT_EQ(DecodeByte(CodePage::Cp1251, 0xB9), U'№');
  EXPECT_EQ(DecodeByte(CodePage::Cp1252, 0xE9), U'é');
  EXPECT_EQ(DecodeByte(CodePage::Cp1252, 0x80), U'€');
  EXPECT_EQ(EncodeCp1251(U'é'), -1);
}

TEST(Codepage, Utf8DecodingReplacesInvalidSequences) {
  const std::pair<std::string_view, std::u32string> cases[] = {
      {"a\xD0\x96", U"aЖ"},
      {"\xF0\x9F\x90\xBA", U"\U0001F43A"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xE2\x82", U"\uFFFD\uFFFD"},          // truncated
      {"\xFF", U"\uFFFD"},
  };
  for (const auto& [utf8, expected] : cases) {
    std::u32string decoded;
    for (std::size_t pos = 0; pos < utf8.size();) decoded += NextUtf8(utf8, pos);
    EXPECT_EQ(decoded, expected);
    std::string back;
    for (char32_t c : decoded) AppendUtf8(back, c);
    // A replaced sequence cannot come back: the byte FF decodes to U+FFFD, which encodes as EF BF
    // BD. Only input decoded without replacements must return unchanged.
    if (expected.find(U'\uFFFD') == std::u32string::npos) {
      EXPECT_EQ(back, utf8);
    }
  }
}

}  // namespace
}  // namespace ravenlog

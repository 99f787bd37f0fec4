/*
 * Checks the conversions between single code page bytes, Unicode characters and UTF-8. Bytes are
 * decoded and encoded back, characters foreign to a page must give -1, and malformed UTF-8 must
 * turn into U+FFFD. A C++ literal with a known character anchors the round trips, which two
 * matching errors could otherwise pass.
 */
#include "common/codepage.h"

#include <gtest/gtest.h>

#include <utility>

#include "common/utf8.h"

namespace ravenlog {
namespace {

TEST(Codepage, EveryDefinedByteRoundTripsThroughUnicode) {
  for (const CodePage page : {CodePage::Cp1251, CodePage::Cp1252}) {
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
      const char32_t c = DecodeByte(page, static_cast<unsigned char>(byte));
      if (c == 0xFFFD) continue;  // undefined bytes, such as 0x98 in Windows-1251
      EXPECT_EQ(EncodeByte(page, c), byte) << "page " << static_cast<int>(page) << ", byte " << byte;
    }
  }
  EXPECT_EQ(DecodeByte(CodePage::Cp1251, 0xC0), U'А');
  EXPECT_EQ(DecodeByte(CodePage::Cp1251, 0xB8), U'ё');
  EXPECT_EQ(DecodeByte(CodePage::Cp1251, 0xB9), U'№');
  EXPECT_EQ(DecodeByte(CodePage::Cp1252, 0xE9), U'é');
  EXPECT_EQ(DecodeByte(CodePage::Cp1252, 0x80), U'€');
}

TEST(Codepage, CharactersOutsideThePageHaveNoByte) {
  // U+0080 must fail although the page has a byte 0x80: that byte stands for another character, so
  // equal numbers prove nothing.
  const std::pair<CodePage, char32_t> cases[] = {
      {CodePage::Cp1251, U'é'},   {CodePage::Cp1251, 0x0080},  // a C1 control
      {CodePage::Cp1251, 0x0460}, {CodePage::Cp1251, 0x07FF},  // the direct table's last entry
      {CodePage::Cp1251, 0xFFFD}, {CodePage::Cp1251, U'\U0001F43A'},
      {CodePage::Cp1252, U'Ж'},   {CodePage::Cp1252, 0x2116},  // the numero sign is Cyrillic only
      {CodePage::Cp1252, 0xFFFD}, {CodePage::Cp1252, 0x110000},
  };
  for (const auto& [page, c] : cases) {
    EXPECT_EQ(EncodeByte(page, c), -1) << "page " << static_cast<int>(page) << ", U+" << std::hex
                                       << static_cast<std::uint32_t>(c);
  }
  // The encoder the writer looks up once per run is the same as the one-character call.
  EXPECT_EQ(EncoderFor(CodePage::Cp1251).encode(U'№'), 0xB9);
  EXPECT_EQ(EncoderFor(CodePage::Cp1252).encode(U'€'), 0x80);
}

TEST(Codepage, Utf8DecodingReplacesInvalidSequences) {
  // Each byte of a rejected sequence yields its own U+FFFD, so the truncated two bytes give two.
  const std::pair<std::string_view, std::u32string> cases[] = {
      {"a\xD0\x96", U"aЖ"},
      {"\xF0\x9F\x90\xBA", U"\U0001F43A"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
      {"\xE2\x82", U"\uFFFD\uFFFD"},            // truncated
      {"\xFF", U"\uFFFD"},
  };
  for (const auto& [utf8, expected] : cases) {
    std::u32string decoded;
    // NextUtf8 moves pos itself; the loop ends only because each call advances, on invalid bytes
    // too.
    for (std::size_t pos = 0; pos < utf8.size();) decoded += NextUtf8(utf8, pos);
    EXPECT_EQ(decoded, expected);
    std::string back;
    for (char32_t c : decoded) AppendUtf8(back, c);
    // Replaced bytes cannot come back, since U+FFFD encodes as itself, so only valid input is
    // compared.
    if (expected.find(U'\uFFFD') == std::u32string::npos) {
      EXPECT_EQ(back, utf8);
    }
  }
}

}  // namespace
}  // namespace ravenlog

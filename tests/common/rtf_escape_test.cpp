/*
 * Checks the low-level writers that put numbers, Unicode characters and escaped text into RTF. The
 * writers into raw buffers return the end of what they wrote, and the tests measure the length
 * from it. Copying, appending and scanning are held against one simple loop that escapes character
 * by character, so all three must agree with it.
 */
#include "common/rtf_escape.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>

namespace ravenlog::detail {
namespace {

TEST(WriteUnicodeEscape, WritesSignedUnitsAndSurrogatePairs) {
  // RTF takes each UTF-16 unit as a signed 16-bit number, so 0x8000 becomes 32768 - 65536 =
  // -32768. U+1F43A splits into 0xD83D and 0xDC3A, written as -10179 and -9158.
  const std::pair<char32_t, std::string_view> cases[] = {
      {U'\t', "\\u9?"},
      {U'é', "\\u233?"},
      {0x7FFF, "\\u32767?"},  // the last unit written as it is
      {0x8000, "\\u-32768?"},
      {0xFFFD, "\\u-3?"},
      {0xFFFF, "\\u-1?"},
      {0x10000, "\\u-10240?\\u-9216?"},
      {0x1F43A, "\\u-10179?\\u-9158?"},
      {0x10FFFF, "\\u-9217?\\u-8193?"},
  };
  for (const auto& [codePoint, expected] : cases) {
    char buffer[kMaxUnicodeEscape + 1];
    const char* end = WriteUnicodeEscape(buffer, codePoint);
    // The constants are promises to callers who size their buffers by them; the longest cases here
    // must stay within.
    ASSERT_LE(static_cast<std::size_t>(end - buffer), kMaxUnicodeEscape);
    EXPECT_EQ(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), expected);
    std::string appended = "x";
    AppendUnicodeEscape(appended, codePoint);
    EXPECT_EQ(appended, "x" + std::string(expected));
  }
}

TEST(WriteDecimal, WritesEveryValueOfItsRange) {
  // LLONG_MIN has no positive counterpart, so a writer that simply negates its value would
  // overflow on it.
  const std::pair<long long, std::string_view> cases[] = {
      {0, "0"},
      {7, "7"},
      {-1, "-1"},
      {1000, "1000"},
      {-32768, "-32768"},
      {LLONG_MAX, "9223372036854775807"},
      {LLONG_MIN, "-9223372036854775808"},
  };
  for (const auto& [value, expected] : cases) {
    char buffer[kMaxDecimal + 1];
    const char* end = WriteDecimal(buffer, value);
    ASSERT_LE(static_cast<std::size_t>(end - buffer), kMaxDecimal);
    EXPECT_EQ(std::string_view(buffer, static_cast<std::size_t>(end - buffer)), expected);
  }
}

// Specials at every place of texts longer than the 16-byte blocks of the scanning loops.
TEST(RtfEscaping, CopyAppendAndScanAgreeAtEveryPosition) {
  // Lengths up to 39 cover two whole blocks and a tail of seven bytes.
  for (std::size_t length = 0; length < 40; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char special : {'\\', '{', '}'}) {
        std::string text(length, 'a');
        text[at] = special;
        // The second special, three places on, can share a block with the first or fall into the
        // next, as with 14 and 17.
        if (at + 3 < length) text[at + 3] = '}';
        std::string expected;
        std::size_t specials = 0;
        for (char c : text) {
          if (IsRtfSpecial(c)) {
            expected += '\\';
            ++specials;
          }
          expected += c;
        }
        std::string copied(expected.size() + 1, '#');
        const char* end = CopyEscaped(copied.data(), text.data(), text.data() + text.size());
        EXPECT_EQ(std::string_view(copied.data(), static_cast<std::size_t>(end - copied.data())), expected);
        std::string appended;
        AppendEscaped(appended, text.data(), text.data() + text.size());
        EXPECT_EQ(appended, expected);

        // With a CR after the text, ScanLine stops there and counts the specials before it only.
        const std::string line = text + "\r{";
        std::size_t counted = 0;
        EXPECT_EQ(ScanLine(line.data(), line.data() + line.size(), counted), line.data() + text.size());
        EXPECT_EQ(counted, specials) << "length " << length << ", special at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace ravenlog::detail

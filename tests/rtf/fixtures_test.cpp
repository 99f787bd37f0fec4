// Documents written by LibreOffice 7.4 (tests/data/rtf; made from sources/ with
// `soffice --headless --convert-to 'rtf:Rich Text Format' FILE`). NAME.txt is the text the view
// shows. It differs from LibreOffice's own text export only in list bullets (the \listtext
// the file carries, not LibreOffice's list indent).
#include <gtest/gtest.h>

#include <string>

#include "rtf/reader.h"
#include "rtf/writer.h"
#include "tests/core/test_support.h"
#include "tests/rtf/rtf_test_support.h"

namespace ravenlog::rtf {
namespace {

using test::Plain;
using test::RunWith;

// Takes int so that calls can use plain numbers; the explicit casts avoid a narrowing conversion
// inside the braces. Components must lie in 0 to 255, because the cast keeps only the low eight
// bits.
constexpr Colour RgbOf(int r, int g, int b) {
  return Colour{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

Document ReadFixture(const std::string& name) {
  return ReadRtf(ravenlog::test::ReadFile(std::string(RAVENLOG_TEST_DATA_DIR) + "/rtf/" + name + ".rtf"));
}

// Drops one final newline, since Plain puts newlines only between paragraphs. Just one goes: a
// file ending in two newlines still expects an empty last paragraph.
std::string ExpectedText(const std::string& name) {
  std::string text = ravenlog::test::ReadFile(std::string(RAVENLOG_TEST_DATA_DIR) + "/rtf/" + name + ".txt");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class LibreOfficeFixture : public ::testing::TestWithParam<std::string> {};

// The text is compared first, then the document goes through WriteRtf and ReadRtf once more.
// SameContent also compares styles, so formatting lost by the writer fails here even when the text
// is intact.
TEST_P(LibreOfficeFixture, ShowsTheTextAndSurvivesTheWriter) {
  const Document doc = ReadFixture(GetParam());
  EXPECT_EQ(Plain(doc), ExpectedText(GetParam()));
  EXPECT_TRUE(SameContent(ReadRtf(WriteRtf(doc)), doc));
}

// Each name stands for a pair, NAME.rtf and NAME.txt; a new fixture needs both and an entry here.
INSTANTIATE_TEST_SUITE_P(Rtf, LibreOfficeFixture, ::testing::Values("letter", "report", "list"));

TEST(LibreOfficeFixtureStyle, LetterHasBoldItalicUnderlineAndColours) {
  const Document doc = ReadFixture("letter");
  EXPECT_TRUE(RunWith(doc, 0, "мир").bold);
  EXPECT_FALSE(RunWith(doc, 0, "Привет").bold);
  EXPECT_TRUE(RunWith(doc, 0, "курсив").italic);
  EXPECT_TRUE(RunWith(doc, 0, "подчёркнутый").underline);
  EXPECT_EQ(RunWith(doc, 1, "Красный").colour, RgbOf(255, 0, 0));
  EXPECT_EQ(RunWith(doc, 1, "синий").colour, RgbOf(0, 0, 255));
  // The word shares its paragraph with coloured ones, so the default colour shows that theirs did
  // not spread to it.
  EXPECT_EQ(RunWith(doc, 1, "café").colour, kDefaultColour);
  EXPECT_EQ(RunWith(doc, 0, "Привет").family, "Liberation Serif");
}

TEST(LibreOfficeFixtureStyle, ReportKeepsFontsAndSizesAndDropsHeadersFootersAndNotes) {
  const Document doc = ReadFixture("report");
  const std::string text = Plain(doc);
  EXPECT_EQ(text.find("Колонтитул"), std::string::npos);
  EXPECT_EQ(text.find("Страница"), std::string::npos);
  EXPECT_EQ(text.find("Сноска"), std::string::npos);
  EXPECT_EQ(text.find("example.org"), std::string::npos);  // the hyperlink's instruction
  EXPECT_TRUE(RunWith(doc, 0, "рейде").bold);
  EXPECT_EQ(RunWith(doc, 0, "рейде").colour, RgbOf(0, 128, 0));
  EXPECT_EQ(RunWith(doc, 0, "Отчёт").family, "DejaVu Sans");
  // Sizes are in half-points, so 22 is 11 pt.
  EXPECT_EQ(RunWith(doc, 0, "Отчёт").size, 22);
  EXPECT_EQ(RunWith(doc, 3, "code").family, "Liberation Mono");
  EXPECT_EQ(RunWith(doc, 3, "code").size, 18);
  EXPECT_TRUE(RunWith(doc, 3, "большой").italic);
  EXPECT_EQ(RunWith(doc, 3, "большой").size, 32);
  EXPECT_EQ(RunWith(doc, 3, "большой").colour, RgbOf(128, 0, 128));
}

}  // namespace
}  // namespace ravenlog::rtf

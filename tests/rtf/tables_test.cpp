// What the reader's font and colour tables do that a document read whole does not show: the cap
// on font names, redefined and late default fonts, clamped components and the entry cap.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/utf8.h"
#include "rtf/colour_table.h"
#include "rtf/font_table.h"

namespace ravenlog::rtf {
namespace {

constexpr TextColour RgbOf(int r, int g, int b) {
  return Colour{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

void AppendName(FontTable& table, std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) table.appendToName(NextUtf8(utf8, pos));
}

std::string Times(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(FontTable, NamesAreTrimmedAndStopGrowingAtACharacterBoundary) {
  const std::pair<std::string, std::string> cases[] = {
      {"  Courier New  ", "Courier New"},
      {Times("a", 300), Times("a", 256)},
      {Times("я", 200), Times("я", 128)},  // two bytes each: exactly 256
      {Times("€", 100), Times("€", 86)},   // three bytes each: the one crossing 256 stays whole
      {"   ", ""},
  };
  for (const auto& [name, family] : cases) {
    DocumentBuilder builder;
    FontTable table;
    table.beginEntry(0, 1);
    AppendName(table, name);
    table.endEntry(builder);
    const Document doc = builder.finish();
    ASSERT_EQ(doc.fonts().size(), 1u);
    EXPECT_EQ(doc.fonts()[0].family, family) << name;
  }
}

TEST(FontTable, NothingIsKeptWithoutAnOpenEntry) {
  DocumentBuilder builder;
  FontTable table;
  AppendName(table, "stray");
  table.setEntryCharset(204);
  EXPECT_EQ(table.entryCharset(), -1);  // the bytes of the table still read in the document's page
  table.endEntry(builder);
  table.beginEntry(1, 1);
  table.setEntryCharset(204);
  AppendName(table, "Dropped");
  table.beginTable();  // a second \fonttbl while the entry is open
  table.endEntry(builder);
  EXPECT_TRUE(builder.finish().fonts().empty());
  EXPECT_EQ(table.resolve(1).charset, -1);
}

TEST(FontTable, ResolvesNumbersToModelFontsThroughTheDefault) {
  DocumentBuilder builder;
  FontTable table;
  auto add = [&](int number, int charset, std::string_view name) {
    table.beginEntry(number, 1);
    if (charset >= 0) table.setEntryCharset(charset);
    AppendName(table, name);
    table.endEntry(builder);
  };
  add(3, 204, "Arial");
  add(7, -1, "Tahoma");
  add(3, 0, "Times");   // the same number again: the later entry counts
  table.setDefault(7);  // \deff may come after the table

  const std::pair<int, FontTable::Resolved> cases[] = {
      {3, {2, 0}},
      {7, {1, -1}},
      {-1, {1, -1}},
      {99, {1, -1}},
  };
  for (const auto& [number, font] : cases) {
    EXPECT_EQ(table.resolve(number).index, font.index) << number;
    EXPECT_EQ(table.resolve(number).charset, font.charset) << number;
  }
  table.setDefault(42);  // a default the table lacks: the model's first font
  EXPECT_EQ(table.resolve(5).index, 0);
  EXPECT_EQ(table.resolve(5).charset, 204);

  const Document doc = builder.finish();
  ASSERT_EQ(doc.fonts().size(), 3u);
  EXPECT_EQ(doc.fonts()[1].charset, 1);  // no \fcharset: the default character set
  EXPECT_EQ(doc.fonts()[2].family, "Times");
}

TEST(FontTable, EmptyTableResolvesToTheDocumentCodePage) {
  const FontTable table;
  EXPECT_EQ(table.resolve(-1).index, 0);
  EXPECT_EQ(table.resolve(-1).charset, -1);
  EXPECT_EQ(table.resolve(0).charset, -1);
}

TEST(ColourTable, EntriesAndTheColoursOfCf) {
  ColourTable table;
  table.endEntry();  // entry 0: ";"
  table.setRed(300);
  table.setGreen(-5);
  table.setBlue(128);
  table.endEntry();  // 1: clamped components
  table.setBlue(0);
  table.endEntry();  // 2: one component given is a colour, black
  table.endEntry();  // 3: none given
  table.setGreen(6);
  table.endEntry();  // 4: components do not carry over from entry 1

  const std::pair<int, TextColour> cases[] = {
      {0, kDefaultColour}, {1, RgbOf(255, 0, 128)}, {2, RgbOf(0, 0, 0)},  {3, kDefaultColour},
      {4, RgbOf(0, 6, 0)}, {5, kDefaultColour},     {-1, kDefaultColour}, {2147483647, kDefaultColour},
  };
  for (const auto& [index, colour] : cases) EXPECT_EQ(table.at(index), colour) << index;
}

TEST(ColourTable, EntryZeroIsTheDefaultEvenWithAColour) {
  ColourTable table;
  table.setRed(9);
  table.endEntry();
  table.setRed(10);
  table.endEntry();
  EXPECT_EQ(table.at(0), kDefaultColour);
  EXPECT_EQ(table.at(1), RgbOf(10, 0, 0));
}

TEST(ColourTable, ANewTableForgetsTheOldOne) {
  ColourTable table;
  table.endEntry();
  table.setRed(1);
  table.endEntry();
  table.clear();
  table.endEntry();
  EXPECT_EQ(table.at(1), kDefaultColour);
}

TEST(ColourTable, KeepsTheFirst65536Entries) {
  ColourTable table;
  for (int i = 0; i < 65540; ++i) {
    table.setBlue(i & 255);
    table.setGreen((i >> 8) & 255);
    table.endEntry();
  }
  EXPECT_EQ(table.at(65535), RgbOf(0, 255, 255));
  EXPECT_EQ(table.at(65536), kDefaultColour);
}

}  // namespace
}  // namespace ravenlog::rtf

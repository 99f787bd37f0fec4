/*
 * Pins down the channel rules the rest of the program relies on: which message code belongs to
 * which channel, what the channel table holds for each row, and how the settings texts are read.
 * Settings are kept as text, with the flag in column 0 and red, green and blue in columns 1 to 3.
 * The last two tests therefore feed the readers text that a person could have typed into the file.
 */
#include "conversion/channels.h"

#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>

namespace ravenlog {
namespace {

TEST(ChannelForCode, ClassifiesEveryCodeOfTheTable) {
  // A code counts only as a whole: "5" and "521" are too short and too long, "25" has its digits
  // swapped, and 54 and 63 lie next to known codes. All of these fall to Other, as does an empty
  // code.
  const std::pair<std::string_view, Channel> cases[] = {
      {"52", Channel::System},    {"49", Channel::GeneralChat}, {"50", Channel::Private},
      {"67", Channel::TradeChat}, {"60", Channel::ClanChat},    {"68", Channel::AllianceChat},
      {"55", Channel::Combat},    {"53", Channel::Combat},      {"62", Channel::Combat},
      {"61", Channel::Combat},    {"", Channel::Other},         {"5", Channel::Other},
      {"AB", Channel::Other},     {" 5", Channel::Other},       {"00", Channel::Other},
      {"99", Channel::Other},     {"25", Channel::Other},       {"521", Channel::Other},
      {"6", Channel::Other},      {"54", Channel::Other},       {"63", Channel::Other},
  };
  for (const auto& [code, channel] : cases) {
    EXPECT_EQ(ChannelForCode(code), channel) << "code '" << code << "'";
  }
}

TEST(ChannelTable, EveryChannelsCaptionSlotWeightAndLineFrame) {
  // The colour slot is the row plus one and is the same number as in the prefix's \cf. The suffix
  // goes back to \cf0, and a bold channel also switches bold off there.
  const ChannelInfo expected[] = {
      {Channel::System, "Системные", 1, true, "\\par\\b\\cf1 ", " \\b0\\cf0"},
      {Channel::GeneralChat, "Общий чат", 2, false, "\\par\\cf2 ", " \\cf0"},
      {Channel::Private, "Приват", 3, true, "\\par\\b\\cf3 ", " \\b0\\cf0"},
      {Channel::TradeChat, "Торговый чат", 4, false, "\\par\\cf4 ", " \\cf0"},
      {Channel::ClanChat, "Клановый чат", 5, false, "\\par\\cf5 ", " \\cf0"},
      {Channel::AllianceChat, "Чат Альянса", 6, false, "\\par\\cf6 ", " \\cf0"},
      {Channel::Combat, "Бой", 7, false, "\\par\\cf7 ", " \\cf0"},
      {Channel::Other, "Остальное", 8, false, "\\par\\cf8 ", " \\cf0"},
  };
  ASSERT_EQ(ChannelTable.size(), std::size(expected));
  for (std::size_t row = 0; row < ChannelTable.size(); ++row) {
    const ChannelInfo& info = ChannelTable[row];
    SCOPED_TRACE(expected[row].name);
    EXPECT_EQ(info.channel, expected[row].channel);
    EXPECT_EQ(ChannelIndex(info.channel), static_cast<int>(row));
    // Addresses are compared, so InfoOf must return the table's own entry and not an equal copy.
    EXPECT_EQ(&InfoOf(info.channel), &info);
    EXPECT_EQ(info.name, expected[row].name);
    EXPECT_EQ(info.colourSlot, expected[row].colourSlot);
    EXPECT_EQ(info.bold, expected[row].bold);
    EXPECT_EQ(info.prefix, expected[row].prefix);
    EXPECT_EQ(info.suffix, expected[row].suffix);
  }
}

TEST(ChannelSettings, DefaultsShowEveryChannelInBlackAndLeaveSpareRowsEmpty) {
  ChannelSettings settings;
  settings.setDefaults();
  for (int row = 0; row < kChannelCount; ++row) {
    EXPECT_EQ(settings.at(row, 0), "1");
    for (int column = 1; column <= 3; ++column) EXPECT_EQ(settings.at(row, column), "0");
    EXPECT_TRUE(settings.shown(static_cast<Channel>(row)));
  }
  for (int row = 8; row < ChannelSettings::kRows; ++row) {
    for (int column = 0; column < 4; ++column) EXPECT_EQ(settings.at(row, column), "");
  }
  // Both indices are checked, and a negative row is refused as well as one that is too large.
  EXPECT_THROW(settings.at(11, 0), std::out_of_range);
  EXPECT_THROW(settings.at(-1, 0), std::out_of_range);
  EXPECT_THROW(settings.at(0, 4), std::out_of_range);
}

TEST(FlagShown, OnlyTheWholeNumberOneShows) {
  // Blanks around the number and leading zeros are accepted, but a sign is not: "+1" hides the
  // channel.
  for (std::string_view shown : {"1", " 1", "01", "1 ", "\t1", "0001"}) EXPECT_TRUE(FlagShown(shown)) << shown;
  for (std::string_view hidden : {"0", "2", "", " ", "-1", "+1", "1.0", "1a", "x", "11", "10"}) {
    EXPECT_FALSE(FlagShown(hidden)) << hidden;
  }
}

TEST(ComponentForDisplay, ClampsWholeNumbersAndZeroesTheRest) {
  // A number too long for any integer type still clamps to 255 instead of counting as unreadable,
  // while "12.5" is no whole number and gives 0, not 12.
  const std::pair<std::string_view, int> cases[] = {
      {"0", 0},
      {"255", 255},
      {"128", 128},
      {" 7", 7},
      {"007", 7},
      {"300", 255},
      {"-5", 0},
      {"abc", 0},
      {"", 0},
      {"12.5", 0},
      {"99999999999999999999999", 255},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ComponentForDisplay(text), value) << text;
}

}  // namespace
}  // namespace ravenlog

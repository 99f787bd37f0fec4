#include "conversion/channels.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ravenlog {
namespace {

TEST(ChannelForCode, ClassifiesEveryCodeOfTheTable) {
  const std::pair<std::string_view, Channel> cases[] = {
      {"52", Channel::System},       {"49", Channel::GeneralChat}, {"50", Channel::Private},
      {"67", Channel::TradeChat},    {"60", Channel::ClanChat},    {"68", Channel::AllianceChat},
      {"55", Channel::Combat},       {"53", Channel::Combat},      {"62", Channel::Combat},
      {"61", Channel::Combat},       {"", Channel::Other},         {"5", Channel::Other},
      {"AB", Channel::Other},        {" 5", Channel::Other},       {"00", Channel::Other},
      {"99", Channel::Other},        {"25", Channel::Other},       {"521", Channel::Other},
      {"6", Channel::Other},         {"54", Channel::Other},       {"63", Channel::Other},
  };
  for (const auto& [code, channel] : cases) {
    EXPECT_EQ(ChannelForCode(code), channel) << "code '" << code << "'";
  }
}

TEST(ChannelTable, EveryPrefixOpensAParagraphAndEndsWithASpace) {
  for (const ChannelInfo& info : ChannelTable) {
    EXPECT_TRUE(info.prefix.starts_with("\\par")) << info.prefix;
    EXPECT_TRUE(info.prefix.ends_with("\\cf" + std::to_string(info.colourSlot) + " ")) << info.prefix;
    EXPECT_EQ(info.colourSlot, ChannelIndex(info.channel) + 1);
    EXPECT_EQ(info.prefix.find("\\b") != std::string_view::npos, info.bold);
    EXPECT_EQ(info.suffix, info.bold ? " \\b0\\cf0" : " \\cf0");
  }
  EXPECT_TRUE(ChannelTable[0].bold && ChannelTable[2].bold);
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
  EXPECT_THROW(settings.at(11, 0), std::out_of_range);
  EXPECT_THROW(settings.at(-1, 0), std::out_of_range);
  EXPECT_THROW(settings.at(0, 4), std::out_of_range);
}

TEST(FlagShown, OnlyTheWholeNumberOneShows) {
  for (std::string_view shown : {"1", " 1", "01", "1 ", "\t1", "0001"}) EXPECT_TRUE(FlagShown(shown)) << shown;
  for (std::string_view hidden : {"0", "2", "", " ", "-1", "+1", "1.0", "1a", "x", "11", "10"}) {
    EXPECT_FALSE(FlagShown(hidden)) << hidden;
  }
}

TEST(ComponentForDisplay, ClampsWholeNumbersAndZeroesTheRest) {
  const std::pair<std::string_view, int> cases[] = {
      {"0", 0},    {"255", 255}, {"128", 128}, {" 7", 7},    {"007", 7},  {"300", 255},
      {"-5", 0},   {"abc", 0},   {"", 0},      {"12.5", 0},  {"99999999999999999999999", 255},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(ComponentForDisplay(text), value) << text;
}

}  // namespace
}  // namespace ravenlog

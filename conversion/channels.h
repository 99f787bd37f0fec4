#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ravenlog {

// The eight channels a log line can belong to. The number is also the row in ChannelSettings,
// the row of the options window and one less than the colour slot in the document.
enum class Channel : std::uint8_t {
  System = 0,
  GeneralChat = 1,
  Private = 2,
  TradeChat = 3,
  ClanChat = 4,
  AllianceChat = 5,
  Combat = 6,
  Other = 7,
};

inline constexpr int kChannelCount = 8;

constexpr int ChannelIndex(Channel channel) { return static_cast<int>(channel); }

struct ChannelInfo {
  Channel channel;
  std::string_view name;  // caption in the options window, UTF-8
  int colourSlot;         // entry of the document's colour table
  bool bold;
  std::string_view prefix;  // RTF put before the text of each line
  std::string_view suffix;  // RTF put after it
};

// Every prefix ends with a space so that digits at the start of a message text can never run
// into the colour number ("\cf1" followed by "100 gold" would read as colour 1100).
inline constexpr std::array<ChannelInfo, kChannelCount> ChannelTable{{
    {Channel::System, "Системные", 1, true, "\\par\\b\\cf1 ", " \\b0\\cf0"},
    {Channel::GeneralChat, "Общий чат", 2, false, "\\par\\cf2 ", " \\cf0"},
    {Channel::Private, "Приват", 3, true, "\\par\\b\\cf3 ", " \\b0\\cf0"},
    {Channel::TradeChat, "Торговый чат", 4, false, "\\par\\cf4 ", " \\cf0"},
    {Channel::ClanChat, "Клановый чат", 5, false, "\\par\\cf5 ", " \\cf0"},
    {Channel::AllianceChat, "Чат Альянса", 6, false, "\\par\\cf6 ", " \\cf0"},
    {Channel::Combat, "Бой", 7, false, "\\par\\cf7 ", " \\cf0"},
    {Channel::Other, "Остальное", 8, false, "\\par\\cf8 ", " \\cf0"},
}};

constexpr const ChannelInfo& InfoOf(Channel channel) { return ChannelTable[ChannelIndex(channel)]; }

// Classifies a message-type code (normally two characters, shorter for short lines).
Channel ChannelForCode(std::string_view code);

// True when a flag text reads as the whole number 1 once surrounding spaces are removed
// ("1", " 1", "01"); any other text hides the channel.
bool FlagShown(std::string_view flag);

// A colour component as the options window shows it: a whole number clamped to 0..255, and 0 for
// any text that is not a whole number.
int ComponentForDisplay(std::string_view text);

// The process-wide table of per-channel settings: 11 rows of 4 texts (column 0 the shown flag,
// columns 1 to 3 red, green and blue). Rows 8 to 10 exist but nothing reads them.
class ChannelSettings {
 public:
  static constexpr int kRows = 11;
  static constexpr int kColumns = 4;

  // Every text empty. Not defaulted: clang 14 crashes evaluating a static instance's constant
  // initialisation when the constructor is constexpr.
  ChannelSettings() {}

  // Rows 0 to 7 shown and black; rows 8 to 10 untouched.
  void setDefaults();

  // A row outside 0..10 or a column outside 0..3 is a programming fault: throws std::out_of_range.
  const std::string& at(int row, int column) const;
  std::string& at(int row, int column);

  bool shown(Channel channel) const { return FlagShown(at(ChannelIndex(channel), 0)); }

  bool operator==(const ChannelSettings& other) const { return cells_ == other.cells_; }

 private:
  std::array<std::array<std::string, kColumns>, kRows> cells_;
};

// The one table of the running program. Tests and tools make their own tables instead.
ChannelSettings& ProcessChannelSettings();

}  // namespace ravenlog

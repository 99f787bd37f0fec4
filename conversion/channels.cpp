/*
 * Maps two-character message codes to channels and interprets per-channel settings, which are kept
 * as raw text. Nothing is checked when a cell is written: FlagShown and ComponentForDisplay give
 * the text its meaning at each read, so an unreadable flag hides its channel and an unreadable
 * colour component becomes 0. A new table has empty cells, which hides every channel until
 * setDefaults or a caller fills the flags.
 */
#include "conversion/channels.h"

#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace ravenlog {

Channel ChannelForCode(std::string_view code) {
  // This test comes first because short lines give shorter codes, and code[1] is read below.
  if (code.size() != 2) return Channel::Other;
  switch (code[0]) {
    case '4':
      if (code[1] == '9') return Channel::GeneralChat;
      break;
    case '5':
      switch (code[1]) {
        case '0': return Channel::Private;
        case '2': return Channel::System;
        case '3':
        case '5': return Channel::Combat;
        default: break;
      }
      break;
    case '6':
      switch (code[1]) {
        case '0': return Channel::ClanChat;
        case '1':
        case '2': return Channel::Combat;
        case '7': return Channel::TradeChat;
        case '8': return Channel::AllianceChat;
        default: break;
      }
      break;
    default: break;
  }
  return Channel::Other;
}

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A whole decimal number with an optional sign, saturated to the range of long long.
bool ParseWhole(std::string_view text, long long& value) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  long long magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // From a tenth of the maximum on, further digits are checked but no longer added, so the
    // multiplication cannot overflow. The value kept is still far above 255, so
    // ComponentForDisplay clamps it correctly.
    if (magnitude < std::numeric_limits<long long>::max() / 10) magnitude = magnitude * 10 + (c - '0');
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool FlagShown(std::string_view flag) {
  flag = Trim(flag);
  // Digits only: a sign or a fraction is not the number 1 as the program writes it.
  if (flag.empty()) return false;
  for (char c : flag) {
    if (c < '0' || c > '9') return false;
  }
  while (flag.size() > 1 && flag.front() == '0') flag.remove_prefix(1);
  // The loop above keeps the last digit: "001" becomes "1" and matches, "00" becomes "0" and does
  // not.
  return flag == "1";
}

int ComponentForDisplay(std::string_view text) {
  long long value = 0;
  if (!ParseWhole(text, value)) return 0;
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<int>(value);
}

void ChannelSettings::setDefaults() {
  for (int row = 0; row < kChannelCount; ++row) {
    cells_[row][0] = "1";
    cells_[row][1] = "0";
    cells_[row][2] = "0";
    cells_[row][3] = "0";
  }
}

const std::string& ChannelSettings::at(int row, int column) const {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) {
    throw std::out_of_range("ChannelSettings: no cell (" + std::to_string(row) + ", " + std::to_string(column) +
                            ")");
  }
  return cells_[row][column];
}

std::string& ChannelSettings::at(int row, int column) {
  // Reuses the range check of the const overload; the cast is allowed because this object is not
  // const.
  return const_cast<std::string&>(std::as_const(*this).at(row, column));
}

ChannelSettings& ProcessChannelSettings() {
  static ChannelSettings settings;
  return settings;
}

}  // namespace ravenlog

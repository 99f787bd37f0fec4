/*
 * Gathers the red, green and blue of one entry at a time in shared fields, which endEntry stores
 * as a colour and resets for the next entry.
 */
#include "rtf/colour_table.h"

#include <algorithm>
#include <cstddef>

namespace ravenlog::rtf {
namespace {

constexpr std::size_t kMaxColours = 1 << 16;

}  // namespace

void ColourTable::clear() {
  colours_.clear();
  colourSet_ = false;
  red_ = green_ = blue_ = 0;
}

void ColourTable::setRed(int value) {
  red_ = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  // Set for 0 too, so explicit black stays apart from an entry without components.
  colourSet_ = true;
}

void ColourTable::setGreen(int value) {
  green_ = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  colourSet_ = true;
}

void ColourTable::setBlue(int value) {
  blue_ = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
  colourSet_ = true;
}

void ColourTable::endEntry() {
  if (colours_.size() < kMaxColours) {
    colours_.push_back(colourSet_ ? TextColour(Colour{red_, green_, blue_}) : kDefaultColour);
  }
  colourSet_ = false;
  red_ = green_ = blue_ = 0;
}

}  // namespace ravenlog::rtf

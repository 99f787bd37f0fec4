#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rtf/document.h"

namespace ravenlog::rtf {

// The entries of a document's \colortbl, and the colour a \cfN gives.
class ColourTable {
 public:
  // \colortbl: a new table replaces the one before.
  void clear();
  // \redN, \greenN, \blueN of the entry being read, clamped to 0..255.
  void setRed(int value);
  void setGreen(int value);
  void setBlue(int value);
  // ';' ends an entry; one without any component stands for the default colour. Entries beyond
  // the first 65536 are dropped.
  void endEntry();
  // The colour of \cfN: entry 0 and entries the table does not hold are the default colour.
  TextColour at(int index) const {
    if (index <= 0 || static_cast<std::size_t>(index) >= colours_.size()) return kDefaultColour;
    return colours_[static_cast<std::size_t>(index)];
  }

 private:
  std::vector<TextColour> colours_;
  bool colourSet_ = false;
  std::uint8_t red_ = 0, green_ = 0, blue_ = 0;
};

}  // namespace ravenlog::rtf

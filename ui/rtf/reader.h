#pragma once

#include <string_view>

#include "ui/rtf/document.h"

namespace ravenlog::rtf {

// Reads an RTF document (bytes as stored). Never fails: malformed input gives whatever text could
// be recovered, in linear time and memory.
Document ReadRtf(std::string_view rtf);

}  // namespace ravenlog::rtf

#pragma once

#include <string_view>

#include "rtf/document.h"

namespace ravenlog::rtf {

// Reads an RTF document (bytes as stored). Never fails: malformed input gives whatever text could
// be recovered, in linear time and memory. \line, \cell, \page and \sect end a paragraph like
// \par, so every line the view shows is a paragraph of the model; \~ is U+00A0, \_ U+2011.
Document ReadRtf(std::string_view rtf);

}  // namespace ravenlog::rtf

#pragma once

#include <string>

#include "rtf/document.h"

namespace ravenlog::rtf {

// The whole document as RTF; ReadRtf(WriteRtf(d)) has the same content as d.
std::string WriteRtf(const Document& document);

// The text between two places (from <= to, clamped to the document) as RTF.
std::string WriteRtf(const Document& document, TextPos from, TextPos to);

}  // namespace ravenlog::rtf

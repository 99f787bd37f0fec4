#pragma once

#include "common/byte_buffer.h"
#include "rtf/document.h"

namespace ravenlog::rtf {

// The whole document as RTF; ReadRtf(WriteRtf(d)) has the same content as d. A whole log's RTF
// is a few hundred MB, so it comes in the buffer it was written into; take() it where a
// std::string is needed.
ByteBuffer WriteRtf(const Document& document);

// The text between two places (from <= to, clamped to the document) as RTF.
ByteBuffer WriteRtf(const Document& document, TextPos from, TextPos to);

}  // namespace ravenlog::rtf

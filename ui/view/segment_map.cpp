/*
 * Splits paragraph text into layout-sized segments and converts between segment numbers,
 * paragraphs and byte offsets. An entry is stored just for a segment that begins at a cut, in
 * rising order of segment, paragraph and offset, so lookups are binary searches that use the
 * number of entries before the hit. They also read the document, so a reset must come first, and
 * again after the text changes.
 */
#include "ui/view/segment_map.h"

#include <algorithm>
#include <string_view>

#include "common/utf8.h"

namespace ravenlog::view {

void SegmentMap::reset(const rtf::Document& document) { resetFrom(document, 0); }

void SegmentMap::resetFrom(const rtf::Document& document, std::size_t paragraph) {
  document_ = &document;
  // An entry's number depends only on the paragraphs up to its own, so the entries kept here stay
  // right whatever follows them.
  extras_.erase(std::lower_bound(extras_.begin(), extras_.end(), paragraph,
                                 [](const Extra& e, std::size_t p) { return e.paragraph < p; }),
                extras_.end());
  const std::size_t paragraphs = document.paragraphCount();
  for (std::size_t p = paragraph; p < paragraphs; ++p) {
    const std::string_view text = document.paragraphBytes(p);
    // A single-byte paragraph may be cut at any byte, a UTF-8 one at a character's start.
    const bool utf8 = document.paragraphEncoding(p) == rtf::TextEncoding::Utf8;
    std::size_t pos = 0;
    while (text.size() - pos > kMaxBytes) {
      std::size_t cut = pos + (utf8 ? CharBoundaryAtOrBefore(text.substr(pos), kMaxBytes) : kMaxBytes);
      // Prefer a cut after a blank; the layouts move each cut to the start of its line anyway.
      const std::size_t lookBack = std::min<std::size_t>(512, cut - pos);
      const std::size_t blank = text.substr(cut - lookBack, lookBack).rfind(' ');
      // The blank stays with the piece before the cut: for a cut at 8192 and a blank at byte 8180,
      // the next piece begins at 8181.
      if (blank != std::string_view::npos) cut = cut - lookBack + blank + 1;
      if (cut <= pos) cut = pos + kMaxBytes;  // no character boundary: invalid UTF-8
      // Each earlier cut pushes later segments up by one. Paragraph 0 with 20000 single-byte
      // characters and no blanks is cut at 8192 and 16384, which become segments 1 and 2;
      // paragraph 1 is then segment 3.
      extras_.push_back(Extra{p + extras_.size() + 1, p, cut});
      pos = cut;
    }
  }
  count_ = paragraphs + extras_.size();
}

Segment SegmentMap::at(std::size_t index) const {
  auto next = std::upper_bound(extras_.begin(), extras_.end(), index,
                               [](std::size_t i, const Extra& e) { return i < e.index; });
  Segment s;
  if (next != extras_.begin() && std::prev(next)->index == index) {
    s.paragraph = std::prev(next)->paragraph;
    s.begin = std::prev(next)->begin;
  } else {
    // No cut starts this segment, so it opens a paragraph; taking off the cuts before it tells
    // which: segment 3 after two cuts is paragraph 1.
    s.paragraph = index - static_cast<std::size_t>(next - extras_.begin());
    s.begin = 0;
  }
  if (next != extras_.end() && next->index == index + 1) {
    s.end = next->begin;
  } else {
    s.end = document_->paragraphSize(s.paragraph);
  }
  return s;
}

std::size_t SegmentMap::firstOf(std::size_t paragraph) const {
  auto before = std::lower_bound(extras_.begin(), extras_.end(), paragraph,
                                 [](const Extra& e, std::size_t p) { return e.paragraph < p; });
  return paragraph + static_cast<std::size_t>(before - extras_.begin());
}

std::size_t SegmentMap::cutBefore(std::size_t index) const {
  auto next = std::upper_bound(extras_.begin(), extras_.end(), index,
                               [](std::size_t i, const Extra& e) { return i < e.index; });
  return static_cast<std::size_t>(next - extras_.begin()) - 1;
}

std::size_t SegmentMap::indexOf(rtf::TextPos pos) const {
  auto first = std::lower_bound(extras_.begin(), extras_.end(), pos.paragraph,
                                [](const Extra& e, std::size_t p) { return e.paragraph < p; });
  auto last = std::upper_bound(first, extras_.end(), pos.paragraph,
                               [](std::size_t p, const Extra& e) { return p < e.paragraph; });
  auto inside =
      std::upper_bound(first, last, pos.offset, [](std::size_t o, const Extra& e) { return o < e.begin; });
  return pos.paragraph + static_cast<std::size_t>(inside - extras_.begin());
}

}  // namespace ravenlog::view

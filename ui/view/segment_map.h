#pragma once

#include <cstddef>
#include <vector>

#include "rtf/document.h"

namespace ravenlog::view {

// A byte range [begin, end) of one paragraph's text.
struct Segment {
  std::size_t paragraph = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Cuts overlong paragraphs into segments of at most kMaxBytes so that no single text layout
// grows huge; every other paragraph is one segment. Segments are the view's unit of layout and
// of vertical scrolling. Only the cut paragraphs cost memory. These cuts are nominal: the layouts
// move each to the start of the wrapped line that holds it (LayoutCache::segmentAt), so that
// the pieces of a paragraph wrap as the whole paragraph does.
class SegmentMap {
 public:
  static constexpr std::size_t kMaxBytes = 8192;

  // The document must outlive the map (or the next reset).
  void reset(const rtf::Document& document);
  // The document's paragraphs from `paragraph` on changed (added, dropped or replaced), those
  // before it did not: only the changed ones are cut anew.
  void resetFrom(const rtf::Document& document, std::size_t paragraph);
  std::size_t count() const { return count_; }
  Segment at(std::size_t index) const;
  std::size_t firstOf(std::size_t paragraph) const;
  // The segment that holds pos; a cut belongs to the segment after it, a paragraph's end to its
  // last.
  std::size_t indexOf(rtf::TextPos pos) const;
  std::size_t memoryBytes() const { return extras_.capacity() * sizeof(Extra); }
  // The segments that do not start their paragraph, numbered in order: the cut before segment
  // `index`, which must be one of them, and how many there are.
  std::size_t cutBefore(std::size_t index) const;
  std::size_t cutCount() const { return extras_.size(); }
  // The segment after cut number `cut`.
  std::size_t segmentAfterCut(std::size_t cut) const { return extras_[cut].index; }

 private:
  // A segment that does not start its paragraph.
  struct Extra {
    std::size_t index;
    std::size_t paragraph;
    std::size_t begin;
  };
  const rtf::Document* document_ = nullptr;
  std::vector<Extra> extras_;
  std::size_t count_ = 0;
};

}  // namespace ravenlog::view

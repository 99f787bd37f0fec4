#pragma once

#include <QTextLayout>
#include <algorithm>
#include <compare>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>

#include "rtf/document.h"
#include "ui/view/segment_map.h"
#include "ui/view/view_text.h"

namespace ravenlog::view {

class StyleTable;

// The top edge of a viewport: a segment and a pixel offset inside it; {count, 0} is the end of
// the document.
struct ScrollPos {
  std::size_t segment = 0;
  int offset = 0;
  auto operator<=>(const ScrollPos&) const = default;
};

// One segment laid out: its text as the layout has it, the layout, and its height in pixels
// (at least 1, also without text).
struct SegmentLayout {
  Segment segment;
  DecodedText decoded;
  QTextLayout layout;
  int height = 0;

  qsizetype unitOf(std::size_t paragraphOffset) const {
    return decoded.unitOf(paragraphOffset - std::min(paragraphOffset, segment.begin));
  }
  rtf::TextPos posOf(qsizetype unit) const {
    unit = std::clamp<qsizetype>(unit, 0, decoded.text.size());
    return {segment.paragraph, segment.begin + decoded.byteOf[static_cast<std::size_t>(unit)]};
  }
  // The line that shows a unit; the last line for the end of the text.
  int lineOf(qsizetype unit) const;
};

// The layouts of a document's segments at one width, made when first asked for and kept while
// they are near the viewport, and the vertical geometry that follows from their heights. Needs a
// QGuiApplication for the fonts, no widget.
class LayoutCache {
 public:
  // A narrower width still wraps, just very often.
  static constexpr int kMinWidth = 16;
  // Laid-out segments kept besides the visible ones: a page or two either way makes scrolling
  // back cheap; more would only cost memory.
  static constexpr std::size_t kSpare = 96;

  // Both must outlive the cache. Call reset() after the document changes, clear() after the
  // styles do.
  LayoutCache(const rtf::Document& document, const StyleTable& styles);

  // Cuts the document into segments anew and drops every layout.
  void reset();
  // After paragraphs [from, to) of the document were replaced by `count` others: only what
  // changed is cut anew and laid out again; the layouts before it stay.
  void replaced(std::size_t from, std::size_t to, std::size_t count);
  // Drops every layout.
  void clear();
  // Layouts of another width are of no use: a new width drops them.
  void setWidth(int width);
  int width() const { return width_; }

  const rtf::Document& document() const { return document_; }
  const SegmentMap& segments() const { return segments_; }
  std::size_t count() const { return segments_.count(); }
  SegmentLayout& layoutOf(std::size_t index);
  int heightOf(std::size_t index) { return layoutOf(index).height; }
  // How many layouts are held.
  std::size_t size() const { return layouts_.size(); }

  // pos moved by dy pixels, held between the document's start and its end ({count, 0}).
  ScrollPos moveBy(ScrollPos pos, long long dy);
  // The lowest top: the one that puts the end of the document at the bottom of a viewport of
  // that height.
  ScrollPos maxTop(int viewportHeight);

  // Drops the layouts more than kSpare segments away from the shown ones, once there are enough
  // of them; called at every paint, so that each frees a page's worth at most.
  void prune(std::size_t top, std::size_t shown);

  // The segments and the layouts, in bytes.
  std::size_t memoryBytes() const;

 private:
  std::unique_ptr<SegmentLayout> makeLayout(std::size_t index) const;

  const rtf::Document& document_;
  const StyleTable& styles_;
  SegmentMap segments_;
  int width_ = kMinWidth;
  std::unordered_map<std::size_t, std::unique_ptr<SegmentLayout>> layouts_;
  std::optional<ScrollPos> maxTop_;
  int maxTopHeight_ = 0;  // the viewport height maxTop_ is for
};

}  // namespace ravenlog::view

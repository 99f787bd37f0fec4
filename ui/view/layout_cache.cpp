#include "ui/view/layout_cache.h"

#include <QList>
#include <QTextOption>
#include <cmath>
#include <iterator>
#include <string_view>

#include "ui/view/style_formats.h"

namespace ravenlog::view {

int SegmentLayout::lineOf(qsizetype unit) const {
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    if (unit < line.textStart() + line.textLength()) return i;
  }
  return std::max(0, layout.lineCount() - 1);
}

LayoutCache::LayoutCache(const rtf::Document& document, const StyleTable& styles)
    : document_(document), styles_(styles) {
  segments_.reset(document_);
}

void LayoutCache::reset() {
  segments_.reset(document_);
  clear();
}

void LayoutCache::replaced(std::size_t from, std::size_t to, std::size_t count) {
  // The segments of the old paragraphs, in the old numbering.
  const std::size_t first = segments_.firstOf(from);
  const std::size_t last = segments_.firstOf(to);
  const bool sameShape = count == to - from && last - first == count && [&] {
    for (std::size_t p = from; p < from + count; ++p) {
      if (document_.paragraphText(p).size() > SegmentMap::kMaxBytes) return false;
    }
    return true;
  }();
  if (sameShape) {
    // One segment for one: only their layouts go.
    for (std::size_t s = first; s < last; ++s) layouts_.erase(s);
  } else {
    segments_.resetFrom(document_, from);
    for (auto it = layouts_.begin(); it != layouts_.end();) {
      it = it->first >= first ? layouts_.erase(it) : std::next(it);
    }
  }
  maxTop_.reset();
}

void LayoutCache::clear() {
  layouts_.clear();
  maxTop_.reset();
}

void LayoutCache::setWidth(int width) {
  width = std::max(kMinWidth, width);
  if (width == width_) return;
  clear();
  width_ = width;
}

SegmentLayout& LayoutCache::layoutOf(std::size_t index) {
  auto& slot = layouts_[index];
  if (!slot) slot = makeLayout(index);
  return *slot;
}

std::unique_ptr<SegmentLayout> LayoutCache::makeLayout(std::size_t index) const {
  auto out = std::make_unique<SegmentLayout>();
  out->segment = segments_.at(index);
  const Segment& s = out->segment;
  const std::string_view text = document_.paragraphText(s.paragraph).substr(s.begin, s.end - s.begin);
  out->decoded = DecodeUtf8(text);

  QList<QTextLayout::FormatRange> ranges;
  QFont font = styles_.baseFont();
  for (const rtf::RunExtent run : document_.runExtents(s.paragraph, s.begin, s.end)) {
    const qsizetype from = out->unitOf(run.begin), to = out->unitOf(run.end);
    if (from >= to) continue;
    const QTextCharFormat& format = styles_.format(run.style);
    if (ranges.isEmpty()) font = format.font();
    ranges.append({static_cast<int>(from), static_cast<int>(to - from), format});
  }
  QTextLayout& layout = out->layout;
  layout.setText(out->decoded.text);
  layout.setFont(font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setFormats(ranges);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width_);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  out->height = std::max(1, static_cast<int>(std::ceil(y)));
  return out;
}

ScrollPos LayoutCache::moveBy(ScrollPos pos, long long dy) {
  if (count() == 0) return {};
  long long offset = pos.offset + dy;
  std::size_t segment = pos.segment;
  while (offset < 0) {
    if (segment == 0) {
      offset = 0;
      break;
    }
    --segment;
    offset += heightOf(segment);
  }
  while (segment < count() && offset >= heightOf(segment)) {
    offset -= heightOf(segment);
    ++segment;
  }
  if (segment >= count()) return {count(), 0};
  return {segment, static_cast<int>(offset)};
}

ScrollPos LayoutCache::maxTop(int viewportHeight) {
  if (!maxTop_ || maxTopHeight_ != viewportHeight) {
    maxTop_ = moveBy({count(), 0}, -viewportHeight);
    maxTopHeight_ = viewportHeight;
  }
  return *maxTop_;
}

void LayoutCache::prune(std::size_t top, std::size_t shown) {
  if (layouts_.size() <= shown + 2 * kSpare) return;
  const std::size_t first = top > kSpare ? top - kSpare : 0;
  const std::size_t last = top + shown + kSpare;
  for (auto it = layouts_.begin(); it != layouts_.end();) {
    it = it->first < first || it->first > last ? layouts_.erase(it) : std::next(it);
  }
}

std::size_t LayoutCache::memoryBytes() const {
  std::size_t bytes = segments_.memoryBytes();
  for (const auto& [index, layout] : layouts_) {
    // The decoded text, its offsets, and the layout's glyphs, advances, offsets and clusters
    // (about 40 bytes per character).
    bytes += sizeof(SegmentLayout) + static_cast<std::size_t>(layout->decoded.text.capacity()) * 2 +
             layout->decoded.byteOf.capacity() * sizeof(std::uint32_t) +
             static_cast<std::size_t>(layout->decoded.text.size()) * 40;
  }
  return bytes;
}

}  // namespace ravenlog::view

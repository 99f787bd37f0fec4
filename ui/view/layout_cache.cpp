#include "ui/view/layout_cache.h"

#include <QElapsedTimer>
#include <QList>
#include <QPainter>
#include <QTextOption>
#include <cmath>
#include <iterator>
#include <string_view>

#include "ui/view/style_formats.h"

namespace ravenlog::view {

namespace {

// Text laid out past a piece's nominal end, so that the lines up to the one that holds the cut
// break as in the whole paragraph; doubled while it is not enough.
constexpr std::size_t kLookahead = 2048;
// Lines laid out after the one that holds the cut: a line's break depends on the text that
// follows it, up to about a line's length.
constexpr int kLinesAfterCut = 2;
// Layouts kept of those made on the way to a far piece.
constexpr std::size_t kKeptOnTheWay = 4;

}  // namespace

int SegmentLayout::lineOf(qsizetype unit) const {
  for (int i = 0; i < lines; ++i) {
    const QTextLine line = layout.lineAt(i);
    if (unit < line.textStart() + line.textLength()) return i;
  }
  return std::max(0, lines - 1);
}

void SegmentLayout::draw(QPainter* painter, QPointF at, const QList<QTextLayout::FormatRange>& selections,
                         const QRectF& area) const {
  if (lines == layout.lineCount()) {
    layout.draw(painter, at, selections, area);
    return;
  }
  // The lines past the piece's own are the next piece's to draw; a layout draws no line that
  // starts below its clip. (Positions are in 64ths of a pixel.)
  const QRectF own = QRectF(area.left(), at.y(), area.width(), bottom - 1.0 / 128) & area;
  if (own.isEmpty()) return;
  layout.draw(painter, at, selections, own);
}

LayoutCache::LayoutCache(const rtf::Document& document, const StyleTable& styles)
    : document_(&document), styles_(styles) {
  segments_.reset(*document_);
  clear();
}

void LayoutCache::reset() {
  segments_.reset(*document_);
  clear();
}

void LayoutCache::reset(const rtf::Document& document) {
  document_ = &document;
  reset();
}

void LayoutCache::replaced(std::size_t from, std::size_t to, std::size_t count) {
  // The segments of the old paragraphs, in the old numbering.
  const std::size_t first = segments_.firstOf(from);
  const std::size_t last = segments_.firstOf(to);
  const bool sameShape = count == to - from && last - first == count && [&] {
    for (std::size_t p = from; p < from + count; ++p) {
      if (document_->paragraphSize(p) > SegmentMap::kMaxBytes) return false;
    }
    return true;
  }();
  if (sameShape) {
    // One segment for one: only their layouts go.
    for (std::size_t s = first; s < last; ++s) layouts_.erase(s);
  } else {
    // The cuts before `from` (one for each segment there beyond the first of its paragraph) keep
    // the starts found for them; those of the changed paragraphs are found anew.
    const std::size_t keptCuts = first - from;
    segments_.resetFrom(*document_, from);
    begins_.resize(keptCuts);
    begins_.resize(segments_.cutCount(), kUnknown);
    fractions_.resize(keptCuts);
    fractions_.resize(segments_.cutCount(), 0);
    firstUnknown_ = std::min(firstUnknown_, keptCuts);
    std::erase_if(guesses_, [keptCuts](const auto& entry) { return entry.first >= keptCuts; });
    std::erase_if(pixelsPerByte_, [from](const auto& entry) { return entry.first >= from; });
    std::erase_if(layouts_, [first](const auto& entry) { return entry.first >= first; });
  }
  maxTop_.reset();
}

void LayoutCache::clear() {
  layouts_.clear();
  maxTop_.reset();
  // Where the pieces begin depends on the fonts and the width.
  begins_.assign(segments_.cutCount(), kUnknown);
  fractions_.assign(segments_.cutCount(), 0);
  firstUnknown_ = 0;
  guesses_.clear();
  pixelsPerByte_.clear();
}

void LayoutCache::setWidth(int width) {
  width = std::max(kMinWidth, width);
  if (width == width_) return;
  clear();
  width_ = width;
}

qreal LayoutCache::beginFraction(std::size_t index) const {
  return segments_.at(index).begin == 0 ? 0 : fractions_[segments_.cutBefore(index)] / 64.0;
}

bool LayoutCache::beginKnown(std::size_t index) const {
  return segments_.at(index).begin == 0 || begins_[segments_.cutBefore(index)] != kUnknown;
}

std::size_t LayoutCache::beginOf(std::size_t index, bool keep) {
  const Segment nominal = segments_.at(index);
  if (nominal.begin == 0) return 0;
  const std::size_t cut = segments_.cutBefore(index);
  if (begins_[cut] != kUnknown) return begins_[cut];
  if (const auto guess = guesses_.find(cut); guess != guesses_.end()) return guess->second;
  // The pieces of a paragraph are consecutive, its cuts too: lay out from the last piece whose
  // start is known or guessed, each layout telling the next one's start.
  std::size_t from = index - 1;
  while (!beginKnown(from) && !guesses_.contains(segments_.cutBefore(from))) {
    if (index - from >= kPiecesPerJump) {
      // Too far to lay out now: the first line starts after a blank near the cut, so that a
      // word is seldom broken, until findStarts() gets here.
      const std::string_view text = document_->paragraphBytes(nominal.paragraph);
      const std::size_t blank = text.substr(0, std::min(text.size(), nominal.begin + 64)).find(' ', nominal.begin);
      const std::size_t guess =
          blank != std::string_view::npos && blank + 1 < nominal.end ? blank + 1 : nominal.begin;
      guesses_[cut] = static_cast<std::uint32_t>(rtf::CharStart(*document_, nominal.paragraph, guess));
      return guesses_[cut];
    }
    --from;
  }
  for (std::size_t s = from; s < index; ++s) {
    if (begins_[segments_.cutBefore(s + 1)] != kUnknown) continue;
    std::unique_ptr<SegmentLayout> layout = makeLayout(s);
    // Only the pieces just before the one asked for are likely to be shown next; a long
    // way's layouts would hold gigabytes.
    if (keep && index - s <= kKeptOnTheWay) layouts_.try_emplace(s, std::move(layout));
  }
  return begins_[cut] != kUnknown ? begins_[cut] : guesses_.at(cut);
}

void LayoutCache::dropGuesses(std::size_t cut) {
  for (std::size_t c = cut; c < begins_.size() && guesses_.erase(c) > 0; ++c) {
    const std::size_t after = segments_.segmentAfterCut(c);
    layouts_.erase(after - 1);
    layouts_.erase(after);
    if (c + 1 < begins_.size() && segments_.segmentAfterCut(c + 1) != after + 1) break;  // another paragraph's
  }
  ++guessesReplaced_;
  maxTop_.reset();
}

Segment LayoutCache::segmentAt(std::size_t index) {
  Segment s = segments_.at(index);
  const std::size_t nominalEnd = s.end;
  s.begin = beginOf(index);
  s.end = nominalEnd == document_->paragraphSize(s.paragraph) ? nominalEnd : beginOf(index + 1);
  return s;
}

std::size_t LayoutCache::segmentOf(rtf::TextPos pos) {
  std::size_t index = segments_.indexOf(pos);
  // A piece begins at or before its nominal cut, so pos may lie in a later piece than the cut
  // says; or after it when the start is guessed, so in an earlier one.
  while (index > 0 && segments_.at(index).begin != 0 && beginOf(index) > pos.offset) --index;
  while (index + 1 < count() && segments_.at(index + 1).begin != 0 && beginOf(index + 1) <= pos.offset) ++index;
  return index;
}

SegmentLayout& LayoutCache::layoutOf(std::size_t index) {
  auto it = layouts_.find(index);
  if (it == layouts_.end()) {
    beginOf(index);
    it = layouts_.try_emplace(index, makeLayout(index)).first;
  }
  return *it->second;
}

int LayoutCache::heightOf(std::size_t index) {
  if (const auto it = layouts_.find(index); it != layouts_.end()) return it->second->height;
  // A guessed start too: a provisional piece keeps its height when pruned and laid out again.
  if (beginKnown(index) || guesses_.contains(segments_.cutBefore(index))) return layoutOf(index).height;
  return estimatedHeight(index);
}

int LayoutCache::estimatedHeight(std::size_t index) {
  const Segment nominal = segments_.at(index);
  auto [it, added] = pixelsPerByte_.try_emplace(nominal.paragraph, 0.0);
  if (added) {
    const SegmentLayout& first = layoutOf(segments_.firstOf(nominal.paragraph));
    it->second = static_cast<double>(first.height) /
                 static_cast<double>(std::max<std::size_t>(1, first.segment.end - first.segment.begin));
  }
  return std::max(1, static_cast<int>(std::lround(it->second * static_cast<double>(nominal.end - nominal.begin))));
}

std::unique_ptr<SegmentLayout> LayoutCache::makeLayout(std::size_t index) {
  auto out = std::make_unique<SegmentLayout>();
  const Segment nominal = segments_.at(index);
  const std::size_t size = document_->paragraphSize(nominal.paragraph);
  const bool last = nominal.end == size;
  const std::size_t begin = beginOf(index);
  const bool guessed = !beginKnown(index);
  const std::size_t cut = nominal.end;  // the next piece's nominal start
  const std::size_t next = last ? 0 : segments_.cutBefore(index + 1);
  // A piece whose successor's start was guessed ends there, its last line maybe short: no text
  // is shown twice or lost.
  const auto forced = last ? guesses_.end() : guesses_.find(next);
  const bool toEnd = last || forced != guesses_.end();
  const std::size_t stop = last ? size : toEnd ? forced->second : 0;
  out->provisional = guessed || (!last && toEnd);
  ++layoutsMade_;
  for (std::size_t lookahead = kLookahead;; lookahead *= 2) {
    const std::size_t end = toEnd ? stop
                            : cut + lookahead >= size
                                ? size
                                : rtf::CharStart(*document_, nominal.paragraph, cut + lookahead);
    out->segment = {nominal.paragraph, begin, end};
    out->decoded = DecodeParagraph(*document_, nominal.paragraph, begin, end);

    QList<QTextLayout::FormatRange> ranges;
    QFont font = styles_.baseFont();
    for (const rtf::RunExtent run : document_->runExtents(nominal.paragraph, begin, end)) {
      const qsizetype from = out->unitOf(run.begin), to = out->unitOf(run.end);
      if (from >= to) continue;
      const QTextCharFormat& format = styles_.format(run.style);
      if (ranges.isEmpty()) font = format.font();
      ranges.append({static_cast<int>(from), static_cast<int>(to - from), format});
    }
    QTextLayout& layout = out->layout;
    layout.clearLayout();
    layout.setText(out->decoded.text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setFormats(ranges);
    layout.setCacheEnabled(true);
    const qsizetype cutUnit = toEnd ? out->decoded.text.size() + 1 : out->unitOf(cut);
    int holdsCut = -1;  // the line with the cut: the next piece's first
    // Pieces are whole pixels high, lines need not be: a piece's lines start below its top by
    // what the lines before it went past the pixel, so that they stand as in the whole paragraph.
    const qreal top = beginFraction(index);
    qreal y = top, ownEnd = top;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width_);
      line.setPosition(QPointF(0, y));
      if (holdsCut < 0 && line.textStart() + line.textLength() > cutUnit) {
        holdsCut = line.lineNumber();
        ownEnd = y;
      }
      y += line.height();
      if (holdsCut >= 0 && line.lineNumber() >= holdsCut + kLinesAfterCut) break;
    }
    layout.endLayout();
    const bool enough = toEnd || end == size || (holdsCut >= 0 && layout.lineCount() > holdsCut + kLinesAfterCut);
    if (!enough) continue;
    if (toEnd) {
      out->lines = layout.lineCount();
      out->endUnit = out->decoded.text.size();
      out->height = std::max(1, static_cast<int>(std::ceil(y)));
      out->bottom = y;
    } else {
      out->lines = holdsCut;
      out->endUnit = layout.lineAt(holdsCut).textStart();
      out->segment.end = begin + out->decoded.byteOf[static_cast<std::size_t>(out->endUnit)];
      out->height = static_cast<int>(std::floor(ownEnd));
      out->bottom = ownEnd;
      if (guessed) {
        guesses_[next] = static_cast<std::uint32_t>(out->segment.end);
      } else {
        begins_[next] = static_cast<std::uint32_t>(out->segment.end);
        fractions_[next] =
            static_cast<std::uint8_t>(std::clamp(std::lround((ownEnd - out->height) * 64), 0L, 63L));
      }
    }
    // The lowest top counted this piece's successor, or this one when provisional, at an
    // estimated height.
    if ((!toEnd || out->provisional) && maxTop_ && index + 1 >= maxTop_->segment) maxTop_.reset();
    return out;
  }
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

ScrollPos LayoutCache::endTop(int viewportHeight) {
  long long covered = 0;
  for (std::size_t s = count(); s > 0 && covered <= viewportHeight;) covered += layoutOf(--s).height;
  return maxTop(viewportHeight);
}

bool LayoutCache::findStarts(int budgetMs) {
  QElapsedTimer timer;
  timer.start();
  do {
    while (firstUnknown_ < begins_.size() && begins_[firstUnknown_] != kUnknown) ++firstUnknown_;
    if (firstUnknown_ == begins_.size()) return false;
    // The real start replaces a guessed one, and what was laid out from it.
    if (guesses_.contains(firstUnknown_)) dropGuesses(firstUnknown_);
    beginOf(segments_.segmentAfterCut(firstUnknown_), false);
  } while (timer.elapsed() < budgetMs);
  return true;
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
  std::size_t bytes = segments_.memoryBytes() + begins_.capacity() * sizeof(std::uint32_t) + fractions_.capacity();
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

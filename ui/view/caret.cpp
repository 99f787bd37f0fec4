/*
 * Turns viewport points into text positions and back, and works out where the caret goes for line,
 * word and character moves. Text offsets are bytes of a paragraph while the Qt layouts count
 * UTF-16 units, so a position passes through unitOf on its way into a layout and through posOf on
 * its way out. Vertical distances are added up from the window's top segment. Nothing is kept here
 * between calls: the layouts live in the LayoutCache and the goal column with the caller.
 */
#include "ui/view/caret.h"

#include <QChar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ui/view/view_text.h"

namespace ravenlog::view {

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

}  // namespace

rtf::TextPos PosAt(LayoutCache& layouts, const TextWindow& window, QPoint point) {
  if (layouts.count() == 0) return {};
  // The top segment starts above the viewport by the pixels already scrolled off: with an offset
  // of 30 its top is at y = -30.
  long long y = -window.top.offset;
  // A point above or below the viewport counts as its first or last pixel row. The inner max keeps
  // the upper bound at 0 for a height of 0, since clamp needs ordered bounds.
  point.setY(std::clamp(point.y(), 0, std::max(0, window.height - 1)));
  for (std::size_t s = window.top.segment; s < layouts.count(); ++s) {
    SegmentLayout& l = layouts.layoutOf(s);
    if (point.y() < y + l.height) {
      const qreal local = point.y() - y;
      int lineIndex = l.lines - 1;
      for (int i = 0; i < l.lines; ++i) {
        if (local < l.layout.lineAt(i).rect().bottom()) {
          lineIndex = i;
          break;
        }
      }
      if (lineIndex < 0) return l.posOf(0);
      return l.posOf(l.layout.lineAt(lineIndex).xToCursor(point.x() - window.left));
    }
    y += l.height;
  }
  return DocumentEnd(layouts.document());
}

// Needs at least one segment, so callers test count() first. The line means nothing when the
// segment has no lines.
Place PlaceOf(LayoutCache& layouts, rtf::TextPos pos) {
  const std::size_t s = layouts.segmentOf(pos);
  SegmentLayout& l = layouts.layoutOf(s);
  return {s, l.lineOf(l.unitOf(pos.offset))};
}

// Adds heights downwards from the top segment and gives up once past the window, so a far segment
// does not cost a walk through the document. With a top offset of 30 and heights 100 and 50, the
// second segment after the top is at 120.
std::optional<long long> SegmentY(LayoutCache& layouts, const TextWindow& window, std::size_t segment) {
  if (segment < window.top.segment) return std::nullopt;
  long long y = -window.top.offset;
  for (std::size_t s = window.top.segment; s < segment; ++s) {
    y += layouts.heightOf(s);
    if (y > window.height) return std::nullopt;
  }
  return y;
}

std::optional<QPoint> CaretPoint(LayoutCache& layouts, const TextWindow& window, rtf::TextPos pos) {
  if (layouts.count() == 0) return std::nullopt;
  const Place place = PlaceOf(layouts, pos);
  SegmentLayout& l = layouts.layoutOf(place.segment);
  const std::optional<long long> y = SegmentY(layouts, window, place.segment);
  if (!y || l.lines == 0) return std::nullopt;
  const QTextLine line = l.layout.lineAt(place.line);
  return QPoint(window.left + static_cast<int>(line.cursorToX(l.unitOf(pos.offset))),
                static_cast<int>(*y + line.rect().center().y()));
}

std::optional<ScrollPos> TopShowing(LayoutCache& layouts, const TextWindow& window, rtf::TextPos pos) {
  if (layouts.count() == 0) return std::nullopt;
  const Place place = PlaceOf(layouts, pos);
  SegmentLayout& l = layouts.layoutOf(place.segment);
  if (l.lines == 0) return std::nullopt;
  const QRectF line = l.layout.lineAt(place.line).rect();
  const ScrollPos lineTop{place.segment, static_cast<int>(line.top())};
  if (lineTop < window.top) return lineTop;
  const std::optional<long long> y = SegmentY(layouts, window, place.segment);
  if (!y || *y + line.bottom() > window.height) {
    // Starts at the line's bottom and goes one window height up, which puts that bottom at the
    // viewport's lower edge. Rounding up keeps a fractional last row in view: 40.3 becomes 41.
    return layouts.moveBy({place.segment, static_cast<int>(std::ceil(line.bottom()))}, -window.height);
  }
  return std::nullopt;
}

rtf::TextPos LineMove(LayoutCache& layouts, rtf::TextPos caret, int direction, std::optional<qreal>& goalX) {
  if (layouts.count() == 0) return {};
  const Place place = PlaceOf(layouts, caret);
  SegmentLayout& l = layouts.layoutOf(place.segment);
  // Taken only when empty, so passing through a short line does not lose the column; a value from
  // an earlier move is used as it stands.
  if (!goalX) goalX = l.layout.lineAt(place.line).cursorToX(l.unitOf(caret.offset));
  std::size_t segment = place.segment;
  int line = place.line + direction;
  if (line < 0) {
    // Up past the pieces one line spans wholly, which show no line of their own.
    do {
      if (segment == 0) return {0, 0};
      --segment;
    } while (layouts.layoutOf(segment).lines == 0);
    line = layouts.layoutOf(segment).lines - 1;
  } else if (line >= l.lines) {
    do {
      if (segment + 1 >= layouts.count()) return DocumentEnd(layouts.document());
      ++segment;
    } while (layouts.layoutOf(segment).lines == 0);
    line = 0;
  }
  SegmentLayout& target = layouts.layoutOf(segment);
  if (target.lines == 0) return target.posOf(0);
  return target.posOf(target.layout.lineAt(std::max(0, line)).xToCursor(*goalX));
}

rtf::TextPos LineEdge(LayoutCache& layouts, rtf::TextPos caret, bool end) {
  if (layouts.count() == 0) return {};
  const Place place = PlaceOf(layouts, caret);
  SegmentLayout& l = layouts.layoutOf(place.segment);
  if (l.lines == 0) return l.posOf(0);
  const QTextLine line = l.layout.lineAt(place.line);
  return l.posOf(end ? line.textStart() + line.textLength() : line.textStart());
}

rtf::TextPos CharMove(LayoutCache& layouts, rtf::TextPos caret, int direction, bool word) {
  if (layouts.count() == 0) return {};
  const rtf::Document& document = layouts.document();
  const std::size_t s = layouts.segmentOf(caret);
  SegmentLayout& l = layouts.layoutOf(s);
  const qsizetype unit = l.unitOf(caret.offset);
  const auto mode = word ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
  if (direction > 0) {
    if (unit < l.endUnit) return l.posOf(l.layout.nextCursorPosition(unit, mode));
    if (caret.paragraph + 1 < document.paragraphCount()) return {caret.paragraph + 1, 0};
    return caret;
  }
  if (unit > 0) return l.posOf(l.layout.previousCursorPosition(unit, mode));
  if (l.segment.begin > 0) {
    // Into the piece before, past those one line spans wholly (they end where they begin).
    std::size_t before = s - 1;
    while (layouts.layoutOf(before).endUnit == 0 && layouts.layoutOf(before).segment.begin > 0) --before;
    SegmentLayout& previous = layouts.layoutOf(before);
    // Steps back from the piece's end, as pieces of one paragraph have no break between them to
    // count as a step.
    return previous.posOf(previous.layout.previousCursorPosition(previous.endUnit, mode));
  }
  if (caret.paragraph > 0) {
    return {caret.paragraph - 1, document.paragraphSize(caret.paragraph - 1)};
  }
  return caret;
}

std::pair<rtf::TextPos, rtf::TextPos> WordAt(LayoutCache& layouts, rtf::TextPos pos) {
  if (layouts.count() == 0) return {};
  SegmentLayout& l = layouts.layoutOf(layouts.segmentOf(pos));
  const QString& text = l.decoded.text;
  qsizetype at = l.unitOf(pos.offset);
  // A caret just behind a word still belongs to it: in "foo bar" at offset 3 the space is no word
  // character but the o before it is, so at becomes 2 and the result is 0 to 3.
  if ((at >= text.size() || !IsWordChar(text[at])) && at > 0 && IsWordChar(text[at - 1])) --at;
  qsizetype from = at, to = at;
  if (at < text.size() && IsWordChar(text[at])) {
    while (from > 0 && IsWordChar(text[from - 1])) --from;
    while (to < text.size() && IsWordChar(text[to])) ++to;
  } else if (at < text.size()) {
    to = l.layout.nextCursorPosition(at);
  }
  return {l.posOf(from), l.posOf(to)};
}

}  // namespace ravenlog::view

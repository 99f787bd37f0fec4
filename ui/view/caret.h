#pragma once

#include <QPoint>
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <utility>

#include "rtf/document.h"
#include "ui/view/layout_cache.h"

namespace ravenlog::view {

// Hit-testing and caret moves over the layouts of a LayoutCache. Each works on an empty
// document too (and gives {0, 0}).

// What a viewport shows: the top, the viewport's height and the x of the text's left edge.
struct TextWindow {
  ScrollPos top;
  int height = 0;
  int left = 0;
};

// The line a place shows on: its segment and the line's number in the segment's layout.
struct Place {
  std::size_t segment = 0;
  int line = 0;
};

// Where a viewport point falls in the text; above the text is its top line, below it the end.
rtf::TextPos PosAt(LayoutCache& layouts, const TextWindow& window, QPoint point);
Place PlaceOf(LayoutCache& layouts, rtf::TextPos pos);
// Distance from the viewport's top to a segment's top, when it lies within reach of the screen.
std::optional<long long> SegmentY(LayoutCache& layouts, const TextWindow& window, std::size_t segment);
// The middle of pos's line at pos, in viewport coordinates, when the line is within reach of
// the screen.
std::optional<QPoint> CaretPoint(LayoutCache& layouts, const TextWindow& window, rtf::TextPos pos);
// The top that brings pos's line wholly into view: its top at the viewport's top when it is
// above, its bottom at the bottom when below; none when the line shows already.
std::optional<ScrollPos> TopShowing(LayoutCache& layouts, const TextWindow& window, rtf::TextPos pos);

// One line up (-1) or down (+1) from the caret, at the same horizontal place: goalX, which is
// set from the caret when empty and kept for the next move.
rtf::TextPos LineMove(LayoutCache& layouts, rtf::TextPos caret, int direction, std::optional<qreal>& goalX);
// The start or the end of the caret's line.
rtf::TextPos LineEdge(LayoutCache& layouts, rtf::TextPos caret, bool end);
// One character (or word) left (-1) or right (+1); a paragraph break counts as one.
rtf::TextPos CharMove(LayoutCache& layouts, rtf::TextPos caret, int direction, bool word);
// The word (letters, digits, '_') at pos or just before it; else the one character at pos.
std::pair<rtf::TextPos, rtf::TextPos> WordAt(LayoutCache& layouts, rtf::TextPos pos);

}  // namespace ravenlog::view

#pragma once

#include <QColor>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QTextLayout>
#include <cstddef>
#include <span>

#include "rtf/document.h"
#include "ui/view/view_text.h"

namespace ravenlog::view {

class StyleTable;

// A stretch of found text: bytes [begin, end) of one paragraph's text.
struct FoundSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const FoundSpan&) const = default;
};

// The background found text is painted on: a yellow that stands out on the white page.
QColor FoundBackground();
// WCAG's contrast ratio of two colours, 1 (none) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The colour found text is drawn in: its own while it reads well on the background, else black,
// so that a channel the user coloured yellow or white stays legible when found.
QColor FoundForeground(const QColor& text);

// The found spans over a laid-out stretch of paragraph `paragraph`: bytes [base, base + its
// length) decoded as `decoded`. The spans must be in order; those outside the stretch are skipped.
//
// Their backgrounds, on the lines of `layout` (drawn at `origin`) that meet `clip`: painted before
// the text, as rectangles, since a format range per span would redraw the line once for each.
void PaintFoundBackgrounds(QPainter& painter, const QTextLayout& layout, QPointF origin, std::size_t base,
                           const DecodedText& decoded, std::span<const FoundSpan> spans, const QRectF& clip);
// Format ranges for the parts whose own colour (each run's, from `styles`) would not read on the
// background: drawn in FoundForeground() instead.
void AppendFoundForegrounds(const rtf::Document& document, const StyleTable& styles, std::size_t paragraph,
                            std::size_t base, const DecodedText& decoded, std::span<const FoundSpan> spans,
                            QList<QTextLayout::FormatRange>& out);

}  // namespace ravenlog::view

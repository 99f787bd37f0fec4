/*
 * Draws found text: yellow boxes behind the matches, and black letters where the text's own colour
 * would read badly on them. Spans are byte ranges of a paragraph, and base is the byte where the
 * decoded piece starts; both drawing functions turn them into UTF-16 units through DecodedText
 * before handing them to Qt. The spans must be sorted and not overlap, as FirstReaching finds the
 * first one by binary search on their ends.
 */
#include "ui/view/found_text.h"

#include <QTextCharFormat>
#include <algorithm>
#include <cmath>
#include <span>

#include "ui/view/style_formats.h"

namespace ravenlog::view {
namespace {

// The text must read at least as well as WCAG asks of body text.
constexpr double kMinContrast = 4.5;

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: the sRGB curve is undone
// before weighting.
double Luminance(const QColor& c) {
  const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

QColor FoundBackground() { return QColor(0xFF, 0xE0, 0x3D); }

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  // Lighter over darker, so the order of the arguments does not matter. Black on white gives 1.05
  // / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FoundForeground(const QColor& text) {
  // White on the yellow comes to about 1.3 and is replaced; black comes to about 16.
  return ContrastRatio(text, FoundBackground()) >= kMinContrast ? text : QColor(Qt::black);
}

namespace {

// The spans that reach into bytes [from, to), from the first on.
std::span<const FoundSpan>::iterator FirstReaching(std::span<const FoundSpan> spans, std::size_t from) {
  return std::lower_bound(spans.begin(), spans.end(), from,
                          [](const FoundSpan& span, std::size_t offset) { return span.end <= offset; });
}

}  // namespace

void PaintFoundBackgrounds(QPainter& painter, const QTextLayout& layout, QPointF origin, std::size_t base,
                           const DecodedText& decoded, std::span<const FoundSpan> spans, const QRectF& clip) {
  if (spans.empty() || decoded.byteOf.empty()) return;
  const std::size_t limit = base + decoded.byteOf.back();
  const QColor background = FoundBackground();
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    const QRectF rect = line.rect().translated(origin);
    if (rect.bottom() < clip.top()) continue;
    if (rect.top() > clip.bottom()) break;
    const qsizetype lineFrom = line.textStart(), lineTo = lineFrom + line.textLength();
    const std::size_t lineEnd = base + decoded.byteOf[static_cast<std::size_t>(lineTo)];
    for (auto it = FirstReaching(spans, base + decoded.byteOf[static_cast<std::size_t>(lineFrom)]);
         it != spans.end() && it->begin < lineEnd; ++it) {
      // Spans may begin before this piece or end after it. Without the max, from - base would wrap
      // round, both being unsigned.
      const std::size_t from = std::max(it->begin, base), to = std::min(it->end, limit);
      if (from >= to) continue;
      // A match wrapped over two lines is painted in parts: units 15 to 25 on a line of 10 to 20
      // give 15 to 20 here and the rest on the next line.
      const qsizetype a = std::max(decoded.unitOf(from - base), lineFrom);
      const qsizetype b = std::min(decoded.unitOf(to - base), lineTo);
      if (a >= b) continue;
      // In right-to-left text the end lies left of the start, hence min and abs.
      const qreal x1 = line.cursorToX(static_cast<int>(a)), x2 = line.cursorToX(static_cast<int>(b));
      painter.fillRect(QRectF(origin.x() + std::min(x1, x2), rect.top(), std::abs(x2 - x1), rect.height()),
                       background);
    }
  }
}

void AppendFoundForegrounds(const rtf::Document& document, const StyleTable& styles, std::size_t paragraph,
                            std::size_t base, const DecodedText& decoded, std::span<const FoundSpan> spans,
                            QList<QTextLayout::FormatRange>& out) {
  if (decoded.byteOf.empty()) return;
  const std::size_t limit = base + decoded.byteOf.back();
  // Most runs read well: look at each run once and only at the spans of those that do not.
  for (const rtf::RunExtent run : document.runExtents(paragraph, base, limit)) {
    const QColor text = run.style < styles.size() ? styles.format(run.style).foreground().color() : Qt::black;
    const QColor drawn = FoundForeground(text);
    if (drawn == text) continue;
    for (auto it = FirstReaching(spans, run.begin); it != spans.end() && it->begin < run.end; ++it) {
      // Cut to the run, as drawn was chosen for this run's colour alone.
      const std::size_t from = std::max(it->begin, run.begin), to = std::min(it->end, run.end);
      const qsizetype a = decoded.unitOf(from - base), b = decoded.unitOf(to - base);
      if (a >= b) continue;
      QTextCharFormat format;
      format.setBackground(FoundBackground());
      format.setForeground(drawn);
      out.append({static_cast<int>(a), static_cast<int>(b - a), format});
    }
  }
}

}  // namespace ravenlog::view

#include "ui/view/found_text.h"

#include <QTextCharFormat>
#include <algorithm>
#include <cmath>

#include "ui/view/style_formats.h"

namespace ravenlog::view {
namespace {

// The text must read at least as well as WCAG asks of body text.
constexpr double kMinContrast = 4.5;

double Luminance(const QColor& c) {
  const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

}  // namespace

QColor FoundBackground() { return QColor(0xFF, 0xE0, 0x3D); }

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FoundForeground(const QColor& text) {
  return ContrastRatio(text, FoundBackground()) >= kMinContrast ? text : QColor(Qt::black);
}

void AppendFoundRanges(const rtf::Document& document, const StyleTable& styles, std::size_t paragraph,
                       std::size_t base, const DecodedText& decoded, std::span<const FoundSpan> spans,
                       QList<QTextLayout::FormatRange>& out) {
  const std::size_t limit = base + (decoded.byteOf.empty() ? 0 : decoded.byteOf.back());
  // A long paragraph can hold many thousands: only those that reach into the stretch.
  auto it = std::lower_bound(spans.begin(), spans.end(), base,
                             [](const FoundSpan& span, std::size_t offset) { return span.end <= offset; });
  for (; it != spans.end() && it->begin < limit; ++it) {
    const std::size_t from = std::max(it->begin, base), to = std::min(it->end, limit);
    if (from >= to) continue;
    // Split at the runs: each part keeps its own colour unless that would not read.
    for (const rtf::RunExtent run : document.runExtents(paragraph, from, to)) {
      const qsizetype a = decoded.unitOf(run.begin - base), b = decoded.unitOf(run.end - base);
      if (a >= b) continue;
      QTextCharFormat format;
      format.setBackground(FoundBackground());
      const QColor text = run.style < styles.size() ? styles.format(run.style).foreground().color() : Qt::black;
      format.setForeground(FoundForeground(text));
      out.append({static_cast<int>(a), static_cast<int>(b - a), format});
    }
  }
}

}  // namespace ravenlog::view

/*
 * Turns a document's character styles into Qt formats in two ways. StyleTable resolves them to
 * complete fonts and colours ahead of use, indexed by style id, and measures the base font; its
 * results hold until the document, widget font or text colour changes, when rebuild must run
 * again. EditableFormat makes a single format that leaves unset a family or size the style doesn't
 * supply. Both take family, size and colour from the same helpers.
 */
#include "ui/view/style_formats.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ui/widgets/fonts.h"

namespace ravenlog::view {

QColor StyleColour(const rtf::CharStyle& style, const QColor& text) {
  return style.colour == rtf::kDefaultColour ? text : QColor::fromRgb(style.colour->rgb());
}

QString FontFamily(const rtf::Document& document, std::size_t font) {
  const std::string& family = document.fonts()[font].family;
  return QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size()));
}

QStringList DrawnFamilies(const QString& family) { return {FamilyOrFallback(family), FallbackFamily()}; }

std::optional<double> StylePoints(const rtf::CharStyle& style) {
  if (style.sizeHalfPoints == 0) return std::nullopt;
  // Half points halve to points: 24 gives 12 pt, while 1 gives 0.5, raised to 1.
  return std::clamp(style.sizeHalfPoints / 2.0, 1.0, 400.0);
}

void StyleTable::rebuild(const rtf::Document& document, const QFont& widgetFont, const QColor& text) {
  std::vector<QStringList> families;  // per font of the table, resolved once
  families.reserve(document.fonts().size());
  for (std::size_t f = 0; f < document.fonts().size(); ++f) {
    families.push_back(DrawnFamilies(FontFamily(document, f)));
  }
  const auto fontFor = [&](const rtf::CharStyle& style) {
    QFont font = widgetFont;
    // A font index outside the table falls back to the widget's family.
    font.setFamilies(style.font < families.size() ? families[style.font] : DrawnFamilies(widgetFont.family()));
    // Qt reports -1 here for a font sized in pixels, hence the test for a positive size.
    const double widgetPoints = widgetFont.pointSizeF();
    font.setPointSizeF(
        StylePoints(style).value_or(std::clamp(widgetPoints > 0 ? widgetPoints : 12.0, 1.0, 400.0)));
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    return font;
  };

  formats_.clear();
  formats_.reserve(document.styles().size());
  for (const rtf::CharStyle& style : document.styles()) {
    QTextCharFormat format;
    format.setFont(fontFor(style), QTextCharFormat::FontPropertiesAll);
    format.setForeground(StyleColour(style, text));
    formats_.push_back(format);
  }
  // Stands when no paragraph has runs; otherwise the first run found replaces it. It must be
  // settled before the measuring below, which uses it.
  baseFont_ = fontFor(rtf::CharStyle{});
  for (std::size_t p = 0; p < document.paragraphCount(); ++p) {
    const auto runs = document.paragraphRuns(p);
    if (!runs.empty()) {
      baseFont_ = fontFor(document.style(runs.front().style));
      break;
    }
  }
  QTextLayout sample(QStringLiteral("X"), baseFont_);
  sample.beginLayout();
  QTextLine line = sample.createLine();
  sample.endLayout();
  lineStep_ = std::max(1, static_cast<int>(std::ceil(line.height())));
  breakWidth_ = std::max(2.0, QFontMetricsF(baseFont_).horizontalAdvance(u' '));
}

QFont StyleTable::fontOf(rtf::StyleId id) const {
  if (id >= formats_.size()) return baseFont_;
  return formats_[id].font();
}

QTextCharFormat EditableFormat(const rtf::Document& document, const rtf::CharStyle& style, const QColor& text) {
  QTextCharFormat format;
  if (style.font < document.fonts().size()) {
    const QString name = FontFamily(document, style.font);
    format.setFontFamilies(DrawnFamilies(name));
    format.setProperty(kSourceFamilyProperty, name);
  }
  if (const std::optional<double> points = StylePoints(style)) format.setFontPointSize(*points);
  format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
  format.setFontItalic(style.italic);
  format.setFontUnderline(style.underline);
  format.setForeground(StyleColour(style, text));
  // The foreground is set either way by now, so this mark alone tells a defaulted colour from an
  // explicit one that happens to match.
  if (style.colour == rtf::kDefaultColour) format.setProperty(kDefaultColourProperty, true);
  return format;
}

}  // namespace ravenlog::view

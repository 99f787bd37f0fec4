#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <cstdint>
#include <optional>
#include <vector>

#include "rtf/document.h"

namespace ravenlog::view {

// What RichTextView and RichTextBox share in drawing a character style. The view builds whole
// fonts over the widget's font; the box sets only what the style says and lets the rest follow
// its own font.

// A style's colour: its own, or `text` (the widget's text colour) for the default one.
QColor StyleColour(const rtf::CharStyle& style, const QColor& text);
// A font table entry's family as named in the document.
QString FontFamily(const rtf::Document& document, std::size_t font);
// The families a named family is drawn in: itself when installed, else the fallback; then the
// fallback, for the characters the first one lacks.
QStringList DrawnFamilies(const QString& family);
// The style's size in points, held to what a font can be drawn at; none when the style gives no
// size.
std::optional<double> StylePoints(const rtf::CharStyle& style);

// The view's format of every style of a document. Needs a QGuiApplication, not a widget.
class StyleTable {
 public:
  // Styles without a family or a size take them from widgetFont (a size of 12 pt when it has
  // none); the default colour is `text`.
  void rebuild(const rtf::Document& document, const QFont& widgetFont, const QColor& text);

  std::size_t size() const { return formats_.size(); }
  const QTextCharFormat& format(rtf::StyleId id) const { return formats_[id]; }
  // The font a style is drawn in; the base font for a style the document does not have.
  QFont fontOf(rtf::StyleId id) const;
  // The font of paragraphs without text: the document's first text's, so that blank lines match.
  const QFont& baseFont() const { return baseFont_; }
  // One line of the base font as the layouts make it, so that arrow keys move by whole lines.
  int lineStep() const { return lineStep_; }
  // The width a selected paragraph break shows with: a blank of the base font.
  qreal breakWidth() const { return breakWidth_; }
  std::size_t memoryBytes() const { return formats_.capacity() * sizeof(QTextCharFormat); }

 private:
  std::vector<QTextCharFormat> formats_;  // per style
  QFont baseFont_;
  int lineStep_ = 16;
  qreal breakWidth_ = 4;
};

// The box's format of a style. It keeps the family as named (kSourceFamilyProperty; the
// installed substitute is only for drawing) and marks the default colour
// (kDefaultColourProperty), so that the box writes both back as they came.
inline constexpr int kDefaultColourProperty = QTextFormat::UserProperty;
inline constexpr int kSourceFamilyProperty = QTextFormat::UserProperty + 1;
QTextCharFormat EditableFormat(const rtf::Document& document, const rtf::CharStyle& style, const QColor& text);

}  // namespace ravenlog::view

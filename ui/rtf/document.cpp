/*
 * Builds a document as one text string, with paragraphs and style runs kept as offsets into it,
 * and compares finished documents. Callers intern a style, append text under its id and end each
 * paragraph; finish() hands the document over and readies the builder for another. Appending and
 * finishing read the last paragraph boundary, so the boundary arrays must never be empty.
 */
#include "ui/rtf/document.h"

#include <algorithm>
#include <limits>

namespace ravenlog::rtf {

std::size_t Document::memoryBytes() const {
  std::size_t bytes = sizeof(*this) + text_.capacity() +
                      (paraText_.capacity() + paraRuns_.capacity()) * sizeof(std::uint32_t) +
                      runs_.capacity() * sizeof(Run) + styles_.capacity() * sizeof(CharStyle);
  for (const Font& font : fonts_) bytes += sizeof(Font) + font.family.capacity();
  return bytes;
}

// Interned first, so the default style has id 0, which intern() also returns when it can add no
// more.
DocumentBuilder::DocumentBuilder() { intern(CharStyle{}); }

void DocumentBuilder::reserveText(std::size_t bytes) { doc_.text_.reserve(bytes); }

std::uint16_t DocumentBuilder::addFont(Font font) {
  // With 65535 fonts stored, a further one is dropped and the last index, 65534, is returned.
  if (doc_.fonts_.size() >= std::numeric_limits<std::uint16_t>::max()) {
    return static_cast<std::uint16_t>(doc_.fonts_.size() - 1);
  }
  doc_.fonts_.push_back(std::move(font));
  return static_cast<std::uint16_t>(doc_.fonts_.size() - 1);
}

StyleId DocumentBuilder::intern(const CharStyle& style) {
  // Documents use a handful of styles; the most recent ones are the likeliest.
  for (auto it = styleIndex_.rbegin(); it != styleIndex_.rend(); ++it) {
    if (it->first == style) return it->second;
  }
  if (doc_.styles_.size() > std::numeric_limits<StyleId>::max()) return 0;
  if (styleIndex_.size() >= 4096) {
    // A hostile document with many distinct styles would make the linear search quadratic.
    auto found = std::find(doc_.styles_.begin(), doc_.styles_.end(), style);
    if (found != doc_.styles_.end()) return static_cast<StyleId>(found - doc_.styles_.begin());
    if (doc_.styles_.size() == std::numeric_limits<StyleId>::max()) return 0;
  }
  auto id = static_cast<StyleId>(doc_.styles_.size());
  doc_.styles_.push_back(style);
  if (styleIndex_.size() < 4096) styleIndex_.emplace_back(style, id);
  return id;
}

void DocumentBuilder::append(std::string_view utf8, StyleId style) {
  if (utf8.empty()) return;
  // Offsets are 32-bit; text beyond 4 GiB is dropped rather than corrupting the offsets.
  constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
  if (doc_.text_.size() + utf8.size() > kLimit) return;
  // A run continues only within its paragraph: the first text after endParagraph() opens a new run
  // even in the same style.
  const bool sameRun = doc_.runs_.size() > doc_.paraRuns_.back() && doc_.runs_.back().style == style;
  if (!sameRun) doc_.runs_.push_back(Run{static_cast<std::uint32_t>(doc_.text_.size()), style});
  doc_.text_.append(utf8);
}

void DocumentBuilder::endParagraph() {
  doc_.paraText_.push_back(static_cast<std::uint32_t>(doc_.text_.size()));
  doc_.paraRuns_.push_back(static_cast<std::uint32_t>(doc_.runs_.size()));
}

Document DocumentBuilder::finish() {
  // Closes a last paragraph left open, but adds no empty one when nothing follows the last end.
  if (doc_.text_.size() > doc_.paraText_.back()) endParagraph();
  Document out = std::move(doc_);
  doc_ = Document{};
  styleIndex_.clear();
  // The styles left with the document, so id 0 has to be made again.
  intern(CharStyle{});
  return out;
}

namespace {

// The style of every byte of a paragraph, resolved so that two documents compare by value.
struct ResolvedStyle {
  Rgb colour;
  std::string_view family;
  std::uint16_t size;
  bool bold, italic, underline;
  bool operator==(const ResolvedStyle&) const = default;
};

ResolvedStyle Resolve(const Document& d, StyleId id) {
  const CharStyle& s = d.style(id);
  // An index outside the font table gives an empty family. The view borrows from the document,
  // which must outlive the result.
  std::string_view family = s.font < d.fonts().size() ? std::string_view(d.fonts()[s.font].family)
                                                      : std::string_view();
  return {s.colour, family, s.sizeHalfPoints, s.bold, s.italic, s.underline};
}

}  // namespace

bool SameContent(const Document& a, const Document& b) {
  if (a.paragraphCount() != b.paragraphCount()) return false;
  for (std::size_t p = 0; p < a.paragraphCount(); ++p) {
    if (a.paragraphText(p) != b.paragraphText(p)) return false;
    auto ra = a.paragraphRuns(p);
    auto rb = b.paragraphRuns(p);
    const std::uint32_t baseA = a.paragraphBegin(p), baseB = b.paragraphBegin(p);
    const std::size_t length = a.paragraphText(p).size();
    std::size_t ia = 0, ib = 0, pos = 0;
    // Runs may be split differently in the two documents, so styles are compared wherever either
    // side starts a run: with runs at 0 and 3 against 0 and 5 in 8 bytes, at 0, 3 and 5.
    while (pos < length) {
      while (ia + 1 < ra.size() && ra[ia + 1].begin - baseA <= pos) ++ia;
      while (ib + 1 < rb.size() && rb[ib + 1].begin - baseB <= pos) ++ib;
      if (!(Resolve(a, ra[ia].style) == Resolve(b, rb[ib].style))) return false;
      std::size_t nextA = ia + 1 < ra.size() ? ra[ia + 1].begin - baseA : length;
      std::size_t nextB = ib + 1 < rb.size() ? rb[ib + 1].begin - baseB : length;
      pos = std::min(nextA, nextB);
    }
  }
  return true;
}

}  // namespace ravenlog::rtf

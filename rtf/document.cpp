#include "rtf/document.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <utility>

namespace ravenlog::rtf {

namespace detail {

bool CharStyleLess::operator()(const CharStyle& a, const CharStyle& b) const noexcept {
  auto key = [](const CharStyle& s) {
    return std::tuple(s.colour, s.font, s.sizeHalfPoints, s.bold, s.italic, s.underline);
  };
  return key(a) < key(b);
}

}  // namespace detail

std::size_t Document::memoryBytes() const {
  std::size_t bytes = sizeof(*this) + text_.capacity() +
                      (paraText_.capacity() + paraRuns_.capacity()) * sizeof(std::uint32_t) +
                      runs_.capacity() * sizeof(Run) + styles_.capacity() * sizeof(CharStyle);
  for (const Font& font : fonts_) bytes += sizeof(Font) + font.family.capacity();
  return bytes;
}

DocumentBuilder::DocumentBuilder() { intern(CharStyle{}); }

void DocumentBuilder::reserveText(std::size_t bytes) { doc_.text_.reserve(bytes); }

std::uint16_t DocumentBuilder::addFont(Font font) {
  if (doc_.fonts_.size() >= std::numeric_limits<std::uint16_t>::max()) {
    return static_cast<std::uint16_t>(doc_.fonts_.size() - 1);
  }
  doc_.fonts_.push_back(std::move(font));
  return static_cast<std::uint16_t>(doc_.fonts_.size() - 1);
}

StyleId DocumentBuilder::intern(const CharStyle& style) {
  // Documents use a handful of styles, searched linearly, most recent first. Beyond those a map
  // keeps interning cheap for a (hostile) document with thousands of styles.
  for (auto it = styleIndex_.rbegin(); it != styleIndex_.rend(); ++it) {
    if (it->first == style) return it->second;
  }
  if (!styleMap_.empty()) {
    if (auto found = styleMap_.find(style); found != styleMap_.end()) return found->second;
  }
  if (doc_.styles_.size() > std::numeric_limits<StyleId>::max()) return 0;
  auto id = static_cast<StyleId>(doc_.styles_.size());
  doc_.styles_.push_back(style);
  if (styleIndex_.size() < kLinearStyles) {
    styleIndex_.emplace_back(style, id);
  } else {
    styleMap_.emplace(style, id);
  }
  return id;
}

namespace {
// Offsets are 32-bit; text beyond 4 GiB is dropped rather than corrupting the offsets.
constexpr std::size_t kTextLimit = std::numeric_limits<std::uint32_t>::max();
}  // namespace

void DocumentBuilder::append(std::string_view utf8, StyleId style) {
  if (utf8.empty()) return;
  if (doc_.text_.size() + utf8.size() > kTextLimit) return;
  const bool sameRun = doc_.runs_.size() > doc_.paraRuns_.back() && doc_.runs_.back().style == style;
  if (!sameRun) doc_.runs_.push_back(Run{static_cast<std::uint32_t>(doc_.text_.size()), style});
  doc_.text_.append(utf8);
}

void DocumentBuilder::appendWritten(std::size_t written, StyleId style) {
  if (written == 0 || doc_.text_.size() + written > kTextLimit) return;
  const bool sameRun = doc_.runs_.size() > doc_.paraRuns_.back() && doc_.runs_.back().style == style;
  if (!sameRun) doc_.runs_.push_back(Run{static_cast<std::uint32_t>(doc_.text_.size()), style});
  doc_.text_.commit(written);
}

void DocumentBuilder::endParagraph() {
  doc_.paraText_.push_back(static_cast<std::uint32_t>(doc_.text_.size()));
  doc_.paraRuns_.push_back(static_cast<std::uint32_t>(doc_.runs_.size()));
}

Document DocumentBuilder::finish() {
  if (doc_.text_.size() > doc_.paraText_.back()) endParagraph();
  doc_.text_.shrinkToFit();
  doc_.paraText_.shrink_to_fit();
  doc_.paraRuns_.shrink_to_fit();
  doc_.runs_.shrink_to_fit();
  doc_.styles_.shrink_to_fit();
  Document out = std::move(doc_);
  doc_ = Document{};
  styleIndex_.clear();
  styleMap_.clear();
  intern(CharStyle{});
  return out;
}

namespace {

// The style of every byte of a paragraph, resolved so that two documents compare by value.
struct ResolvedStyle {
  TextColour colour;
  std::string_view family;
  std::uint16_t size;
  bool bold, italic, underline;
  bool operator==(const ResolvedStyle&) const = default;
};

ResolvedStyle Resolve(const Document& d, StyleId id) {
  const CharStyle& s = d.style(id);
  std::string_view family =
      s.font < d.fonts().size() ? std::string_view(d.fonts()[s.font].family) : std::string_view();
  return {s.colour, family, s.sizeHalfPoints, s.bold, s.italic, s.underline};
}

}  // namespace

bool SameContent(const Document& a, const Document& b) {
  if (a.paragraphCount() != b.paragraphCount()) return false;
  for (std::size_t p = 0; p < a.paragraphCount(); ++p) {
    if (a.paragraphText(p) != b.paragraphText(p)) return false;
    // Both walk the same bytes: compare the styles piece by piece where either run changes.
    const RunExtents runsA = a.runExtents(p), runsB = b.runExtents(p);
    auto ia = runsA.begin(), ib = runsB.begin();
    const std::size_t length = a.paragraphText(p).size();
    for (std::size_t pos = 0; pos < length;) {
      if (ia == runsA.end() || ib == runsB.end()) return false;
      const RunExtent ea = *ia, eb = *ib;
      if (!(Resolve(a, ea.style) == Resolve(b, eb.style))) return false;
      pos = std::min(ea.end, eb.end);
      if (ea.end == pos) ++ia;
      if (eb.end == pos) ++ib;
    }
  }
  return true;
}

}  // namespace ravenlog::rtf

#include "rtf/document.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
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

// The ids in `into` of source's styles, made as they are first asked for: the font by its family
// and charset, the style by value.
class StyleRemap {
 public:
  StyleRemap(std::vector<CharStyle>& styles, std::vector<Font>& fonts, const Document& source)
      : styles_(styles), fonts_(fonts), source_(source), ids_(source.styles().size(), kNone) {}

  StyleId operator()(StyleId id) {
    if (id >= ids_.size()) return 0;
    if (ids_[id] == kNone) ids_[id] = map(source_.style(id));
    return static_cast<StyleId>(ids_[id]);
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  StyleId map(CharStyle style) {
    if (style.font < source_.fonts().size()) style.font = fontFor(source_.fonts()[style.font]);
    if (known_.empty()) {
      for (std::size_t i = 0; i < styles_.size(); ++i) known_.emplace(styles_[i], static_cast<StyleId>(i));
    }
    if (const auto found = known_.find(style); found != known_.end()) return found->second;
    if (styles_.size() > std::numeric_limits<StyleId>::max()) return 0;
    const auto id = static_cast<StyleId>(styles_.size());
    styles_.push_back(style);
    known_.emplace(style, id);
    return id;
  }

  std::uint16_t fontFor(const Font& font) {
    for (std::size_t i = 0; i < fonts_.size(); ++i) {
      if (fonts_[i] == font) return static_cast<std::uint16_t>(i);
    }
    if (fonts_.size() >= std::numeric_limits<std::uint16_t>::max())
      return static_cast<std::uint16_t>(fonts_.size() - 1);
    fonts_.push_back(font);
    return static_cast<std::uint16_t>(fonts_.size() - 1);
  }

  std::vector<CharStyle>& styles_;
  std::vector<Font>& fonts_;
  const Document& source_;
  std::vector<std::uint32_t> ids_;
  std::map<CharStyle, StyleId, detail::CharStyleLess> known_;
};

// Replaces [at, at + removed) of v with the values `make` gives for 0 .. added - 1, then, when
// shifted, moves every value after them by `shift`. v has the room already.
template <typename T, typename Make, typename Shift>
void Splice(std::vector<T>& v, std::size_t at, std::size_t removed, std::size_t added, Make make, bool shifted,
            Shift shift) {
  if (added < removed) {
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(at + added),
            v.begin() + static_cast<std::ptrdiff_t>(at + removed));
  } else if (added > removed) {
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(at + removed), added - removed, T{});
  }
  for (std::size_t i = 0; i < added; ++i) v[at + i] = make(i);
  if (shifted) {
    for (std::size_t i = at + added; i < v.size(); ++i) shift(v[i]);
  }
}

}  // namespace

void ReplaceParagraphs(Document& doc, std::size_t from, std::size_t to, const Document& source,
                       std::size_t sourceFrom, std::size_t sourceTo) {
  to = std::min(to, doc.paragraphCount());
  from = std::min(from, to);
  sourceTo = std::min(sourceTo, source.paragraphCount());
  sourceFrom = std::min(sourceFrom, sourceTo);

  const std::size_t textFrom = doc.paraText_[from], textTo = doc.paraText_[to];
  const std::size_t sourceText = source.paraText_[sourceFrom];
  const std::size_t added = source.paraText_[sourceTo] - sourceText;
  const std::size_t newSize = doc.text_.size() - (textTo - textFrom) + added;
  if (newSize > kTextLimit) throw std::bad_alloc();
  const std::size_t runFrom = doc.paraRuns_[from], runTo = doc.paraRuns_[to];
  const std::size_t sourceRun = source.paraRuns_[sourceFrom];
  const std::size_t addedRuns = source.paraRuns_[sourceTo] - sourceRun;

  // What can fail comes first: the styles (unused ones do no harm) and the room.
  StyleRemap remap(doc.styles_, doc.fonts_, source);
  std::vector<StyleId> styles(addedRuns);
  for (std::size_t r = 0; r < addedRuns; ++r) styles[r] = remap(source.runs_[sourceRun + r].style);
  if (newSize > doc.text_.size()) doc.text_.room(newSize - doc.text_.size());
  const std::size_t paragraphs = sourceTo - sourceFrom;
  // Grown by half at a time, so that appending part after part stays linear.
  auto roomFor = [](auto& v, std::size_t removed, std::size_t more) {
    if (more <= removed) return;
    const std::size_t needed = v.size() + more - removed;
    if (needed > v.capacity()) v.reserve(std::max(needed, v.capacity() + v.capacity() / 2));
  };
  roomFor(doc.paraText_, to - from, paragraphs);
  roomFor(doc.paraRuns_, to - from, paragraphs);
  roomFor(doc.runs_, runTo - runFrom, addedRuns);

  // From here nothing allocates.
  const std::size_t oldSize = doc.text_.size();
  if (newSize > oldSize) doc.text_.resizeUninitialized(newSize);
  char* text = doc.text_.data();
  if (textTo != oldSize && textFrom + added != textTo)
    std::memmove(text + textFrom + added, text + textTo, oldSize - textTo);
  if (added != 0) std::memcpy(text + textFrom, source.text_.data() + sourceText, added);
  if (newSize < oldSize) doc.text_.resizeUninitialized(newSize);

  const auto textShift = static_cast<std::uint32_t>(added - (textTo - textFrom));  // modulo 2^32
  const auto runShift = static_cast<std::uint32_t>(addedRuns - (runTo - runFrom));
  // Offsets of paragraph ends: entries from + 1 .. to are replaced by those of the new paragraphs.
  Splice(
      doc.paraText_, from + 1, to - from, paragraphs,
      [&](std::size_t i) {
        return static_cast<std::uint32_t>(textFrom + source.paraText_[sourceFrom + 1 + i] - sourceText);
      },
      textShift != 0, [&](std::uint32_t& v) { v += textShift; });
  Splice(
      doc.paraRuns_, from + 1, to - from, paragraphs,
      [&](std::size_t i) {
        return static_cast<std::uint32_t>(runFrom + source.paraRuns_[sourceFrom + 1 + i] - sourceRun);
      },
      runShift != 0, [&](std::uint32_t& v) { v += runShift; });
  Splice(
      doc.runs_, runFrom, runTo - runFrom, addedRuns,
      [&](std::size_t r) {
        return Run{static_cast<std::uint32_t>(textFrom + source.runs_[sourceRun + r].begin - sourceText),
                   styles[r]};
      },
      textShift != 0, [&](Run& run) { run.begin += textShift; });
}

void ReserveParagraphs(Document& doc, std::size_t paragraphs, std::size_t runs, std::size_t textBytes) {
  doc.paraText_.reserve(paragraphs + 1);
  doc.paraRuns_.reserve(paragraphs + 1);
  doc.runs_.reserve(runs);
  doc.text_.reserve(std::min(textBytes, kTextLimit));
}

void ShrinkToFit(Document& doc) {
  doc.text_.shrinkToFit();  // in place
  // A vector shrinks by a copy: only worth it, and worth the moment's extra memory, when much is
  // spare.
  auto shrink = [](auto& v) {
    if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
  };
  shrink(doc.paraText_);
  shrink(doc.paraRuns_);
  shrink(doc.runs_);
  doc.styles_.shrink_to_fit();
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

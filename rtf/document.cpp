/*
 * Keeps a document's text in one buffer, with each paragraph stored either in the document's code
 * page or in UTF-8, and with offset arrays marking where paragraphs and style runs begin.
 * DocumentBuilder fills these: the code page comes first, then text with interned style ids, then
 * endParagraph, and finish hands the document over. The free functions decode ranges to UTF-8,
 * splice paragraphs from one document into another and compare documents by content. Paragraph p
 * lies between entries p and p + 1 of paraText_ and paraRuns_, so both hold one entry more than
 * there are paragraphs.
 */
#include "rtf/document.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <tuple>
#include <utility>

#include "common/utf8.h"
#include "rtf/code_tables.h"

namespace ravenlog::rtf {

namespace detail {

// The ordering for the maps keyed by style. A field left out of the tuple would make two styles
// that differ only there count as one key, and text would take on the wrong style.
bool CharStyleLess::operator()(const CharStyle& a, const CharStyle& b) const noexcept {
  auto key = [](const CharStyle& s) {
    return std::tuple(s.colour, s.font, s.sizeHalfPoints, s.bold, s.italic, s.underline);
  };
  return key(a) < key(b);
}

}  // namespace detail

// Counts capacities rather than sizes, as spare room is held in memory too.
std::size_t Document::memoryBytes() const {
  std::size_t bytes = sizeof(*this) + text_.capacity() +
                      (paraText_.capacity() + paraRuns_.capacity()) * sizeof(std::uint32_t) +
                      utf8Bits_.capacity() * sizeof(std::uint64_t) + runs_.capacity() * sizeof(Run) +
                      styles_.capacity() * sizeof(CharStyle);
  for (const Font& font : fonts_) bytes += sizeof(Font) + font.family.capacity();
  return bytes;
}

namespace {

// Offsets are 32-bit; text beyond 4 GiB is dropped rather than corrupting the offsets.
constexpr std::size_t kTextLimit = std::numeric_limits<std::uint32_t>::max();

// Offsets count stored bytes, not characters. An end past the paragraph is cut to its size and a
// start past the end gives an empty range, so callers may pass SIZE_MAX for "to the end".
std::pair<std::size_t, std::size_t> Clip(const Document& d, std::size_t p, std::size_t from, std::size_t to) {
  to = std::min(to, d.paragraphSize(p));
  return {std::min(from, to), to};
}

}  // namespace

// The room WriteParagraphUtf8 needs for the same range, found without reading the text. Ten
// single-byte characters give 31; a UTF-8 range gives its exact length. Utf8Size is the slower,
// exact count.
std::size_t Utf8Bound(const Document& d, std::size_t p, std::size_t from, std::size_t to) {
  const auto [b, e] = Clip(d, p, from, to);
  // Three bytes per character at most, and one more for the last four-byte store.
  return d.paragraphEncoding(p) == TextEncoding::Utf8 ? e - b : (e - b) * 3 + 1;
}

std::size_t Utf8Size(const Document& d, std::size_t p, std::size_t from, std::size_t to) {
  const auto [b, e] = Clip(d, p, from, to);
  if (d.paragraphEncoding(p) == TextEncoding::Utf8) return e - b;
  const auto& table = ByteTablesOf(d.codePage()).utf8;
  const std::string_view bytes = d.paragraphBytes(p).substr(b, e - b);
  std::size_t size = 0, i = 0;
  // Stretches of ASCII count eight bytes at a time.
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + i, 8);
    // The mask picks the top bit of each of the eight bytes, so zero means all are ASCII.
    // Otherwise each byte adds the length in the top eight bits of its table entry: eight ASCII
    // letters and a Windows-1252 0xE9 give 8 + 2 = 10.
    if ((word & 0x8080808080808080u) == 0) {
      size += 8;
      continue;
    }
    for (std::size_t k = i; k < i + 8; ++k) size += table[static_cast<unsigned char>(bytes[k])] >> 24;
  }
  for (; i < bytes.size(); ++i) size += table[static_cast<unsigned char>(bytes[i])] >> 24;
  return size;
}

// Writes no terminator and returns the end of what it wrote. The caller provides at least
// Utf8Bound bytes for the same range; the exact Utf8Size can be too little, because a store may
// run past the last character.
char* WriteParagraphUtf8(const Document& d, std::size_t p, std::size_t from, std::size_t to, char* out) {
  const auto [b, e] = Clip(d, p, from, to);
  const std::string_view bytes = d.paragraphBytes(p).substr(b, e - b);
  if (d.paragraphEncoding(p) == TextEncoding::Utf8) {
    if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
  }
  const auto& table = ByteTablesOf(d.codePage()).utf8;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = in + bytes.size();
  auto put = [&out, &table](unsigned char byte) {
    const std::uint32_t entry = table[byte];
    // Stores four bytes whatever the length, then moves on by the real length, so the next
    // character overwrites the surplus. 0xE9 in Windows-1252 has the entry 0x0200A9C3: C3 A9 and
    // two surplus bytes are stored, and out advances by 2.
    StorePackedUtf8(out, entry);
    out += entry >> 24;
  };
  // Eight bytes at a time: copied when all are ASCII, else each through the table.
  for (; end - in >= 8; in += 8) {
    std::uint64_t word;
    std::memcpy(&word, in, 8);
    if ((word & 0x8080808080808080u) == 0) {
      std::memcpy(out, in, 8);
      out += 8;
      continue;
    }
    for (int k = 0; k < 8; ++k) put(in[k]);
  }
  while (in < end) put(*in++);
  return out;
}

void AppendParagraphUtf8(const Document& d, std::size_t p, std::size_t from, std::size_t to, std::string& out) {
  const std::size_t size = out.size();
  // Grows to the upper bound first and cuts back to the real end afterwards, which saves a
  // counting pass over the text.
  out.resize(size + Utf8Bound(d, p, from, to));
  char* const end = WriteParagraphUtf8(d, p, from, to, out.data() + size);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string ParagraphUtf8(const Document& d, std::size_t p) {
  std::string out;
  AppendParagraphUtf8(d, p, 0, SIZE_MAX, out);
  return out;
}

// Moves an offset back to the start of the character it falls in. In a single-byte paragraph every
// offset is such a start; in UTF-8 it may point into the middle of a sequence.
std::size_t CharStart(const Document& d, std::size_t p, std::size_t offset) {
  const std::string_view bytes = d.paragraphBytes(p);
  if (offset >= bytes.size()) return bytes.size();
  if (d.paragraphEncoding(p) == TextEncoding::SingleByte) return offset;
  return CharBoundaryAtOrBefore(bytes, offset);
}

// Makes the default style id 0, the id that intern falls back to when the style table is full.
DocumentBuilder::DocumentBuilder() { intern(CharStyle{}); }

void DocumentBuilder::setCodePage(CodePage page) {
  // Ignored once there is text: stored single-byte paragraphs are decoded with the document's one
  // page, so a later change would alter what they say.
  if (doc_.text_.size() != 0) return;
  doc_.codePage_ = page;
  pageIsTwoByte_ =
      page == CodePage::Cp932 || page == CodePage::Cp936 || page == CodePage::Cp949 || page == CodePage::Cp950;
  // Paragraphs of a two-byte page are UTF-8 from the start; those of other pages begin as single
  // bytes and change only when a character needs it.
  singleByte_ = !pageIsTwoByte_;
}

void DocumentBuilder::reserveText(std::size_t bytes) { doc_.text_.reserve(bytes); }

// Does not look for duplicates, so fonts keep the order in which they are added; InCodePage relies
// on this to keep font numbers valid. Indexes are 16-bit: with 65535 fonts held, further ones are
// dropped and the last index, 65534, is returned.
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
  // A style packs into one number exactly, compared at once.
  const std::uint64_t key = (style.colour ? (std::uint64_t{1} << 24) | style.colour->rgb() : 0) |
                            std::uint64_t{style.font} << 25 | std::uint64_t{style.sizeHalfPoints} << 41 |
                            std::uint64_t{style.bold} << 57 | std::uint64_t{style.italic} << 58 |
                            std::uint64_t{style.underline} << 59;
  for (auto it = styleIndex_.rbegin(); it != styleIndex_.rend(); ++it) {
    if (it->first == key) return it->second;
  }
  if (!styleMap_.empty()) {
    if (auto found = styleMap_.find(style); found != styleMap_.end()) return found->second;
  }
  // With every id in use, a new style falls back to the default one: the text is kept and loses
  // its formatting.
  if (doc_.styles_.size() > std::numeric_limits<StyleId>::max()) return 0;
  auto id = static_cast<StyleId>(doc_.styles_.size());
  doc_.styles_.push_back(style);
  // A style goes into either the list or the map, never both, which is why the lookup above has to
  // try both before adding one.
  if (styleIndex_.size() < kLinearStyles) {
    styleIndex_.emplace_back(key, id);
  } else {
    styleMap_.emplace(style, id);
  }
  return id;
}

// Must come before the text is committed, since a new run begins at the current text size. The
// comparison with paraRuns_.back() asks whether this paragraph has a run yet: a run never reaches
// across a paragraph break, even when the style stays the same.
void DocumentBuilder::startRun(StyleId style) {
  const bool sameRun = doc_.runs_.size() > doc_.paraRuns_.back() && doc_.runs_.back().style == style;
  if (!sameRun) doc_.runs_.push_back(Run{static_cast<std::uint32_t>(doc_.text_.size()), style});
}

// Rewrites the open paragraph from code page bytes to UTF-8 when a character outside the page
// arrives. On false nothing has changed: the paragraph stays single-byte and appendChar drops the
// character.
bool DocumentBuilder::toUtf8() {
  const std::size_t start = doc_.paraText_.back();
  // A copy is needed because the longer UTF-8 form is written over the same place and would
  // overtake bytes not yet read.
  const std::string bytes(doc_.text_.view().substr(start));
  const auto& table = ByteTablesOf(doc_.codePage_).utf8;
  std::size_t utf8Size = 0;
  for (const char c : bytes) utf8Size += table[static_cast<unsigned char>(c)] >> 24;
  if (start + utf8Size > kTextLimit) return false;  // the text beyond the limit is dropped anyway
  singleByte_ = false;
  doc_.text_.resizeUninitialized(start);
  char* const out = doc_.text_.room(utf8Size + 1);
  char* o = out;
  // The runs' starts move with the text; they come in order on the way.
  std::size_t run = doc_.paraRuns_.back();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // An unmoved run still holds its old offset, so it matches when the loop reaches its first
    // byte. In a paragraph of bytes E9 61 in Windows-1252, a run starting at byte 1 moves to byte
    // 2, because the first character now takes two bytes.
    while (run < doc_.runs_.size() && doc_.runs_[run].begin == start + i) {
      doc_.runs_[run++].begin = static_cast<std::uint32_t>(start + static_cast<std::size_t>(o - out));
    }
    const std::uint32_t entry = table[static_cast<unsigned char>(bytes[i])];
    const unsigned n = entry >> 24;
    for (unsigned k = 0; k < n; ++k) o[k] = static_cast<char>(entry >> (8 * k));
    o += n;
  }
  for (; run < doc_.runs_.size(); ++run) {
    doc_.runs_[run].begin = static_cast<std::uint32_t>(start + static_cast<std::size_t>(o - out));
  }
  doc_.text_.commit(static_cast<std::size_t>(o - out));
  return true;
}

void DocumentBuilder::appendChar(char32_t c, StyleId style) {
  if (singleByte_) {
    // ASCII skips the encoder. A negative result means the page has no byte for the character, and
    // the paragraph then turns to UTF-8 below.
    const int byte = c < 0x80 ? static_cast<int>(c) : EncoderFor(doc_.codePage_).encode(c);
    if (byte >= 0) {
      if (doc_.text_.size() + 1 > kTextLimit) return;
      startRun(style);
      *doc_.text_.room(1) = static_cast<char>(byte);
      doc_.text_.commit(1);
      return;
    }
    if (!toUtf8()) return;
  }
  char bytes[4];
  const auto n = static_cast<std::size_t>(EncodeUtf8(c, bytes));
  if (doc_.text_.size() + n > kTextLimit) return;
  startRun(style);
  doc_.text_.append(std::string_view(bytes, n));
}

void DocumentBuilder::append(std::string_view utf8, StyleId style) {
  if (utf8.empty()) return;
  if (!singleByte_) {
    // Text that would pass the limit is dropped as a whole, so no character is cut in half.
    if (doc_.text_.size() + utf8.size() > kTextLimit) return;
    startRun(style);
    doc_.text_.append(utf8);
    return;
  }
  // Goes character by character because each may find a byte in the page or turn the paragraph to
  // UTF-8 midway; appendChar copes with either state.
  for (std::size_t pos = 0; pos < utf8.size();) appendChar(NextUtf8(utf8, pos), style);
}

// Takes over bytes already placed in the text's spare room. Nothing is converted here, so they
// must be in the paragraph's current encoding.
void DocumentBuilder::appendWritten(std::size_t written, StyleId style) {
  if (written == 0 || doc_.text_.size() + written > kTextLimit) return;
  startRun(style);
  doc_.text_.commit(written);
}

void DocumentBuilder::endParagraph() {
  const std::size_t p = doc_.paragraphCount();
  if (!singleByte_) doc_.utf8Bits_[p / 64] |= std::uint64_t{1} << (p % 64);
  // Keeps a word ready for the next paragraph: ending paragraph 63 fills the last bit of word 0
  // and adds word 1. The line above indexes without a check and depends on this.
  if ((p + 1) % 64 == 0) doc_.utf8Bits_.push_back(0);
  // The switch to UTF-8 lasts for one paragraph; the next starts again in the page's own form.
  singleByte_ = !pageIsTwoByte_;
  doc_.paraText_.push_back(static_cast<std::uint32_t>(doc_.text_.size()));
  doc_.paraRuns_.push_back(static_cast<std::uint32_t>(doc_.runs_.size()));
}

Document DocumentBuilder::finish() {
  // Text without a closing endParagraph still becomes a paragraph, while an open paragraph without
  // text is not counted.
  if (doc_.text_.size() > doc_.paraText_.back()) endParagraph();
  doc_.text_.shrinkToFit();
  doc_.paraText_.shrink_to_fit();
  doc_.paraRuns_.shrink_to_fit();
  doc_.utf8Bits_.shrink_to_fit();
  doc_.runs_.shrink_to_fit();
  doc_.styles_.shrink_to_fit();
  Document out = std::move(doc_);
  // Readies the builder for another document in the same code page. setCodePage takes effect
  // because the new document has no text, and both style indexes must be emptied since their ids
  // refer to the table just handed over.
  doc_ = Document{};
  setCodePage(out.codePage_);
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

  // Each source style is mapped once and its result kept in ids_, so many runs sharing a style
  // cost one search. An id outside the source's table gives style 0.
  StyleId operator()(StyleId id) {
    if (id >= ids_.size()) return 0;
    if (ids_[id] == kNone) ids_[id] = map(source_.style(id));
    return static_cast<StyleId>(ids_[id]);
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  StyleId map(CharStyle style) {
    // The font is translated before the search, because styles in the target compare by the
    // target's font numbers. If the source's font 2 equals the target's font 0, the style is
    // looked up with font 0.
    if (style.font < source_.fonts().size()) style.font = fontFor(source_.fonts()[style.font]);
    if (known_.empty()) {
      // Filled at the first style asked for, so a splice without runs skips the work. Where equal
      // styles occur twice, emplace keeps the first id.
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
  // Slots that old and new values share are overwritten in place; only the difference is erased or
  // inserted. Replacing 3 values by 1 erases two and rewrites the first.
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

namespace {

// The paragraphs [from, to) of source as a document of their own whose single-byte paragraphs are
// in page: each paragraph decoded and stored anew, in page where it can be, else UTF-8.
Document InCodePage(const Document& source, std::size_t from, std::size_t to, CodePage page) {
  DocumentBuilder builder;
  builder.setCodePage(page);
  // Fonts are added in the source's order, so the font numbers inside its styles stay valid in the
  // new document.
  for (const Font& font : source.fonts()) builder.addFont(font);
  std::string text;
  for (std::size_t p = from; p < to; ++p) {
    for (const RunExtent run : source.runExtents(p)) {
      text.clear();
      AppendParagraphUtf8(source, p, run.begin, run.end, text);
      builder.append(text, builder.intern(source.style(run.style)));
    }
    builder.endParagraph();
  }
  Document out = builder.finish();
  // finish() keeps a last paragraph only when it holds text; an empty one counts here.
  while (out.paragraphCount() < to - from) {
    DocumentBuilder more;
    more.setCodePage(page);
    more.endParagraph();
    const Document empty = more.finish();
    ReplaceParagraphs(out, out.paragraphCount(), out.paragraphCount(), empty, 0, 1);
  }
  return out;
}

// The UTF-8 bits of `count` paragraphs with [from, to) replaced by source's [sourceFrom, sourceTo).
std::vector<std::uint64_t> SplicedBits(const std::vector<std::uint64_t>& bits, std::size_t count, std::size_t from,
                                       std::size_t to, const std::vector<std::uint64_t>& source,
                                       std::size_t sourceFrom, std::size_t sourceTo) {
  const auto get = [](const std::vector<std::uint64_t>& v, std::size_t i) { return (v[i / 64] >> (i % 64)) & 1; };
  const std::size_t newCount = count - (to - from) + (sourceTo - sourceFrom);
  std::vector<std::uint64_t> out(newCount / 64 + 1, 0);
  // The paragraphs before `from` keep their words; only the rest moves bit by bit.
  std::copy(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(from / 64), out.begin());
  // Starts at the last whole word before `from`. With from = 70, word 0 is copied above, bits 64
  // to 69 are put one by one, and the source's bits follow from bit 70.
  std::size_t at = from / 64 * 64;
  const auto put = [&](std::uint64_t bit) {
    out[at / 64] |= bit << (at % 64);
    ++at;
  };
  for (std::size_t i = at; i < from; ++i) put(get(bits, i));
  for (std::size_t i = sourceFrom; i < sourceTo; ++i) put(get(source, i));
  for (std::size_t i = to; i < count; ++i) put(get(bits, i));
  return out;
}

}  // namespace

// Equal `from` and `to` insert, an empty source range deletes, and ranges past the end are cut to
// the paragraphs there are. Styles and fonts are matched by value, as ids differ between
// documents.
void ReplaceParagraphs(Document& doc, std::size_t from, std::size_t to, const Document& source,
                       std::size_t sourceFrom, std::size_t sourceTo) {
  to = std::min(to, doc.paragraphCount());
  from = std::min(from, to);
  sourceTo = std::min(sourceTo, source.paragraphCount());
  sourceFrom = std::min(sourceFrom, sourceTo);
  if (source.codePage_ != doc.codePage_) {
    if (from == 0 && to == doc.paragraphCount()) {
      doc.codePage_ = source.codePage_;  // nothing of doc's own text stays
    } else {
      // UTF-8 paragraphs read the same under either page and empty ones have no bytes to misread,
      // so only single-byte text calls for conversion. The converted copy has doc's page, so the
      // call below does not convert again.
      bool singleByte = false;
      for (std::size_t p = sourceFrom; p < sourceTo && !singleByte; ++p)
        singleByte = source.paragraphEncoding(p) == TextEncoding::SingleByte && source.paragraphSize(p) > 0;
      if (singleByte) {
        const Document converted = InCodePage(source, sourceFrom, sourceTo, doc.codePage_);
        ReplaceParagraphs(doc, from, to, converted, 0, converted.paragraphCount());
        return;
      }
    }
  }
  // Built aside while doc still has its old paragraph count, and swapped in at the very end.
  std::vector<std::uint64_t> bits =
      SplicedBits(doc.utf8Bits_, doc.paragraphCount(), from, to, source.utf8Bits_, sourceFrom, sourceTo);

  const std::size_t textFrom = doc.paraText_[from], textTo = doc.paraText_[to];
  const std::size_t sourceText = source.paraText_[sourceFrom];
  const std::size_t added = source.paraText_[sourceTo] - sourceText;
  const std::size_t newSize = doc.text_.size() - (textTo - textFrom) + added;
  // The builder drops text over the limit; here the splice is refused with an exception, before
  // any text or offset moves.
  if (newSize > kTextLimit) throw std::bad_alloc();
  const std::size_t runFrom = doc.paraRuns_[from], runTo = doc.paraRuns_[to];
  const std::size_t sourceRun = source.paraRuns_[sourceFrom];
  const std::size_t addedRuns = source.paraRuns_[sourceTo] - sourceRun;

  // What can fail comes first: the styles (unused ones do no harm) and the room.
  StyleRemap remap(doc.styles_, doc.fonts_, source);
  std::vector<StyleId> styles(addedRuns);
  for (std::size_t r = 0; r < addedRuns; ++r) styles[r] = remap(source.runs_[sourceRun + r].style);
  // Only makes room: the size stays as it is until the text is moved below.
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
  // Growing comes before the move, so that the tail has somewhere to go, and shrinking after it,
  // so that the tail is not cut off first. The tail may overlap its new place, hence memmove.
  if (newSize > oldSize) doc.text_.resizeUninitialized(newSize);
  char* text = doc.text_.data();
  if (textTo != oldSize && textFrom + added != textTo)
    std::memmove(text + textFrom + added, text + textTo, oldSize - textTo);
  if (added != 0) std::memcpy(text + textFrom, source.text_.data() + sourceText, added);
  if (newSize < oldSize) doc.text_.resizeUninitialized(newSize);

  // Unsigned wraparound lets one addition move offsets either way. With paraText_ 0, 5, 9,
  // replacing paragraph 0 by one of 2 bytes gives a shift of 2 - 5 = -3 modulo 2^32; the end 9
  // becomes 6 and the result is 0, 2, 6.
  const auto textShift = static_cast<std::uint32_t>(added - (textTo - textFrom));  // modulo 2^32
  const auto runShift = static_cast<std::uint32_t>(addedRuns - (runTo - runFrom));
  // Offsets of paragraph ends: entries from + 1 .. to are replaced by those of the new paragraphs.
  Splice(
      doc.paraText_, from + 1, to - from, paragraphs,
      [&](std::size_t i) {
        // Rebases a source offset: with sourceText 100 and textFrom 40, a source paragraph ending
        // at 120 ends at 60 here.
        return static_cast<std::uint32_t>(textFrom + source.paraText_[sourceFrom + 1 + i] - sourceText);
      },
      textShift != 0, [&](std::uint32_t& v) { v += textShift; });
  Splice(
      doc.paraRuns_, from + 1, to - from, paragraphs,
      [&](std::size_t i) {
        return static_cast<std::uint32_t>(runFrom + source.paraRuns_[sourceFrom + 1 + i] - sourceRun);
      },
      runShift != 0, [&](std::uint32_t& v) { v += runShift; });
  // Later runs move by the text shift, since a run's begin is a text offset; paraRuns_ above moves
  // by the run shift, since it holds run indexes.
  Splice(
      doc.runs_, runFrom, runTo - runFrom, addedRuns,
      [&](std::size_t r) {
        return Run{static_cast<std::uint32_t>(textFrom + source.runs_[sourceRun + r].begin - sourceText),
                   styles[r]};
      },
      textShift != 0, [&](Run& run) { run.begin += textShift; });
  doc.utf8Bits_.swap(bits);
}

void ReserveParagraphs(Document& doc, std::size_t paragraphs, std::size_t runs, std::size_t textBytes) {
  // One more than the paragraphs, for the entry that precedes the first paragraph's end.
  doc.paraText_.reserve(paragraphs + 1);
  doc.paraRuns_.reserve(paragraphs + 1);
  doc.utf8Bits_.reserve(paragraphs / 64 + 1);
  doc.runs_.reserve(runs);
  doc.text_.reserve(std::min(textBytes, kTextLimit));
}

void ShrinkToFit(Document& doc) {
  doc.text_.shrinkToFit();  // in place
  // A vector shrinks by a copy: only worth it, and worth the moment's extra memory, when much is
  // spare.
  auto shrink = [](auto& v) {
    // With 800 values, a capacity of 900 is left alone and 901 is shrunk.
    if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
  };
  shrink(doc.paraText_);
  shrink(doc.paraRuns_);
  shrink(doc.runs_);
  shrink(doc.utf8Bits_);
  doc.styles_.shrink_to_fit();
}

namespace {

// The style of every byte of a paragraph, resolved so that two documents compare by value.
struct ResolvedStyle {
  TextColour colour;
  // Points into the document's own font, so a resolved style must not outlive that document.
  std::string_view family;
  std::uint16_t size;
  bool bold, italic, underline;
  bool operator==(const ResolvedStyle&) const = default;
};

ResolvedStyle Resolve(const Document& d, StyleId id) {
  const CharStyle& s = d.style(id);
  // A font number outside the table resolves to an empty family, so two such styles match whatever
  // their numbers.
  std::string_view family =
      s.font < d.fonts().size() ? std::string_view(d.fonts()[s.font].family) : std::string_view();
  return {s.colour, family, s.sizeHalfPoints, s.bold, s.italic, s.underline};
}

// The style of each character of paragraph p, in order.
std::vector<ResolvedStyle> StylesPerCharacter(const Document& d, std::size_t p) {
  std::vector<ResolvedStyle> out;
  const std::string_view bytes = d.paragraphBytes(p);
  const bool utf8 = d.paragraphEncoding(p) == TextEncoding::Utf8;
  for (const RunExtent run : d.runExtents(p)) {
    const ResolvedStyle style = Resolve(d, run.style);
    for (std::size_t i = run.begin; i < run.end;) {
      out.push_back(style);
      if (utf8) {
        // Advances i by a whole character, so a character gives one entry whether it is stored as
        // one byte or several, and the lists of two differently stored paragraphs line up.
        NextUtf8(bytes, i);
      } else {
        ++i;
      }
    }
  }
  return out;
}

}  // namespace

// Style ids, font numbers and the way text is split into runs may differ between equal documents;
// characters and resolved styles may not.
bool SameContent(const Document& a, const Document& b) {
  if (a.paragraphCount() != b.paragraphCount()) return false;
  for (std::size_t p = 0; p < a.paragraphCount(); ++p) {
    if (a.paragraphEncoding(p) == b.paragraphEncoding(p) && a.codePage() == b.codePage()) {
      if (a.paragraphBytes(p) != b.paragraphBytes(p)) return false;
    } else {
      // Stored differently: compare the characters and the style of each.
      if (ParagraphUtf8(a, p) != ParagraphUtf8(b, p)) return false;
      if (StylesPerCharacter(a, p) != StylesPerCharacter(b, p)) return false;
      continue;
    }
    // Both walk the same bytes: compare the styles piece by piece where either run changes.
    const RunExtents runsA = a.runExtents(p), runsB = b.runExtents(p);
    auto ia = runsA.begin(), ib = runsB.begin();
    const std::size_t length = a.paragraphSize(p);
    for (std::size_t pos = 0; pos < length;) {
      if (ia == runsA.end() || ib == runsB.end()) return false;
      const RunExtent ea = *ia, eb = *ib;
      if (!(Resolve(a, ea.style) == Resolve(b, eb.style))) return false;
      // Steps to the nearer run end. If a has runs 0 to 5 and 5 to 8 and b has one from 0 to 8,
      // styles are compared at 0 and at 5, so a run split in two with the same style still counts
      // as equal.
      pos = std::min(ea.end, eb.end);
      if (ea.end == pos) ++ia;
      if (eb.end == pos) ++ib;
    }
  }
  return true;
}

}  // namespace ravenlog::rtf

#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_buffer.h"
#include "common/codepage.h"
#include "common/colour.h"

namespace ravenlog::rtf {

// A colour of its own, or kDefaultColour for the view's default text colour (entry 0 of the
// colour table).
using TextColour = std::optional<Colour>;
inline constexpr TextColour kDefaultColour = std::nullopt;

struct CharStyle {
  TextColour colour = kDefaultColour;
  std::uint16_t font = 0;             // index into Document::fonts(); 0 when the table is empty
  std::uint16_t sizeHalfPoints = 24;  // RTF's default, 12 pt
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const CharStyle&) const = default;
};
// Styles are interned by value and stored once per style; keep them a few bytes.
static_assert(sizeof(CharStyle) <= 12);

struct Font {
  std::string family;  // UTF-8, without the trailing ';'
  int charset = 0;     // \fcharset
  bool operator==(const Font&) const = default;
};

using StyleId = std::uint16_t;

namespace detail {

struct CharStyleLess {
  bool operator()(const CharStyle& a, const CharStyle& b) const noexcept;
};

}  // namespace detail

// A stretch of text in one style. begin is an offset into the document's stored text (see
// Document::paragraphBegin); the run ends where the next run of its paragraph begins, or at the
// paragraph's end.
struct Run {
  std::uint32_t begin;
  StyleId style;
};

// A run as a stretch of its paragraph: offsets [begin, end) into the paragraph's stored bytes.
struct RunExtent {
  std::size_t begin = 0;
  std::size_t end = 0;
  StyleId style = 0;
  bool operator==(const RunExtent&) const = default;
};

// The runs of one paragraph as extents, clipped to a range of the paragraph's stored bytes; runs that fall
// wholly outside it are left out. Iterate with a range-for.
class RunExtents {
 public:
  RunExtents(std::span<const Run> runs, std::size_t base, std::size_t length, std::size_t from, std::size_t to)
      : runs_(runs), base_(base), length_(length), from_(from), to_(std::min(to, length)) {}

  class Iterator {
   public:
    using value_type = RunExtent;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const RunExtents* owner, std::size_t index) : owner_(owner), index_(index) { skipEmpty(); }
    RunExtent operator*() const { return owner_->at(index_); }
    Iterator& operator++() {
      ++index_;
      skipEmpty();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    void skipEmpty() {
      while (index_ < owner_->runs_.size()) {
        const RunExtent e = owner_->at(index_);
        if (e.begin < e.end) break;
        ++index_;
      }
    }
    const RunExtents* owner_ = nullptr;
    std::size_t index_ = 0;
  };

  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, runs_.size()); }

 private:
  RunExtent at(std::size_t r) const {
    const std::size_t runBegin = runs_[r].begin - base_;
    const std::size_t runEnd = r + 1 < runs_.size() ? runs_[r + 1].begin - base_ : length_;
    return RunExtent{std::max(runBegin, from_), std::min(runEnd, to_), runs_[r].style};
  }

  std::span<const Run> runs_;
  std::size_t base_;
  std::size_t length_;
  std::size_t from_;
  std::size_t to_;
};

// A place in the text: paragraph number and offset into that paragraph's stored bytes.
struct TextPos {
  std::size_t paragraph = 0;
  std::size_t offset = 0;
  auto operator<=>(const TextPos&) const = default;  // NOLINT(modernize-use-nullptr): clang-tidy 14 misreads it
};

// How a paragraph's stored bytes read: one byte per character in the document's single-byte
// code page (Document::codePage()), or UTF-8 for a paragraph with a character that page lacks.
enum class TextEncoding : std::uint8_t { SingleByte, Utf8 };

// A read document, held compactly: all paragraph texts in one buffer, an offset per paragraph,
// a bit per paragraph for its encoding and a few bytes per run. A paragraph whose characters all
// exist in the document's code page (Windows-1251 for our logs) is stored in it, so Cyrillic takes
// one byte instead of two; the rest are UTF-8. Offsets everywhere (TextPos, runs, extents) count
// stored bytes, so a single-byte paragraph is cut anywhere and a UTF-8 one at character starts
// (CharStart). Text is decoded only where it is shown or given out: AppendParagraphUtf8 and its
// siblings below, and the view's UTF-16 decoding beside its layouts. Paragraph texts hold no
// paragraph marks.
class Document {
 public:
  std::size_t paragraphCount() const { return paraText_.size() - 1; }
  // The stored bytes of paragraph p: read them as paragraphEncoding(p) says.
  std::string_view paragraphBytes(std::size_t p) const {
    return std::string_view(text_).substr(paraText_[p], paraText_[p + 1] - paraText_[p]);
  }
  std::size_t paragraphSize(std::size_t p) const { return paraText_[p + 1] - paraText_[p]; }
  TextEncoding paragraphEncoding(std::size_t p) const {
    return (utf8Bits_[p / 64] >> (p % 64)) & 1 ? TextEncoding::Utf8 : TextEncoding::SingleByte;
  }
  // The code page of the single-byte paragraphs.
  CodePage codePage() const { return codePage_; }
  // Where paragraph p's bytes begin in the stored text: the base of its runs' Run::begin.
  std::uint32_t paragraphBegin(std::size_t p) const { return paraText_[p]; }
  std::span<const Run> paragraphRuns(std::size_t p) const {
    return std::span<const Run>(runs_).subspan(paraRuns_[p], paraRuns_[p + 1] - paraRuns_[p]);
  }
  // The runs of paragraph p as extents, optionally only their parts inside [from, to).
  RunExtents runExtents(std::size_t p, std::size_t from = 0, std::size_t to = SIZE_MAX) const {
    return RunExtents(paragraphRuns(p), paraText_[p], paraText_[p + 1] - paraText_[p], from, to);
  }
  // The stored bytes of all paragraphs.
  std::size_t textBytes() const { return text_.size(); }
  const CharStyle& style(StyleId id) const { return styles_[id]; }
  std::span<const CharStyle> styles() const { return styles_; }
  std::span<const Font> fonts() const { return fonts_; }

  // Bytes held by the model, for the memory benchmark.
  std::size_t memoryBytes() const;

 private:
  friend class DocumentBuilder;
  friend void ReplaceParagraphs(Document&, std::size_t, std::size_t, const Document&, std::size_t, std::size_t);
  friend void ReserveParagraphs(Document&, std::size_t, std::size_t, std::size_t);
  friend void ShrinkToFit(Document&);
  ByteBuffer text_;
  std::vector<std::uint32_t> paraText_{0};  // paragraphCount() + 1 offsets into text_
  std::vector<std::uint32_t> paraRuns_{0};  // paragraphCount() + 1 indices into runs_
  std::vector<std::uint64_t> utf8Bits_{0};  // bit p set: paragraph p is UTF-8
  std::vector<Run> runs_;
  std::vector<CharStyle> styles_;
  std::vector<Font> fonts_;
  CodePage codePage_ = CodePage::Cp1252;
};

// ---- decoding stored text ----------------------------------------------------------------------
// `from` and `to` are offsets into paragraph p's stored bytes, clipped to its size; for a UTF-8
// paragraph they should lie on character starts.

// The most UTF-8 bytes the stored bytes [from, to) of paragraph p decode to.
std::size_t Utf8Bound(const Document& d, std::size_t p, std::size_t from, std::size_t to);
// The exact number of UTF-8 bytes they decode to.
std::size_t Utf8Size(const Document& d, std::size_t p, std::size_t from, std::size_t to);
// Writes them as UTF-8 at out, which has room for Utf8Bound(...) bytes; returns the end.
char* WriteParagraphUtf8(const Document& d, std::size_t p, std::size_t from, std::size_t to, char* out);
// Appends them to out as UTF-8.
void AppendParagraphUtf8(const Document& d, std::size_t p, std::size_t from, std::size_t to, std::string& out);
// The whole of paragraph p as UTF-8.
std::string ParagraphUtf8(const Document& d, std::size_t p);
// The start of the character at or before offset (clipped to the paragraph's size).
std::size_t CharStart(const Document& d, std::size_t p, std::size_t offset);

// Builds a Document paragraph by paragraph. Styles are interned; adjacent text of one style in a
// paragraph shares one run.
class DocumentBuilder {
 public:
  DocumentBuilder();
  // The code page single-byte paragraphs are stored in; taken only while no text has come. A
  // two-byte page stores every paragraph as UTF-8.
  void setCodePage(CodePage page);
  CodePage codePage() const { return doc_.codePage_; }
  // Whether the paragraph being built is stored in codePage() (else UTF-8): what textRoom()
  // bytes must be written in.
  bool singleByte() const { return singleByte_; }
  void reserveText(std::size_t bytes);
  std::uint16_t addFont(Font font);
  StyleId intern(const CharStyle& style);
  // Text given as UTF-8 or as a character: stored in the code page while the paragraph's
  // characters all exist there; the first that does not turns the paragraph into UTF-8.
  void append(std::string_view utf8, StyleId style);
  void appendChar(char32_t c, StyleId style);
  // For a reader that writes text in place: room for `bytes` more bytes of text, valid until the
  // next call on the builder; appendWritten() then adds the first `written` of them in `style`.
  // They are stored bytes: in the code page while singleByte(), else UTF-8.
  char* textRoom(std::size_t bytes) { return doc_.text_.room(bytes); }
  // The bytes of text so far.
  std::size_t textSize() const { return doc_.text_.size(); }
  void appendWritten(std::size_t written, StyleId style);
  void endParagraph();
  // Closes the last paragraph when it holds text and hands the document over, without spare
  // capacity.
  Document finish();

 private:
  static constexpr std::size_t kLinearStyles = 64;
  void startRun(StyleId style);
  bool toUtf8();  // the paragraph being built, rewritten as UTF-8; false when too large
  Document doc_;
  bool singleByte_ = true;  // the paragraph being built
  bool pageIsTwoByte_ = false;
  std::vector<std::pair<std::uint64_t, StyleId>> styleIndex_;     // the first kLinearStyles, by key
  std::map<CharStyle, StyleId, detail::CharStyleLess> styleMap_;  // the rest
};

// Replaces paragraphs [from, to) of doc with paragraphs [sourceFrom, sourceTo) of source, their
// styles and fonts taken over (a style or font doc has already is shared). Appending (from = to =
// paragraphCount()) and dropping the last paragraphs cost only what is added or dropped; a
// replacement of another size further up moves the text after it. Throws std::bad_alloc and then
// leaves doc as it was.
void ReplaceParagraphs(Document& doc, std::size_t from, std::size_t to, const Document& source,
                       std::size_t sourceFrom, std::size_t sourceTo);

// Room for a document that is to be built by ReplaceParagraphs up to about this size (the room
// costs address space only until it is written), and the room not used given back.
void ReserveParagraphs(Document& doc, std::size_t paragraphs, std::size_t runs, std::size_t textBytes);
void ShrinkToFit(Document& doc);

// True when both documents show the same paragraphs with the same characters in the same
// resolved styles (font compared by family), whatever their run boundaries and style ids.
bool SameContent(const Document& a, const Document& b);

}  // namespace ravenlog::rtf

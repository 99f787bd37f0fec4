#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravenlog::rtf {

// 0xRRGGBB, or kDefaultColour for the view's default text colour (entry 0 of the colour table).
using Rgb = std::uint32_t;
inline constexpr Rgb kDefaultColour = 0xFF000000u;

struct CharStyle {
  Rgb colour = kDefaultColour;
  std::uint16_t font = 0;             // index into Document::fonts(); 0 when the table is empty
  std::uint16_t sizeHalfPoints = 24;  // RTF's default, 12 pt
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const CharStyle&) const = default;
};

struct Font {
  std::string family;  // UTF-8, without the trailing ';'
  int charset = 0;     // \fcharset
  bool operator==(const Font&) const = default;
};

using StyleId = std::uint16_t;

// A stretch of text in one style. begin is a byte offset into Document::text(); the run ends
// where the next run of its paragraph begins, or at the paragraph's end.
struct Run {
  std::uint32_t begin;
  StyleId style;
};

// A place in the text: paragraph number and byte offset (UTF-8) inside that paragraph's text.
struct TextPos {
  std::size_t paragraph = 0;
  std::size_t offset = 0;
  auto operator<=>(const TextPos&) const = default;
};

// A read document, held compactly: all paragraph texts as one UTF-8 buffer, an offset per
// paragraph, and a few bytes per run. Paragraph texts hold no paragraph marks.
class Document {
 public:
  std::size_t paragraphCount() const { return paraText_.size() - 1; }
  std::string_view paragraphText(std::size_t p) const {
    return std::string_view(text_).substr(paraText_[p], paraText_[p + 1] - paraText_[p]);
  }
  std::uint32_t paragraphBegin(std::size_t p) const { return paraText_[p]; }
  std::span<const Run> paragraphRuns(std::size_t p) const {
    return std::span<const Run>(runs_).subspan(paraRuns_[p], paraRuns_[p + 1] - paraRuns_[p]);
  }
  std::string_view text() const { return text_; }
  const CharStyle& style(StyleId id) const { return styles_[id]; }
  std::span<const CharStyle> styles() const { return styles_; }
  std::span<const Font> fonts() const { return fonts_; }

  // Bytes held by the model, for the memory benchmark.
  std::size_t memoryBytes() const;

 private:
  friend class DocumentBuilder;
  std::string text_;
  std::vector<std::uint32_t> paraText_{0};  // paragraphCount() + 1 offsets into text_
  std::vector<std::uint32_t> paraRuns_{0};  // paragraphCount() + 1 indices into runs_
  std::vector<Run> runs_;
  std::vector<CharStyle> styles_;
  std::vector<Font> fonts_;
};

// Builds a Document paragraph by paragraph. Styles are interned; adjacent text of one style in a
// paragraph shares one run.
class DocumentBuilder {
 public:
  DocumentBuilder();
  void reserveText(std::size_t bytes);
  std::uint16_t addFont(Font font);
  StyleId intern(const CharStyle& style);
  void append(std::string_view utf8, StyleId style);
  void endParagraph();
  // Closes the last paragraph when it holds text and hands the document over.
  Document finish();

 private:
  Document doc_;
  std::vector<std::pair<CharStyle, StyleId>> styleIndex_;
};

// True when both documents show the same paragraphs with the same characters in the same
// resolved styles (font compared by family), whatever their run boundaries and style ids.
bool SameContent(const Document& a, const Document& b);

}  // namespace ravenlog::rtf

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "rtf/document.h"
#include "search/matcher.h"

namespace ravenlog::view {

// The matches of one search over a document, in document order, and the lines (paragraphs with a
// match) they fall in, for the find bar's count and the pane of matching lines. A line's place
// costs nothing per line: every 64th line's first match is kept, the rest found from there.
class FoundMatches {
 public:
  static constexpr std::size_t kNone = SIZE_MAX;

  FoundMatches() = default;
  // matches must be in document order, as the matcher gives them.
  explicit FoundMatches(std::vector<search::Match> matches);

  std::size_t size() const { return matches_.size(); }
  bool empty() const { return matches_.empty(); }
  const search::Match& operator[](std::size_t i) const { return matches_[i]; }
  std::span<const search::Match> all() const { return matches_; }

  // The matches of one paragraph; or only those that reach into its bytes [begin, end).
  std::span<const search::Match> inParagraph(std::size_t paragraph) const;
  std::span<const search::Match> inParagraph(std::size_t paragraph, std::size_t begin, std::size_t end) const;
  // The first match that does not start before pos; size() when none does.
  std::size_t firstFrom(rtf::TextPos pos) const;
  // The match that starts exactly at pos and ends at end, or kNone.
  std::size_t indexOf(rtf::TextPos pos, std::size_t end) const;

  // Paragraphs with at least one match, and the first match of each, by its number among them.
  std::size_t lineCount() const { return lines_; }
  std::size_t firstMatchOfLine(std::size_t line) const;
  std::size_t paragraphOfLine(std::size_t line) const { return matches_[firstMatchOfLine(line)].paragraph; }
  // The line of the paragraph a match is in.
  std::size_t lineOfMatch(std::size_t match) const;

  std::size_t memoryBytes() const;

 private:
  static constexpr std::size_t kStride = 64;
  // The first match of the paragraph after the one match i is in.
  std::size_t nextParagraphStart(std::size_t i) const;

  std::vector<search::Match> matches_;
  std::vector<std::uint32_t> strideStarts_;  // the first match of lines 0, 64, 128, ...
  std::size_t lines_ = 0;
};

}  // namespace ravenlog::view

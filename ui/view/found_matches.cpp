/*
 * Answers lookups over a sorted list of search matches by binary search: by paragraph, by byte
 * range, by position, and by line number among the paragraphs that have matches. The constructor
 * counts those lines and notes the first match of every 64th; the line lookups start from a noted
 * line and step forward with nextParagraphStart. All of it relies on the matches being in document
 * order.
 */
#include "ui/view/found_matches.h"

#include <algorithm>

namespace ravenlog::view {

FoundMatches::FoundMatches(std::vector<search::Match> matches) : matches_(std::move(matches)) {
  matches_.shrink_to_fit();
  for (std::size_t i = 0; i < matches_.size(); ++i) {
    if (i > 0 && matches_[i].paragraph == matches_[i - 1].paragraph) continue;
    if (lines_ % kStride == 0) strideStarts_.push_back(static_cast<std::uint32_t>(i));
    ++lines_;
  }
  strideStarts_.shrink_to_fit();
}

std::span<const search::Match> FoundMatches::inParagraph(std::size_t paragraph) const {
  const auto less = [](const search::Match& m, std::size_t p) { return m.paragraph < p; };
  // A paragraph without matches puts both bounds at the same place, which gives an empty span.
  const auto first = std::lower_bound(matches_.begin(), matches_.end(), paragraph, less);
  const auto last = std::upper_bound(first, matches_.end(), paragraph,
                                     [](std::size_t p, const search::Match& m) { return p < m.paragraph; });
  return {first, last};
}

std::span<const search::Match> FoundMatches::inParagraph(std::size_t paragraph, std::size_t begin,
                                                         std::size_t end) const {
  const std::span<const search::Match> all = inParagraph(paragraph);
  // Matches do not overlap: their ends rise with their starts.
  const auto first = std::lower_bound(all.begin(), all.end(), begin,
                                      [](const search::Match& m, std::size_t offset) { return m.end <= offset; });
  // For bytes [4, 12), a match [0, 4) ends too early and [12, 15) starts too late; one such as [6,
  // 9) stays.
  const auto last = std::lower_bound(first, all.end(), end,
                                     [](const search::Match& m, std::size_t offset) { return m.begin < offset; });
  return {first, last};
}

std::size_t FoundMatches::firstFrom(rtf::TextPos pos) const {
  const auto before = [](const search::Match& m, rtf::TextPos p) {
    return m.paragraph < p.paragraph || (m.paragraph == p.paragraph && m.begin < p.offset);
  };
  return static_cast<std::size_t>(std::lower_bound(matches_.begin(), matches_.end(), pos, before) -
                                  matches_.begin());
}

std::size_t FoundMatches::indexOf(rtf::TextPos pos, std::size_t end) const {
  const std::size_t i = firstFrom(pos);
  if (i < size() && matches_[i].paragraph == pos.paragraph && matches_[i].begin == pos.offset &&
      matches_[i].end == end)
    return i;
  return kNone;
}

std::size_t FoundMatches::nextParagraphStart(std::size_t i) const {
  const std::uint32_t paragraph = matches_[i].paragraph;
  // Lines mostly hold a match or two: look at the next few before searching.
  for (std::size_t j = i + 1; j < std::min(matches_.size(), i + 8); ++j) {
    if (matches_[j].paragraph != paragraph) return j;
  }
  return static_cast<std::size_t>(
      std::upper_bound(matches_.begin() + static_cast<std::ptrdiff_t>(i), matches_.end(), paragraph,
                       [](std::uint32_t p, const search::Match& m) { return p < m.paragraph; }) -
      matches_.begin());
}

std::size_t FoundMatches::firstMatchOfLine(std::size_t line) const {
  std::size_t i = strideStarts_[line / kStride];
  for (std::size_t k = line % kStride; k > 0; --k) i = nextParagraphStart(i);
  return i;
}

std::size_t FoundMatches::lineOfMatch(std::size_t match) const {
  const std::uint32_t paragraph = matches_[match].paragraph;
  // The last stride that starts at or before the match's paragraph, then line by line.
  const auto stride =
      std::upper_bound(strideStarts_.begin(), strideStarts_.end(), paragraph,
                       [this](std::uint32_t p, std::uint32_t start) { return p < matches_[start].paragraph; });
  std::size_t line = static_cast<std::size_t>(stride - strideStarts_.begin() - 1) * kStride;
  for (std::size_t i = *std::prev(stride); matches_[i].paragraph != paragraph; i = nextParagraphStart(i)) ++line;
  return line;
}

std::size_t FoundMatches::memoryBytes() const {
  return matches_.capacity() * sizeof(search::Match) + strideStarts_.capacity() * sizeof(std::uint32_t);
}

}  // namespace ravenlog::view

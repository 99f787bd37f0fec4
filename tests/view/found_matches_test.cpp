// One search's matches and the lines they fall in, against a plain count of the same matches.
#include "ui/view/found_matches.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace ravenlog::view {
namespace {

// A line here is a paragraph with at least one match, so line numbers skip the empty paragraphs.
// The expected values are gathered while the matches are generated, without asking FoundMatches.
TEST(FoundMatches, LinesAndLookupsAgreeWithAPlainCount) {
  struct Case {
    const char* name;
    std::size_t paragraphs;
    unsigned maxPerParagraph;  // 0 to this many matches a paragraph
  };
  const Case cases[] = {
      {"none", 50, 0},
      {"one a line, across many strides", 1000, 1},
      {"a few a line, gaps between", 3000, 3},
      {"crowded lines", 400, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixed seed, and "%" in place of a library distribution, give the same matches on every
    // run and platform.
    std::mt19937 random(7);
    std::vector<search::Match> matches;
    std::vector<std::size_t> lineParagraph, lineFirst;  // the plain count
    for (std::uint32_t p = 0; p < c.paragraphs; ++p) {
      const unsigned n = c.maxPerParagraph == 0 ? 0 : random() % (c.maxPerParagraph + 1);
      if (n > 0) {
        lineParagraph.push_back(p);
        lineFirst.push_back(matches.size());
      }
      // Matches lie at [0, 2), [3, 5), [6, 8) and so on, in ascending order, with one free byte
      // between neighbours. The lookups below rely on that gap.
      for (std::uint32_t k = 0; k < n; ++k) matches.push_back({p, 3 * k, 3 * k + 2});
    }
    const FoundMatches found(matches);
    ASSERT_EQ(found.size(), matches.size());
    ASSERT_EQ(found.lineCount(), lineParagraph.size());
    for (std::size_t line = 0; line < lineParagraph.size(); ++line) {
      ASSERT_EQ(found.firstMatchOfLine(line), lineFirst[line]) << line;
      ASSERT_EQ(found.paragraphOfLine(line), lineParagraph[line]) << line;
    }
    for (std::size_t i = 0, line = 0; i < matches.size(); ++i) {
      if (line + 1 < lineFirst.size() && lineFirst[line + 1] == i) ++line;
      ASSERT_EQ(found.lineOfMatch(i), line) << i;
      ASSERT_EQ(found.indexOf({matches[i].paragraph, matches[i].begin}, matches[i].end), i);
      ASSERT_EQ(found.firstFrom({matches[i].paragraph, matches[i].begin}), i);
      // One byte past a match's start, that match no longer counts and the next one is the answer;
      // for the last match that is size().
      ASSERT_EQ(found.firstFrom({matches[i].paragraph, matches[i].begin + 1}), i + 1);
    }
    for (std::uint32_t p = 0; p < c.paragraphs; ++p) {
      std::size_t expected = 0;
      for (const search::Match& m : matches) expected += m.paragraph == p ? 1 : 0;
      const auto in = found.inParagraph(p);
      ASSERT_EQ(in.size(), expected) << p;
      for (const search::Match& m : in) ASSERT_EQ(m.paragraph, p);
      // A stretch of bytes: the matches that reach into it, also partly.
      using Stretch = std::pair<std::size_t, std::size_t>;
      // Against matches at [0, 2), [3, 5), [6, 8): {0, 1} reaches the first, {1, 4} the first two,
      // {2, 3} falls into the gap and reaches none, {5, 100} starts at the end of the second and
      // so begins with the third.
      for (const auto& [begin, end] : {Stretch{0, 1}, Stretch{1, 4}, Stretch{2, 3}, Stretch{5, 100}}) {
        std::size_t reaching = 0;
        for (const search::Match& m : in) reaching += m.begin < end && m.end > begin ? 1 : 0;
        const auto part = found.inParagraph(p, begin, end);
        ASSERT_EQ(part.size(), reaching) << p << " [" << begin << ", " << end << ")";
        if (!part.empty()) {
          // The right count could still be the wrong matches, so both ends of the part must reach
          // into the stretch.
          EXPECT_TRUE(part.front().end > begin && part.back().begin < end);
        }
      }
    }
    // The paragraph is one past the last, so no match can follow and the answer is size(), which
    // is 0 in the case without matches.
    EXPECT_EQ(found.firstFrom({c.paragraphs, 0}), found.size());
    EXPECT_EQ(found.indexOf({0, 1}, 3), FoundMatches::kNone) << "no match starts there";
  }
}

}  // namespace
}  // namespace ravenlog::view

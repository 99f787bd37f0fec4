// The document model's own views of its data: run extents clipped to a range.
#include "rtf/document.h"

#include <gtest/gtest.h>

#include <vector>

namespace ravenlog::rtf {
namespace {

// One paragraph "aaBBBcc" in three styles, one paragraph without text, one "dd" in the first style.
Document ThreeRuns(StyleId& a, StyleId& b, StyleId& c) {
  DocumentBuilder builder;
  CharStyle style;
  a = builder.intern(style);
  style.bold = true;
  b = builder.intern(style);
  style.italic = true;
  c = builder.intern(style);
  builder.append("aa", a);
  builder.append("BBB", b);
  builder.append("cc", c);
  builder.endParagraph();
  builder.endParagraph();
  builder.append("dd", a);
  return builder.finish();
}

std::vector<RunExtent> Extents(const RunExtents& runs) { return std::vector<RunExtent>(runs.begin(), runs.end()); }

TEST(RunExtents, ClipToTheRangeAndLeaveOutRunsOutsideIt) {
  StyleId a = 0, b = 0, c = 0;
  const Document doc = ThreeRuns(a, b, c);
  ASSERT_EQ(doc.paragraphCount(), 3u);
  struct Case {
    const char* name;
    std::size_t paragraph, from, to;
    std::vector<RunExtent> expected;
  };
  const Case cases[] = {
      {"whole paragraph", 0, 0, SIZE_MAX, {{0, 2, a}, {2, 5, b}, {5, 7, c}}},
      {"inside one run", 0, 3, 4, {{3, 4, b}}},
      {"across a run boundary", 0, 1, 6, {{1, 2, a}, {2, 5, b}, {5, 6, c}}},
      {"exactly one run", 0, 2, 5, {{2, 5, b}}},
      {"empty range", 0, 3, 3, {}},
      {"past the end", 0, 7, SIZE_MAX, {}},
      {"paragraph without text", 1, 0, SIZE_MAX, {}},
      {"offsets are the paragraph's own", 2, 0, SIZE_MAX, {{0, 2, a}}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Extents(doc.runExtents(test.paragraph, test.from, test.to)), test.expected) << test.name;
  }
}

TEST(RunExtents, PiecesJoinBackToTheParagraphText) {
  StyleId a = 0, b = 0, c = 0;
  const Document doc = ThreeRuns(a, b, c);
  std::string joined;
  for (const RunExtent run : doc.runExtents(0)) AppendParagraphUtf8(doc, 0, run.begin, run.end, joined);
  EXPECT_EQ(joined, "aaBBBcc");
}

}  // namespace
}  // namespace ravenlog::rtf

// The document model's own views of its data: run extents clipped to a range.
#include "rtf/document.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "rtf/reader.h"
#include "tests/rtf/rtf_test_support.h"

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
  for (const RunExtent run : doc.runExtents(0))
    joined += doc.paragraphText(0).substr(run.begin, run.end - run.begin);
  EXPECT_EQ(joined, "aaBBBcc");
}

// The paragraphs with their styles resolved, to compare documents whose style ids differ.
using Resolved = std::vector<std::tuple<std::string, TextColour, bool, bool, std::string, int>>;
Resolved ResolvedParagraph(const Document& doc, std::size_t p) {
  Resolved out;
  for (const test::RunView& run : test::Runs(doc, p))
    out.emplace_back(run.text, run.colour, run.bold, run.italic, run.family, run.size);
  return out;
}

TEST(ReplaceParagraphs, TakesTheParagraphsWithTheirStylesAndFonts) {
  // The two documents number their fonts and colours differently, and use styles the other lacks.
  const char* const target =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\b a0}\\par a1 {\\i\\cf1 x}\\par\\par {\\f1 a3}\\par {\\fs40 a4}}";
  const char* const source =
      "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1 Courier;}}{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"
      "{\\cf1 b0}\\par {\\f1\\b b1}\\par\\par {\\f0\\cf2 b3 {\\i i}}}";
  const Document a = ReadRtf(target), b = ReadRtf(source);
  ASSERT_EQ(a.paragraphCount(), 5u);
  ASSERT_EQ(b.paragraphCount(), 4u);
  struct Case {
    std::size_t from, to, sourceFrom, sourceTo;
  };
  const Case cases[] = {
      {5, 5, 0, 4},  // append all
      {5, 5, 1, 3},  // append some
      {3, 5, 0, 0},  // drop the last two
      {0, 1, 3, 4},  // replace the first with a longer one: the rest moves
      {0, 1, 0, 1},  // same count, other size
      {1, 3, 0, 1},  // two by one
      {2, 2, 0, 4},  // insert in the middle
      {0, 5, 0, 4},  // everything
      {4, 4, 2, 3},  // an empty paragraph before the last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << c.to << " " << c.sourceFrom << " " << c.sourceTo);
    Document doc = a;
    ReplaceParagraphs(doc, c.from, c.to, b, c.sourceFrom, c.sourceTo);
    std::vector<Resolved> expected;
    for (std::size_t p = 0; p < c.from; ++p) expected.push_back(ResolvedParagraph(a, p));
    for (std::size_t p = c.sourceFrom; p < c.sourceTo; ++p) expected.push_back(ResolvedParagraph(b, p));
    for (std::size_t p = c.to; p < a.paragraphCount(); ++p) expected.push_back(ResolvedParagraph(a, p));
    ASSERT_EQ(doc.paragraphCount(), expected.size());
    std::string text;
    for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
      EXPECT_EQ(ResolvedParagraph(doc, p), expected[p]) << "paragraph " << p;
      text += doc.paragraphText(p);
    }
    EXPECT_EQ(doc.text(), text);  // no bytes left between paragraphs
    // A style the document had already is shared, not added again.
    Document twice = a;
    ReplaceParagraphs(twice, 5, 5, a, 0, 5);
    EXPECT_EQ(twice.styles().size(), a.styles().size());
    EXPECT_EQ(twice.fonts().size(), a.fonts().size());
  }
}

}  // namespace
}  // namespace ravenlog::rtf

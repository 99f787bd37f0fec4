// The document model's own views of its data: run extents clipped to a range, and text kept in
// the document's code page or in UTF-8.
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
  for (const RunExtent run : doc.runExtents(0)) AppendParagraphUtf8(doc, 0, run.begin, run.end, joined);
  EXPECT_EQ(joined, "aaBBBcc");
}

constexpr TextEncoding kSingle = TextEncoding::SingleByte;
constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

TEST(StoredText, AParagraphStaysInTheCodePageUnlessACharacterIsMissingThere) {
  const std::string header =
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Cyr;}{\\f1\\fcharset0 Lat;}}\\f0 ";
  struct Case {
    const char* name;
    std::string rtf;
    TextEncoding encoding;
    std::size_t storedBytes;
    std::string utf8;
  };
  const Case cases[] = {
      {"Cyrillic and ASCII: a byte each", header + "\\'cf\\'f0\\'e8 ab}", kSingle, 6, "При ab"},
      {"raw bytes of the page", header + "\xcf\xf0\xe8\xe2\xe5\xf2}", kSingle, 6, "Привет"},
      {"a character the page lacks", header + "\\'e0\\u8734?\\'e1}", kUtf8, 7, "а∞б"},
      {"a byte the page leaves undefined", header + "a\\'98}", kUtf8, 4, "a\uFFFD"},
      {"a Latin font's letter missing in 1251", header + "\\f1 \\'e9}", kUtf8, 2, "é"},
      {"a Latin font's letter 1251 has", header + "\\f1 \\'a7}", kSingle, 1, "§"},
      {"a symbol font's bullet", "{\\rtf1\\ansicpg1251{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 \\'b7}", kSingle, 1,
       "•"},
      {"a Windows-1252 document", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", kSingle, 4, "café"},
      {"a two-byte document", "{\\rtf1\\ansi\\ansicpg932 a\\'82\\'a0}", kUtf8, 4, "aあ"},
  };
  for (const Case& c : cases) {
    const Document doc = ReadRtf(c.rtf);
    ASSERT_EQ(doc.paragraphCount(), 1u) << c.name;
    EXPECT_EQ(doc.paragraphEncoding(0), c.encoding) << c.name;
    EXPECT_EQ(doc.paragraphSize(0), c.storedBytes) << c.name;
    EXPECT_EQ(ParagraphUtf8(doc, 0), c.utf8) << c.name;
    EXPECT_EQ(Utf8Size(doc, 0, 0, SIZE_MAX), c.utf8.size()) << c.name;
  }
}

TEST(StoredText, TurningToUtf8MidwayKeepsTheRunsOnTheirCharacters) {
  // "Прив" bold, "ет " plain, then U+221E: the paragraph is rewritten, runs and all.
  const Document doc = ReadRtf(
      "{\\rtf1\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Cyr;}}\\f0\\b \\'cf\\'f0\\'e8\\'e2\\b0 \\'e5\\'f2 "
      "\\u8734?\\par \\'e4\\'e0}");
  ASSERT_EQ(doc.paragraphCount(), 2u);
  EXPECT_EQ(doc.paragraphEncoding(0), kUtf8);
  EXPECT_EQ(doc.paragraphEncoding(1), kSingle) << "the next paragraph starts single-byte again";
  const std::vector<test::RunView> runs = test::Runs(doc, 0);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "Прив");
  EXPECT_TRUE(runs[0].bold);
  EXPECT_EQ(runs[1].text, "ет ∞");
  EXPECT_FALSE(runs[1].bold);
  EXPECT_EQ(ParagraphUtf8(doc, 1), "да");
}

TEST(StoredText, RangesDecodeByStoredOffsets) {
  DocumentBuilder builder;
  builder.setCodePage(CodePage::Cp1251);
  builder.append("Жук ест", 0);  // single-byte: offset 4 is "е"
  builder.endParagraph();
  builder.append("Жук ∞", 0);  // UTF-8: "у" at bytes 2..3, "∞" at 7..9
  const Document doc = builder.finish();
  ASSERT_EQ(doc.paragraphEncoding(0), kSingle);
  ASSERT_EQ(doc.paragraphEncoding(1), kUtf8);
  struct Case {
    std::size_t paragraph, from, to;
    std::string utf8;
    std::size_t charStartOfTo;
  };
  const Case cases[] = {
      {0, 4, 7, "ест", 7}, {0, 0, 1, "Ж", 1},   {0, 5, 99, "ст", 7},
      {1, 2, 4, "у", 4},   {1, 7, 10, "∞", 10}, {1, 0, 7, "Жук ", 7},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendParagraphUtf8(doc, c.paragraph, c.from, c.to, out);
    EXPECT_EQ(out, "x" + c.utf8) << c.paragraph << ":" << c.from;
    EXPECT_EQ(CharStart(doc, c.paragraph, c.to), c.charStartOfTo) << c.paragraph << ":" << c.to;
  }
  EXPECT_EQ(CharStart(doc, 1, 8), 7u) << "inside the three bytes of U+221E";
  EXPECT_EQ(CharStart(doc, 0, 5), 5u) << "a single-byte paragraph has a character at every byte";
}

TEST(StoredText, SameContentComparesCharactersWhateverTheStorage) {
  DocumentBuilder single, wide;
  single.setCodePage(CodePage::Cp1251);
  wide.setCodePage(CodePage::Cp932);  // a two-byte page: everything in UTF-8
  CharStyle bold;
  bold.bold = true;
  for (DocumentBuilder* b : {&single, &wide}) {
    b->append("Жу", b->intern(bold));
    b->append("к", b->intern(CharStyle{}));
  }
  const Document a = single.finish(), b = wide.finish();
  ASSERT_EQ(a.paragraphEncoding(0), kSingle);
  ASSERT_EQ(b.paragraphEncoding(0), kUtf8);
  EXPECT_TRUE(SameContent(a, b));
  DocumentBuilder other;
  other.append("Жук", other.intern(bold));
  EXPECT_FALSE(SameContent(a, other.finish())) << "the last letter's style differs";
}

// The paragraphs with their styles resolved, to compare documents whose style ids differ.
using Resolved = std::vector<std::tuple<std::string, TextColour, bool, bool, std::string, int>>;
Resolved ResolvedParagraph(const Document& doc, std::size_t p) {
  Resolved out;
  for (const test::RunView& run : test::Runs(doc, p))
    out.emplace_back(run.text, run.colour, run.bold, run.italic, run.family, run.size);
  return out;
}

TEST(ReplaceParagraphs, TakesTheParagraphsWithTheirStylesAndFontsInEitherStorage) {
  // The documents number their fonts and colours differently, and use styles the others lack.
  // Their paragraphs are kept in their code pages or in UTF-8, and two of the pages differ, so
  // that paragraphs must be stored anew.
  const char* const target =
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
      "{\\b a0}\\par a1 {\\i\\cf1 x\\'e6}\\par\\par {\\f1 a3 \\u8734?}\\par {\\fs40 a4}}";
  const char* const sources[] = {
      "{\\rtf1{\\fonttbl{\\f0 Times;}{\\f1 Courier;}}{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}"
      "{\\cf1 b0}\\par {\\f1\\b b1}\\par\\par {\\f0\\cf2 b3 {\\i i}}}",
      // Windows-1252: "é" is single-byte there, and 1251 lacks it.
      "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red0\\green0\\blue255;}"
      "{\\cf1 caf\\'e9}\\par {\\b b1}\\par\\par \\'a7 b3 {\\i \\u8734?}}",
      // Windows-1251, as the target: stored bytes are copied as they are.
      "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Times;}}\\'e0\\'e1\\par {\\b \\u8734?}\\par\\par \\'e2}",
  };
  const Document a = ReadRtf(target);
  ASSERT_EQ(a.paragraphCount(), 5u);
  ASSERT_EQ(a.paragraphEncoding(1), TextEncoding::SingleByte);
  ASSERT_EQ(a.paragraphEncoding(3), TextEncoding::Utf8);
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
  for (const char* const source : sources) {
    const Document b = ReadRtf(source);
    ASSERT_EQ(b.paragraphCount(), 4u);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << source << ": " << c.from << " " << c.to << " " << c.sourceFrom << " " << c.sourceTo);
      Document doc = a;
      ReplaceParagraphs(doc, c.from, c.to, b, c.sourceFrom, c.sourceTo);
      std::vector<Resolved> expected;
      for (std::size_t p = 0; p < c.from; ++p) expected.push_back(ResolvedParagraph(a, p));
      for (std::size_t p = c.sourceFrom; p < c.sourceTo; ++p) expected.push_back(ResolvedParagraph(b, p));
      for (std::size_t p = c.to; p < a.paragraphCount(); ++p) expected.push_back(ResolvedParagraph(a, p));
      ASSERT_EQ(doc.paragraphCount(), expected.size());
      std::size_t bytes = 0;
      for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
        EXPECT_EQ(ResolvedParagraph(doc, p), expected[p]) << "paragraph " << p;
        bytes += doc.paragraphSize(p);
      }
      EXPECT_EQ(doc.textBytes(), bytes);  // no bytes left between paragraphs
    }
  }
  // A style the document had already is shared, not added again.
  Document twice = a;
  ReplaceParagraphs(twice, 5, 5, a, 0, 5);
  EXPECT_EQ(twice.styles().size(), a.styles().size());
  EXPECT_EQ(twice.fonts().size(), a.fonts().size());
  // Into an empty document, the paragraphs keep their code page.
  Document empty;
  const Document latin = ReadRtf(sources[1]);
  ReplaceParagraphs(empty, 0, 0, latin, 0, 4);
  EXPECT_EQ(empty.codePage(), latin.codePage());
  EXPECT_EQ(empty.paragraphSize(0), 4u);
}

}  // namespace
}  // namespace ravenlog::rtf
